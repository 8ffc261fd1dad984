#pragma once
// Shows a raw pixel buffer its owner paints and lets every pixel fade toward a colour at each
// idle, an afterglow. Owns nothing: the buffer, the colour and the keep factor are the owner's.

#include <array>
#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTRawBlit;

class OTXYDraw : public OTControl {
public:
    OTXYDraw(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTXYDraw() override = default;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;

    // Moves each byte of each pixel towards the colour's byte: p -> int(p f + int(q (1 - f))).
    static void fade(OTRawBlit& pixels, uint32_t colour, float keep);

    OTRawBlit* pixels = nullptr;
    uint32_t* fadeColorRef = nullptr;
    float* fadeRef = nullptr;
};
