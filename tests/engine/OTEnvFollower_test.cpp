// The envelope follower: step response time and level, attack 0, release coefficient, decay on
// silence, texts, and the level of a 1 kHz sine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "engine/OTEnvFollower.h"
#include "support/Signals.h"

namespace {

class EnvFollowerTest : public ::testing::TestWithParam<float>
{
protected:
    EnvFollowerTest() : sys(1, nullptr, &listeners, nullptr) { sys.setSampleRate(GetParam()); }

    OTBPMChangeManager listeners;
    OTSystemInfo sys;
};

TEST_P(EnvFollowerTest, StepResponseReaches99PercentAfterFourTimesTheAttackTime)
{
    OTEnvFollower ef(sys);
    ef.setParameter(0, 0.5f); // 100 ms
    const int rate = sys.sampleRateI;
    // 99 % of the distance after t * R / 1000 updates, one update per 4 samples.
    const int updates = static_cast<int>(std::lround(100.0 * rate / 1000.0));
    const std::vector<float> ones = signals::dc(static_cast<size_t>(4 * updates), 1.0f);
    ef.track(ones.data(), 4 * (updates - 10));
    EXPECT_LT(ef.onControlRate(), 0.99f);
    ef.track(ones.data(), 4 * 10);
    EXPECT_NEAR(ef.envelope.get(), 0.99, 1e-5);
}

TEST_P(EnvFollowerTest, FollowsTheLevelOfASine)
{
    OTEnvFollower ef(sys);
    ef.setParameter(0, 0.0f);  // attack at once
    ef.setParameter(1, 0.5f);  // 100 ms release
    const auto sine = signals::sine(1000.0, GetParam(), static_cast<size_t>(GetParam()), 0.5);
    ef.track(sine.data(), static_cast<int>(sine.size()));
    EXPECT_GT(ef.onControlRate(), 0.45f);
    EXPECT_LE(ef.onControlRate(), 0.5f);
    // Silence: decays, never below 0.
    const auto quiet = signals::silence(static_cast<size_t>(GetParam()));
    float previous = ef.onControlRate();
    for (int i = 0; i < 10; ++i)
    {
        ef.track(quiet.data(), static_cast<int>(quiet.size()) / 10);
        EXPECT_LT(ef.onControlRate(), previous);
        EXPECT_GE(ef.onControlRate(), 0.0f);
        previous = ef.onControlRate();
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EnvFollowerTest, ::testing::Values(44100.0f, 48000.0f));

TEST(EnvFollower, CoefficientsAndEdges)
{
    OTBPMChangeManager listeners;
    OTSystemInfo sys(1, nullptr, &listeners, nullptr);
    OTEnvFollower ef(sys);
    EXPECT_STREQ(ef.name, "Envelope Follower");
    EXPECT_EQ(ef.values[0], 0.25f);
    EXPECT_EQ(ef.values[1], 0.5f);
    EXPECT_EQ(ef.getDefaultValue(0), 0.25f);
    EXPECT_EQ(ef.getDefaultValue(1), 0.5f);
    EXPECT_FALSE(listeners.isInside(&ef));

    // Attack 0: jumps to a louder input at the first update.
    ef.setParameter(0, 0.0f);
    EXPECT_EQ(ef.attackCoefficient.get(), 0.0);
    const float loud[1] = {-0.7f};
    ef.track(loud, 1);
    EXPECT_FLOAT_EQ(ef.onControlRate(), 0.7f);

    // Release 1 at 44.1 kHz: 0.01 ^ (1 / 17640).
    ef.setParameter(1, 1.0f);
    EXPECT_NEAR(ef.releaseCoefficient.get(), std::pow(0.01, 1.0 / 17640.0), 1e-9);

    // Only every 4th sample of the left channel is looked at.
    ef.envelope = 0.0;
    float left[8] = {0.0f, 0.9f, 0.9f, 0.9f, 0.0f, 0.9f, 0.9f, 0.9f};
    float right[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    ef.blockprocess(left, right, 8ul);
    EXPECT_EQ(ef.onControlRate(), 0.0f);

    // An int count does the same work, also through the effect interface.
    left[0] = 0.5f;
    ef.blockprocess(left, right, 8);
    EXPECT_NEAR(ef.onControlRate(), 0.5f, 1e-3f);
    ef.envelope = 0.0;
    static_cast<OTEffect&>(ef).blockprocess(left, right, 1);
    EXPECT_FLOAT_EQ(ef.onControlRate(), 0.5f);
    ef.blockprocess(left, right, 0);
    ef.blockprocess(left, right, -4);
    EXPECT_EQ(ef.onControlRate(), 0.5f);
    ef.envelope = 0.0;

    // A NaN input does not stay in the envelope.
    const float bad[1] = {std::nanf("")};
    ef.track(bad, 1);
    EXPECT_EQ(ef.onControlRate(), 0.0f);

    ef.envelope = 0.4;
    ef.startMod(0.0f);
    EXPECT_EQ(ef.envelope.get(), 0.0);
    // Other indexes change nothing: neither value nor time (release is still 1, attack 0).
    for (const unsigned int other : {2u, 7u})
    {
        ef.setParameter(other, 0.3f);
        EXPECT_EQ(ef.values[0], 0.0f) << other;
        EXPECT_EQ(ef.values[1], 1.0f) << other;
        EXPECT_EQ(ef.attackCoefficient.get(), 0.0) << other;
        EXPECT_NEAR(ef.releaseCoefficient.get(), std::pow(0.01, 1.0 / 17640.0), 1e-9) << other;
    }
}

TEST(EnvFollower, Texts)
{
    OTBPMChangeManager listeners;
    OTSystemInfo sys(1, nullptr, &listeners, nullptr);
    OTEnvFollower ef(sys);
    char text[32];
    ef.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "100 ms");
    ef.getParameterValueString(2, 1.0f, text);
    EXPECT_STREQ(text, "100%");
    ef.getParameterValueString(2, 0.5f, text);
    EXPECT_STREQ(text, "50.0%");
    std::strcpy(text, "keep");
    ef.getParameterValueString(3, 0.5f, text);
    EXPECT_STREQ(text, "keep");
}

} // namespace
