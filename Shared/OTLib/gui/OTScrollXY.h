#pragma once
// A plain rectangle that turns mouse drags into two pairs of floats its owner keeps (0..1): the
// first pair with the left button, the second (limited to limitX2 and limitY2) with the right.

#include "OTLib/gui/OTControl.h"

class OTScrollXY : public OTControl {
public:
    OTScrollXY(CRect size, CControlListener* listener, int tag, OTFrame* frame, float& x1, float& y1, float& x2,
               float& y2);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    float limitX2 = 1.0f;
    float limitY2 = 1.0f;

private:
    long lastX = 0;
    long lastY = 0;
    float& x1;
    float& y1;
    float& x2;
    float& y2;
};
