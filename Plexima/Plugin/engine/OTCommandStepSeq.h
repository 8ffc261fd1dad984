#pragma once
// "Step Sequencer": the 16 step values of one of a slot's LFOs before and after an edit.

#include "engine/OTCommandBase.h"
#include "engine/OTLfo.h"

class OTCommandStepSeq : public OTCommandBase
{
public:
    static constexpr int kLfo1Steps = 17596;
    static constexpr int kLfo2Steps = 17597;

    // before, after: 16 values each.
    OTCommandStepSeq(int slot, int id, const float* before, const float* after);

    void undo(OTUniClient* plugin) override { apply(plugin, before); }
    void redo(OTUniClient* plugin) override { apply(plugin, after); }
    const char* getName() const override { return "Step Sequencer"; }

private:
    void apply(OTUniClient* plugin, const float* steps) const;

    int slot;
    int id;
    float before[OTLfo::kNumSteps] = {};
    float after[OTLfo::kNumSteps] = {};
};
