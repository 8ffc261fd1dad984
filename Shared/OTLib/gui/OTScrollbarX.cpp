/*
 * Draws a scroll bar and turns mouse input into changes of a position and a zoom that the owner
 * shares by reference. With an attached control, the thumb is computed from that control's heights
 * and the position; without one, its length comes from the zoom. draw stores the thumb's edges,
 * which onMouseDown uses for hit testing and update compares to decide on a repaint. Presses start
 * a drag, moves continue it from the last mouse point, and changes go out through report.
 */
#include "OTLib/gui/OTScrollbarX.h"

#include <algorithm>
#include <cassert>

#include "OTLib/gui/OTColours.h"
#include "OTLib/gui/OTFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

// Both floats are kept as references, so they must outlive the bar.
OTScrollbarX::OTScrollbarX(CRect size, CControlListener* listener, int tag, OTFrame* frame, float& zoom,
                           float& position)
    : OTControl(size, listener, tag, frame, nullptr), zoom(zoom), position(position)
{
    backColor = *OTLIB::getOTColor(kOTColour10);
    textColor = *OTLIB::getOTColor(kOTColour10);
}

OTScrollThumb OTScrollbarX::thumb() const
{
    return OTScrollThumb::compute(size, attachedControl, position, topPiece, middlePiece, bottomPiece);
}

int OTScrollbarX::getScrollBarHeight() { return attachedControl ? thumb().length : static_cast<int>(size.height()); }

void OTScrollbarX::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (attachedControl) {
        const OTScrollThumb t = thumb();
        // Remembers what is on screen, for onMouseDown and update.
        thumbTop = t.top;
        thumbBottom = t.bottom;
        // A thumb as long as the bar means there is no room to move, so nothing is drawn.
        if (size.height() <= t.length)
            return;
        if (!topPiece) {
            context->setFillColor(VSTGUI::kWhiteCColor);
            context->fillRect(CRect(size.left + 1, t.top, size.right - 1, t.bottom));
            return;
        }
        const long left = size.left + 1, right = size.right - 1;
        const long topH = topPiece->getHeight();
        const long midH = middlePiece ? middlePiece->getHeight() : 0;
        const long botH = bottomPiece ? bottomPiece->getHeight() : 0;
        topPiece->draw(context, CRect(left, t.top, right, t.top + topH), CPoint(0, 0));
        if (bottomPiece)
            bottomPiece->draw(context, CRect(left, t.bottom - botH, right, t.bottom), CPoint(0, 0));
        if (middlePiece && midH > 0) {
            // The middle piece fills the gap between the ends, its last tile cut so that it does
            // not run into the bottom piece.
            const long end = t.bottom - botH;
            for (long y = t.top + topH; y < end; y += midH)
                middlePiece->draw(context, CRect(left, y, right, std::min(y + midH, end)), CPoint(0, 0));
        }
        return;
    }
    const long w = size.width();
    const long h = size.height();
    // One pixel larger each way than the bar, as is the rectangle it is copied to at the end.
    VSTGUI::COffscreenContext off(otFrame, w + 1, h + 1, *OTLIB::getOTColor(kOTColour11));
    off.setFrameColor(textColor);
    off.drawRect(CRect(0, 0, w, h), VSTGUI::kDrawStroked);
    const long W = w - 1;
    // The thumb shrinks from W - 1 pixels at zoom 0 to 5 at zoom 1. For w = 101 and zoom 0.5, W is
    // 100 and the length 52; position 0.5 then puts its left side at 24.
    const long length = static_cast<long>(static_cast<float>(W - 6) * (1.0f - zoom) + 5.0f);
    const long left = static_cast<long>(static_cast<float>(W - 1 - length) * position + 1.0f);
    off.setFillColor(backColor);
    off.fillRect(CRect(left, 1, left + length, h - 1));
    off.copyFrom(context, CRect(size.left, size.top, size.right + 1, size.bottom + 1), CPoint(0, 0));
}

void OTScrollbarX::report()
{
    assert(listener && "a scroll bar reports to a listener");
    if (listener)
        listener->valueChanged(this);
}

CMouseEventResult OTScrollbarX::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !mouseableArea.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    if (!attachedControl) {
        lastX = where.x;
        lastY = where.y;
        pressed = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    pressed = true;
    const OTScrollThumb t = thumb();
    // The content fits, so there is nothing to scroll and no drag begins.
    if (t.ratio <= 1.0f) {
        pressed = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    lastX = where.x;
    lastY = where.y;
    // Pressing the thumb itself moves nothing yet; onMouseMoved does the rest.
    if (where.x >= size.left && where.x <= size.right && where.y >= thumbTop && where.y <= thumbBottom)
        return kMouseEventHandled;
    const long H = size.height();
    // A press beside the thumb pages by the thumb's share of the bar: 50 of 200 pixels gives 0.25.
    const float step = H > 0 ? static_cast<float>(t.length) / static_cast<float>(H) : 0.0f;
    position = std::clamp(where.y >= thumbTop ? position + step : position - step, 0.0f, 1.0f);
    report();
    setDirty(true);
    attachedControl->setDirty(true);
    // With this set, pressed stays true and the same press can go on as a drag from the new
    // position.
    if (keepDragAfterPage)
        return kMouseEventHandled;
    pressed = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OTScrollbarX::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed)
        return kMouseEventNotHandled;
    if (attachedControl) {
        const OTScrollThumb t = thumb();
        // Dividing by the free travel keeps the thumb under the mouse: with a bar of 200 and a
        // thumb of 50, 15 pixels change the position by 0.1. Without travel the position stays.
        const long travel = size.height() - t.length;
        if (travel > 0)
            position = std::clamp(position + static_cast<float>(where.y - lastY) / static_cast<float>(travel), 0.0f,
                                  1.0f);
        lastX = where.x;
        lastY = where.y;
        attachedControl->setDirty(true);
        report();
    } else {
        // The upper bound is kept at 0 or more because std::clamp needs it not to be below the
        // lower one.
        if (zoomDrag)
            zoom = std::clamp(zoom + static_cast<float>(where.y - lastY) * 0.005f, 0.0f, std::max(0.0f, maxZoom));
        position = std::clamp(position + static_cast<float>(where.x - lastX) * 0.005f, 0.0f, 1.0f);
        lastX = where.x;
        lastY = where.y;
        report();
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTScrollbarX::onMouseUp(CPoint& where, const long& buttons)
{
    setDirty(true);
    pressed = false;
    return kMouseEventHandled;
}

bool OTScrollbarX::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!attachedControl || !mouseableArea.pointInsideWithEdges(where))
        return false;
    const CRect& c = attachedControl->getViewSize();
    // The mouse is over the bar, so the control is given a point just inside its own view instead.
    attachedControl->onWheel(CPoint(c.left + 1, c.top + 1), distance, buttons);
    setDirty(true);
    return true;
}

void OTScrollbarX::update(CDrawContext* context)
{
    if (attachedControl && isVisible()) {
        const OTScrollThumb t = thumb();
        // The position or the content height may have changed elsewhere since the last draw.
        if (t.top != thumbTop || t.bottom != thumbBottom)
            setDirty(true);
    }
    updateInfo();
}
