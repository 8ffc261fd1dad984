#pragma once
// Two display controls nothing places yet: an animated logo stepping a strip offset on a GUI
// timer, and an offscreen view blending a sprite over a test pattern at a position driven by two
// external floats.

#include <cstdint>
#include <vector>

#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTGuiTimer.h"
#include "OTLib/gui/OTRawBlit.h"

class LogoAni : public OTControl, public OTTimerReceiver {
public:
    static constexpr int kPeriodMs = 160;
    static constexpr int kStep = 80;
    static constexpr int kEnd = 640;

    LogoAni(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~LogoAni() override;
    void draw(CDrawContext*) override {}
    void update(CDrawContext*) override {}
    // Moves the offset one step back and forth between 0 and kEnd - kStep.
    bool onTimer() override;

    OTGuiTimer& getTimer() { return timer; }
    int getOffset() const { return offset; }
    bool getDirection() const { return direction; }

private:
    int offset = 0;
    OTGuiTimer timer;
    bool direction = false;
};

class MultiObjectDraw : public OTControl {
public:
    // The sprite is the LFO page's background picture.
    static constexpr const char* kSpriteName = "Edit DSP LFO.png";

    MultiObjectDraw(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~MultiObjectDraw() override;
    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    // Blends the sprite into the pixels at (view width x last x, view height x last y), weaker
    // towards the right.
    void calcObject();
    // The test pattern, then the sprite at last x and again at 0.9 x last x.
    void doCalc();
    void calcObjectSSE2() {}
    void calcObjectSSE() {}

    float* xSource = nullptr;
    float* ySource = nullptr;
    float lastX = 0.0f;
    float lastY = 0.0f;

    const OTRawBlit& getBlit() const { return blit; }
    int getSpriteWidth() const { return spriteWidth; }
    int getSpriteHeight() const { return spriteHeight; }
    uint32_t patternAt(long x, long y) const;

private:
    OTRawBlit blit;
    std::vector<uint32_t> pattern;
    std::vector<uint32_t> sprite;
    int spriteWidth = 0;
    int spriteHeight = 0;
};
