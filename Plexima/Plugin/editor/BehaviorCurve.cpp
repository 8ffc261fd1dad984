/*
 * Paints the filmstrip frame whose number curveSource points to, clamped to the strip, and paints
 * nothing while hidden or without a strip or source.
 */
#include "editor/BehaviorCurve.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

BehaviorCurve::BehaviorCurve(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
    setMouseEnabled(false);
}

void BehaviorCurve::draw(CDrawContext* context)
{
    setDirty(false);
    CBitmap* strip = getBackground();
    if (!isVisible() || !strip || !curveSource)
        return;
    strip->draw(context, size, CPoint(0, control_support::frameOffset(strip, size.height(), *curveSource)));
}
