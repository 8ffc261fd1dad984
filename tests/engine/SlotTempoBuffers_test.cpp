// Engines made by a slot are sized for the slowest host tempo before audio reaches them, so a
// tempo drop told to them on the audio thread never grows a buffer.
#include <gtest/gtest.h>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "engine/KnobEngine.h"
#include "support/AllocationGuard.h"
#include "SlotTestSupport.h"

namespace {

struct RealSlot
{
    explicit RealSlot(int fxType) : sys(1, nullptr, &listeners, nullptr)
    {
        sys.setSampleRate(48000.0f);
        sys.setTempo(140.0);
        engine.bindSettings(params, mods, &knob);
        engine.init(&sys, &owner, 0, fxType);
        sys.setCRate(64);
    }

    // Allocations while every listener is told of the slowest tempo, as processing would.
    std::size_t allocationsAtSlowestTempo()
    {
        sys.setTempo(KnobEngine::kSlowestHostTempo);
        alloc_guard::reset();
        {
            alloc_guard::Scope guard;
            listeners.informClientsBPM<OTEffect>();
        }
        return alloc_guard::count();
    }

    OTBPMChangeManager listeners;
    OTSystemInfo sys;
    slot_test::FakeOwner owner;
    float params[KnobEngine::kNumSlotParams] = {};
    float mods[KnobEngine::kNumModAmounts] = {};
    float knob = 0.0f;
    KnobEngine engine;
};

// Slicearranger, Looper, Pattern Delay and the Reactor (whose own engines are listeners too).
constexpr int kTempoBoundTypes[] = {17, 1, 20, 3};

} // namespace

TEST(SlotTempoBuffers, EnginesMadeAtSetUpNeedNoMemoryForTheSlowestTempo)
{
    for (int type : kTempoBoundTypes)
    {
        RealSlot slot(type);
        ASSERT_NE(slot.engine.getEffect(), nullptr) << type;
        EXPECT_EQ(slot.allocationsAtSlowestTempo(), 0u) << "type " << type;
    }
}

TEST(SlotTempoBuffers, EnginesSwitchedInNeedNoMemoryForTheSlowestTempo)
{
    RealSlot slot(17);
    for (int type : kTempoBoundTypes)
    {
        slot.sys.setTempo(140.0);
        ASSERT_TRUE(slot.engine.allocNewFX(static_cast<unsigned>(type), false)) << type;
        EXPECT_EQ(slot.allocationsAtSlowestTempo(), 0u) << "type " << type;
    }
}
