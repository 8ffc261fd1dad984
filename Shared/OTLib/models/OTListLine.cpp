/*
 * Adapts the generic step line to entry indices that wrap within 0 to max - 1. OTStepLine drives
 * storage, clipboard and randomizing, and calls back here for the random value, the stored size,
 * the clone and the two clipboards.
 */
#include "OTLib/models/OTListLine.h"

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"

OTListLine::OTListLine(OTSystemInfo* sys, bool isClone) : OTStepLine(sys, isClone, 9) {}

void OTListLine::incValue(unsigned long step)
{
    float* values = edited();
    if (values == nullptr || step >= steps)
        return;
    // With max 4, 3 goes to 0, and deIncValue takes 0 back to 3. Steps past the end are ignored,
    // not clamped.
    float& v = values[step];
    v += 1.0f;
    if (v >= max)
        v = 0.0f;
}

void OTListLine::deIncValue(unsigned long step)
{
    float* values = edited();
    if (values == nullptr || step >= steps)
        return;
    float& v = values[step];
    v = v <= 0.0f ? max - 1.0f : v - 1.0f;
}

void OTListLine::upShift(unsigned long from, unsigned long to)
{
    float* values = edited();
    for (unsigned long s = from; values != nullptr && s < to && s < steps; ++s)
    {
        // Lifting 0 to max first lets the subtraction land on max - 1.
        if (values[s] <= 0.0f)
            values[s] = max;
        values[s] -= 1.0f;
    }
}

void OTListLine::downShift(unsigned long from, unsigned long to)
{
    float* values = edited();
    for (unsigned long s = from; values != nullptr && s < to && s < steps; ++s)
    {
        values[s] += 1.0f;
        if (values[s] >= max)
            values[s] = 0.0f;
    }
}

void OTListLine::getYData(float* out) const
{
    // Needs init to have run and outputLayer to be below layerCount.
    const float* values = layers[outputLayer];
    for (unsigned long s = 0; s < steps; ++s)
        out[s] = values[s];
}

float OTListLine::randomValue()
{
    const float d = density;
    const float first = OTLIB::getRandValue(0);
    // Adding 0.5 rounds to the nearest entry: a draw of 0.6 with max 5 gives 2.9, so 2.
    if (d == 0.0f)
        return static_cast<float>(static_cast<long long>(first * (max - 1.0f) + 0.5f));
    // Adding 1 after truncation keeps entry 0 out.
    if (d == -1.0f)
        return static_cast<float>(static_cast<long long>(OTLIB::getRandValue(0) * (max - 2.0f)) + 1);
    if (first <= d)
        return defaultValue;
    return static_cast<float>(static_cast<long long>(OTLIB::getRandValue(0) * (max - 1.0f) + 0.5f));
}

void OTListLine::adoptStored(unsigned long storedSteps, unsigned long storedLayers, int storedMax)
{
    // With keepSize the layout stays and read drops what does not fit. storedMax is not used.
    if (!keepSize && (storedSteps != steps || storedLayers != layerCount))
        init(storedSteps, storedLayers);
}

OTStepLine* OTListLine::makeClone() const
{
    return new OTListLine(sys, true);
}

OTCopyHelper& OTListLine::wholeClipboard() const
{
    return s_listlinetableCopyHelper;
}

OTCopyHelper& OTListLine::dimensionalClipboard() const
{
    return s_listlineDimensionalCopyHelper;
}
