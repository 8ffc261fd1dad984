/*
 * Resamples a ring buffer to one value per pixel column and leaves the drawing to bufferDraw. The
 * draw methods here call prepareDraw first, while the Raw ones use the values already there, so
 * prepareDraw must have run before them.
 */
#include "OTLib/views/OTBufferDrawAuto.h"

#include <algorithm>
#include <cmath>

OTBufferDrawAuto::OTBufferDrawAuto(VSTGUI::CRect size, const float* source, const uint32_t* writePos,
                                   uint32_t sourceLength)
    : bufferDraw(size), source(source), writePos(writePos), sourceLength(sourceLength)
{
    bufferDraw.setColors(VSTGUI::MakeCColor(169, 169, 169, 255), VSTGUI::MakeCColor(118, 118, 118, 255),
                         VSTGUI::MakeCColor(109, 130, 109, 255));
}

bool OTBufferDrawAuto::prepareDraw()
{
    const long w = bufferDraw.getSize().width();
    if (!source || !writePos || sourceLength == 0 || w <= 0)
        return false;
    const float L = static_cast<float>(sourceLength);
    const float s = L / static_cast<float>(w);
    // An owner's position past the ring's end is read within it.
    float position = static_cast<float>(*writePos % sourceLength) + s;
    if (position >= L)
        position -= L;
    // Rounding the start down to a multiple of the whole step keeps the columns on the same
    // entries while the ring advances. With 1000 entries over 200 columns s is 5, and write
    // position 503 gives 508, then 505.
    const float whole = std::max(1.0f, std::floor(s));
    position = std::floor(position / whole) * whole;
    float* values = bufferDraw.getValues();
    for (long c = 0; c < w; ++c) {
        const uint32_t index = std::min(static_cast<uint32_t>(position), sourceLength - 1);
        const float v = source[index];
        // A NaN fails both comparisons and also becomes 0.
        values[c] = v >= 0.0f && v <= 1.0f ? v : 0.0f;
        position += s;
        if (position >= L)
            position = 0.0f;
    }
    return true;
}

void OTBufferDrawAuto::drawFilled(VSTGUI::CDrawContext* context)
{
    prepareDraw();
    bufferDraw.bufferDrawFill(context);
}

void OTBufferDrawAuto::drawFilledInvert(VSTGUI::CDrawContext* context)
{
    prepareDraw();
    bufferDraw.bufferDrawFillInvert(context);
}

void OTBufferDrawAuto::drawFilledBipolar(VSTGUI::CDrawContext* context)
{
    prepareDraw();
    bufferDraw.bufferDrawFillBipolar(context);
}
