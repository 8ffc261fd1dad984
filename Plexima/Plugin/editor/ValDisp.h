#pragma once
// The LFO rate-divider display: shows 1, 2, 4 or 8 for a bound 0..1 value and changes it by
// drag or wheel. While a report runs, one phase flag says which mouse phase it belongs to, so
// the listener can tell a press from a drag, a release or a wheel step.

#include "OTLib/gui/OTControl.h"

class ValDisp : public OTControl {
public:
    ValDisp(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool unused);
    ~ValDisp() override = default;

    // Binds the value; the next poll redraws whatever the value is.
    void attach(float* source);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;

    // The divider shown for a value: 1, 2, 4 or 8.
    static int divider(float v);

    bool inPress() const { return pressPhase; }
    bool inDrag() const { return dragPhase; }
    bool inRelease() const { return releasePhase; }
    bool inWheel() const { return wheelPhase; }
    float getLastDrawnValue() const { return lastDrawnValue; }

private:
    // Reports with exactly the given phase flag set.
    void reportIn(bool& phase);

    float lastDrawnValue = 0.0f;
    float* valueSource = nullptr;
    bool pressPhase = false;
    bool dragPhase = false;
    bool releasePhase = false;
    bool wheelPhase = false;
    CPoint lastMouse;
    bool dragging = false;
};
