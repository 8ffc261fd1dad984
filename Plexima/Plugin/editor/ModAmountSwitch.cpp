/*
 * Turns pointer height or wheel steps into -1, 0 or +1, reports the result to the listener and
 * draws the matching frame of a vertical strip. Values from elsewhere arrive through valueSource
 * in update and need not be whole numbers, so drawing maps any float to one of three frames.
 */
#include "editor/ModAmountSwitch.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

ModAmountSwitch::ModAmountSwitch(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

// For a top of 100 and a height of 30, y above 120 gives -1, 111 to 120 gives 0, and the rest +1.
// Heights outside the rectangle give the nearer end.
float ModAmountSwitch::positionFor(long y, const CRect& over)
{
    const float h = static_cast<float>(over.height());
    const float t = static_cast<float>(over.top);
    const float fy = static_cast<float>(y);
    if (fy > t + h * 2.0f / 3.0f)
        return -1.0f;
    if (fy > t + h / 3.0f)
        return 0.0f;
    return 1.0f;
}

int ModAmountSwitch::frameFor(float v) const
{
    // MIDI learn and the host can store any float here.
    long index;
    // Only NaN differs from itself; it takes the middle frame, since converting it to an integer
    // is undefined.
    if (v != v)
        index = 1;
    else if (v <= -1.0f)
        index = 0;
    else if (v >= 1.0f)
        index = 2;
    else
        index = static_cast<long>(v + 1.0f);
    return frameMap[index];
}

void ModAmountSwitch::draw(CDrawContext* context)
{
    setDirty(false);
    CBitmap* image = getBackground();
    if (!isVisible() || !image)
        return;
    image->draw(context, size, CPoint(0, cs::frameOffset(image, size.height(), frameFor(value))));
}

CMouseEventResult ModAmountSwitch::onMouseDown(CPoint& where, const long& buttons)
{
    const CRect& area = getMouseableArea();
    if (!isVisible() || !area.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    value = positionFor(where.y, area);
    cs::report(this);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult ModAmountSwitch::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !buttons)
        return VSTGUI::kMouseEventNotHandled;
    // There is no inside test, so a drag that leaves the switch holds the end position.
    value = positionFor(where.y, size);
    cs::report(this);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

bool ModAmountSwitch::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible())
        return false;
    // Wraps at both ends: from +1 a step up gives 2 and becomes -1. A distance of 0 counts as up.
    value += distance < 0.0f ? -1.0f : 1.0f;
    if (value > 1.0f)
        value = -1.0f;
    else if (value < -1.0f)
        value = 1.0f;
    cs::report(this);
    setDirty();
    return true;
}

void ModAmountSwitch::update(CDrawContext* context) { cs::follow(this, valueSource); }
