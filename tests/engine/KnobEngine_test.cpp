// One slot on real signals (a 1 kHz sine at 44.1 and 48 kHz): set-up, effect switching, fades,
// the five mix modes, bypass, control ticks inside sub-blocks, modulation and the dynamic order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "engine/KnobEngine.h"
#include "engine/OTEnvFollower.h"
#include "engine/OTLfo.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"
#include "SlotTestSupport.h"

namespace {

using slot_test::FakeOwner;
using slot_test::SlotFixture;
using slot_test::TestEngine;
using slot_test::WetMode;

// A stereo sine stream cut into blocks; keeps the input of the last block for comparison.
class SineStream
{
public:
    SineStream(float sampleRate, float amplitude = 0.5f)
        : source(signals::sine(1000.0, sampleRate, 1 << 16, amplitude))
    {
    }

    // Processes n samples through the slot; returns blockprocess's result.
    int process(KnobEngine& slot, int n)
    {
        in.assign(source.begin() + static_cast<long>(pos), source.begin() + static_cast<long>(pos + n));
        left = in;
        right = in;
        pos = (pos + static_cast<size_t>(n)) % (source.size() - 4096);
        return slot.blockprocess(left.data(), right.data(), n);
    }

    std::vector<float> source;
    std::vector<float> in, left, right;
    size_t pos = 0;
};

// Least-squares dry and wet gains of out = d * in + w * c over n samples.
std::pair<double, double> fitGains(const std::vector<float>& in, const std::vector<float>& out, double c)
{
    double sii = 0, si = 0, sio = 0, so = 0;
    const double n = static_cast<double>(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        sii += static_cast<double>(in[i]) * in[i];
        si += in[i];
        sio += static_cast<double>(in[i]) * out[i];
        so += out[i];
    }
    const double det = sii * n * c * c - (si * c) * (si * c);
    const double d = (sio * n * c * c - si * c * so * c) / det;
    const double w = (sii * so * c - si * c * sio) / det;
    return {d, w};
}

class SlotAtRate : public ::testing::TestWithParam<float>
{
};

TEST(KnobEngine, SetUpGivesTheDefaultEngineWithItsDefaults)
{
    SlotFixture s;
    ASSERT_NE(s.engine.getEffect(), nullptr);
    EXPECT_EQ(s.fx().type, 17);
    EXPECT_NE(s.engine.getLfo1(), nullptr);
    EXPECT_NE(s.engine.getLfo2(), nullptr);
    EXPECT_NE(s.engine.getEnvFollower(), nullptr);
    const float engineValues[4] = {0.25f, 0.35f, 0.45f, 0.55f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.params[i], engineValues[i]);
    EXPECT_EQ(s.params[KnobEngine::kDryWet], 1.0f);
    EXPECT_EQ(s.params[KnobEngine::kParam4KnobAmt], 0.2f);
    EXPECT_EQ(s.engine.startQuantisation.get(), 2);
    EXPECT_EQ(s.engine.mixMode.get(), 1);
    EXPECT_EQ(s.engine.effectGain.get(), 1.0f);
    EXPECT_EQ(s.engine.runLevel.get(), 0.0f);
    EXPECT_EQ(s.fx().attributeCalls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));

    // A type without an engine falls back to the default engine.
    SlotFixture refused(44100.0f, 6);
    EXPECT_EQ(refused.fx().type, 17);
    SlotFixture chosen(44100.0f, 21);
    EXPECT_EQ(chosen.fx().type, 21);
}

TEST(KnobEngine, DeinitDeletesEverythingOnce)
{
    const int before = TestEngine::live();
    {
        SlotFixture s;
        EXPECT_EQ(TestEngine::live(), before + 1);
        EXPECT_EQ(s.listeners.clients.size(), 3u); // the engine and both LFOs
        s.engine.deinit();
        EXPECT_EQ(TestEngine::live(), before);
        EXPECT_TRUE(s.listeners.clients.empty());
        EXPECT_EQ(s.engine.getEffect(), nullptr);
    }
    EXPECT_EQ(TestEngine::live(), before);
}

TEST(KnobEngine, AllocNewFXSwitchesRefusesAndKeeps)
{
    SlotFixture s;
    OTEffect* first = s.engine.getEffect();
    s.params[KnobEngine::kBypass] = 0.7f;

    // The same type changes nothing.
    s.params[KnobEngine::kDryWet] = 0.3f;
    EXPECT_TRUE(s.engine.allocNewFX(17, false));
    EXPECT_EQ(s.engine.getEffect(), first);
    EXPECT_EQ(s.params[KnobEngine::kDryWet], 0.3f);
    EXPECT_EQ(s.owner.blockChanges, 0);

    // Types without an engine are refused; the slot keeps its effect and settings.
    for (unsigned int type : {0u, 6u, 10u, 15u, 28u, 29u, 1000u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(s.engine.allocNewFX(type, false)) << type;
        EXPECT_EQ(s.engine.getEffect(), first);
        EXPECT_EQ(s.params[KnobEngine::kDryWet], 0.3f);
        EXPECT_FALSE(s.owner.blocked.load());
    }

    // A new type: defaults for it, bypass untouched, audio released again.
    EXPECT_TRUE(s.engine.allocNewFX(13, false));
    EXPECT_EQ(s.fx().type, 13);
    EXPECT_EQ(s.params[KnobEngine::kDryWet], 0.2f);
    EXPECT_EQ(s.params[KnobEngine::kBypass], 0.7f);
    EXPECT_FALSE(s.owner.blocked.load());

    // A caller that blocked audio itself keeps it blocked.
    s.owner.blocked = true;
    EXPECT_TRUE(s.engine.allocNewFX(14, false));
    EXPECT_TRUE(s.owner.blocked.load());
}

TEST(KnobEngine, AllocNewFXOnARunningSlotPreparesAndSendsAllAtTheNextTick)
{
    SlotFixture s;
    SineStream stream(44100.0f);
    s.start();
    stream.process(s.engine, 64);
    ASSERT_TRUE(s.engine.allocNewFX(24, false));
    TestEngine& fresh = s.fx();
    EXPECT_EQ(fresh.prepares, 1);
    EXPECT_EQ(fresh.setParameterCalls, 0);
    stream.process(s.engine, 64);
    EXPECT_EQ(fresh.sentOrder, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(fresh.clocks, 1);
    EXPECT_EQ(s.engine.finalValue[4].get(), 1.0f);
}

TEST(KnobEngine, AllocNewFXWaitsWhileAudioIsProcessing)
{
    // The audio side processes until the switch has looked at it three times, and notes at each
    // look what the switch had done by then.
    SlotFixture s;
    const OTEffect* const before = s.engine.getEffect();
    s.owner.processing = true;
    struct Look
    {
        bool blocked;
        const OTEffect* effect;
    };
    std::vector<Look> looks;
    s.owner.onProcessingLook = [&] {
        looks.push_back({s.owner.blocked.load(), s.engine.getEffect()});
        if (looks.size() == 3)
            s.owner.processing = false;
    };
    EXPECT_TRUE(s.engine.allocNewFX(20, false));
    // It blocked audio first, kept looking while processing ran, and changed nothing meanwhile.
    ASSERT_EQ(looks.size(), 3u);
    for (const Look& look : looks)
    {
        EXPECT_TRUE(look.blocked);
        EXPECT_EQ(look.effect, before);
    }
    EXPECT_EQ(s.fx().type, 20);
    EXPECT_FALSE(s.owner.blocked.load());
}

TEST_P(SlotAtRate, FadeLevelsPerTickAndTheEndOfTheFadeOut)
{
    const float rate = GetParam();
    SlotFixture s(rate);
    s.fx().mode = WetMode::kSilence;
    s.engine.mixMode = 0;
    SineStream stream(rate);

    const float step = 100.0f * 64.0f / rate;
    s.start();
    EXPECT_FLOAT_EQ(s.engine.fadeLevel.get(), step);
    EXPECT_FLOAT_EQ(s.engine.fadeStep.get(), step);

    // Fade-in: each tick adds the step (the first tick mixes with twice the step) until the
    // level reaches 1, and the next tick settles it at exactly 1.
    const std::vector<float> fadeIn44 = {0.2902494f, 0.4353741f, 0.5804989f, 0.7256236f, 0.8707483f, 1.0158730f, 1.0f};
    const std::vector<float> fadeIn48 = {0.2666667f, 0.4f, 0.5333333f, 0.6666667f, 0.8f, 0.9333333f, 1.0666667f, 1.0f};
    const auto& fadeIn = rate == 44100.0f ? fadeIn44 : fadeIn48;
    for (float expected : fadeIn)
    {
        EXPECT_EQ(stream.process(s.engine, 64), -1);
        EXPECT_NEAR(s.engine.fadeLevel.get(), expected, 2e-6f);
    }
    EXPECT_EQ(s.engine.fadeStep.get(), 0.0f);
    EXPECT_EQ(s.fx().prepares, 1);
    for (int i = 0; i < 3; ++i)
        stream.process(s.engine, 64);

    // Move the next tick 54 samples into the coming blocks, then switch off.
    stream.process(s.engine, 10);
    s.engine.turnOff();
    EXPECT_FLOAT_EQ(s.engine.fadeStep.get(), -step);
    const std::vector<float> fadeOut44 = {0.8548753f, 0.7097506f, 0.5646259f, 0.4195011f, 0.2743764f, 0.1292517f, -0.0158730f};
    const std::vector<float> fadeOut48 = {0.8666667f, 0.7333333f, 0.6f, 0.4666667f, 0.3333333f, 0.2f, 0.0666667f, -0.0666667f};
    const auto& fadeOut = rate == 44100.0f ? fadeOut44 : fadeOut48;
    // The dry gain ramps from the last tick's target 1 - f to the new one over 64 samples. The
    // ticks lie at sample 54 of each block: samples 0..53 finish the ramp of the tick before.
    float olderTarget = 0.0f;    // running slot, final dry/wet 1: dry target 0
    float previousTarget = 0.0f;
    auto expectRamps = [&](float target, int last) {
        for (int i = 0; i < last; ++i)
        {
            const float gain = i < 54 ? olderTarget + (previousTarget - olderTarget) * static_cast<float>(i + 10) / 64.0f
                                      : previousTarget + (target - previousTarget) * static_cast<float>(i - 54) / 64.0f;
            EXPECT_NEAR(stream.left[static_cast<size_t>(i)], stream.in[static_cast<size_t>(i)] * gain, 1e-6f) << i;
        }
    };
    for (float expected : fadeOut)
    {
        EXPECT_EQ(stream.process(s.engine, 64), -1);
        EXPECT_NEAR(s.engine.fadeLevel.get(), expected, 2e-6f);
        const float target = 1.0f - s.engine.fadeLevel.get();
        expectRamps(target, 64);
        olderTarget = previousTarget;
        previousTarget = target;
    }
    EXPECT_EQ(s.fx().unprepares, 0);

    // The next tick ends the slot: the result is its offset, the rest is untouched.
    EXPECT_EQ(stream.process(s.engine, 64), 54);
    EXPECT_EQ(s.fx().unprepares, 1);
    EXPECT_EQ(s.engine.runLevel.get(), 0.0f);
    EXPECT_EQ(s.engine.fadeLevel.get(), 0.0f);
    for (int i = 54; i < 64; ++i)
    {
        EXPECT_EQ(stream.left[static_cast<size_t>(i)], stream.in[static_cast<size_t>(i)]);
        EXPECT_EQ(stream.right[static_cast<size_t>(i)], stream.in[static_cast<size_t>(i)]);
    }
    // Up to the end the dry ramp of the last fade tick (which may pass 1 a little) went on.
    expectRamps(0.0f, 54);
}

struct MixCase
{
    int mode;
    float dryWet;
    bool globalWet;
    float fxGain;
    double dry;
    double wet;
};

class MixModes : public ::testing::TestWithParam<std::tuple<float, MixCase>>
{
};

TEST_P(MixModes, OutputFollowsTheModeOnceTheRampsSettle)
{
    const float rate = std::get<0>(GetParam());
    const MixCase c = std::get<1>(GetParam());
    SlotFixture s(rate);
    s.owner.globalWetMode = c.globalWet;
    s.fx().mode = WetMode::kConstant;
    s.fx().constant = 0.3f;
    s.engine.mixMode = c.mode;
    s.engine.effectGain = c.fxGain;
    s.params[KnobEngine::kDryWet] = c.dryWet;
    s.engine.updateFromGui();
    SineStream stream(rate);
    s.start();
    for (int i = 0; i < 20; ++i)
        stream.process(s.engine, 64);
    const auto [d, w] = fitGains(stream.in, stream.left, 0.3);
    EXPECT_NEAR(d, c.dry, 2e-6) << "mode " << c.mode;
    EXPECT_NEAR(w, c.wet, 2e-6) << "mode " << c.mode;
    const auto [dr, wr] = fitGains(stream.in, stream.right, 0.3);
    EXPECT_NEAR(dr, c.dry, 2e-6);
    EXPECT_NEAR(wr, c.wet, 2e-6);
    // The same in a block that a tick splits into 54 and 10 samples, on both channels.
    stream.process(s.engine, 10);
    stream.process(s.engine, 64);
    for (const std::vector<float>* out : {&stream.left, &stream.right})
    {
        const auto [ds, ws] = fitGains(stream.in, *out, 0.3);
        EXPECT_NEAR(ds, c.dry, 2e-6) << "split block, mode " << c.mode;
        EXPECT_NEAR(ws, c.wet, 2e-6) << "split block, mode " << c.mode;
    }
}

// Final dry/wet 0.75 gives the mix value 0.875; 0.25 gives 0.125; 0.4 gives 2 * 0.4^2 = 0.32 and
// 0.6 gives 0.5 + 0.5 * (1 - 0.8^2) = 0.68, the two halves of the S-curve meeting at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Modes, MixModes,
    ::testing::Combine(::testing::Values(44100.0f, 48000.0f),
                       ::testing::Values(MixCase{0, 0.75f, false, 1.0f, 0.125, 0.875},
                                         MixCase{0, 0.25f, false, 1.0f, 0.875, 0.125},
                                         MixCase{0, 0.4f, false, 1.0f, 0.68, 0.32},
                                         MixCase{0, 0.6f, false, 1.0f, 0.32, 0.68},
                                         MixCase{1, 0.75f, false, 1.0f, std::sqrt(0.125), std::sqrt(0.875)},
                                         MixCase{2, 0.75f, false, 1.0f, 1.0, 0.875},
                                         MixCase{2, 0.0f, false, 1.0f, 1.0, 0.0},
                                         MixCase{3, 0.75f, false, 1.0f, 0.875, 1.0},
                                         MixCase{3, 0.0f, false, 1.0f, 0.0, 1.0},
                                         MixCase{4, 0.75f, false, 1.0f, 0.0, 0.875},
                                         MixCase{4, 0.75f, true, 1.0f, 0.0, 0.875},
                                         MixCase{0, 1.0f, true, 1.0f, 0.0, 1.0},
                                         MixCase{0, 0.75f, false, 2.0f, 0.125, 1.75},
                                         MixCase{3, 0.75f, false, 0.75f, 0.875, 0.75})));

TEST(KnobEngine, DryAndWetGainsFollowTheFadeIn)
{
    // The engine adds a constant 0.3 to nothing, so out = in * dry + 0.3 * wet. Each tick's wet
    // target is the mode's wet factor of the mix value (0.875 for dry/wet 0.75) times the fade
    // level f; the dry target is the mode's dry factor d brought back toward 1 as
    // d + (1 - f) * (1 - d). Both gains ramp to their targets over the 64 samples after a tick.
    struct Case
    {
        int mode;
        double wet;
        double dry;  // below 0: 1 - f
    } const cases[] = {{0, 0.875, 0.125},     {1, std::sqrt(0.875), std::sqrt(0.125)}, {2, 0.875, 1.0},
                       {3, 1.0, 0.875},       {4, 0.875, -1.0}};
    const double step = 100.0 * 64.0 / 44100.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SlotFixture s(44100.0f);
        s.fx().mode = WetMode::kConstant;
        s.fx().constant = 0.3f;
        s.engine.mixMode = c.mode;
        s.params[KnobEngine::kDryWet] = 0.75f;
        s.engine.updateFromGui();
        SineStream stream(44100.0f);
        s.start();
        // The switch-on sets the level to one step and the first tick adds another; once at 1
        // or above, the next tick settles it at 1. The ramps start from dry 1 and wet 0.
        double level = step;
        double wetBefore = 0.0;
        double dryBefore = 1.0;
        for (int tick = 0; tick < 9; ++tick)
        {
            level = level >= 1.0 ? 1.0 : level + step;
            const double wet = c.wet * level;
            const double d = c.dry < 0.0 ? 1.0 - level : c.dry;
            const double dry = d + (1.0 - level) * (1.0 - d);
            stream.process(s.engine, 64);
            for (int i = 0; i < 64; i += 9)
            {
                const double g = i / 64.0;
                const double expected = stream.in[static_cast<size_t>(i)] * (dryBefore + (dry - dryBefore) * g) +
                                        0.3 * (wetBefore + (wet - wetBefore) * g);
                EXPECT_NEAR(stream.left[static_cast<size_t>(i)], expected, 2e-6) << "tick " << tick << " sample " << i;
            }
            wetBefore = wet;
            dryBefore = dry;
        }
    }
}

TEST(KnobEngine, ModeOutsideTheTableKeepsTheGains)
{
    SlotFixture s;
    s.fx().mode = WetMode::kConstant;
    s.fx().constant = 0.3f;
    s.engine.mixMode = 0;
    s.params[KnobEngine::kDryWet] = 0.75f;
    SineStream stream(44100.0f);
    s.start();
    for (int i = 0; i < 20; ++i)
        stream.process(s.engine, 64);
    for (int mode : {7, -2})
    {
        s.engine.mixMode = mode;
        for (int i = 0; i < 3; ++i)
            stream.process(s.engine, 64);
        const auto [d, w] = fitGains(stream.in, stream.left, 0.3);
        EXPECT_NEAR(d, 0.125, 2e-6);
        EXPECT_NEAR(w, 0.875, 2e-6);
    }
}

TEST_P(SlotAtRate, BypassGivesTheInputBitExactWhileTheEffectRuns)
{
    SlotFixture s(GetParam());
    s.fx().mode = WetMode::kGain;
    s.fx().gain = -3.0f;
    s.engine.mixMode = 0;
    s.params[KnobEngine::kDryWet] = 0.6f;
    SineStream stream(GetParam());
    s.start();
    for (int i = 0; i < 12; ++i)
        stream.process(s.engine, 64);
    s.params[KnobEngine::kBypass] = 0.51f; // just above the switch point
    stream.process(s.engine, 64); // one control tick to return to the dry signal
    const int clocks = s.fx().clocks;
    for (int i = 0; i < 5; ++i)
    {
        stream.process(s.engine, 64);
        for (size_t k = 0; k < 64; ++k)
        {
            EXPECT_EQ(stream.left[k], stream.in[k]);
            EXPECT_EQ(stream.right[k], stream.in[k]);
        }
    }
    EXPECT_EQ(s.fx().clocks, clocks + 5);
}

INSTANTIATE_TEST_SUITE_P(Rates, SlotAtRate, ::testing::Values(44100.0f, 48000.0f));

TEST(KnobEngine, SubBlockCrossingATickIsSplitThere)
{
    SlotFixture s;
    SineStream stream(44100.0f);
    s.start();
    stream.process(s.engine, 54);
    EXPECT_EQ(s.fx().clocks, 1);
    stream.process(s.engine, 64);
    EXPECT_EQ(s.fx().wetLengths, (std::vector<int>{54, 10, 54}));
    EXPECT_EQ(s.fx().clocks, 2);
    EXPECT_EQ(s.engine.samplesToNextTick.get(), 10);
}

TEST(KnobEngine, LongBlocksAreProcessedInPieces)
{
    SlotFixture s;
    SineStream stream(44100.0f);
    s.start();
    EXPECT_EQ(stream.process(s.engine, 200), -1);
    int total = 0;
    for (int n : s.fx().wetLengths)
    {
        EXPECT_LE(n, 64);
        total += n;
    }
    EXPECT_EQ(total, 200);
    EXPECT_EQ(s.fx().clocks, 4);

    float l[4] = {1, 2, 3, 4};
    float r[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.engine.blockprocess(l, r, 0), -1);
    EXPECT_EQ(s.engine.blockprocess(l, r, -5), -1);
    EXPECT_EQ(l[0], 1.0f);
}

TEST(KnobEngine, ControlTickSendsOnlyModulatedOrMarkedValues)
{
    SlotFixture s;
    SineStream stream(44100.0f);

    // While off, a settings change recomputes at once and sends nothing.
    s.params[KnobEngine::kParam2] = 0.9f;
    s.engine.updateFromGui();
    EXPECT_EQ(s.engine.finalValue[1].get(), 0.9f);
    EXPECT_EQ(s.fx().setParameterCalls, 0);

    // Switching on sends every value, then prepares.
    s.start();
    EXPECT_EQ(s.fx().sentOrder, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s.fx().prepares, 1);
    s.fx().sentOrder.clear();

    stream.process(s.engine, 64 * 4);
    EXPECT_TRUE(s.fx().sentOrder.empty());

    // A modulated destination is sent at every tick.
    s.mods[0] = 0.5f;
    stream.process(s.engine, 64 * 3);
    EXPECT_EQ(s.fx().sentOrder, (std::vector<int>{0, 0, 0}));
    s.mods[0] = 0.0f;
    s.fx().sentOrder.clear();

    // A knob move marks only destinations whose knob amount is not exactly 0.5.
    s.params[KnobEngine::kParam4KnobAmt] = 0.5f;
    s.params[KnobEngine::kParam3KnobAmt] = 0.8f;
    s.knob = 0.6f;
    s.engine.bigKnobValueChanged();
    EXPECT_FALSE(s.engine.recompute[0].get());
    EXPECT_TRUE(s.engine.recompute[2].get());
    stream.process(s.engine, 64);
    EXPECT_EQ(s.fx().sentOrder, (std::vector<int>{2}));

    // A settings change of a running slot marks all five.
    s.fx().sentOrder.clear();
    s.engine.updateFromGui();
    stream.process(s.engine, 64);
    EXPECT_EQ(s.fx().sentOrder, (std::vector<int>{0, 1, 2, 3}));
}

TEST(KnobEngine, DestinationFormulaWithKnobAndModulators)
{
    SlotFixture s;
    s.params[KnobEngine::kParam1] = 0.1f;
    s.params[KnobEngine::kParam1KnobAmt] = 1.0f;
    s.knob = 0.5f;
    s.engine.calcallbehaviors(s.knob);
    s.engine.calcAll();
    EXPECT_FLOAT_EQ(s.engine.finalValue[0].get(), 0.1f + 0.49494949f);

    // Knob amount 0 subtracts the curve; the result is limited to 0.
    s.params[KnobEngine::kParam1KnobAmt] = 0.0f;
    s.engine.calcFinalParamValue(0);
    EXPECT_EQ(s.engine.finalValue[0].get(), 0.0f);

    // Modulators: LFO 1, the envelope (counted twice) and LFO 2.
    s.params[KnobEngine::kParam1KnobAmt] = 0.5f;
    s.mods[0] = 0.5f;
    s.mods[5] = 0.25f;
    s.mods[10] = 1.0f;
    s.engine.lfo1Output = 0.2f;
    s.engine.envOutput = 0.2f;
    s.engine.lfo2Output = 0.1f;
    s.engine.calcFinalParamValue(0);
    EXPECT_FLOAT_EQ(s.engine.finalValue[0].get(), 0.1f + 0.1f + 0.1f + 0.1f);

    // A behaviour index outside the table contributes nothing.
    s.engine.destinationBehavior[1] = 57;
    s.params[KnobEngine::kParam2] = 0.3f;
    s.params[KnobEngine::kParam2KnobAmt] = 1.0f;
    s.engine.calcFinalParamValue(1);
    EXPECT_EQ(s.engine.finalValue[1].get(), 0.3f);
    s.engine.calcFinalParamValue(9); // no such destination
}

TEST(KnobEngine, ModulatorSettingsReachTheModulators)
{
    SlotFixture s;
    s.params[KnobEngine::kLfoRate] = 0.4f;
    s.params[KnobEngine::kLfoPhase] = 0.3f;
    s.params[KnobEngine::kEfAttack] = 0.0f;
    s.params[KnobEngine::kLfo2Phase] = 0.6f;
    s.params[KnobEngine::kLfoPhaseKA] = 1.0f;
    s.engine.updateAllFXKnobAmounts();
    s.knob = 1.0f;
    s.engine.calcallbehaviors(s.knob);
    s.engine.calcAndSetModulaterInputParameter();
    EXPECT_EQ(s.engine.lfo1Rate.get(), 0.4f);
    EXPECT_EQ(s.engine.lfo1Phase.get(), 1.0f); // 0.3 + curve ~1, limited
    EXPECT_EQ(s.engine.getLfo1()->phaseOffset.get(), 1.0f);
    EXPECT_EQ(s.engine.getLfo1()->lastRate.get(), 0.4f);
    EXPECT_EQ(s.engine.getLfo2()->phaseOffset.get(), 0.6f);
    EXPECT_EQ(s.engine.getEnvFollower()->values[0], 0.0f);
    EXPECT_EQ(s.engine.getEnvFollower()->attackCoefficient.get(), 0.0);

    // A running slot takes settings changed behind its back (host automation) at its next tick.
    s.start();
    s.params[KnobEngine::kLfoRate] = 0.7f;
    s.params[KnobEngine::kEfAttack] = 0.5f;
    SineStream stream(44100.0f);
    stream.process(s.engine, 64);
    EXPECT_EQ(s.engine.lfo1Rate.get(), 0.7f);
    EXPECT_EQ(s.engine.getLfo1()->lastRate.get(), 0.7f);
    EXPECT_EQ(s.engine.getEnvFollower()->values[0], 0.5f);
}

TEST(KnobEngine, EachModulatorOutputScalesByItsOwnAmount)
{
    // Both LFOs run the same rate and phase, so their values agree and the destinations they
    // move differ only by the LFO amounts 0.2 and 0.7. The follower, attack 0, takes the level
    // 0.5 of the left input at once (the right one is silent) and scales it by its amount 0.6:
    // destination 3 gets 0.1 + 0.5 * 2 * 0.3 = 0.4.
    SlotFixture s;
    for (int i = KnobEngine::kLfoRateKA; i <= KnobEngine::kLfo2AmountKA; ++i)
        s.params[i] = 0.5f; // the knob leaves the modulator settings alone
    s.engine.updateAllFXKnobAmounts();
    s.params[KnobEngine::kLfoRate] = s.params[KnobEngine::kLfo2Rate] = 0.5f;
    s.params[KnobEngine::kLfoPhase] = s.params[KnobEngine::kLfo2Phase] = 0.3f;
    s.params[KnobEngine::kLfoAmount] = 0.2f;
    s.params[KnobEngine::kLfo2Amount] = 0.7f;
    s.params[KnobEngine::kEfAttack] = 0.0f;
    s.params[KnobEngine::kEfAmount] = 0.6f;
    s.params[KnobEngine::kParam1] = s.params[KnobEngine::kParam2] = 0.5f;
    s.params[KnobEngine::kParam3] = 0.1f;
    for (int j = KnobEngine::kParam1KnobAmt; j <= KnobEngine::kDryWetKnobAmt; ++j)
        s.params[j] = 0.5f;
    s.mods[0] = 0.5f;  // LFO 1 -> parameter 1
    s.mods[11] = 0.5f; // LFO 2 -> parameter 2
    s.mods[7] = 0.5f;  // envelope -> parameter 3
    s.start();
    std::vector<float> left(64, 0.5f), right(64, 0.0f);
    for (int tick = 0; tick < 5; ++tick)
    {
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.0f);
        s.engine.blockprocess(left.data(), right.data(), 64);
        const double moved1 = s.engine.finalValue[0].get() - 0.5, moved2 = s.engine.finalValue[1].get() - 0.5;
        ASSERT_GT(std::fabs(moved2), 1e-3) << tick;
        EXPECT_NEAR(moved1 / moved2, 0.2 / 0.7, 1e-5) << tick;
        EXPECT_FLOAT_EQ(s.engine.finalValue[2].get(), 0.4f) << tick;
    }
    // Between ticks the follower goes on listening: a loud half tick between two silent ones
    // leaves 0.5 decayed by 8 updates of the 400 ms release, 0.01 ^ (1000 / (400 * 44100)) each.
    s.params[KnobEngine::kEfRelease] = 1.0f;
    for (const float level : {0.0f, 0.5f, 0.0f})
    {
        std::fill(left.begin(), left.end(), level);
        std::fill(right.begin(), right.end(), 0.0f);
        s.engine.blockprocess(left.data(), right.data(), 32);
    }
    const double envelope = 0.5 * std::pow(std::pow(0.01, 1000.0 / (400.0 * 44100.0)), 8);
    EXPECT_NEAR(s.engine.finalValue[2].get(), 0.1 + 0.6 * envelope, 1e-6);
}

TEST(KnobEngine, MixValueCurveAndFadeStep)
{
    SlotFixture s;
    s.start();
    s.params[KnobEngine::kDryWet] = 0.25f;
    s.engine.recompute[4] = true;
    s.engine.update();
    EXPECT_FLOAT_EQ(s.engine.mixValue.get(), 0.125f);
    s.params[KnobEngine::kDryWet] = 0.75f;
    s.engine.recompute[4] = true;
    s.engine.update();
    EXPECT_FLOAT_EQ(s.engine.mixValue.get(), 0.875f);
    EXPECT_NEAR(s.engine.fadeStep.get(), 0.1451247f, 1e-7f);
}

TEST(KnobEngine, TurnOnRestartsModulatorsAndRamps)
{
    SlotFixture s;
    OTLfo& lfo = *s.engine.getLfo1();
    lfo.shape = OTLfo::kSawUp;
    s.params[KnobEngine::kLfoRate] = 1.0f;
    s.params[KnobEngine::kLfoPhase] = 0.25f;
    s.params[KnobEngine::kLfoAmount] = 0.8f;
    SineStream stream(44100.0f);
    s.start();
    EXPECT_FLOAT_EQ(s.engine.lfo1Output.get(), 0.25f * 0.8f);
    for (int i = 0; i < 7; ++i)
        stream.process(s.engine, 64);
    EXPECT_GT(lfo.phase.get(), 0.0);
    EXPECT_GT(s.engine.getEnvFollower()->envelope.get(), 0.0);

    s.engine.turnOn();
    EXPECT_EQ(lfo.phase.get(), 0.0);
    EXPECT_FLOAT_EQ(s.engine.lfo1Output.get(), 0.25f * 0.8f);
    EXPECT_EQ(s.engine.getEnvFollower()->envelope.get(), 0.0);
    EXPECT_EQ(s.engine.envOutput.get(), 0.0f);
    EXPECT_EQ(s.engine.dryRamp.current.get(), 1.0);
    EXPECT_EQ(s.engine.wetRamp.current.get(), 0.0);
    EXPECT_EQ(s.fx().prepares, 2);
}

TEST(KnobEngine, GlobalWetModeStartsTheDryRampAtZero)
{
    SlotFixture s;
    s.owner.globalWetMode = true;
    s.engine.dryRamp.target = 0.7;
    s.start();
    EXPECT_EQ(s.engine.dryRamp.current.get(), 0.0);
    EXPECT_EQ(s.engine.dryRamp.target.get(), 0.0);
    EXPECT_EQ(s.engine.wetRamp.current.get(), 0.0);
    EXPECT_EQ(s.engine.samplesToNextTick.get(), 0);

    SlotFixture plain;
    plain.start();
    EXPECT_EQ(plain.engine.dryRamp.current.get(), 1.0);
}

TEST(KnobEngine, EndOfFadeOutLeavesTheDynamicOrder)
{
    SlotFixture s;
    s.owner.dynamicSignalFlow = true;
    const int start[8] = {3, 0, 5, -1, -1, -1, -1, -1};
    std::copy(start, start + 8, s.owner.order);
    SineStream stream(44100.0f);
    s.start();
    stream.process(s.engine, 64);
    s.engine.fadeLevel = 1.0f;
    s.engine.fadeStep = 0.0f;
    s.engine.turnOff();
    int result = -1;
    for (int i = 0; i < 20 && result < 0; ++i)
        result = stream.process(s.engine, 64);
    EXPECT_EQ(result, 0);
    const int expected[8] = {3, 5, -1, -1, -1, -1, -1, -1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(s.owner.order[k], expected[k]) << k;
}

TEST(KnobEngine, VectorisedMixEqualsTheScalarReference)
{
    SlotFixture a;
    SlotFixture b;
    for (SlotFixture* s : {&a, &b})
    {
        s->fx().mode = WetMode::kGain;
        s->fx().gain = 0.7f;
        s->engine.mixMode = 1;
        s->engine.effectGain = 1.3f;
        s->params[KnobEngine::kDryWet] = 0.5f;
        s->params[KnobEngine::kLfoRate] = 0.9f; // fast LFO on dry/wet keeps the ramps moving
        s->params[KnobEngine::kLfoAmount] = 1.0f;
        s->mods[4] = 0.4f;
        s->start();
    }
    const auto sine = signals::sine(1000.0, 44100.0, 5000, 0.8);
    // One float past a 16-byte boundary, so the buffers are not aligned.
    std::vector<float> la(sine.size() + 1), ra(sine.size() + 1), lb(sine.size() + 1), rb(sine.size() + 1);
    std::copy(sine.begin(), sine.end(), la.begin() + 1);
    std::copy(sine.begin(), sine.end(), ra.begin() + 1);
    std::copy(sine.begin(), sine.end(), lb.begin() + 1);
    std::copy(sine.begin(), sine.end(), rb.begin() + 1);
    const int sizes[] = {64, 13, 64, 7, 50, 64, 1, 33, 64, 64};
    size_t pos = 1;
    for (int round = 0; round < 8; ++round)
    {
        for (int n : sizes)
        {
            if (pos + static_cast<size_t>(n) > la.size())
                break;
            EXPECT_EQ(a.engine.blockprocess(la.data() + pos, ra.data() + pos, n), -1);
            EXPECT_EQ(b.engine.blockprocessNoVec(lb.data() + pos, rb.data() + pos, n), -1);
            pos += static_cast<size_t>(n);
        }
    }
    ASSERT_GT(pos, 3000u);
    for (size_t i = 0; i < pos; ++i)
    {
        ASSERT_EQ(la[i], lb[i]) << i;
        ASSERT_EQ(ra[i], rb[i]) << i;
    }
}

TEST(KnobEngine, ProcessingAllocatesNothing)
{
    SlotFixture s;
    s.params[KnobEngine::kLfoAmount] = 1.0f;
    s.params[KnobEngine::kEfAmount] = 1.0f;
    s.mods[0] = 0.5f;
    s.mods[9] = 0.5f;
    s.mods[14] = 0.5f;
    s.engine.getLfo1()->shape = OTLfo::kRandomGlide;
    SineStream stream(44100.0f);
    std::vector<float> l(64), r(64);
    s.start();
    s.fx().wetLengths.reserve(1000);
    s.fx().sentOrder.reserve(2000);
    alloc_guard::reset();
    {
        alloc_guard::Scope scope;
        for (int i = 0; i < 200; ++i)
        {
            std::copy(stream.source.begin() + i * 64, stream.source.begin() + i * 64 + 64, l.begin());
            std::copy(l.begin(), l.end(), r.begin());
            s.engine.blockprocess(l.data(), r.data(), 64);
        }
        s.engine.turnOff();
        for (int i = 0; i < 20; ++i)
            s.engine.blockprocess(l.data(), r.data(), 64);
    }
    EXPECT_EQ(alloc_guard::count(), 0u);
}

TEST(KnobEngine, NaNInputDoesNotStickInTheModulation)
{
    SlotFixture s;
    s.params[KnobEngine::kEfAmount] = 1.0f;
    s.mods[5] = 0.5f;
    s.start();
    std::vector<float> l(64, std::nanf("")), r(64, std::nanf(""));
    s.engine.blockprocess(l.data(), r.data(), 64);
    SineStream stream(44100.0f);
    for (int i = 0; i < 3; ++i)
        stream.process(s.engine, 64);
    EXPECT_TRUE(std::isfinite(s.engine.finalValue[0].get()));
    for (float v : stream.left)
        EXPECT_TRUE(std::isfinite(v));
}

// An engine whose state went non-finite is started over (its prepare) by the slot: the chunk
// where it happened keeps the dry part, and from the next chunk on the slot sounds as one whose
// engine never overflowed.
TEST(KnobEngine, AnEngineGoneNonFiniteStartsOverAndTheSlotPlaysOn)
{
    SlotFixture hit, clean;
    SineStream hitStream(44100.0f), cleanStream(44100.0f);
    for (SlotFixture* s : {&hit, &clean})
    {
        s->fx().mode = WetMode::kGain;
        s->fx().gain = -2.0f;
        s->engine.mixMode = 0;
        s->params[KnobEngine::kDryWet] = 0.5f;
        s->start();
    }
    for (int i = 0; i < 12; ++i)
    {
        hitStream.process(hit.engine, 64);
        cleanStream.process(clean.engine, 64);
    }
    const int prepares = hit.fx().prepares;
    hit.fx().overflowed = true;
    hitStream.process(hit.engine, 64);
    cleanStream.process(clean.engine, 64);
    EXPECT_EQ(hit.fx().prepares, prepares + 1);
    const auto [d, w] = fitGains(hitStream.in, hitStream.left, 1.0);
    EXPECT_NEAR(d, 0.5, 1e-5) << "the dry part of the chunk";
    for (size_t k = 0; k < 64; ++k)
        EXPECT_TRUE(std::isfinite(hitStream.right[k]));
    for (int i = 0; i < 5; ++i)
    {
        hitStream.process(hit.engine, 64);
        cleanStream.process(clean.engine, 64);
        EXPECT_EQ(hitStream.left, cleanStream.left);
        EXPECT_EQ(hitStream.right, cleanStream.right);
    }
    EXPECT_EQ(hit.engine.runLevel.get(), 1.0f);
}

} // namespace
