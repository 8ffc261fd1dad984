#pragma once
// A horizontal two-handle control for a range in 0..1 with an optional position bar inside it.
// The minimum is the control's value, the maximum a field of its own; each handle reports under
// its own tag, the range as a whole can be dragged, values can snap to steps, and three external
// floats can drive what is shown.

#include "OTLib/gui/OTControl.h"

class OTMinMaxControl : public OTControl {
public:
    OTMinMaxControl(CRect size, CControlListener* listener, int tag, int secondTag, OTFrame* frame);

    void addMenu(OTControl* menu) override { this->menu = menu; }
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    OTControl* menu = nullptr;
    CBitmap* minHandle = nullptr;
    CBitmap* maxHandle = nullptr;
    CBitmap* rangeBitmap = nullptr;
    CBitmap* crossedBitmap = nullptr;
    CBitmap* positionBitmap = nullptr;
    CColor rangeColour = VSTGUI::MakeCColor(255, 0, 0, 255);
    CColor crossedColour = VSTGUI::MakeCColor(0, 255, 0, 255);
    CColor positionColour = VSTGUI::MakeCColor(255, 255, 255, 255);
    CPoint lastPoint;
    float* externalMinimum = nullptr;
    float* externalMaximum = nullptr;
    float* externalPosition = nullptr;
    float maximum = 1.0f;
    float position = -1.0f;
    float dragStartValue = 0.0f;
    int rangeWidthInSteps = 0;
    int secondTag;
    int firstTag;
    int rangeInset = 2;
    int positionInset = 3;
    int rangeAlpha = 128;
    int steps = 0;
    bool free = false;
    bool push = false;
    bool draggingMinimum = false;
    bool movingRange = false;
    bool selected = false;

    // Left edges of the two handles for handle widths w1 and w2.
    long minimumLeft(long w1, long w2) const;
    long maximumLeft(long w1, long w2) const;

private:
    static long handleWidth(const CBitmap* bitmap, long missing);
    // A 0..1 value snapped to the steps (0 stays 0).
    float snap(float v) const;
    float clampToRange(float v) const;
    void report();
};
