/*
 * Two flags, hover and dragging, decide what is seen: the pointer handlers set them and paint
 * reads them, drawing nothing while both are off. A drag runs from press through moves to release;
 * each move shifts the view by the pointer's step, and release returns it to home. The listener
 * follows the drag through the control's value, which notify sets before each call.
 */
#include "OTLib/gui/OTDragImage.h"

#include <cassert>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

OTDragImage::OTDragImage(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap)
    : OTControl(size, listener, tag, frame, nullptr), bitmap(bitmap), home(size)
{
    type = kOTImage;
}

// The second bitmap needs both its flag and a bitmap; otherwise the first one is used, and if that
// is null nothing is painted.
CBitmap* OTDragImage::image() const { return secondFlag && secondBitmap ? secondBitmap : bitmap; }

void OTDragImage::paint(CDrawContext* context, const CRect& area, const CPoint& offset)
{
    CBitmap* img = image();
    if (!img)
        return;
    // Dragging takes precedence over hover. A hoverAlpha of 0, the default, keeps the image
    // invisible under the pointer.
    if (dragging) {
        if (alphaBlend)
            img->drawAlphaBlend(context, area, offset, static_cast<unsigned char>(static_cast<int>(dragAlpha)));
        else if (getTransparency())
            img->drawTransparent(context, area, offset);
        else
            img->draw(context, area, offset);
    } else if (hover && hoverAlpha != 0) {
        img->drawAlphaBlend(context, area, offset, static_cast<unsigned char>(hoverAlpha));
    }
}

void OTDragImage::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    paint(context, size, CPoint(0, sourceOffsetY));
    if (image() && dragging && textFlag) {
        context->setFontColor(textColor);
        context->drawStringUTF8(text.c_str(), size, VSTGUI::kCenterText, true);
    }
    OTControl::draw(context);
}

void OTDragImage::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible() || !context)
        return;
    CRect part(updateRect);
    part.bound(size);
    if (part.isEmpty())
        return;
    // The source moves by as much as the part lies inside the view, so the image stays in place:
    // with the view at 100 and the part at 130, reading starts at x 30.
    paint(context, part, CPoint(part.left - size.left, sourceOffsetY + part.top - size.top));
    if (image() && dragging && textFlag) {
        // The text is centred in the whole view, so it is clipped to the part instead of being
        // laid out in it. The old clip is restored for later drawing.
        CRect oldClip;
        context->getClipRect(oldClip);
        CRect clip(part);
        clip.bound(oldClip);
        context->setClipRect(clip);
        context->setFontColor(textColor);
        context->drawStringUTF8(text.c_str(), size, VSTGUI::kCenterText, true);
        context->setClipRect(oldClip);
    }
}

void OTDragImage::notify(float v)
{
    setValue(v);
    assert(listener && "a drag image reports to a listener");
    if (listener)
        listener->valueChanged(this);
}

void OTDragImage::moveTo(const CRect& target)
{
    if (target == size)
        return;
    // Covers both the old and the new place; without the old one a trace of the image would remain
    // there.
    CRect area(size);
    area.unite(target);
    CRect r(target);
    setViewSize(r);
    invalidRect(area);
}

CMouseEventResult OTDragImage::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    OTBeginEdit();
    dragging = true;
    lastPoint = where;
    notify(-1.0f);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTDragImage::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!dragging || buttons == 0)
        return VSTGUI::kMouseEventNotHandled;
    CRect target(size);
    target.offset(where.x - lastPoint.x, where.y - lastPoint.y);
    // Updated before notify, so a listener asking for the pointer gets the new position while the
    // view still has its old rectangle.
    lastPoint = where;
    notify(0.0f);
    moveTo(target);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTDragImage::onMouseUp(CPoint& where, const long& buttons)
{
    // Cleared before the view goes home, so the image is no longer painted as dragged and the
    // listener's last call finds isDragging false.
    dragging = false;
    moveTo(home);
    setDirty(true);
    notify(1.0f);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTDragImage::onMouseEntered(CPoint& where, const long& buttons)
{
    if (!mouseableArea.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventNotHandled;
    hover = true;
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTDragImage::onMouseExited(CPoint& where, const long& buttons)
{
    // A drag goes on when the pointer leaves, as only hover is cleared.
    hover = false;
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}
