/*
 * Computes scroll thumbs and runs a vertical scroll bar on top of that. With an attached control,
 * the thumb follows that control's heights and the shared position, and changes mark the control
 * dirty without calling the listener. In free mode the zoom sets the thumb's length, and drags
 * that change a value are reported. draw stores the attached thumb's edges, which onMouseDown and
 * update rely on later, while drags work from the last mouse point.
 */
#include "OTLib/gui/OTScrollbarY.h"

#include <algorithm>
#include <cassert>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

// Derives the thumb from how many times the content exceeds the visible height. For a bar of 200,
// a visible height of 100 and a virtual height of 400, the ratio is 4 and the length 50; position
// 0.5 puts the top 75 below the bar's top.
OTScrollThumb OTScrollThumb::compute(const CRect& bar, OTControl* attached, float position, CBitmap* top,
                                     CBitmap* middle, CBitmap* bottom)
{
    OTScrollThumb t{1.0f, 0, 0, 0};
    const long H = bar.height();
    const long visible = attached ? attached->getViewSize().height() : 0;
    // A control with no visible height has nothing to scroll.
    if (attached && visible > 0)
        t.ratio = std::max(1.0f, static_cast<float>(attached->getVirtualHeight()) / static_cast<float>(visible));
    // Keeps the thumb large enough to grab or, with images, to hold one of each. On a short bar
    // the thumb can thus be longer than the bar, which callers must check for.
    int minimum = 15;
    if (top)
        minimum = static_cast<int>(top->getHeight() + (middle ? middle->getHeight() : 0) +
                                   (bottom ? bottom->getHeight() : 0));
    t.length = std::max(minimum, static_cast<int>(static_cast<float>(H) / t.ratio));
    t.top = static_cast<int>(bar.top + static_cast<long>(static_cast<float>(H - t.length) * position));
    t.bottom = t.top + t.length;
    return t;
}

// zoom and position stay the owner's variables; they must live as long as the bar.
OTScrollbarY::OTScrollbarY(CRect size, CControlListener* listener, int tag, OTFrame* frame, float& zoom,
                           float& position)
    : OTControl(size, listener, tag, frame, nullptr), zoom(zoom), position(position)
{
    backColor = VSTGUI::kBlackCColor;
}

OTScrollThumb OTScrollbarY::thumb() const
{
    return OTScrollThumb::compute(size, attachedControl, position, topPiece, middlePiece, bottomPiece);
}

int OTScrollbarY::getScrollBarHeight() { return attachedControl ? thumb().length : static_cast<int>(size.height()); }

// Needs topPiece to be set; the other two are optional. Both ends are drawn at their own height
// and the middle is tiled between them, the last tile cut at the bottom piece.
void OTScrollbarY::drawPieces(CDrawContext* context, long left, long right, int top, int bottom)
{
    const long topH = topPiece->getHeight();
    const long midH = middlePiece ? middlePiece->getHeight() : 0;
    const long botH = bottomPiece ? bottomPiece->getHeight() : 0;
    topPiece->draw(context, CRect(left, top, right, top + topH), CPoint(0, 0));
    if (bottomPiece)
        bottomPiece->draw(context, CRect(left, bottom - botH, right, bottom), CPoint(0, 0));
    if (middlePiece && midH > 0) {
        const long end = bottom - botH;
        for (long y = top + topH; y < end; y += midH)
            middlePiece->draw(context, CRect(left, y, right, std::min(y + midH, end)), CPoint(0, 0));
    }
}

void OTScrollbarY::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    const long H = size.height();
    if (attachedControl) {
        const OTScrollThumb t = thumb();
        thumbTop = t.top;
        thumbBottom = t.bottom;
        // No room to move, so no thumb is shown; its edges are stored all the same.
        if (H <= t.length)
            return;
        if (topPiece) {
            drawPieces(context, size.left + 1, size.right - 1, t.top, t.bottom);
        } else {
            context->setFillColor(VSTGUI::kWhiteCColor);
            context->fillRect(CRect(size.left + 1, t.top, size.right - 1, t.bottom));
        }
        return;
    }
    if (topPiece) {
        // Runs from the full height at zoom 0 to 5 pixels at zoom 1: with H = 105 and zoom 0.5 it
        // is 55. At zoom 0 the test below therefore draws nothing.
        const int length = static_cast<int>(static_cast<float>(H - 5) * (1.0f - zoom) + 5.0f);
        const int top = static_cast<int>(size.top + static_cast<long>(static_cast<float>(H - length) * position));
        if (H <= length)
            return;
        // Here the width comes from the top image, not from the bar.
        drawPieces(context, size.left, size.left + topPiece->getWidth(), top, top + length);
        return;
    }
    context->setFillColor(backColor);
    context->fillRect(size);
    context->setFrameColor(barColour);
    context->drawRect(size, VSTGUI::kDrawStroked);
    CRect inner(size);
    // Leaves a gap between the frame and the thumb, whose length and travel are then measured on
    // the smaller height.
    inner.inset(2, 2);
    const long h = inner.height();
    const int length = static_cast<int>(static_cast<float>(h - 5) * (1.0f - zoom) + 5.0f);
    const long top = inner.top + static_cast<long>(static_cast<float>(h - length) * position);
    context->setFillColor(barColour);
    context->fillRect(CRect(inner.left, top, inner.right, top + length));
}

void OTScrollbarY::report()
{
    assert(listener && "a scroll bar reports to a listener");
    if (listener)
        listener->valueChanged(this);
}

CMouseEventResult OTScrollbarY::onMouseDown(CPoint& where, const long& buttons)
{
    if (!attachedControl) {
        lastX = where.x;
        lastY = where.y;
        pressed = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    pressed = true;
    const OTScrollThumb t = thumb();
    // Content that fits cannot scroll, so the press is dropped and no move events are wanted.
    if (t.ratio <= 1.0f) {
        pressed = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    lastX = where.x;
    lastY = where.y;
    // Tests the thumb as last drawn; a hit leaves pressed set, so the drag starts here.
    if (where.x >= size.left && where.x <= size.right && where.y >= thumbTop && where.y <= thumbBottom)
        return kMouseEventHandled;
    const long H = size.height();
    const float step = H > 0 ? static_cast<float>(t.length) / static_cast<float>(H) : 0.0f;
    // A press from the thumb's top downwards pages forward, one above it pages back, by the
    // thumb's share of the bar (50 of 200 is 0.25). The clamp stops at both ends.
    position = std::clamp(where.y >= thumbTop ? position + step : position - step, 0.0f, 1.0f);
    setDirty(true);
    attachedControl->setDirty(true);
    // A page step ends the press, so later moves are ignored.
    pressed = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OTScrollbarY::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed)
        return kMouseEventNotHandled;
    if (attachedControl) {
        const OTScrollThumb t = thumb();
        // The thumb can only move over this distance, so dividing by it makes the thumb keep pace
        // with the mouse: 15 pixels of 150 change the position by 0.1.
        const long travel = size.height() - t.length;
        // A thumb as long as the bar has no travel: the drag changes nothing.
        if (travel > 0)
            position = std::clamp(position + static_cast<float>(where.y - lastY) / static_cast<float>(travel), 0.0f,
                                  1.0f);
        lastX = where.x;
        lastY = where.y;
        attachedControl->setDirty(true);
    } else {
        // Kept to tell a real change from a drag against a limit, which is not reported.
        const float oldZoom = zoom;
        const float oldPosition = position;
        // Sideways movement zooms and vertical movement scrolls, each by 0.005 per pixel, so one
        // diagonal drag changes both.
        if (zoomDrag)
            zoom = std::clamp(zoom + static_cast<float>(where.x - lastX) * 0.005f, 0.0f, 1.0f);
        position = std::clamp(position + static_cast<float>(where.y - lastY) * 0.005f, 0.0f, 1.0f);
        lastX = where.x;
        lastY = where.y;
        if (zoom != oldZoom || position != oldPosition)
            report();
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTScrollbarY::onMouseUp(CPoint& where, const long& buttons)
{
    setDirty(true);
    pressed = false;
    return kMouseEventHandled;
}

bool OTScrollbarY::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!attachedControl || !size.pointInsideWithEdges(where))
        return false;
    const CRect& c = attachedControl->getViewSize();
    // Passes a point inside the control's view, since the real one lies over the bar.
    attachedControl->onWheel(CPoint(c.left + 1, c.top + 1), distance, buttons);
    setDirty(true);
    return true;
}

void OTScrollbarY::update(CDrawContext* context)
{
    if (attachedControl && isVisible()) {
        const OTScrollThumb t = thumb();
        // Catches a position or content height changed from outside, which moves the thumb without
        // any mouse event here.
        if (t.top != thumbTop || t.bottom != thumbBottom)
            setDirty(true);
    }
    updateInfo();
}
