#pragma once
// The model of a row of list choices: per step an entry index 0 .. maximum - 1, on several
// layers, one edited and one read out by the owner.

#include "OTLib/models/OTStepLine.h"

class OTListLine : public OTStepLine
{
public:
    OTListLine(OTSystemInfo* sys, bool isClone);

    void incValue(unsigned long step) override;
    void deIncValue(unsigned long step) override;
    // Each value of steps from .. to - 1 one entry down, 0 wrapping to maximum - 1.
    void upShift(unsigned long from, unsigned long to);
    // Each value one entry up, wrapping to 0 at the maximum.
    void downShift(unsigned long from, unsigned long to);
    // The output layer's values.
    void getYData(float* out) const;
    float* getYDataRaw() const { return layers[outputLayer]; }

    std::uint64_t outputLayer = 0;

protected:
    float randomValue() override;
    void adoptStored(unsigned long storedSteps, unsigned long storedLayers, int storedMax) override;
    OTStepLine* makeClone() const override;
    OTCopyHelper& wholeClipboard() const override;
    OTCopyHelper& dimensionalClipboard() const override;
};
