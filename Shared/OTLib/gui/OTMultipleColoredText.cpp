/*
 * Sets font, size and colour on the context before drawing the chosen entry; the context keeps
 * them afterwards.
 */
#include "OTLib/gui/OTMultipleColoredText.h"

#include "vstgui/CDrawContext.h"

OTMultipleColoredText::OTMultipleColoredText() : font(VSTGUI::kNormalFont) {}

void OTMultipleColoredText::draw(VSTGUI::CRect r, VSTGUI::CDrawContext* context, unsigned int index)
{
    if (!context || index >= entries.size())
        return;
    context->setFont(font, fontSize, font ? font->getStyle() : 0);
    // r is a copy, so the caller's rectangle does not move.
    r.offset(offsetX, offsetY);
    context->setFontColor(entries[index].colour);
    context->drawStringUTF8(entries[index].text.c_str(), r, alignment, true);
}
