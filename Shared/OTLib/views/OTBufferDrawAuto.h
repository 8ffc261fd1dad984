#pragma once
// A filled-curve renderer that fills its own values from a ring buffer of 0..1 values: one value
// per pixel column, starting just after the ring's write position in whole steps so a scrolling
// trace does not jitter. Values outside 0..1 show as 0.

#include <cstdint>

#include "OTLib/gui/OTBufferDraw.h"

class OTBufferDrawAuto {
public:
    OTBufferDrawAuto(VSTGUI::CRect size, const float* source, const uint32_t* writePos, uint32_t sourceLength);
    virtual ~OTBufferDrawAuto() = default;

    // Fills the value array from the source; false (nothing changed) without a source.
    bool prepareDraw();
    void drawFilled(VSTGUI::CDrawContext* context);
    void drawFilledInvert(VSTGUI::CDrawContext* context);
    void drawFilledBipolar(VSTGUI::CDrawContext* context);
    void drawFilledRaw() { bufferDraw.bufferDrawFillRaw(); }
    void drawFilledInvertRaw() { bufferDraw.bufferDrawFillInvertRaw(); }
    void drawFilledBipolarRaw() { bufferDraw.bufferDrawFillBipolarRaw(); }

    OTBufferDraw bufferDraw;
    const float* source;
    const uint32_t* writePos;
    uint32_t sourceLength;
};
