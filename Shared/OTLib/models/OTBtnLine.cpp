/*
 * Steps, clears and randomizes the per-step counts of the layer that edited() hands out, and gives
 * OTStepLine the clone, the two clipboards and the size handling for this kind of line.
 */
#include "OTLib/models/OTBtnLine.h"

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"

OTBtnLine::OTBtnLine(OTSystemInfo* sys, bool isClone) : OTStepLine(sys, isClone, 8) {}

void OTBtnLine::incValue(unsigned long step)
{
    float* values = edited();
    if (values == nullptr || step >= steps)
        return;
    // With max 3 the count runs 0, 1, 2, 3, 0; deIncValue walks the same ring backwards.
    float& v = values[step];
    v = v < max ? v + 1.0f : 0.0f;
}

void OTBtnLine::deIncValue(unsigned long step)
{
    float* values = edited();
    if (values == nullptr || step >= steps)
        return;
    float& v = values[step];
    v = v <= 0.0f ? max : v - 1.0f;
}

float OTBtnLine::clearValue(unsigned long step) const
{
    // With a default of 0 this gives 1, 0, 1, 0 from step 0 on.
    if (alternateFill && step % 2 == 0)
        return 1.0f - defaultValue;
    return defaultValue;
}

float OTBtnLine::randomValue()
{
    const float d = density;
    const float first = OTLIB::getRandValue(0);
    // Adding 0.5 before the cast rounds to the nearest count: a draw of 0.5 with max 3 gives 2.
    if (d == 0.0f)
        return static_cast<float>(static_cast<long long>(first * max + 0.5f));
    if (first <= d)
        return 0.0f;
    return static_cast<float>(static_cast<long long>(OTLIB::getRandValue(0) * max + 0.5f));
}

void OTBtnLine::adoptStored(unsigned long storedSteps, unsigned long storedLayers, int storedMax)
{
    if (keepSize)
        return;
    init(storedSteps, storedLayers);
    max = static_cast<float>(storedMax);
}

OTStepLine* OTBtnLine::makeClone() const
{
    return new OTBtnLine(sys, true);
}

OTCopyHelper& OTBtnLine::wholeClipboard() const
{
    return s_btnlinetableCopyHelper;
}

OTCopyHelper& OTBtnLine::dimensionalClipboard() const
{
    return s_btnlineDimensionalCopyHelper;
}
