// One slot's own cost per 64-sample sub-block (control tick, modulators, envelope tracking,
// ramps and the dry/wet mix) with an engine that does nothing, so the framework is measured.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "BenchSlotOwner.h"
#include "engine/KnobEngine.h"

namespace {

// Leaves the slot's copy of the input as its wet signal.
class TrivialEngine : public OTEffect
{
public:
    TrivialEngine(OTSystemInfo& info, int type) : OTEffect(type, 4, info, nullptr) {}
};

OTEffect* trivialFactory(OTSystemInfo& info, FXType type)
{
    return new TrivialEngine(info, static_cast<int>(type));
}

enum class Setting { kPlain, kModulated, kBypass };

void runSlot(benchmark::State& state, Setting setting)
{
    OTBPMChangeManager listeners;
    OTSystemInfo sys(1, nullptr, &listeners, nullptr);
    BenchSlotOwner owner;
    float params[KnobEngine::kNumSlotParams] = {};
    float mods[KnobEngine::kNumModAmounts] = {};
    float knob = 0.7f;
    KnobEngine slot;
    slot.setEffectFactory(&trivialFactory);
    slot.bindSettings(params, mods, &knob);
    slot.init(&sys, &owner, 0, 17);
    sys.setCRate(64);
    slot.mixMode = 1;
    params[KnobEngine::kDryWet] = 0.6f;
    if (setting == Setting::kModulated)
    {
        params[KnobEngine::kLfoAmount] = 1.0f;
        params[KnobEngine::kLfo2Amount] = 1.0f;
        params[KnobEngine::kEfAmount] = 1.0f;
        for (float& m : mods)
            m = 0.3f;
    }
    if (setting == Setting::kBypass)
        params[KnobEngine::kBypass] = 1.0f;
    slot.calcallbehaviors(knob);
    slot.turnOn();
    slot.runLevel = 1.0f;

    std::vector<float> sine(64), left(64), right(64);
    for (int i = 0; i < 64; ++i)
        sine[static_cast<size_t>(i)] = 0.5f * std::sin(0.1425f * i);
    for (auto _ : state)
    {
        // Each pass takes the sine afresh: the slot's output fed back in grows (the mix gains sum
        // above 1) until it is no number at all.
        left = sine;
        right = sine;
        slot.blockprocess(left.data(), right.data(), 64);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void BM_SlotPlain(benchmark::State& state) { runSlot(state, Setting::kPlain); }
void BM_SlotModulated(benchmark::State& state) { runSlot(state, Setting::kModulated); }
void BM_SlotBypass(benchmark::State& state) { runSlot(state, Setting::kBypass); }

BENCHMARK(BM_SlotPlain);
BENCHMARK(BM_SlotModulated);
BENCHMARK(BM_SlotBypass);

} // namespace
