/*
 * Shows a window onto a tall picture with one row per shape, shifted sideways by the phase. The
 * phase and shape are polled through pointers in update, which marks the view dirty only on a
 * change from what was last drawn. A press opens the host gesture, moves report new phases to the
 * listener, and the release closes the gesture.
 */
#include "editor/LfoCurve.h"

#include "OTLib/gui/OTFrame.h"
#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

LfoCurve::LfoCurve(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
    setBackground(cs::editorBitmap(frame, kPictureId));
}

CPoint LfoCurve::pictureOffset(float phase, int shape) const
{
    // Phase 0.5 on a width of 161 gives 80.5, cut to 80, plus 2 is 82.
    const long x = cs::truncIndex(static_cast<double>(size.width()) * cs::clamp(phase, 0.0f, 1.0f)) + 2;
    return CPoint(x, cs::frameOffset(getBackground(), kRowHeight, shape));
}

void LfoCurve::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || !bound())
        return;
    lastShape = *shapeSource;
    lastPhase = cs::read(phaseSource);
    if (CBitmap* picture = getBackground())
        picture->draw(context, size, pictureOffset(lastPhase, lastShape));
}

CMouseEventResult LfoCurve::onMouseDown(CPoint& where, const long& buttons)
{
    // The step shape is refused here because its steps are edited in another view.
    if (!isVisible() || !bound() || !size.pointInsideWithEdges(where) || !getMouseEnabled() ||
        *shapeSource == kStepShape)
        return VSTGUI::kMouseEventNotHandled;
    value = cs::read(phaseSource);
    if (otFrame)
        otFrame->beginEdit(parameterIndex);
    lastMouse = where;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult LfoCurve::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !bound() || !getMouseEnabled() || !buttons)
        return VSTGUI::kMouseEventNotHandled;
    // Dragging right lowers the phase, so the picture moves with the pointer.
    value = cs::clamp(cs::read(phaseSource) + static_cast<float>(where.x - lastMouse.x) * cs::dragFactor(buttons),
                      0.0f, 1.0f);
    // Each move counts from the previous one, so a changed drag factor affects only the movement
    // that follows and the phase does not jump.
    lastMouse = where;
    cs::report(this);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult LfoCurve::onMouseUp(CPoint& where, const long& buttons)
{
    if (otFrame)
        otFrame->endEdit(parameterIndex);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

void LfoCurve::update(CDrawContext* context)
{
    if (!isVisible() || !bound())
        return;
    // Catches changes made elsewhere, such as by the host or modulation.
    const float phase = cs::read(phaseSource);
    if (phase != lastPhase) {
        lastPhase = phase;
        setDirty();
    }
    if (*shapeSource != lastShape) {
        lastShape = *shapeSource;
        setDirty();
    }
}
