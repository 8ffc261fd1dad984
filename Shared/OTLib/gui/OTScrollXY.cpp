/*
 * Paints a framed rectangle and turns mouse movement into changes of two float pairs, then
 * notifies the listener so that it can read the new values.
 */
#include "OTLib/gui/OTScrollXY.h"

#include <algorithm>
#include <cassert>

#include "vstgui/CDrawContext.h"

// The four floats are held by reference and must outlive this control.
OTScrollXY::OTScrollXY(CRect size, CControlListener* listener, int tag, OTFrame* frame, float& x1, float& y1,
                       float& x2, float& y2)
    : OTControl(size, listener, tag, frame, nullptr), x1(x1), y1(y1), x2(x2), y2(y2)
{
    backColor = VSTGUI::kBlackCColor;
}

void OTScrollXY::draw(CDrawContext* context)
{
    if (!context)
        return;
    // backColor strokes the frame and textColor fills the inside, one pixel in so that the frame
    // stays visible.
    context->setFrameColor(backColor);
    context->drawRect(size, VSTGUI::kDrawStroked);
    CRect inner(size);
    inner.inset(1, 1);
    context->setFillColor(textColor);
    context->fillRect(inner);
}

CMouseEventResult OTScrollXY::onMouseUp(CPoint& where, const long& buttons) { return VSTGUI::kMouseEventHandled; }

CMouseEventResult OTScrollXY::onMouseMoved(CPoint& where, const long& buttons)
{
    // At 0.005 per pixel, a drag of 200 pixels covers the whole range.
    const float dx = static_cast<float>(where.x - lastX) * 0.005f;
    const float dy = static_cast<float>(where.y - lastY) * 0.005f;
    lastX = where.x;
    lastY = where.y;
    if (buttons & VSTGUI::kRButton) {
        x2 = std::clamp(x2 + dx, 0.0f, 1.0f);
        y2 = std::clamp(y2 + dy, 0.0f, 1.0f);
        // The limits apply after the 0..1 clamp, and to this pair only.
        y2 = std::min(y2, limitY2);
        x2 = std::min(x2, limitX2);
    } else {
        x1 = std::clamp(x1 + dx, 0.0f, 1.0f);
        y1 = std::clamp(y1 + dy, 0.0f, 1.0f);
    }
    assert(listener && "the drag area reports to a listener");
    if (listener)
        listener->valueChanged(this);
    return VSTGUI::kMouseEventHandled;
}
