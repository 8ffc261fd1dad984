#pragma once
// A two-state button bound to a float, with four behaviours (plain, momentary, toggle on press,
// toggle on release), a hover frame and an optional MIDI-learn menu: undo, redo, randomize,
// bypass, the Vedorave buttons and the settings page's check boxes.

#include "OTLib/gui/OTControl.h"

class OnMouseOverButtonWithState : public OTControl {
public:
    OnMouseOverButtonWithState(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~OnMouseOverButtonWithState() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        return VSTGUI::kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;

    // Set by the pages (at most one of the three behaviour flags).
    float* valueSource = nullptr;
    float threshold = 1.0f;  // the value counts as on from here up
    OTControl* learnMenu = nullptr;
    bool hovered = false;
    bool momentary = false;
    bool toggleOnRelease = false;
    bool toggleOnPress = false;

private:
    void drawFrame(CDrawContext* context, CBitmap* image, long frame);
};
