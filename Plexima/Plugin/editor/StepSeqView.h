#pragma once
// The 16-step editor of the LFO's step shape, drawn as a staircase rotated by the LFO phase.
// Clicking and dragging write step levels straight into the LFO's table; the listener hears only
// the gesture's begin and end. A right click opens the page's step menu.

#include "OTLib/gui/OTControl.h"

class StepSeqView : public OTControl {
public:
    static constexpr int kSteps = 16;

    StepSeqView(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~StepSeqView() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;
    void addMenu(OTControl* m) override { menu = m; }

    // The step under a pointer x, counted from the first step shown at the left edge.
    int recttotablex(long x) const;
    // The level under a pointer y: 0 at the bottom edge, 1 at the top edge.
    float recttotabley(long y) const;
    // The step shown first (at the left edge) for the current offset.
    int firstStep() const;
    bool isDragging() const { return dragging; }

    // Set by the page.
    float* steps = nullptr;         // 16 levels 0..1, the LFO's own table
    float* offsetSource = nullptr;  // the LFO's phase, which rotates the display
    OTControl* menu = nullptr;

private:
    void setStepAt(const CPoint& where);

    float lastOffset = 0.0f;
    bool dragging = false;
};

// Clamps both end points of a line into r; false, changing nothing, when both lie outside it.
bool boundPoint(CPoint& a, CPoint& b, const CRect& r);
