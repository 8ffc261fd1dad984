/*
 * Runs a button whose float value is changed by press, release or both, depending on which
 * behaviour flag is set. Press and release edit the value and report it to the listener, enter and
 * exit only move the hovered flag, and draw turns value, threshold and hover into a frame number.
 * In the other direction, update follows valueSource, so the button can also change without a
 * click.
 */
#include "editor/OnMouseOverButtonWithState.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

OnMouseOverButtonWithState::OnMouseOverButtonWithState(CRect size, CControlListener* listener, int tag,
                                                       OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

void OnMouseOverButtonWithState::drawFrame(CDrawContext* context, CBitmap* image, long frame)
{
    image->draw(context, size, CPoint(0, cs::frameOffset(image, size.height(), frame)));
}

void OnMouseOverButtonWithState::draw(CDrawContext* context)
{
    setDirty(false);
    CBitmap* image = getBackground();
    if (!isVisible() || !image)
        return;
    // This branch does not return: the shared call at the end draws a second frame over this one.
    // When on, that is frame 2 and then frame 1; when hovered and off, frame 1 and then frame 2.
    if (toggleOnRelease) {
        // Drawn first by this layout, then by the plain layout over it.
        drawFrame(context, image, value >= threshold ? 2 : (hovered ? 1 : 0));
    } else if (momentary) {
        if (value == 1.0f)
            drawFrame(context, image, 0);
        else if (hovered)
            drawFrame(context, image, 1);
        return;
    } else if (toggleOnPress) {
        if (value == 1.0f)
            drawFrame(context, image, 0);
        return;
    }
    drawFrame(context, image, value >= threshold ? 1 : (hovered ? 2 : 0));
}

CMouseEventResult OnMouseOverButtonWithState::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseableArea().pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // Handled before the value is touched, so opening the menu neither toggles nor reports. The
    // result also declines the up event, which would otherwise change or report the value.
    if ((buttons & (VSTGUI::kRButton | VSTGUI::kApple)) && learnMenu) {
        cs::openLearnMenu(learnMenu, where, tag);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (momentary)
        value = 1.0f;
    if (toggleOnPress)
        value = 1.0f - value;
    // A release toggle has not changed yet, so it stays silent here and reports from onMouseUp. A
    // momentary button reports at both ends, 1 on press and 0 on release.
    if (!toggleOnRelease)
        cs::report(this);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OnMouseOverButtonWithState::onMouseUp(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return VSTGUI::kMouseEventNotHandled;
    if (momentary)
        value = 0.0f;
    if (toggleOnRelease)
        value = 1.0f - value;
    if (!toggleOnPress)
        cs::report(this);
    hovered = false;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OnMouseOverButtonWithState::onMouseEntered(CPoint& where, const long& buttons)
{
    hovered = true;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OnMouseOverButtonWithState::onMouseExited(CPoint& where, const long& buttons)
{
    hovered = false;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

void OnMouseOverButtonWithState::update(CDrawContext* context) { cs::follow(this, valueSource); }
