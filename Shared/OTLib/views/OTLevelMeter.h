#pragma once
// Two level displays polled at every idle: a colour-ramp bar of the level's fourth root, and a
// bitmap strip meter whose shown value falls back slowly after a peak. They read (and the strip
// meter clears) a float that the signal side writes. No mouse input. User-interface thread only.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

namespace VSTGUI {
class COffscreenContext;
}

class OTLevelMeter : public OTControl {
public:
    OTLevelMeter(CRect& size, CControlListener* listener, long tag, OTFrame* frame, float* level, bool horizontal);
    ~OTLevelMeter() override;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;

    CColor backgroundColor = VSTGUI::MakeCColor(0, 0, 0, 255);
    float* level;
    float shownValue = -1.0f;
    bool horizontal;

private:
    float target() const;
    // The bar's pixels live in an image of the meter's size, copied clipped to the bar: a
    // horizontal ramp is painted into it once per size, a vertical one (whose colours follow the
    // bar's top) row by row in memory at each draw. Returns null for an empty meter.
    VSTGUI::COffscreenContext* rampImage(long w, long h);

    VSTGUI::COffscreenContext* ramp = nullptr;
    long rampWidth = 0;
    long rampHeight = 0;
    bool rampHorizontal = false;
};

class OTLevelMeterPic : public OTControl {
public:
    OTLevelMeterPic(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, CBitmap* strip,
                    unsigned frames, float* level);
    ~OTLevelMeterPic() override;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    // The peak accumulated at level, and clearing it.
    virtual float getMaxValue();
    virtual void resetMaxValue();

    std::int32_t frameShown = 0;
    std::uint32_t frameCount;
    std::uint32_t unityFrame;
    float holdValue = 0.0f;
    float currentValue = 0.0f;
    float* level;
    bool horizontalFrames = false;

private:
    // The frame position of a value: unity frame at 1.0, the top frame at 1.414.
    float framePosition(float value) const;
};
