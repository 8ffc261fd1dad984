#pragma once
// The effect page's three-position modulation-direction switch: -1, 0 or +1. A press picks the
// third under the pointer (top +1, bottom -1), a drag sweeps the thirds, the wheel cycles.

#include "OTLib/gui/OTControl.h"

class ModAmountSwitch : public OTControl {
public:
    ModAmountSwitch(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~ModAmountSwitch() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;

    // The position a pointer height picks over a rectangle: +1, 0 or -1 by thirds.
    static float positionFor(long y, const CRect& over);
    // The frame drawn for a value; values outside -1..+1 draw the nearest position.
    int frameFor(float v) const;

    int frameMap[3] = {0, 1, 2};  // frames for -1, 0 and +1
    float* valueSource = nullptr;
};
