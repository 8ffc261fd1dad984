#pragma once
// The effect page's vertical gain fader: a handle image whose value follows the pointer's height
// over the whole view; a Command-click or a double click sets the middle (0.5).

#include "OTLib/gui/OTControl.h"

class GainFader : public OTControl {
public:
    GainFader(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~GainFader() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override {}

    // The value under the pointer: 1 above the view, 0 below it.
    float pointedValue(const CPoint& where) const;
    bool isDragging() const { return dragging; }

    // Set by the page.
    CBitmap* handle = nullptr;
    float* valueSource = nullptr;
    int handleHeight = 0;

private:
    bool dragging = false;
};
