// NaN and infinite input samples and parameter values never poison an instance: every engine
// of the menu in a slot takes a sine with a NaN, a +inf and a -inf burst. The output stays
// finite, is the output of an instance that heard silence in place of the bursts, and for
// engines without long memory is back to the output of an instance that never saw them
// within 50 ms. Finite samples beyond +-65536 are heard as silence too: after them every
// engine's wet output is back at its undisturbed level.

#include "UniClientFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/effects/FXType.h"
#include "support/EngineBench.h"
#include "support/EngineConformance.h"
#include "support/Signals.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;
constexpr size_t kSegment = 12288;  // one knob setting
constexpr size_t kBurstStart = 5000;
constexpr size_t kBurstEnd = 5400;  // one past the last bad sample
constexpr size_t kSettle = static_cast<size_t>(0.05 * kRate);
constexpr float kKnobs[] = {0.0f, 0.5f, 1.0f};
constexpr size_t kLength = kSegment * std::size(kKnobs);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Engines whose memory outlasts 50 ms: delays, loopers, reverbs, buffer re-arrangers, and the
// feedback paths of the flanger and the phaser.
bool longMemory(unsigned int type)
{
    static const std::set<unsigned int> types = {
        FX_PATTERN_DELAY, FX_REVERSE_DELAY, FX_PITCH_DELAY, FX_REVERB,        FX_FREEZEVERB,
        FX_LOOPER,        FX_PITCH_LOOPER,  FX_PAN_LOOPER,  FX_REACTOR,       FX_SLICEARRANGER,
        FX_GRANULIZER,    FX_STUTTER,       FX_TONALIZER,   FX_SPECTRALIZER,  FX_VOCODIZER,
        FX_FLANGER,       FX_PHASER,
    };
    return types.count(type) != 0;
}

struct Render {
    std::vector<float> left, right;
};

class NonFinite : public ::testing::TestWithParam<unsigned int> {
protected:
    void SetUp() override
    {
        EngineBench probe;
        if (!probe.create(GetParam()))
            GTEST_SKIP() << "no engine for type " << GetParam();
    }

    // A fresh instance with the engine in slot 0, fed left/right in host blocks, its knob at
    // each setting in turn for one segment. The library-wide random state starts the same for
    // every render.
    Render render(std::vector<float> left, std::vector<float> right)
    {
        const std::unique_ptr<OTUniClient> plugin = instance(kRate, kBlock);
        plugin->setParameter(OTUniClient::kSlotParamBase + KnobEngine::kDryWet, 1.0f);
        OTLIB::randStart.store(12345);
        for (size_t at = 0; at < left.size(); at += kBlock) {
            if (at % kSegment == 0)
                plugin->setParameter(0, kKnobs[at / kSegment]);
            float* io[2] = {left.data() + at, right.data() + at};
            plugin->processReplacing(io, io, static_cast<VstInt32>(std::min<size_t>(kBlock, left.size() - at)));
        }
        return {std::move(left), std::move(right)};
    }

    // A fresh instance at a rate and host block size with the engine in slot 0.
    std::unique_ptr<OTUniClient> instance(float rate, int block)
    {
        auto plugin = std::make_unique<OTUniClient>(TestHost::callback, false);
        plugin->suspend();
        plugin->setSampleRate(rate);
        plugin->setBlockSize(block);
        plugin->resume();
        const unsigned int type = GetParam();
        const bool switched = type <= 23 ? plugin->setCustomVariableInt(0, static_cast<int>(type))
                                         : plugin->getSlot(0).allocNewFX(type, false);
        EXPECT_TRUE(switched);
        return plugin;
    }

    IsolatedSettings settings;
    TestHost host;
};

TEST_P(NonFinite, BurstsOfNaNAndInfinityAreHeardAsSilence)
{
    static_assert(kSegment % kBlock == 0);
    const std::vector<float> sine = signals::sine(441.0, kRate, kLength, 0.5);
    std::vector<float> zeroed = sine;
    std::vector<float> left = sine, right = sine;
    // In every segment three bursts of three samples: NaN, +inf, -inf.
    for (size_t segment = 0; segment < std::size(kKnobs); ++segment) {
        const size_t starts[] = {kBurstStart, kBurstStart + 200, kBurstEnd - 3};
        const float values[] = {kNaN, kInf, -kInf};
        for (size_t b = 0; b < 3; ++b)
            for (size_t k = 0; k < 3; ++k) {
                const size_t i = segment * kSegment + starts[b] + k;
                left[i] = right[i] = values[b];
                zeroed[i] = 0.0f;
            }
    }
    const Render hit = render(left, right);
    const Render silent = render(zeroed, zeroed);
    const Render clean = render(sine, sine);
    for (size_t segment = 0; segment < std::size(kKnobs); ++segment) {
        SCOPED_TRACE("knob " + std::to_string(kKnobs[segment]));
        size_t nonFinite = 0, differ = 0, unsettled = 0, lastUnsettled = 0;
        for (size_t i = segment * kSegment; i < (segment + 1) * kSegment; ++i) {
            const bool settled = i % kSegment >= kBurstEnd + kSettle;
            for (std::vector<float> Render::*channel : {&Render::left, &Render::right}) {
                const float y = (hit.*channel)[i];
                nonFinite += std::isfinite(y) ? 0 : 1;
                differ += std::fabs(y - (silent.*channel)[i]) <= 1e-6f ? 0 : 1;
                if (settled && std::fabs(y - (clean.*channel)[i]) > 1e-4f) {
                    ++unsettled;
                    lastUnsettled = i % kSegment;
                }
            }
        }
        EXPECT_EQ(nonFinite, 0u);
        EXPECT_EQ(differ, 0u) << "the bursts are not heard as silence";
        if (!longMemory(GetParam())) {
            EXPECT_EQ(unsettled, 0u) << "differs from an undisturbed instance at sample " << lastUnsettled;
        }
    }
}

// The same instances in a suite of their own, which runs beside the first.
class HugeInput : public NonFinite {
};

// Finite samples beyond +-65536 (a damaged float file, a host's garbage) are damage like NaN and
// are heard as silence: with every engine of the menu in slot 0, fully wet, and its knob at 0.5,
// a 0.3 sine takes 10 ms of alternating +-3.4e38, +-1e30 or +-65537 at 0.1 s. Over the half
// second from 0.5 s after the burst, at rates from 22.05 to 192 kHz and with host blocks of 1 and
// 4096 samples, the wet output is finite and within kLevelFactor of the RMS of an instance that
// never saw the burst, and for engines without long memory the same as its output; the slot
// still runs. The bursts behave alike, so each rate and block size takes one of them.
TEST_P(HugeInput, FiniteBurstsBeyondTheInputLimitLeaveTheWetPathAtItsLevel)
{
    // After such a burst the engines measured between 0.957 (a looper replaying the 10 ms gap in
    // its loop) and 1.03 (a reverb's tail) times the undisturbed level over this window; a burst
    // an engine kept or rang on measured 1.23 (a reverse delay) to 88,000 (a looper) times it.
    constexpr double kLevelFactor = 1.15;
    struct Case {
        float rate;
        int block;
        float burst;
    };
    const Case cases[] = {{22050.0f, 1, 3.4e38f}, {22050.0f, 4096, 1e30f}, {44100.0f, 1, 65537.0f},
                          {44100.0f, 4096, 3.4e38f}, {96000.0f, 4096, 65537.0f}, {192000.0f, 1, 1e30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, block " << c.block << ", burst " << c.burst);
        const size_t burstStart = static_cast<size_t>(0.1 * c.rate);
        const size_t burstEnd = burstStart + static_cast<size_t>(0.01 * c.rate);
        const size_t from = burstEnd + static_cast<size_t>(0.5 * c.rate);
        const size_t length = from + static_cast<size_t>(0.5 * c.rate);
        auto render = [&](bool burst) {
            std::vector<float> left = signals::sine(441.0, c.rate, length, 0.3);
            if (burst)
                for (size_t i = burstStart; i < burstEnd; ++i)
                    left[i] = i % 2 == 0 ? c.burst : -c.burst;
            std::vector<float> right = left;
            const std::unique_ptr<OTUniClient> plugin = instance(c.rate, c.block);
            // Only the engine's output reaches ours: the slot's mix at full wet, where a knob
            // amount of 0.5 leaves it, and the global mix at full wet.
            plugin->setParameter(OTUniClient::kSlotParamBase + KnobEngine::kDryWet, 1.0f);
            plugin->setParameter(OTUniClient::kSlotParamBase + KnobEngine::kDryWetKnobAmt, 0.5f);
            plugin->setParameter(OTUniClient::kDryWet, 1.0f);
            plugin->setParameter(0, 0.5f);
            OTLIB::randStart.store(12345);
            for (size_t at = 0; at < length; at += static_cast<size_t>(c.block)) {
                float* io[2] = {left.data() + at, right.data() + at};
                plugin->processReplacing(io, io, static_cast<VstInt32>(std::min<size_t>(c.block, length - at)));
            }
            EXPECT_EQ(plugin->getSlot(0).runLevel.get(), 1.0f) << "the slot stopped";
            return Render{std::move(left), std::move(right)};
        };
        const Render hit = render(true);
        const Render clean = render(false);
        for (std::vector<float> Render::*channel : {&Render::left, &Render::right}) {
            const std::vector<float>& y = hit.*channel;
            const std::vector<float>& undisturbed = clean.*channel;
            EXPECT_EQ(std::count_if(y.begin() + from, y.end(), [](float v) { return !std::isfinite(v); }), 0);
            const double level = signals::rms(y, from);
            const double cleanLevel = signals::rms(undisturbed, from);
            EXPECT_GE(level, cleanLevel / kLevelFactor) << "quieter than an undisturbed instance (" << cleanLevel << ")";
            EXPECT_LE(level, cleanLevel * kLevelFactor) << "louder than an undisturbed instance (" << cleanLevel << ")";
            if (!longMemory(GetParam())) {
                std::vector<float> difference(y.begin() + from, y.end());
                for (size_t i = 0; i < difference.size(); ++i)
                    difference[i] -= undisturbed[from + i];
                EXPECT_LE(signals::rms(difference), 1e-3 * cleanLevel) << "differs from an undisturbed instance";
            }
        }
    }
}

std::string engineName(const ::testing::TestParamInfo<unsigned int>& info)
{
    return conformance::typeName(info.param);
}

INSTANTIATE_TEST_SUITE_P(MenuEngines, NonFinite, ::testing::ValuesIn(conformance::menuTypes()), engineName);
INSTANTIATE_TEST_SUITE_P(MenuEngines, HugeInput, ::testing::ValuesIn(conformance::menuTypes()), engineName);

// Parameter values from the host or MIDI that are NaN or infinite keep the value held
// before; values outside 0..1 are clamped where they are stored.
TEST_F(UniClientTest, NonFiniteParameterValuesKeepTheLastFiniteValue)
{
    const int slotDryWet = OTUniClient::kSlotParamBase + KnobEngine::kDryWet;
    for (int index : {int(OTUniClient::kDryWet), int(OTUniClient::kVedorave), 3, slotDryWet, OTUniClient::kFxGainBase + 2}) {
        SCOPED_TRACE(index);
        plugin->setParameter(index, 0.25f);
        for (float bad : {kNaN, kInf, -kInf}) {
            plugin->setParameter(index, bad);
            EXPECT_EQ(plugin->getParameter(index), 0.25f);
        }
        plugin->setParameter(index, 2.0f);
        EXPECT_EQ(plugin->getParameter(index), 1.0f);
        plugin->setParameter(index, -1.0f);
        EXPECT_EQ(plugin->getParameter(index), 0.0f);
    }
    // Automation from the editor reports what the plug-in holds.
    plugin->setParameter(OTUniClient::kDryWet, 0.5f);
    host.calls.clear();
    plugin->setParameterAutomated(OTUniClient::kDryWet, kNaN);
    const auto reported = host.callsWith(audioMasterAutomate);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].opt, 0.5f);
}

// The master dry/wet sent a NaN or an infinity while a sine plays: output stays finite and
// keeps the level of the last finite setting.
TEST_F(UniClientTest, NonFiniteDryWetLeavesTheOutputFinite)
{
    std::vector<float> left = signals::sine(441.0, kRate, 4096, 0.5), right = left;
    plugin->setParameter(OTUniClient::kDryWet, 0.5f);
    process(left, right);
    for (float bad : {kNaN, kInf, -kInf}) {
        plugin->setParameter(OTUniClient::kDryWet, bad);
        left = signals::sine(441.0, kRate, 4096, 0.5);
        right = left;
        process(left, right);
        for (float y : left)
            ASSERT_TRUE(std::isfinite(y));
        EXPECT_NEAR(signals::rms(left.data() + 2048, 2048), 0.5 / std::sqrt(2.0), 0.01);
    }
}

// A state whose stored values are NaN, infinite or outside 0..1: the NaN and the infinity
// leave the value the instance held, the others are clamped.
TEST_F(UniClientTest, StoredNonFiniteAndOutOfRangeValuesInAState)
{
    const int base = OTUniClient::kSlotParamBase + 2 * KnobEngine::kNumSlotParams;
    const int indices[] = {base + KnobEngine::kParam3, base + KnobEngine::kLfoRate, base + KnobEngine::kEfAmount,
                           base + KnobEngine::kParam1KnobAmt};
    const float marks[] = {0.123456f, 0.234567f, 0.345678f, 0.456789f};
    const float stored[] = {kNaN, kInf, 7.0f, -3.0f};
    const float expected[] = {0.5f, 0.5f, 1.0f, 0.0f};
    for (size_t k = 0; k < std::size(indices); ++k)
        plugin->setParameter(indices[k], marks[k]);
    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data);
    std::vector<float> words(static_cast<size_t>(size) / 4);
    std::memcpy(words.data(), data, words.size() * 4);
    for (size_t k = 0; k < std::size(indices); ++k) {
        const auto at = std::find(words.begin(), words.end(), marks[k]);
        ASSERT_NE(at, words.end()) << "value " << k << " not found in the state";
        *at = stored[k];
        plugin->setParameter(indices[k], 0.5f);
    }
    ASSERT_EQ(plugin->setChunk(words.data(), size), 1);
    for (size_t k = 0; k < std::size(indices); ++k)
        EXPECT_EQ(plugin->getParameter(indices[k]), expected[k]) << "parameter " << indices[k];
    std::vector<float> left = signals::sine(441.0, kRate, 2048, 0.5), right = left;
    process(left, right);
    for (float y : left)
        ASSERT_TRUE(std::isfinite(y));
}

}  // namespace
