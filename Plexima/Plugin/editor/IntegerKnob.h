#pragma once
// A knob with a fixed number of steps (the LFOs' quantise selectors): it reports, and its
// listener reads, the step index; edit gestures are told to the listener only.

#include "OTLib/gui/OTControl.h"

class IntegerKnob : public OTControl {
public:
    IntegerKnob(CRect size, CControlListener* listener, int tag, OTFrame* frame, int steps);
    ~IntegerKnob() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;

    int getStepCount() const { return stepCount; }

    int step = 0;  // the current step, read by the listener; the page sets it when binding

private:
    // The step nearest to a 0..1 value.
    int roundedStep(float v) const;

    CPoint lastMouse;
    int stepCount;
};
