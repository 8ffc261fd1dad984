/*
 * Draws a horizontal fader as one frame of a filmstrip and turns the pointer's x position into a
 * value. A press or a drag puts the new value in the control and hands it to cs::report, while
 * drawing reads valueSource, so the picture follows the parameter and not the pointer. lastOffset
 * ties draw to update: a repaint is requested only once the value falls on another frame.
 */
#include "editor/DWFader.h"

#include <cstdlib>

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

DWFader::DWFader(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* strip, float* value)
    : OTControl(size, listener, tag, frame, nullptr), valueSource(value)
{
    if (strip)
        setBackground(strip);
    setDirty();
}

long DWFader::offsetFor(float v) const
{
    // 0.5 gives 0.5 * 142 = 71, and 1.0 lands on frame 142, the last of the 143.
    return cs::frameOffset(getBackground(), size.height(), cs::truncIndex(static_cast<double>(v) * kLastFrame));
}

void DWFader::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    lastOffset = static_cast<int>(offsetFor(cs::read(valueSource)));
    if (CBitmap* strip = getBackground())
        strip->draw(context, size, CPoint(0, lastOffset));
    setDirty(false);
}

float DWFader::pointedValue(const CPoint& where) const
{
    // The edge tests leave only offsets inside the width for the division: with left 100 and right
    // 300, x = 150 gives 50 / 200 = 0.25.
    if (where.x > size.right)
        return 1.0f;
    if (where.x < size.left || size.width() == 0)
        return 0.0f;
    return static_cast<float>(where.x - size.left) / static_cast<float>(std::labs(size.left - size.right));
}

CMouseEventResult DWFader::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !valueSource || !getMouseableArea().pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    if ((buttons & (VSTGUI::kRButton | VSTGUI::kApple)) && learnMenu) {
        cs::openLearnMenu(learnMenu, where, tag);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    value = pointedValue(where);
    dragging = true;
    beginEdit();
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult DWFader::onMouseMoved(CPoint& where, const long& buttons)
{
    // A held button is not enough: the press must have begun on this fader.
    if (!isVisible() || !getMouseEnabled() || !buttons || !dragging)
        return VSTGUI::kMouseEventNotHandled;
    value = pointedValue(where);
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult DWFader::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    dragging = false;
    return VSTGUI::kMouseEventHandled;
}

bool DWFader::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !valueSource)
        return false;
    cs::wheelStep(this, valueSource, distance * 0.075f);
    return true;
}

void DWFader::update(CDrawContext* context)
{
    if (isVisible() && valueSource && offsetFor(cs::read(valueSource)) != lastOffset)
        setDirty();
}
