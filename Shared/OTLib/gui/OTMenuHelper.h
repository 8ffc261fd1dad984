#pragma once
// The invisible control that covers an option menu's open list. While the list is open it is the
// frame's modal control and forwards every press, release, move, wheel and focus loss to its
// menu; drawing it draws the open list.

#include "OTLib/gui/OTControl.h"

class OTOptionMenu;

class OTMenuHelper : public OTControl {
public:
    OTMenuHelper(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, OTOptionMenu* menu);
    ~OTMenuHelper() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void looseFocus() override;
    // The menu's own handling of looseFocus, for the menu's close.
    void giveUpModal() { OTControl::looseFocus(); }

    OTOptionMenu* getMenu() const { return menu; }

private:
    OTOptionMenu* menu;
    bool unused = false;
};
