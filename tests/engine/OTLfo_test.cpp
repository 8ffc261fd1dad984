// The LFO: its 14 shapes over one cycle, cycle lengths of the synced, triplet and free rates at
// two tempos, one-shot hold, song-position sync, quantisation and texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "engine/OTLfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class LfoTest : public ::testing::Test
{
protected:
    LfoTest() : sys(1, nullptr, &listeners, nullptr) { sys.setCRate(64); }

    // Sets the tempo as the plug-in's processing does and tells the listeners.
    void setTempo(double bpm)
    {
        sys.setTempo(bpm);
        listeners.informClientsBPM();
    }

    // Control ticks from the start of a cycle until the phase wraps (saw drops), measured.
    static int ticksPerCycle(OTLfo& lfo)
    {
        lfo.shape = OTLfo::kSawUp;
        lfo.restart();
        float previous = 0.0f;
        for (int tick = 1; tick < 10000000; ++tick)
        {
            const float v = lfo.onControlRate();
            if (v < previous)
                return tick - 1;
            previous = v;
        }
        return -1;
    }

    OTBPMChangeManager listeners;
    OTSystemInfo sys;
};

float expectedShape(int shape, float x)
{
    switch (shape)
    {
    case 0: return static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * x));
    case 1: return x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
    case 2: return x < 0.5f ? 4.0f * x * x : (2.0f - 2.0f * x) * (2.0f - 2.0f * x);
    case 3: return x <= 0.5f ? 1.0f : 0.0f;
    case 4: return x <= 0.75f ? 1.0f : 0.0f;
    case 5: return x;
    case 6: return x * x;
    case 7: return 1.0f - (1.0f - x) * (1.0f - x);
    case 8: return 1.0f - x;
    case 9: return (1.0f - x) * (1.0f - x);
    case 10: return 1.0f - x * x;
    default: return 0.0f;
    }
}

TEST_F(LfoTest, DeterministicShapesOverOneCycle)
{
    for (int shape = 0; shape <= 10; ++shape)
    {
        OTLfo lfo(sys);
        lfo.shape = shape;
        lfo.restart();
        lfo.increment = 1.0 / 32.0;
        for (int k = 1; k <= 32; ++k)
        {
            const float x = static_cast<float>(k) / 32.0f;
            EXPECT_NEAR(lfo.onControlRate(), expectedShape(shape, x), 1e-4f) << "shape " << shape << " x " << x;
        }
    }
}

TEST_F(LfoTest, SineStartsAtZeroAndPeaksAtHalfCycle)
{
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kSine;
    EXPECT_NEAR(lfo.restart(), 0.0f, 1e-6f);
    lfo.increment = 0.5;
    EXPECT_NEAR(lfo.onControlRate(), 1.0f, 1e-6f);
}

TEST_F(LfoTest, TriangleAndPulseEdges)
{
    OTLfo lfo(sys);
    lfo.increment = 0.0;
    struct Case { int shape; float x; float value; };
    const Case cases[] = {{1, 0.25f, 0.5f}, {1, 0.75f, 0.5f}, {3, 0.5f, 1.0f}, {3, 0.5001f, 0.0f},
                          {4, 0.75f, 1.0f}, {4, 0.7501f, 0.0f}};
    for (const Case& c : cases)
    {
        lfo.shape = c.shape;
        lfo.phaseOffset = c.x;
        EXPECT_NEAR(lfo.restart(), c.value, 1e-6f) << c.shape << " at " << c.x;
    }
}

TEST_F(LfoTest, RandomShapesDrawPerHalfCycleAndStayInUpperHalf)
{
    for (int shape : {OTLfo::kRandomStep, OTLfo::kRandomGlide})
    {
        OTLfo lfo(sys);
        lfo.shape = shape;
        lfo.phaseOffset = 0.01f; // keeps x off the exact segment edges
        lfo.restart();
        lfo.increment = 1.0 / 16.0;
        float minimum = 1.0f;
        std::vector<float> values;
        for (int tick = 0; tick < 16 * 20; ++tick)
        {
            const float v = lfo.onControlRate();
            minimum = std::fmin(minimum, v);
            values.push_back(v);
            EXPECT_LE(v, 1.0f);
        }
        EXPECT_GE(minimum, 0.5f);
        if (shape == OTLfo::kRandomStep)
        {
            // Constant within each half cycle (8 ticks), a new value at the next one.
            for (int h = 1; h < 38; ++h)
                for (int i = 1; i < 8; ++i)
                    EXPECT_EQ(values[static_cast<size_t>(h * 8 + i - 1)], values[static_cast<size_t>(h * 8 - 1)]);
        }
    }
    // The generator: state 19169 * 16807 mod (2^31 - 1), scaled by 2^-31.
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kRandomStep;
    const float first = lfo.restart();
    EXPECT_FLOAT_EQ(first, 0.5f + 0.5f * static_cast<float>(19169LL * 16807LL % 2147483647LL) * 4.656613e-10f);
    // The draws after it, one a half cycle, where the products pass 2^31 and the modulus tells.
    long long state = 19169LL * 16807LL % 2147483647LL;
    lfo.increment = 0.5;
    for (int draw = 0; draw < 6; ++draw)
    {
        state = state * 16807LL % 2147483647LL;
        EXPECT_FLOAT_EQ(lfo.onControlRate(), 0.5f + 0.5f * static_cast<float>(state) * 4.656613e-10f) << draw;
    }
}

// The glide runs from the value drawn before to the value drawn now across the half cycle, so
// each half cycle starts where the previous one would have gone: 0.5 + 0.5 (p + (r - p) x).
TEST_F(LfoTest, RandomGlideRunsFromThePreviousDrawToTheCurrentOne)
{
    // Draws r1, r2, ... of the generator; restart draws r1 with nothing before it (p = 0).
    float r[6];
    long long state = 19169LL;
    for (float& draw : r)
    {
        state = state * 16807LL % 2147483647LL;
        draw = static_cast<float>(state) * 4.656613e-10f;
    }
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kRandomGlide;
    EXPECT_FLOAT_EQ(lfo.restart(), 0.5f);
    lfo.increment = 1.0 / 8.0;
    // Draws at x 0 (restart), 0.5 (tick 4), 1.0 (tick 8, int(2 x) = 2) and 0.125 (tick 9).
    struct Case { int tick; float previous; float current; float x; };
    const Case cases[] = {{2, 0.0f, r[0], 0.25f},  {3, 0.0f, r[0], 0.375f}, {4, r[0], r[1], 0.5f},
                          {6, r[0], r[1], 0.75f},  {8, r[1], r[2], 1.0f},   {9, r[2], r[3], 0.125f},
                          {11, r[2], r[3], 0.375f}, {12, r[3], r[4], 0.5f}};
    int tick = 0;
    for (const Case& c : cases)
    {
        float v = 0.0f;
        while (tick < c.tick)
            v = lfo.onControlRate(), ++tick;
        EXPECT_NEAR(v, 0.5f + 0.5f * (c.previous + (c.current - c.previous) * c.x), 1e-6f) << "tick " << c.tick;
    }
}

TEST_F(LfoTest, StepSequencerFreshPatternAndOneShot)
{
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kStepSequencer;
    lfo.restart();
    lfo.increment = 1.0;
    std::vector<float> seen;
    for (int i = 0; i < 16; ++i)
        seen.push_back(lfo.onControlRate());
    // Ticks land on steps 1, 2, ..., 15, 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], (i + 1) % 16 == 2 ? 0.5f : 0.0f) << i;

    // One shot: the index passes the end once and then holds. The end is only reached when the
    // phase offset moves the index (offset 0.1 starts at step 1).
    for (int s = 0; s < 16; ++s)
        lfo.steps[s] = static_cast<float>(s) / 16.0f;
    lfo.syncMode = OTLfo::kOneShot;
    lfo.phaseOffset = 0.1f;
    EXPECT_EQ(lfo.restart(), 1.0f / 16.0f);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(lfo.onControlRate(), static_cast<float>(i + 2) / 16.0f);
    EXPECT_EQ(lfo.onControlRate(), 0.0f); // index 16 wraps to step 0 and ends the shot
    EXPECT_TRUE(lfo.oneShotEnded.get());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lfo.onControlRate(), 0.0f);
    EXPECT_FALSE((lfo.restart(), lfo.oneShotEnded.get()));
}

TEST_F(LfoTest, OneShotHoldsAtTheEnd)
{
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kSawUp;
    lfo.syncMode = OTLfo::kOneShot;
    lfo.restart();
    lfo.increment = 0.1;
    float previous = -1.0f;
    for (int i = 0; i < 10; ++i)
    {
        const float v = lfo.onControlRate();
        EXPECT_GT(v, previous);
        previous = v;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lfo.onControlRate(), 1.0f);

    // With phase offset 0.3: up to 1, jump to 0, up to 0.3, and it stays there.
    lfo.phaseOffset = 0.3f;
    lfo.increment = 0.05;
    EXPECT_NEAR(lfo.restart(), 0.3f, 1e-6f);
    std::vector<float> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(lfo.onControlRate());
    EXPECT_NEAR(values[13], 1.0f, 1e-5f);  // phase 0.7
    EXPECT_NEAR(values[14], 0.05f, 1e-5f); // phase 0.75 wraps to 0.05
    EXPECT_NEAR(values[39], 0.3f, 1e-6f);  // held phase 1.0 plus the offset
    EXPECT_EQ(values[38], values[39]);
}

TEST_F(LfoTest, CycleLengthsOfSyncedTripletAndFreeRates)
{
    for (double bpm : {120.0, 90.0})
    {
        setTempo(bpm);
        const double spb = sys.samplesPerBeatD;

        OTLfo lfo(sys);
        // Synced "1/4" (entry 4 of 10): a cycle of two beats.
        lfo.setAttribute(0, OTLfo::kRateSynced);
        lfo.setParameter(1, 4.0f / 9.0f);
        EXPECT_DOUBLE_EQ(lfo.increment.get(), 0.5 / spb * 64.0);
        EXPECT_NEAR(ticksPerCycle(lfo), 2.0 * spb / 64.0, 1.0);

        // Triplet "1/4T" (entry 8 of 19): 4 * 0.16666666 beats per half cycle.
        lfo.setAttribute(0, OTLfo::kRateSyncedTriplets);
        lfo.setParameter(1, 8.0f / 18.0f);
        EXPECT_NEAR(ticksPerCycle(lfo), 2.0 * spb * 0.66666664 / 64.0, 1.0);

        // Rate multiplier 1.0 selects the factor 0.125: eight times longer.
        lfo.setAttribute(0, OTLfo::kRateSynced);
        lfo.rateMultiplier = 1.0f;
        lfo.setParameter(1, 0.5f); // a new rate recomputes the increment
        lfo.setParameter(1, 4.0f / 9.0f);
        EXPECT_DOUBLE_EQ(lfo.increment.get(), 0.5 / spb * 64.0 * 0.125);
        // The recorded choices 1 and 2 (times 0.33670032) select the factors 0.5 and 0.25.
        lfo.rateMultiplier = 0.33670032f;
        lfo.setParameter(1, 0.5f);
        lfo.setParameter(1, 4.0f / 9.0f);
        EXPECT_DOUBLE_EQ(lfo.increment.get(), 0.5 / spb * 64.0 * 0.5);
        lfo.rateMultiplier = 2.0f * 0.33670032f;
        lfo.setParameter(1, 0.5f);
        lfo.setParameter(1, 4.0f / 9.0f);
        EXPECT_DOUBLE_EQ(lfo.increment.get(), 0.5 / spb * 64.0 * 0.25);
        // Just below the top: int(0.75 * 3.99) = int(2.9925) is still 2, the factor 0.25.
        lfo.rateMultiplier = 0.75f;
        lfo.setParameter(1, 0.5f);
        lfo.setParameter(1, 4.0f / 9.0f);
        EXPECT_DOUBLE_EQ(lfo.increment.get(), 0.5 / spb * 64.0 * 0.25);
    }

    // Free rate 0 at 44.1 kHz: P = 4 * 44100 + 32 samples, a cycle twice that; independent of tempo.
    OTLfo lfo(sys);
    lfo.setAttribute(0, OTLfo::kRateFree);
    lfo.setParameter(1, 0.0f);
    EXPECT_DOUBLE_EQ(lfo.increment.get(), 0.5 / (4.0 * 44100.0 + 32.0) * 64.0);
    EXPECT_NEAR(ticksPerCycle(lfo), 2.0 * (4.0 * 44100.0 + 32.0) / 64.0, 1.0);
    EXPECT_DOUBLE_EQ(OTLfo::getSamplesForSyncMode(2, sys, 0.0f), 4.0 * 44100.0 + 32.0);
    EXPECT_STREQ(OTLfo::getTextForSyncMode(2, 0.0f), "0.50 hz");
    // P = (1 - 0.999 r)^2 (4 - 3.996 r) * 44100 + 32: r 0.5 gives 0.5005^2 * 2.002 * 44100 + 32,
    // r 1 the shortest period of 32 samples.
    EXPECT_NEAR(OTLfo::getSamplesForSyncMode(2, sys, 0.5f), 0.5005 * 0.5005 * 2.002 * 44100.0 + 32.0, 0.05);
    EXPECT_NEAR(OTLfo::getSamplesForSyncMode(2, sys, 1.0f), 32.0, 0.01);
    // The LFO itself runs at 0.98 of the rate value: r 0.5 plays as r 0.49, a period about 6 %
    // longer than the one the text shows.
    lfo.setParameter(1, 0.5f);
    const double a = 1.0 - 0.999 * 0.49;
    EXPECT_NEAR(ticksPerCycle(lfo), 2.0 * (a * a * (4.0 - 3.996 * 0.49) * 44100.0 + 32.0) / 64.0, 1.0);
}

TEST_F(LfoTest, RateEdges)
{
    OTLfo lfo(sys);
    lfo.setParameter(1, 0.0f);
    EXPECT_EQ(lfo.increment.get(), 0.0);
    EXPECT_STREQ(OTLfo::getTextForSyncMode(0, 0.0f), "Off");
    lfo.setParameter(1, 1.0f);
    EXPECT_STREQ(OTLfo::getTextForSyncMode(0, 1.0f), "1/128");
    EXPECT_DOUBLE_EQ(OTLfo::getSamplesForSyncMode(0, sys, 1.0f), sys.samplesPerBeatD * 0.03125);
    // Values outside 0..1 stay inside the lists; unknown modes stop the LFO.
    EXPECT_STREQ(OTLfo::getTextForSyncMode(1, 7.0f), "1/128T");
    EXPECT_STREQ(OTLfo::getTextForSyncMode(9, 0.5f), ".");
    lfo.setAttribute(0, 7);
    lfo.setParameter(1, 0.5f);
    EXPECT_EQ(lfo.increment.get(), 0.0);
    EXPECT_EQ(lfo.getAttribute(0), 7);
    EXPECT_EQ(lfo.getAttribute(1), 0);
}

TEST_F(LfoTest, SongPositionSyncFollowsTheScriptedPosition)
{
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kSawUp;
    lfo.syncMode = OTLfo::kSongPosition;
    lfo.setParameter(1, 4.0f / 9.0f); // a cycle of two beats
    sys.transportRunning = 1.0f;
    struct Step { float position; float value; };
    const Step script[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 0.5f}, {1.5f, 0.75f}, {2.25f, 0.125f},
                           {9.0f, 0.5f}, {-0.5f, 0.75f}};
    for (const Step& s : script)
    {
        sys.songPosition = s.position;
        EXPECT_NEAR(lfo.onControlRate(), s.value, 1e-5f) << s.position;
    }
    sys.transportRunning = 0.0f;
    sys.songPosition = 1.5f;
    EXPECT_EQ(lfo.onControlRate(), 0.0f);
}

TEST_F(LfoTest, SongPositionSyncPlacesTheStepSequence)
{
    // One step a cycle, as when running freely: with a cycle of two beats the step index is half
    // the song position, and the sixteen steps repeat every 32 beats.
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kStepSequencer;
    lfo.syncMode = OTLfo::kSongPosition;
    for (int s = 0; s < 16; ++s)
        lfo.steps[s] = static_cast<float>(s) / 16.0f;
    lfo.setParameter(1, 4.0f / 9.0f);
    sys.transportRunning = 1.0f;
    struct Step { float position; int step; };
    const Step script[] = {{0.0f, 0}, {1.5f, 0}, {2.5f, 1}, {5.0f, 2}, {9.0f, 4}, {31.5f, 15}, {33.0f, 0}, {36.0f, 2}};
    for (const Step& s : script)
    {
        sys.songPosition = s.position;
        EXPECT_EQ(lfo.onControlRate(), static_cast<float>(s.step) / 16.0f) << s.position;
    }
    sys.transportRunning = 0.0f;
    sys.songPosition = 9.0f;
    EXPECT_EQ(lfo.onControlRate(), 0.0f);
}

TEST_F(LfoTest, QuantiseAndPhaseOffset)
{
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kSawUp;
    lfo.quantise = 4;
    struct Case { float x; float value; };
    // int(5 x) / 4: five levels counted, four steps shown, so the top level 1 is wider.
    for (Case c : {Case{0.3f, 0.25f}, Case{1.0f, 1.0f}, Case{0.99f, 1.0f}, Case{0.0f, 0.0f}, Case{0.5f, 0.5f},
                   Case{0.7f, 0.75f}})
    {
        lfo.phaseOffset = c.x;
        EXPECT_FLOAT_EQ(lfo.restart(), c.value) << c.x;
    }
    lfo.quantise = 0;
    lfo.phaseOffset = 0.5f;
    EXPECT_FLOAT_EQ(lfo.restart(), 0.5f);
}

TEST_F(LfoTest, PhaseStaysInsideTheCycleForAnyIncrement)
{
    OTLfo lfo(sys);
    lfo.shape = OTLfo::kSine;
    lfo.restart();
    lfo.increment = 2.7;
    lfo.phaseOffset = 0.9f;
    for (int i = 0; i < 100; ++i)
    {
        const float v = lfo.onControlRate();
        EXPECT_GE(v, -1e-6f);
        EXPECT_LE(v, 1.0f + 1e-6f);
        EXPECT_GE(lfo.phase.get(), 0.0);
        EXPECT_LE(lfo.phase.get(), 1.0);
    }
}

TEST_F(LfoTest, ListenerListAndTempoChange)
{
    auto* lfo = new OTLfo(sys);
    EXPECT_TRUE(listeners.isInside(lfo));
    lfo->setParameter(1, 4.0f / 9.0f);
    const double before = lfo->increment.get();
    setTempo(60.0);
    EXPECT_DOUBLE_EQ(lfo->increment.get(), before * 0.5);
    delete lfo;
    EXPECT_TRUE(listeners.clients.empty());
}

TEST_F(LfoTest, ParameterTexts)
{
    OTLfo lfo(sys);
    char text[32];
    lfo.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "180");
    lfo.getParameterValueString(2, 0.5f, text);
    EXPECT_STREQ(text, "50.00 %");
    lfo.getParameterValueString(1, 4.0f / 9.0f, text);
    EXPECT_STREQ(text, "1/4");
    lfo.setAttribute(0, OTLfo::kRateFree);
    lfo.getParameterValueString(1, 0.0f, text);
    EXPECT_STREQ(text, "0.50 hz");
    std::strcpy(text, "keep");
    lfo.getParameterValueString(3, 0.5f, text);
    EXPECT_STREQ(text, "keep");
}

} // namespace
