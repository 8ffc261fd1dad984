// The Pattern Delay: tap delays d x (1 + m0 + ... + m(k-1)) from the pattern's spacing factors
// (and their Length Flip variants), tap weights by Decay and tap selection, tap read speeds
// 1 + p x Amount measured on a sine, the 200 ms glide of a new spacing, and the texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PatternDelay.h"
#include "support/EngineBench.h"
#include "support/EngineFixture.h"
#include "support/Signals.h"

namespace {

using PDL = OTPatternDelay;
using enginetest::kRate;
constexpr float kPeak = 127.0f / 128.0f;  // head A's triangle weight at 1024

float delayPatternValue(int pattern) { return pattern / 15.0f; }

// Tap k's delay in units of the spacing d: 1 + m0 + ... + m(k-1), added up by hand from each
// pattern's spacing factors.
const double kTapDelays[16][8] = {
    {1, 2, 3, 3.5, 4, 4.5, 5, 6},           {1, 1.66, 2.32, 2.98, 3.64, 4.30, 4.63, 4.96},
    {1, 2, 3, 3.5, 4, 4.25, 4.5, 4.75},     {1, 2, 3, 3.66, 4.32, 4.98, 5.31, 5.64},
    {1, 2, 3, 4, 5, 6, 7, 8},               {1, 2, 3, 4, 5, 6, 7, 8},
    {1, 2, 3, 3.5, 4, 4.25, 4.5, 5},        {1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4},
    {1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4},     {1, 1.5, 2, 2.25, 2.5, 2.75, 3, 4},
    {1, 2, 2.25, 2.5, 2.75, 3, 3.5, 4.5},   {1, 2, 2.1, 3.1, 4.1, 5.1, 6.1, 7.1},
    {1, 2, 2.1, 3.1, 4.1, 5.1, 6.1, 7.1},   {1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4},
    {1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4},     {1, 2, 3, 3.5, 4, 4.5, 5, 6},
};

// Tap k's read speed 1 + p at Amount 1 (below 0: backwards), per pattern; the last row is
// pattern 15 under "Fade" at its top, halfway to the closing row, whose steps are all 0.
const double kTapSpeeds[17][8] = {
    {1, 1, 1, 1, 1, 1, 1.1, 1.2},          {1, 1.5, 1, 1.5, 1, 1.5, 1, 1},
    {1, 2, 3, 4, 5, 6, 7, 8},              {1, 2, 3, 4, 5, 6, 7, 8},
    {1, 2, 3, 4, 5, 6, 7, 8},              {2, 1, 3, 5, 1, 2, 7, 1},
    {2, 2, 2, 2, 2, 2, 2, 2},              {1, 1.4, 1.6, 1, 1.2, 1, 0.8, 1},
    {5, 4, 3, 2, 1, 1, 5, 3},              {5, 5, 3, 2, 1.5, 1, 5, 3},
    {2, 3, 4, 5, 6, 1, 5, 3},              {-1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -2, -3, -4, -5, -6, -7},      {-3, -2, -1, 0, 1, 1, -3, -1},
    {5, 9, 3, 2, 4, 6, 5, 3},              {1.1, 0.9, 1.1, 0.9, 1.1, 0.9, 1.1, 0.9},
    {1.05, 0.95, 1.05, 0.95, 1.05, 0.95, 1.05, 0.95},
};

class PatternDelayTest : public EngineFixture<PDL, FX_PATTERN_DELAY> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    bench.setRandomSubBlocks(7);
  }

  void play(float time, int pattern, float amount, float decay) {
    bench.setParameter(PDL::kDelayTime, time);
    bench.setParameter(PDL::kPattern, delayPatternValue(pattern));
    bench.setParameter(PDL::kAmount, amount);
    bench.setParameter(PDL::kDecay, decay);
    bench.switchOn();
  }
};

TEST_F(PatternDelayTest, TapsEchoAtThePatternsSpacingWithDecayAndSelectionWeights) {
  struct Case {
    int pattern;
    int variant;
    int selection;
    float decay;
    std::vector<double> delays;   // in units of d
    std::vector<double> weights;  // per tap
  };
  const double g1 = 0.34 * 0.34;  // Decay 0: G(1)^2 = (1 - 0.66)^2
  const std::vector<Case> cases = {
      {4, PDL::kOff, PDL::kAllTaps, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {0, PDL::kOff, PDL::kAllTaps, 1.0f, {1, 2, 3, 3.5, 4, 4.5, 5, 6}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {4, PDL::kOff, PDL::kAllTaps, 0.0f, {1, 2, 3, 4, 5, 6, 7, 8}, {1, g1, 0, 0, 0, 0, 0, 0}},
      {4, PDL::kOff, PDL::k2nd, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 1, 0, 1, 0, 1, 0}},
      {4, PDL::kOff, PDL::k3rd, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 0, 1, 1, 0, 1}},
      {4, PDL::kLengthFlip1, PDL::kAllTaps, 1.0f, {1, 3, 3.5, 5.5, 6, 8, 8.5, 10.5}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {2, PDL::kLengthFlip2, PDL::kAllTaps, 1.0f, {1, 1.75, 2, 2.375, 2.5, 2.6875, 2.75, 2.9375}, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  const size_t d = PDL::getSamplesForSyncMode(PDL::kSync, bench.info(), 0.5f);
  ASSERT_EQ(d, 5512u);  // "1/16"
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " variant " << c.variant << " selection "
                                    << c.selection << " decay " << c.decay);
    engine->setAttribute(PDL::kAttrVariant, c.variant);
    engine->setAttribute(PDL::kAttrTaps, c.selection);
    play(0.5f, c.pattern, 0.0f, c.decay);  // Amount 0: the heads stay where prepare put them
    const std::vector<float> out = run(signals::impulse(12 * d, 100, 1.0f));
    std::vector<float> expected(out.size(), 0.0f);
    for (size_t k = 0; k < 8; ++k) {
      const double at = 100 + c.delays[k] * d;
      const size_t i = static_cast<size_t>(at);
      const float frac = static_cast<float>(at - i);
      expected[i] += kPeak * static_cast<float>(c.weights[k]) * (1.0f - frac);
      if (frac > 0.0f) expected[i + 1] += kPeak * static_cast<float>(c.weights[k]) * frac;
    }
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-5f) << i;
  }
}

TEST_F(PatternDelayTest, EveryPatternPutsItsEightEchoesAtItsOwnSpacing) {
  const double d = 5512.0;  // "1/16"
  for (int pattern = 0; pattern < 16; ++pattern) {
    SCOPED_TRACE(pattern);
    play(0.5f, pattern, 0.0f, 1.0f);  // Amount 0: each tap one echo, every tap at weight 1
    const std::vector<float> out = run(signals::impulse(static_cast<size_t>(9 * d), 100, 1.0f));
    // Each echo falls on one sample or, between samples, on two: its sum is its height and its
    // centroid its place.
    std::vector<double> at, height;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == 0.0f) continue;
      double sum = 0.0, moment = 0.0;
      for (; i < out.size() && out[i] != 0.0f; ++i) {
        sum += out[i];
        moment += out[i] * static_cast<double>(i);
      }
      at.push_back(moment / sum);
      height.push_back(sum);
    }
    ASSERT_EQ(at.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
      EXPECT_NEAR(at[k], 100.0 + kTapDelays[pattern][k] * d, 0.01) << "tap " << k;
      EXPECT_NEAR(height[k], kPeak, 1e-4) << "tap " << k;
    }
  }
}

// A tone burst through taps far enough apart that each plays it alone: while both heads of a
// tap read inside the burst, the tap sounds the burst's tone times its read speed. The tone
// repeats every 1024 samples, so the two heads, 1024 apart, read it in phase.
TEST(PatternDelaySpeeds, EveryTapOfEveryPatternPlaysAtItsOwnSpeed) {
  EngineBench bench(kRate, 45.0);  // a beat of 58800 samples
  const double f0 = 48.0 * kRate / 2048.0;
  const size_t start = 128, length = 5800;
  std::vector<float> burst = signals::sine(f0, kRate, length, 0.5);
  burst.insert(burst.begin(), start, 0.0f);
  // "Free" at 0: a beat plus 64 samples, so the nearest taps (0.1 d apart) lie more than a
  // burst and a window apart.
  const double d = 58864.0;
  for (int row = 0; row < 17; ++row) {
    const int pattern = row < 16 ? row : 15;
    SCOPED_TRACE(testing::Message() << "pattern " << pattern << (row < 16 ? "" : " under Fade"));
    ASSERT_TRUE(bench.create(FX_PATTERN_DELAY));
    OTEffect& engine = *bench.effect();
    engine.setAttribute(PDL::kAttrTimeMode, PDL::kFree);
    engine.setAttribute(PDL::kAttrVariant, row < 16 ? PDL::kOff : PDL::kFade);
    bench.setParameter(PDL::kDelayTime, 0.0f);
    bench.setParameter(PDL::kPattern, delayPatternValue(pattern));
    bench.setParameter(PDL::kAmount, 1.0f);
    bench.setParameter(PDL::kDecay, 1.0f);
    bench.switchOn();
    const double* delays = kTapDelays[pattern];
    std::vector<float> left = burst;
    left.resize(start + static_cast<size_t>(delays[7] * d) + length + 1200, 0.0f);
    std::vector<float> right = left;
    bench.process(left, right);
    for (int k = 0; k < 8; ++k) {
      const double speed = kTapSpeeds[row][k];
      // Both heads (up to 1024 samples either side of the tap's delay) inside the burst.
      const size_t from = start + static_cast<size_t>(std::ceil(delays[k] * d)) + 1026;
      const size_t count = length - 2052;
      if (speed == 0.0) {
        // A head that stands still in the line holds one sample of the burst.
        const auto [low, high] = std::minmax_element(left.begin() + from, left.begin() + from + count);
        EXPECT_LT(*high - *low, 0.005f) << "tap " << k;
        continue;
      }
      const double level = signals::goertzel(left, std::fabs(speed) * f0, kRate, from, count) / 0.5;
      EXPECT_GT(level, 0.97) << "tap " << k << " at speed " << speed;
      EXPECT_LT(level, 1.0) << "tap " << k << " at speed " << speed;
    }
  }
}

TEST_F(PatternDelayTest, PatternFourReadsTapKAtSpeedOnePlusK) {
  play(1.0f, 4, 1.0f, 1.0f);  // 64-sample spacing, all taps at weight 1
  const std::vector<float> out = run(signals::sine(1000.0, kRate, 44100, 0.25));
  // 256-sample windows: wide enough to hold the lines around each shifted tone (the heads
  // restart every 2048 / k samples), narrow enough to tell the taps apart.
  auto band = [&](double f) {
    double sum = 0.0;
    for (size_t w = 0; w < 64; ++w) sum += signals::goertzel(out, f, kRate, 4096 + w * 256, 256);
    return sum / 64.0;
  };
  for (int k = 0; k < 8; ++k) {
    EXPECT_GT(band(1000.0 * (k + 1)), 0.12) << "tap " << k;
    EXPECT_LT(band(1000.0 * (k + 1) + 500.0), band(1000.0 * (k + 1)) / 3.0) << "tap " << k;
    EXPECT_LT(band(1000.0 * (k + 1) + 500.0), 0.06) << "between taps " << k << " and " << k + 1;
  }
}

TEST_F(PatternDelayTest, HeadsMoveByTheirPitchStepTimesAmount) {
  struct Case {
    int pattern;
    int variant;
    float amount;
    std::vector<float> steps;
    float tolerance = 1e-3f;  // steps that are no binary fractions add float rounding per sample
  };
  for (const Case& c : {Case{4, PDL::kOff, 0.5f, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}},
                       Case{11, PDL::kOff, 1.0f, {-2, -2, -2, -2, -2, -2, -2, -2}},
                       Case{4, PDL::kPitchFlip2, 1.0f, {-2, -1, -2, 1, -2, 3, -2, 5}},
                       Case{4, PDL::kPitchFlip1, 1.0f, {-1, 2, 1, 4, 3, 6, 5, 8}},
                       // Fade at the last pattern: halfway to the closing row, whose steps are 0.
                       Case{15, PDL::kFade, 1.0f, {0.05f, -0.05f, 0.05f, -0.05f, 0.05f, -0.05f, 0.05f, -0.05f}, 0.01f}}) {
    SCOPED_TRACE(c.pattern);
    engine->setAttribute(PDL::kAttrVariant, c.variant);
    play(0.5f, c.pattern, c.amount, 1.0f);
    run(signals::silence(100));
    for (int k = 0; k < 8; ++k) {
      const float expected = std::fmod(std::fmod(1024.0f + 100.0f * c.steps[k], 2048.0f) + 2048.0f, 2048.0f);
      EXPECT_NEAR(engine->getHeadA(k), expected, c.tolerance) << k;
    }
  }
}

TEST_F(PatternDelayTest, NewSpacingGlidesOver200Milliseconds) {
  bench.setSubBlockSizes({64});
  play(0.5f, 4, 0.0f, 1.0f);
  run(signals::silence(640));
  EXPECT_DOUBLE_EQ(engine->getSpacing(), 5512.0);
  bench.setParameter(PDL::kDelayTime, 0.0f);  // "1/2": 44100 samples
  const int ticks = static_cast<int>(bench.info().controlTicksPerMs * 200.0f);
  ASSERT_EQ(ticks, 137);
  run(signals::silence(64 * (ticks / 2)));
  const double half = engine->getSpacing();
  EXPECT_NEAR(half, 5512.0 + (44100.0 - 5512.0) * (ticks / 2 - 1) / ticks, 400.0);
  run(signals::silence(64 * (ticks / 2 + 2)));
  EXPECT_DOUBLE_EQ(engine->getSpacing(), 44100.0);
}

TEST(PatternDelayTexts, ValueTexts) {
  EngineBench bench(kRate, 120.0);
  ASSERT_TRUE(bench.create(FX_PATTERN_DELAY));
  OTEffect& e = *bench.effect();
  char text[32];
  e.getParameterValueString(PDL::kPattern, 0.27f, text);
  EXPECT_STREQ(text, "5  ");
  e.setAttribute(PDL::kAttrVariant, PDL::kFade);
  e.getParameterValueString(PDL::kPattern, 0.5f, text);
  EXPECT_STREQ(text, "9.00  ");
  e.setAttribute(PDL::kAttrTimeMode, PDL::kFree);
  e.getParameterValueString(PDL::kDelayTime, 1.0f, text);
  EXPECT_STREQ(text, "1.00 ms");
  e.setAttribute(PDL::kAttrTimeMode, PDL::kSyncTP);
  e.getParameterValueString(PDL::kDelayTime, 0.0f, text);
  EXPECT_STREQ(text, "1/2P");
  e.getParameterValueString(PDL::kDecay, 0.8f, text);
  EXPECT_STREQ(text, "80.00");
  e.setAttribute(PDL::kAttrFlag, 5);
  EXPECT_EQ(e.getAttribute(PDL::kAttrFlag), 1);
  std::vector<std::string> options;
  e.getAttributeOptions(PDL::kAttrFlag, options);
  EXPECT_TRUE(options.empty());
  EXPECT_STREQ(e.name, "test");
  EXPECT_EQ(static_cast<PDL&>(e).getLineLength(), 16u * 22050u);
}

}  // namespace
