/*
 * Draws a handle at the height given by an external float and turns presses, drags and wheel turns
 * into reported values. Drawing reads valueSource while press and drag write the control's own
 * value, so the handle moves only when the source changes.
 */
#include "editor/GainFader.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

GainFader::GainFader(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

void GainFader::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    if (handle)
        handle->draw(context, cs::faderHandleRect(size, handleHeight, cs::read(valueSource)), CPoint(0, 0));
    setDirty(false);
}

float GainFader::pointedValue(const CPoint& where) const { return cs::pointedOnTrack(where.y, size.top, size.bottom); }

CMouseEventResult GainFader::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !valueSource || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    if (buttons & (VSTGUI::kControl | VSTGUI::kDoubleClick)) {
        value = 0.5f;
        cs::report(this);
        // A reset is complete at the press: no drag starts, and no move or release is requested.
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    value = pointedValue(where);
    dragging = true;
    // Opened before the first report, so the pressed value already belongs to the edit that
    // onMouseUp() closes.
    beginEdit();
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult GainFader::onMouseMoved(CPoint& where, const long& buttons)
{
    // Moves count only after a press on this fader and while a button is held.
    if (!isVisible() || !getMouseEnabled() || !buttons || !dragging)
        return VSTGUI::kMouseEventNotHandled;
    value = pointedValue(where);
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult GainFader::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    dragging = false;
    return VSTGUI::kMouseEventHandled;
}

bool GainFader::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !valueSource)
        return false;
    // A wheel distance of -2 passes a step of -0.1.
    cs::wheelStep(this, valueSource, distance * 0.05f);
    return true;
}
