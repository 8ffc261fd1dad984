/*
 * Passes events on with the point and buttons unchanged and returns the menu's own answer. Without
 * a menu, mouse events and the wheel go unhandled and a focus loss gets the base class's
 * treatment.
 */
#include "OTLib/gui/OTMenuHelper.h"

#include "OTLib/gui/OTOptionMenu.h"

OTMenuHelper::OTMenuHelper(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                           OTOptionMenu* menu)
    : OTControl(size, listener, tag, frame), menu(menu)
{
    setType(kOTMenuHelper);
    (void)unused;
}

void OTMenuHelper::draw(CDrawContext* context)
{
    if (menu)
        menu->drawOpen(context);
    setDirty(false);
}

CMouseEventResult OTMenuHelper::onMouseDown(CPoint& where, const long& buttons)
{
    return menu ? menu->onMouseDown(where, buttons) : VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTMenuHelper::onMouseUp(CPoint& where, const long& buttons)
{
    return menu ? menu->onMouseUp(where, buttons) : VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTMenuHelper::onMouseMoved(CPoint& where, const long& buttons)
{
    return menu ? menu->onMouseMoved(where, buttons) : VSTGUI::kMouseEventNotHandled;
}

bool OTMenuHelper::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return menu ? menu->onWheel(where, distance, buttons) : false;
}

void OTMenuHelper::looseFocus()
{
    // With a menu the base handling is skipped here. The menu reaches it through giveUpModal,
    // which bypasses this override and so does not come back to the menu.
    if (menu)
        menu->looseFocus();
    else
        OTControl::looseFocus();
}
