/*
 * Draws a slot's knob with a state overlay and edits the bound float by drag or double click.
 * Edits are announced to the frame under the slot index, while the values go out through the
 * control's report. draw() stores the value and running state it showed, and update() compares
 * both with the present ones. Hovering is tracked by the enter and exit handlers, which ask for a
 * redraw themselves.
 */
#include "editor/KnobVisualizer.h"

#include "OTLib/gui/OTFrame.h"
#include "UniClient/OTUniClient.h"
#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

KnobVisualizer::KnobVisualizer(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr), overlay(cs::editorBitmap(frame, kOverlayId))
{
}

// A missing plug-in object or a slot index out of range counts as not running, which also keeps
// getSlot() within its bounds.
bool KnobVisualizer::slotRuns() const
{
    if (!plugin || slotIndex < 0 || slotIndex >= OTUniClient::kNumSlots)
        return false;
    return plugin->getSlot(slotIndex).runLevel.get() > 0.0f;
}

void KnobVisualizer::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    const float v = lastDrawnValue = cs::read(valueSource);
    if (CBitmap* strip = getBackground())
        strip->draw(context, size,
                    CPoint(0, cs::frameOffset(strip, size.height(), cs::truncIndex(static_cast<double>(v) * 128))));
    // The overlay sits one pixel inside the knob on every side.
    CRect inner(size);
    inner.inset(1, 1);
    running = slotRuns();
    if (overlay) {
        // One state row at most is drawn: hovering hides selection, and selection hides running.
        if (hovered)
            overlay->draw(context, inner, CPoint(0, kHoveredRow));
        else if (selected)
            overlay->draw(context, inner, CPoint(0, kSelectedRow));
        else if (running)
            overlay->draw(context, inner, CPoint(0, kRunningRow));
    }
    setDirty(false);
}

CMouseEventResult KnobVisualizer::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !valueSource || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // Resets to 0 as a complete edit. No release event is requested, so onMouseUp() does not end
    // the edit twice.
    if (buttons & VSTGUI::kDoubleClick) {
        value = 0.0f;
        if (otFrame)
            otFrame->beginEdit(slotIndex);
        cs::report(this);
        if (otFrame)
            otFrame->endEdit(slotIndex);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    value = cs::read(valueSource);
    dragging = true;
    lastMouse = where;
    if (otFrame)
        otFrame->beginEdit(slotIndex);
    // A plain press reports the unchanged value, so the listener hears of the press even if no
    // drag follows.
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult KnobVisualizer::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !buttons || !dragging || !valueSource)
        return VSTGUI::kMouseEventNotHandled;
    // Based on the source as it is now, so a change from elsewhere during the drag is kept. No
    // redraw is requested here; update() does that once the source has changed.
    value = cs::clamp(cs::read(valueSource) + static_cast<float>(where.y - lastMouse.y) * cs::dragFactor(buttons),
                      0.0f, 1.0f);
    lastMouse = where;
    cs::report(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult KnobVisualizer::onMouseUp(CPoint& where, const long& buttons)
{
    if (otFrame)
        otFrame->endEdit(slotIndex);
    dragging = false;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult KnobVisualizer::onMouseEntered(CPoint& where, const long& buttons)
{
    hovered = true;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult KnobVisualizer::onMouseExited(CPoint& where, const long& buttons)
{
    hovered = false;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

void KnobVisualizer::update(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    // Compared with what draw() last stored, so the request is repeated at each poll until the
    // knob has been drawn.
    if (cs::read(valueSource) != lastDrawnValue || slotRuns() != running)
        setDirty();
}
