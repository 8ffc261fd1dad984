#pragma once
// A picture laid over a control while a watched value is above one half: the main page dims a
// bypassed slot's knob with it. Clicks pass through to the controls below.

#include "OTLib/gui/OTControl.h"

class ImageGreyOut : public OTControl {
public:
    // watched: the float it follows (not owned); image: drawn from its top-left corner.
    ImageGreyOut(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* image, float* watched);
    ~ImageGreyOut() override = default;

    void draw(CDrawContext* context) override;
    // Marks the control dirty when the watched value moved since the last look.
    void update(CDrawContext* context) override;

    float getLastSeen() const { return lastSeen; }

private:
    float* watched;
    float lastSeen = 0.0f;
};
