#pragma once
// The main page's horizontal global dry/wet fader: a 143-frame strip whose value follows the
// pointer's x position; a right click opens the MIDI-learn menu.

#include "OTLib/gui/OTControl.h"

class DWFader : public OTControl {
public:
    static constexpr int kLastFrame = 142;

    // strip: the 143-frame image (the view's background); value: the global dry/wet parameter.
    DWFader(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* strip, float* value);
    ~DWFader() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;

    // The value under the pointer: 0 left of the fader, 1 right of it.
    float pointedValue(const CPoint& where) const;
    int getLastOffset() const { return lastOffset; }
    bool isDragging() const { return dragging; }

    float* valueSource;
    OTControl* learnMenu = nullptr;

private:
    long offsetFor(float v) const;

    int lastOffset = -1;
    bool dragging = false;
};
