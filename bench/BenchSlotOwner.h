#pragma once
// The plug-in object's part a slot asks for, answered as by a fresh plug-in with nothing else
// running: no audio hand-over, default options, an empty dynamic order, full FX gain.

#include "engine/KnobEngineOwner.h"

class BenchSlotOwner : public KnobEngineOwner
{
public:
    bool isAudioBlocked() const override { return false; }
    void setAudioBlocked(bool) override {}
    bool isProcessing() const override { return false; }
    float getKnobThreshold() const override { return 0.01f; }
    bool getGlobalWetMode() const override { return false; }
    bool getDynamicSignalFlow() const override { return false; }
    bool getBypassLock() const override { return false; }
    int* getDynamicOrderTable() override { return order; }
    const char* getSlotPresetName(int) const override { return "Default"; }
    void setSlotPresetName(int, const char*) override {}
    float getFxGainParameter(int) const override { return 0.5f; }
    void setFxGainParameter(int, float) override {}
    bool randomizeHoldsSlot() override { return false; }

    int order[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
