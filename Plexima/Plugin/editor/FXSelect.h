#pragma once
// The grid of the 24 effects of the effect menu that the effect page opens over itself: the
// names come from one picture, the effect under the pointer lights up, and a click reports its
// menu position as the selector's value. The same file holds an unfinished curve chooser page
// and its invisible click catcher, which no page creates.

#include "OTLib/gui/OTViewContainer.h"

class OnMouseOverButton;

class FXSelect : public OTViewContainer, public CControlListener {
public:
    static constexpr int kNumButtons = 24;
    static constexpr int kButtonWidth = 137;
    static constexpr int kButtonHeight = 63;
    static constexpr int kBackgroundTag = 1000;

    FXSelect(const CRect& size, CControlListener* listener, int tag, OTFrame* frame);
    ~FXSelect() override;

    void update(CDrawContext* context) override;
    // A button reported: the selector's value becomes its menu position, then it reports itself.
    void valueChanged(CControl* control) override;

    // No button stays lit from an earlier opening.
    void init();
    // Narrows each button's clickable area to 117 x 33 pixels inside its drawn rectangle; call
    // after the selector is placed.
    void updateMouseRange();

    // The button of a menu position (0..23), or null.
    OnMouseOverButton* getButton(int position) const;
};

// A click catcher that draws nothing: it reports a press inside it and still lets the press
// through to the controls below.
class InvisibleClickControl : public OTControl {
public:
    InvisibleClickControl(const CRect& size, CControlListener* listener, int tag, OTFrame* frame);
    ~InvisibleClickControl() override;

    void draw(CDrawContext* context) override {}
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
};

// A chooser page of the 20 behaviour curves over the effect page's background; its click
// catchers are not laid out yet.
class CurveSelect : public OTViewContainer, public CControlListener {
public:
    static constexpr int kNumCurves = 20;

    CurveSelect(const CRect& size, CControlListener* listener, int tag, OTFrame* frame);
    ~CurveSelect() override;

    // A catcher reported: its tag becomes the chosen curve, then the page reports itself.
    void valueChanged(CControl* control) override;

    int getChosenCurve() const { return chosenCurve; }

private:
    int chosenCurve = 0;
};
