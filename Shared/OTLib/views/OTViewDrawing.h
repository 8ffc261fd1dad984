#pragma once
// Small drawing steps shared by the browser's panels: text clipped to a column, so that long
// names never run into the next column, with a picture font or the kit's text drawing.

#include "OTLib/gui/OTPictureFont.h"
#include "vstgui/CDrawContext.h"

// Draws text left-aligned (or centred) in rect, clipped to rect and to the clip there is.
inline void OTDrawClippedText(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, const char* text,
                              OTPictureFont* font, bool centred = false, unsigned alpha = 255)
{
    VSTGUI::CRect old;
    context->getClipRect(old);
    VSTGUI::CRect clip = rect;
    clip.bound(old);
    if (clip.isEmpty())
        return;
    context->setClipRect(clip);
    if (font) {
        if (alpha < 255)
            font->drawAlphaBlend(context, rect, text, alpha, centred, false);
        else
            font->draw(context, rect, text, centred ? 1 : 0, true, 0);
    } else {
        context->drawStringUTF8(text, rect, centred ? VSTGUI::kCenterText : VSTGUI::kLeftText, true);
    }
    context->setClipRect(old);
}
