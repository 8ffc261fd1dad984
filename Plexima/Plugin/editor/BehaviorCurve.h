#pragma once
// A passive thumbnail of one of the 20 knob-behaviour curves. It does not poll: the page marks
// it dirty when it changes the curve.

#include "OTLib/gui/OTControl.h"

class BehaviorCurve : public OTControl {
public:
    BehaviorCurve(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~BehaviorCurve() override = default;

    void draw(CDrawContext* context) override;

    int* curveSource = nullptr;  // the behaviour curve number 0..19, set by the page
};
