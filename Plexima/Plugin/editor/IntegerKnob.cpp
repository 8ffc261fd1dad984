/*
 * Turns drags and wheel turns into a step index. The base control's value holds the continuous
 * 0..1 position, so small movements add up, while step holds the rounded result that draw() shows
 * as a filmstrip frame. A press fixes the reference point for the drag, and each move adds only
 * the distance since the last one.
 */
#include "editor/IntegerKnob.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

IntegerKnob::IntegerKnob(CRect size, CControlListener* listener, int tag, OTFrame* frame, int steps)
    : OTControl(size, listener, tag, frame, nullptr), stepCount(steps)
{
}

// Spreads the steps so that both ends of the range are reachable: with 5 steps, 0.6 gives 0.6 * 4
// + 0.5 = 2.9, which is step 2, and 1.0 gives step 4.
int IntegerKnob::roundedStep(float v) const
{
    return static_cast<int>(cs::truncIndex(static_cast<double>(v) * (stepCount - 1) + 0.5));
}

void IntegerKnob::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (CBitmap* strip = getBackground())
        strip->draw(context, size, CPoint(0, cs::frameOffset(strip, size.height(), step)));
    setDirty(false);
}

CMouseEventResult IntegerKnob::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || stepCount < 1 || !getMouseableArea().pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    lastMouse = where;
    if (listener)
        listener->controlBeginEdit(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult IntegerKnob::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !buttons || stepCount < 1)
        return VSTGUI::kMouseEventNotHandled;
    value = cs::clamp(value + static_cast<float>(where.y - lastMouse.y) * cs::dragFactor(buttons), 0.0f, 1.0f);
    lastMouse = where;
    // The step changes when the value leaves the binding's bracket (value = step / count); the
    // new step is the nearest one, so a move can report the step it already has.
    if (cs::truncIndex(static_cast<double>(value) * stepCount) != step) {
        // With 4 steps, 0.2 lies in bracket 0 but rounds to step 1 (0.2 * 3 + 0.5 = 1.1), so
        // further moves there report step 1 again.
        step = roundedStep(value);
        cs::report(this);
        setDirty();
    }
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult IntegerKnob::onMouseUp(CPoint& where, const long& buttons)
{
    if (listener)
        listener->controlEndEdit(this);
    return VSTGUI::kMouseEventHandled;
}

bool IntegerKnob::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || stepCount < 1)
        return false;
    // The fraction is kept in value, so a turn too small to change the step still counts towards
    // the next one.
    value = cs::clamp(value + distance * 0.105f, 0.0f, 1.0f);
    step = roundedStep(value);
    cs::report(this);
    setDirty();
    return true;
}
