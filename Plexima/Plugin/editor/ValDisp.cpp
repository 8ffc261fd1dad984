/*
 * Shows a bound float as one of four dividers and turns mouse gestures into reports of a new
 * value. Press and wheel start from the bound value, while a drag accumulates in the control's own
 * value; nothing here writes to the source, so storing the result is left to whoever handles the
 * report. Drawing records the value shown, and update compares against it to decide on a redraw.
 */
#include "editor/ValDisp.h"

#include <cstdio>

#include "OTLib/gui/OTPictureFont.h"
#include "editor/ControlSupport.h"

namespace cs = control_support;

namespace {
const int lfom[4] = {1, 2, 4, 8};
// Lies outside 0..1, so the first comparison in update after attach sees a change.
constexpr float kUnseen = 1000.345f;
}  // namespace

ValDisp::ValDisp(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

void ValDisp::attach(float* source)
{
    valueSource = source;
    lastDrawnValue = kUnseen;
}

int ValDisp::divider(float v)
{
    // A value outside 0..1 (automation, a damaged preset) shows the nearest divider.
    const long entry = cs::truncIndex(static_cast<double>(v) * 3.99);
    return lfom[entry > 3 ? 3 : entry];
}

void ValDisp::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    // Recorded even when there is no font, otherwise update would mark the control dirty on every
    // poll.
    lastDrawnValue = cs::read(valueSource);
    if (pictureFont) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", divider(lastDrawnValue));
        pictureFont->draw(context, size, text, 1, false, 1);
    }
    setDirty(false);
}

void ValDisp::reportIn(bool& phase)
{
    // The flag is up only during the report call, so a listener must query the phase from inside
    // its callback.
    phase = true;
    cs::report(this);
    phase = false;
}

CMouseEventResult ValDisp::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !valueSource || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // Starts the drag from the current bound value, not from what an earlier gesture left behind.
    // The press itself reports that value unchanged.
    value = cs::read(valueSource);
    lastMouse = where;
    reportIn(pressPhase);
    dragging = true;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult ValDisp::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !(buttons & (VSTGUI::kLButton | VSTGUI::kRButton)) || !dragging)
        return VSTGUI::kMouseEventNotHandled;
    // The step counts from the previous pointer position: the drag follows the pointer's
    // travel instead of adding the whole distance from the press again at every move.
    value = cs::clamp(value + static_cast<float>(where.y - lastMouse.y) * cs::dragFactor(buttons), getMin(), getMax());
    lastMouse = where;
    reportIn(dragPhase);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult ValDisp::onMouseUp(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return VSTGUI::kMouseEventNotHandled;
    dragging = false;
    reportIn(releasePhase);
    return VSTGUI::kMouseEventHandled;
}

bool ValDisp::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !valueSource)
        return false;
    // Adds to the bound value, so changes made elsewhere since the last gesture are kept. A
    // distance of 1 adds 0.09 before clamping.
    value = cs::clamp(cs::read(valueSource) + distance * 0.09f, getMin(), getMax());
    reportIn(wheelPhase);
    setDirty();
    return true;
}

void ValDisp::update(CDrawContext* context)
{
    if (isVisible() && valueSource && cs::read(valueSource) != lastDrawnValue)
        setDirty();
}
