/*
 * Paints a bitmap in the control's rectangle, whole or clipped to an update area, and leaves mouse
 * clicks unhandled; sourceOffset picks the bitmap point shown at the top left corner.
 */
#include "OTLib/gui/OTBackgroundImage.h"

#include "vstgui/CBitmap.h"

OTBackgroundImage::OTBackgroundImage(CRect size, CControlListener* listener, int tag, OTFrame* frame,
                                     CBitmap* bitmap)
    : OTControl(size, listener, tag, frame, nullptr)
{
    setBackground(bitmap);
    setDirty(true);
}

void OTBackgroundImage::draw(CDrawContext* context)
{
    if (isVisible() && pBackground && context)
        pBackground->draw(context, size, sourceOffset);
}

void OTBackgroundImage::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible() || !pBackground || !context)
        return;
    CRect part(updateRect);
    part.bound(size);
    if (part.isEmpty())
        return;
    // The source point moves with the clipped corner: with size.left 10, part.left 25 and
    // sourceOffset.x 0, drawing starts at bitmap column 15, so a partial redraw lines up with a
    // full one.
    pBackground->draw(context, part,
                      CPoint(sourceOffset.x + part.left - size.left, sourceOffset.y + part.top - size.top));
}

CMouseEventResult OTBackgroundImage::onMouseDown(CPoint& where, const long& buttons)
{
    return VSTGUI::kMouseEventNotHandled;
}
