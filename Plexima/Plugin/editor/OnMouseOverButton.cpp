/*
 * Draws one part of a background image, chosen by pointer state, and reports each accepted press
 * to the listener at once, without changing the control's value. Entering and leaving only set the
 * shared hovered flag and mark the control dirty; the next draw reads that flag to pick the
 * offset.
 */
#include "editor/OnMouseOverButton.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

OnMouseOverButton::OnMouseOverButton(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

void OnMouseOverButton::draw(CDrawContext* context)
{
    setDirty(false);
    CBitmap* image = getBackground();
    if (!isVisible() || !image)
        return;
    const long h = size.height();
    if (hoverOnly) {
        if (hovered)
            image->draw(context, size, CPoint(0, row));
        return;
    }
    long offset;
    // Without a hoverShift, row is ignored and the image is just two frames. With one, a height of
    // 20, row 2 and hoverShift 100 give offset 40 normally and 140 under the pointer.
    if (hoverShift == 0)
        offset = hovered ? h : 0;
    else
        offset = row * h + (hovered ? hoverShift : 0);
    image->draw(context, size, CPoint(0, offset));
}

CMouseEventResult OnMouseOverButton::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseableArea().pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    control_support::report(this);
    setDirty();
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OnMouseOverButton::onMouseEntered(CPoint& where, const long& buttons)
{
    hovered = true;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OnMouseOverButton::onMouseExited(CPoint& where, const long& buttons)
{
    hovered = false;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}
