/*
 * Moves a handle image along a vertical track and reports the matching value between 0 and 1. A
 * press either grabs the handle where it is or jumps to the pointer, and grabOffset carries that
 * choice into the moves that follow. The position drawn comes from valueSource, not from the
 * control's own value, so the handle moves only once the source has changed. Edits are bracketed
 * by beginEdit on press and endEdit on release.
 */
#include "editor/VedoraveFader.h"

#include <cmath>

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

VedoraveFader::VedoraveFader(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* handle,
                             float* value)
    : OTControl(size, listener, tag, frame, nullptr), valueSource(value),
      handleHeight(handle ? static_cast<int>(handle->getHeight()) : 0)
{
    setBackground(handle);
    setDirty();
}

CRect VedoraveFader::handleRect(float v) const
{
    return cs::faderHandleRect(size, handleHeight, v);
}

void VedoraveFader::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    if (CBitmap* handle = getBackground())
        handle->draw(context, handleRect(cs::read(valueSource)), CPoint(0, 0));
    setDirty(false);
}

CMouseEventResult VedoraveFader::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !valueSource || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // Returns before beginEdit and asks for no up event, so no edit is left open behind the menu.
    if ((buttons & (VSTGUI::kRButton | VSTGUI::kApple)) && learnMenu) {
        cs::openLearnMenu(learnMenu, where, tag);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragging = true;
    beginEdit();
    grabOffset = 0.0f;
    const float pointed = cs::pointedOnTrack(where.y, trackTop(), trackBottom());
    const float d = pointed - cs::read(valueSource);
    // With the source at 0.50, a press at 0.53 stores an offset of 0.03 and reports nothing, so
    // the handle does not jump. A press at 0.70 is too far off and reports 0.70 at once.
    if (std::fabs(static_cast<double>(d)) <= 0.05) {
        grabOffset = d;  // grabbed where it is: the drag moves it by the pointer's travel
    } else {
        value = pointed;
        cs::report(this);
    }
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult VedoraveFader::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !buttons || !dragging)
        return VSTGUI::kMouseEventNotHandled;
    const long top = trackTop();
    const long bottom = trackBottom();
    // Taking the smaller edge and the absolute span lets the formula work whichever edge has the
    // larger coordinate.
    const long ref = top <= bottom ? top : bottom;
    const long span = std::labs(top - bottom);
    // Avoids dividing by zero on a track with no length; the move still counts as handled.
    if (span == 0)
        return VSTGUI::kMouseEventHandled;
    // For a track from 10 to 110, y 35 points at 0.75; less a grab offset of 0.03 that reports
    // 0.72. Clamping comes last because the offset can push the result past either end.
    value = cs::clamp(1.0f - static_cast<float>(where.y - ref) / static_cast<float>(span) - grabOffset, 0.0f, 1.0f);
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult VedoraveFader::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    dragging = false;
    return VSTGUI::kMouseEventHandled;
}

bool VedoraveFader::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !valueSource)
        return false;
    // The step is relative to the bound value; a distance of 1 asks for a change of 0.05.
    cs::wheelStep(this, valueSource, distance * 0.05f);
    return true;
}
