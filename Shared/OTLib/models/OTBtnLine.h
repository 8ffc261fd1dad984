#pragma once
// The model of a row of buttons: per step a count 0, 1, ... up to the maximum that wraps, on
// several layers, one of them edited.

#include "OTLib/models/OTStepLine.h"

class OTBtnLine : public OTStepLine
{
public:
    OTBtnLine(OTSystemInfo* sys, bool isClone);

    void incValue(unsigned long step) override;
    void deIncValue(unsigned long step) override;

    bool alternateFill = false;  // clears fill 1 - default and default in turn

protected:
    float clearValue(unsigned long step) const override;
    float randomValue() override;
    void adoptStored(unsigned long storedSteps, unsigned long storedLayers, int storedMax) override;
    OTStepLine* makeClone() const override;
    OTCopyHelper& wholeClipboard() const override;
    OTCopyHelper& dimensionalClipboard() const override;
};
