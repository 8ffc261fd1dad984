/*
 * Shows one of two images per row, chosen from a running value and a bypass value. The running
 * value comes from a plain float or an OTRelaxed level, depending on the constructor used or on a
 * later bind. Update compares both with the last state and marks the control dirty only on a
 * change; draw just paints that state.
 */
#include "editor/ActiveDrawer.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

ActiveDrawer::ActiveDrawer(CRect size, CControlListener* listener, int tag, OTFrame* frame, int row,
                           float* running, float* bypass)
    : OTControl(size, listener, tag, frame, nullptr), runningSource(running), bypassSource(bypass), row(row)
{
    setMouseEnabled(false);
}

ActiveDrawer::ActiveDrawer(CRect size, CControlListener* listener, int tag, OTFrame* frame, int row,
                           const OTRelaxed<float>* running, float* bypass)
    : OTControl(size, listener, tag, frame, nullptr), runningLevel(running), bypassSource(bypass), row(row)
{
    setMouseEnabled(false);
}

float ActiveDrawer::runningValue() const
{
    if (runningLevel)
        return runningLevel->get();
    return runningSource ? cs::read(runningSource) : 0.0f;
}

void ActiveDrawer::draw(CDrawContext* context)
{
    setDirty(false);
    CBitmap* image = getBackground();
    if (!isVisible() || !image)
        return;
    // Row 2 at 27 pixels high starts at 54 when active and at 54 + 216 = 270 when not.
    const long offset = row * size.height() + (active ? 0 : kInactiveShift);
    image->draw(context, size, CPoint(0, offset));
}

void ActiveDrawer::update(CDrawContext* context)
{
    if (!bypassSource)
        return;
    const bool now = runningValue() > 0.0f && cs::read(bypassSource) < 0.5f;
    if (now != active) {
        active = now;
        setDirty();
    }
}
