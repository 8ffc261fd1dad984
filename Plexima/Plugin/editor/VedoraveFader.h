#pragma once
// The Vedorave panel's vertical macro fader: a handle moved along a track. A press near the
// handle grabs it where it is, a press farther away makes it jump to the pointer; a right click
// opens the MIDI-learn menu. The panel redraws it when the Vedorave value changes.

#include "OTLib/gui/OTControl.h"

class VedoraveFader : public OTControl {
public:
    // handle: the handle image (the view's background); value: the Vedorave parameter.
    VedoraveFader(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* handle, float* value);
    ~VedoraveFader() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;

    // The handle's rectangle for a value.
    CRect handleRect(float v) const;
    long trackTop() const { return size.top + 14; }
    long trackBottom() const { return size.bottom - 21; }
    float getGrabOffset() const { return grabOffset; }
    bool isDragging() const { return dragging; }

    float* valueSource;
    int handleHeight;
    OTControl* learnMenu = nullptr;

private:
    float grabOffset = 0.0f;
    bool dragging = false;
};
