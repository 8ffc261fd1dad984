// Filter Pattern: the sweep tables' step counts, step boundaries in samples at a known tempo,
// the 128-sample fades, sweep bouncing or restarting, SweepRange, the reversing sets, the
// filters the remapping sets and the "Quorrin" groups play (heard in a click's response), the
// "Quorrin" shapes, and pattern changes waiting for the pattern's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/FXDefines.h"
#include "OTLib/engines/FilterPattern.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using FP = OTFilterPattern;

// 44.1 kHz at 120 BPM: 22050 samples per beat, a bar of 88200.
using enginetest::kRate;
constexpr int kPatternBar = 88200;

float sweepPatternValue(int pattern) { return static_cast<float>(pattern) / 25.0f; }

size_t stepCount(const FilterSweepTable& t, unsigned int p) {
  for (unsigned int s = 0; s < kStepsPerFilterPattern; ++s)
    if (t[p][s].lastStep) return s + 1;
  return 0;
}

TEST(FilterSweepTables, StepCountsAndBarLengths) {
  const size_t sets[kNumFilterPatterns] = {6, 11, 7, 8, 7, 9, 6, 6, 3, 5, 4, 8, 7, 5, 8, 9, 11, 8, 7, 6, 10, 11, 14, 10, 11, 9};
  const size_t quorrin[kNumFilterPatterns] = {2, 2, 2, 1, 2, 2, 2, 2, 1, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2};
  for (unsigned int p = 0; p < kNumFilterPatterns; ++p) {
    EXPECT_EQ(stepCount(filterinfo, p), sets[p]) << p;
    EXPECT_EQ(stepCount(filterinfo2, p), quorrin[p]) << p;
    double bar = 0.0, bar2 = 0.0;
    for (size_t s = 0; s < sets[p]; ++s) bar += filterinfo[p][s].duration;
    for (size_t s = 0; s < quorrin[p]; ++s) bar2 += filterinfo2[p][s].duration;
    const double expected = (p >= 7 && p <= 9) ? 0.999999 : p == 17 ? 0.9999995 : 1.0;
    EXPECT_NEAR(bar, expected, 1e-12) << p;
    EXPECT_DOUBLE_EQ(bar2, 1.0) << p;
    // Records behind a pattern's end keep the default.
    for (size_t s = sets[p]; s < kStepsPerFilterPattern; ++s) {
      EXPECT_EQ(filterinfo[p][s].duration, 0.25);
      EXPECT_EQ(filterinfo[p][s].filterType, 0);
      EXPECT_EQ(filterinfo[p][s].lastStep, 1);
    }
  }
  EXPECT_EQ(filterinfo[0][1].duration, 3.0 / 8);
  EXPECT_EQ(filterinfo[0][1].filterType, 4);
  EXPECT_EQ(filterinfo[0][1].lastStep, 0);
  EXPECT_EQ(filterinfo[25][8].filterType, 13);
  EXPECT_EQ(filterinfo[25][8].lastStep, 1);
  EXPECT_EQ(filterinfo[7][0].duration, 0.1666665);
  EXPECT_EQ(filterinfo2[13][0].filterType, 32);
  EXPECT_EQ(filterinfo2[13][0].duration, 1.0);
}

// Every pattern written out as "duration:type" steps, the duration a fraction of a bar or a
// decimal; the last step listed ends the pattern.
const char* const kSweepPatterns[kNumFilterPatterns] = {
    "1/8:0; 3/8:4; 1/8:3; 1/8:3; 1/8:3; 1/8:3",
    "1/16:2; 1/16:28; 1/16:22; 1/16:17; 1/4:1; 1/16:2; 1/16:28; 1/16:22; 1/16:17; 1/8:5; 1/8:5",
    "1/4:9; 1/4:10; 1/16:22; 1/16:24; 1/16:26; 1/16:28; 1/4:7",
    "1/8:11; 1/8:11; 1/4:9; 1/16:12; 1/16:12; 1/16:12; 1/16:12; 1/4:10",
    "3/16:7; 1/16:12; 3/16:9; 1/16:10; 3/16:11; 1/16:8; 1/4:12",
    "1/4:2; 1/8:4; 1/8:4; 1/16:2; 1/16:2; 1/16:2; 1/16:2; 1/8:2; 1/8:4",
    "3/16:2; 3/16:1; 3/16:2; 3/16:1; 3/16:2; 1/16:2",
    "0.1666665:7; 0.1666665:7; 0.1666665:7; 0.1666665:7; 0.1666665:7; 0.1666665:7",
    "0.333333:2; 0.333333:2; 0.333333:2",
    "0.333333:2; 0.333333:2; 0.111111:5; 0.111111:5; 0.111111:5",
    "1/4:2; 1/4:1; 1/4:6; 1/4:5",
    "1/4:5; 1/8:25; 1/8:28; 1/4:2; 1/16:13; 1/16:14; 1/16:15; 1/16:16",
    "1/8:13; 1/8:25; 1/8:20; 1/8:23; 1/8:17; 1/8:28; 1/4:2",
    "1/4:11; 1/8:10; 1/8:10; 1/4:9; 1/4:8",
    "1/8:13; 1/8:7; 1/8:11; 1/8:23; 1/8:8; 1/16:10; 1/16:12; 1/4:11",
    "1/4:14; 1/8:4; 1/8:4; 1/8:12; 1/8:10; 1/16:4; 1/16:4; 1/16:4; 1/16:4",
    "1/16:2; 1/16:2; 1/16:2; 1/16:2; 1/8:19; 1/8:15; 1/4:13; 1/16:8; 1/16:8; 1/16:8; 1/16:8",
    "1/4:10; 0.1666665:11; 0.1666665:11; 0.1666665:11; 1/16:8; 1/16:8; 1/16:8; 1/16:8",
    "1/8:7; 1/8:7; 1/8:7; 1/8:7; 1/8:8; 1/8:8; 1/4:2",
    "1/8:0; 1/8:7; 1/8:0; 1/8:8; 1/4:21; 1/4:6",
    "1/8:0; 1/8:7; 1/8:0; 1/16:1; 1/16:1; 1/16:2; 1/16:2; 1/16:2; 1/16:2; 1/4:30",
    "1/8:0; 1/8:2; 1/16:13; 1/16:15; 1/16:18; 1/16:21; 1/16:0; 1/16:23; 1/16:0; 1/16:27; 1/4:6",
    "1/8:0; 1/8:2; 1/16:13; 1/16:15; 1/16:18; 1/16:21; 1/16:0; 1/16:23; 1/16:0; 1/16:27; 1/16:14; 1/16:16; "
    "1/16:26; 1/16:30",
    "1/8:0; 1/8:30; 1/8:18; 1/16:24; 1/16:27; 1/8:30; 1/8:21; 1/8:16; 1/16:20; 1/16:17",
    "1/8:0; 1/16:2; 1/16:2; 1/4:2; 1/8:30; 1/16:30; 1/16:30; 1/16:20; 1/16:18; 1/16:16; 1/16:13",
    "1/8:13; 1/8:16; 1/4:24; 1/16:30; 1/16:28; 1/16:26; 1/16:22; 1/8:17; 1/8:13",
};
const char* const kQuorrinPatterns[kNumFilterPatterns] = {
    "1/2:6; 1/2:6",   "1/2:5; 1/2:5",   "1/2:5; 1/2:6",   "1:6",            "1/2:5; 1/2:6",   "1/2:2; 1/2:2",
    "1/2:1; 1/2:1",   "1/2:1; 1/2:2",   "1:2",            "1/2:1; 1/2:2",   "1/2:32; 1/2:32", "1/2:31; 1/2:31",
    "1/2:31; 1/2:32", "1:32",           "1/2:31; 1/2:32", "1/2:7; 1/2:7",   "1/2:8; 1/2:8",   "1/2:7; 1/2:8",
    "1/2:7; 1/2:8",   "1:8",            "1/2:24; 1/2:24", "1/2:25; 1/2:25", "1/2:26; 1/2:26", "1/2:27; 1/2:27",
    "1/2:27; 1/2:27", "1/2:28; 1/2:28",
};

// The steps of one written pattern; a duration "a/b" is a divided by b.
std::vector<FilterStep> writtenPattern(const char* text) {
  std::vector<FilterStep> steps;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ';')) {
    const std::size_t colon = item.find(':'), slash = item.find('/');
    const std::string duration = item.substr(0, colon);
    FilterStep step{};
    step.duration = slash < colon ? std::stod(duration.substr(0, slash)) / std::stod(duration.substr(slash + 1))
                                  : std::stod(duration);
    step.filterType = std::stoi(item.substr(colon + 1));
    step.lastStep = 0;
    steps.push_back(step);
  }
  steps.back().lastStep = 1;
  return steps;
}

TEST(FilterSweepTables, EveryStepHoldsItsDurationAndType) {
  const struct {
    const FilterSweepTable& table;
    const char* const* written;
  } tables[] = {{filterinfo, kSweepPatterns}, {filterinfo2, kQuorrinPatterns}};
  for (const auto& t : tables) {
    for (unsigned int p = 0; p < kNumFilterPatterns; ++p) {
      const std::vector<FilterStep> steps = writtenPattern(t.written[p]);
      ASSERT_LE(steps.size(), kStepsPerFilterPattern);
      for (std::size_t s = 0; s < steps.size(); ++s) {
        const FilterStep& held = t.table[p][s];
        EXPECT_EQ(held.duration, steps[s].duration) << p << "/" << s;
        EXPECT_EQ(held.filterType, steps[s].filterType) << p << "/" << s;
        EXPECT_EQ(held.lastStep, steps[s].lastStep) << p << "/" << s;
      }
    }
  }
}

// ---- What a step sounds like -----------------------------------------------------------------

// Step types 0 to 32: the filter mode and the sweep's start and end (positions 0..1, or the morph
// between a vowel pair and the next for types 13 to 30), and the vowel pairs in Hz.
struct StepKind {
  int mode;
  float start, end;
};
const StepKind kStepKinds[33] = {
    {0, 0.01f, 0.6f}, {2, 0.01f, 0.6f}, {2, 0.6f, 0.0f},  {2, 0.1f, 0.8f}, {2, 0.3f, 0.0f},  {0, 0.01f, 1.0f},
    {0, 1.0f, 0.0f},  {3, 0.01f, 0.7f}, {3, 0.7f, 0.0f},  {3, 0.01f, 0.3f}, {3, 0.4f, 0.01f}, {3, 0.01f, 0.1f},
    {3, 0.2f, 0.1f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},
    {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},
    {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},
    {3, 0.0f, 1.0f},  {1, 0.01f, 1.0f}, {1, 1.0f, 0.0f},
};
const float kVowelHzA[10] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 700};
const float kVowelHzB[10] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 1150};

// The filters a step plays while its sweep stands at one end: none (type 0 passes the input),
// one, or a vowel's two in parallel, each set to a position 0..1 or to Hz (above 1).
struct StepSound {
  int mode = 0;
  int filters = 0;
  float setting[2] = {0.0f, 0.0f};
};

// A step of the given type at the start of its sweep, or at its end (the sets that reverse).
StepSound stepSound(int type, bool atEnd) {
  const StepKind& k = kStepKinds[type];
  StepSound s;
  s.mode = k.mode;
  if (type == 0) return s;
  if (type >= 13 && type <= 30) {
    const int pair = type - (type >= 22 ? 22 : 13) + (atEnd ? 1 : 0);
    s.filters = 2;
    s.setting[0] = kVowelHzA[pair];
    s.setting[1] = kVowelHzB[pair];
  } else {
    s.filters = 1;
    s.setting[0] = atEnd ? k.end : k.start;
  }
  return s;
}

// Hz of a filter setting: positions up to 1 run from 20 Hz to 20 kHz.
double settingHz(float v) {
  if (v > 1.0f) return v;
  const double x = v;
  return (x * 18000.0 + 2000.0) * (0.9 * x + 0.1) * (0.9 * x + 0.1);
}

// Magnitude of a response at freq (0 for its sum), from its samples.
double responseAt(const std::vector<float>& h, double freq) {
  return signals::goertzel(h, freq, kRate) * static_cast<double>(h.size()) / 2.0;
}

// Whether a click's response h (per unit of click) is the given sound.
// - No filter: the click alone.
// - Comb: each comb's first echo comes half a period of its frequency after the click, as the
//   only loud positive part of the response (what comes round again is turned over by the
//   negative feedback), nothing comes before the first, and the response sums to 1 / (1 + p)
//   per comb, p being the shaped resonance 0.5^0.9 that the feedback takes away.
// - Other modes: the same magnitude, at 0 Hz and at third-octave probes from 10 Hz to 16 kHz,
//   as the filter block set so gives on its own.
::testing::AssertionResult soundsLike(const StepSound& sound, const std::vector<float>& h, OTSystemInfo& info) {
  if (sound.filters == 0) {
    for (std::size_t k = 0; k < h.size(); ++k)
      if (h[k] != (k == 0 ? 1.0f : 0.0f))
        return ::testing::AssertionFailure() << "not the bare click at " << k << ": " << h[k];
    return ::testing::AssertionSuccess();
  }
  if (sound.mode == OTDirectFilter::kComb) {
    const double sum = responseAt(h, 0.0), combSum = 1.0 / (1.0 + std::pow(0.5, 0.9));
    if (std::fabs(sum - sound.filters * combSum) > 0.03 * combSum)
      return ::testing::AssertionFailure() << "sums to " << sum << ", not " << sound.filters << " x " << combSum;
    // Where each first echo may lie: the delay rounded either way (the read position is cut
    // toward zero), give or take a sample of glide.
    std::vector<long> from, to;
    for (int f = 0; f < sound.filters; ++f) {
      const double d = 0.5 * kRate / settingHz(sound.setting[f]);
      from.push_back(static_cast<long>(std::floor(d)) - 1);
      to.push_back(static_cast<long>(std::ceil(d)) + 2);
    }
    const long first = *std::min_element(from.begin(), from.end());
    for (long k = 0; k < first; ++k)
      if (std::fabs(h[static_cast<std::size_t>(k)]) > 0.01f)
        return ::testing::AssertionFailure() << "sound at " << k << " before the first echo";
    for (std::size_t f = 0; f < from.size(); ++f) {
      float loudest = 0.0f;
      for (long k = from[f]; k <= to[f]; ++k) loudest = std::max(loudest, h[static_cast<std::size_t>(k)]);
      if (loudest < 0.2f) return ::testing::AssertionFailure() << "no echo from " << from[f] << " to " << to[f];
    }
    for (std::size_t k = 0; k < h.size(); ++k) {
      if (h[k] < 0.2f) continue;
      bool expected = false;
      for (std::size_t f = 0; f < from.size(); ++f)
        expected = expected || (static_cast<long>(k) >= from[f] && static_cast<long>(k) <= to[f]);
      if (!expected) return ::testing::AssertionFailure() << "an echo at " << k << " (" << h[k] << ")";
    }
    return ::testing::AssertionSuccess();
  }
  std::vector<float> expected(h.size(), 0.0f);
  for (int f = 0; f < sound.filters; ++f) {
    OTDirectFilter filter(info);
    filter.prepare(sound.mode, sound.setting[f], 0.5f);
    std::vector<float> one(h.size(), 0.0f);
    one[0] = 1.0f;
    filter.blockprocessRealMono(one.data(), static_cast<int>(one.size()));
    for (std::size_t k = 0; k < h.size(); ++k) expected[k] += one[k];
  }
  for (double f = 0.0; f < 17000.0; f = f == 0.0 ? 10.0 : f * std::cbrt(2.0)) {
    const double want = signals::toDb(responseAt(expected, f)), got = signals::toDb(responseAt(h, f));
    if (want > -40.0 ? std::fabs(got - want) > 1.5 : got > -34.0)
      return ::testing::AssertionFailure() << "at " << f << " Hz: " << got << " dB, not " << want;
  }
  return ::testing::AssertionSuccess();
}

// Plays a pattern at 45 BPM, every step four times its length, with a click 256 samples into
// each step (past its fade-in), and returns each step's response to its click over `length`
// samples.
std::vector<std::vector<float>> clickResponses(EngineBench& bench, int pattern, std::size_t length) {
  const std::vector<FilterStep> steps = writtenPattern(kSweepPatterns[pattern]);
  std::vector<std::size_t> clicks;
  std::size_t at = 256;
  for (const FilterStep& s : steps) {
    clicks.push_back(at);
    at += 4 * static_cast<std::size_t>(s.duration * 4.0 * (kRate * 60.0 / 45.0));
  }
  const float click = 0.01f;
  std::vector<std::vector<float>> heard(clicks.size(), std::vector<float>(length, 0.0f));
  std::vector<float> l(4096), r(4096);
  for (std::size_t pos = 0; pos < clicks.back() + length; pos += l.size()) {
    std::fill(l.begin(), l.end(), 0.0f);
    for (std::size_t c : clicks)
      if (c >= pos && c < pos + l.size()) l[c - pos] = click;
    r = l;
    bench.process(l, r);
    for (std::size_t i = 0; i < clicks.size(); ++i)
      for (std::size_t k = std::max(pos, clicks[i]); k < std::min(pos + l.size(), clicks[i] + length); ++k)
        heard[i][k - clicks[i]] = l[k - pos] / click;
  }
  return heard;
}

class FilterPatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_FILTER_PATTERN));
    engine = static_cast<FP*>(bench.effect());
  }

  void start(int pattern, float speed = 0.5f, float range = 0.0f) {
    bench.setParameter(FP::kPattern, sweepPatternValue(pattern));
    bench.setParameter(FP::kSweepSpeed, speed);
    bench.setParameter(FP::kSweepRange, range);
    bench.switchOn();
  }

  // Plays n samples of DC 1.0 and returns the left output.
  std::vector<float> playDC(size_t n) {
    std::vector<float> l(n, 1.0f), r(n, 1.0f);
    bench.process(l, r);
    return l;
  }

  EngineBench bench{kRate, 120.0};
  FP* engine = nullptr;
};

TEST_F(FilterPatternTest, StepBoundariesAndFadesInSamples) {
  bench.setRandomSubBlocks(9);
  // A fresh engine, then one switched on again in the fade at the end of another pattern's second step.
  for (int earlier : {0, kPatternBar / 2 - 50}) {
    SCOPED_TRACE(earlier);
    if (earlier > 0) {
      start(10);
      playDC(static_cast<size_t>(earlier));
    }
    start(0);  // 1/8:0 (unfiltered), 3/8:4, then four 1/8:3
    ASSERT_EQ(engine->stepType(), 0);
    const int step0 = kPatternBar / 8;
    const std::vector<float> out = playDC(step0 - 1);
    // Fade in from silence over 128 samples, full level, fade out over the last 128.
    for (int k = 0; k < 128; ++k) ASSERT_FLOAT_EQ(out[k], k / 128.0f) << k;
    for (int k = 128; k < step0 - 128; ++k) ASSERT_EQ(out[k], 1.0f) << k;
    for (int k = step0 - 128; k < step0 - 1; ++k) ASSERT_NEAR(out[k], (step0 - k) / 128.0f, 1e-6f) << k;
    EXPECT_EQ(engine->currentStep(), 0u);
    playDC(1);
    EXPECT_EQ(engine->currentStep(), 1u);
    EXPECT_EQ(engine->stepType(), 4);
    EXPECT_EQ(engine->samplesLeftInStep(), 3 * kPatternBar / 8);
    EXPECT_EQ(engine->fadeGainNow(), 0.0f);
    playDC(3 * kPatternBar / 8 - 1);
    EXPECT_EQ(engine->currentStep(), 1u);
    playDC(1);
    EXPECT_EQ(engine->currentStep(), 2u);
    EXPECT_EQ(engine->stepType(), 3);
  }
}

TEST_F(FilterPatternTest, LengthMultipliesStepsAndLoop) {
  engine->setAttribute(FP::kAttrLength, 2);  // "Length*3"
  start(10);  // four quarter bars
  EXPECT_EQ(engine->samplesLeftInStep(), 3 * kPatternBar / 4);
  playDC(64);
  EXPECT_EQ(engine->loopLengthNow(), 3.0f * kPatternBar);
}

TEST_F(FilterPatternTest, PingPongBouncesAndRepeatRestarts) {
  for (int mode : {FP::kPingPong, FP::kRepeat}) {
    SCOPED_TRACE(mode);
    engine->setAttribute(FP::kAttrSweepMode, mode);
    start(10, 1.0f);  // step 0: low-pass 0.6 -> 0 over a quarter bar, 8 sweeps per step
    ASSERT_EQ(engine->stepType(), 2);
    float prev = engine->sweepValue();
    int turns = 0, jumps = 0;
    for (int k = 0; k < kPatternBar / 4 / 64 - 4; ++k) {
      playDC(64);
      const float v = engine->sweepValue();
      ASSERT_GE(v, -1e-4f);
      ASSERT_LE(v, 0.6f + 1e-4f);
      if (v > prev + 0.1f) ++jumps;  // back to the start at once
      if (v > prev && v < prev + 0.1f) ++turns;
      prev = v;
    }
    if (mode == FP::kPingPong) {
      EXPECT_EQ(jumps, 0);
      EXPECT_GE(turns, 50);  // upward runs between the downward ones
    } else {
      EXPECT_GE(jumps, 6);
      EXPECT_EQ(turns, 0);
    }
  }
}

// "Synced" sweeps at fixed multiples of one sweep per step, 0.25 to 16 by the Speed's seventh,
// and "SyncedX" at its twelve ratios: the sweep value's first steps move in those proportions.
TEST_F(FilterPatternTest, SyncedSpeedsSweepAtTheirMultiples) {
  struct Mode {
    int mode;
    std::vector<double> multiples;
  };
  const Mode modes[] = {{FP::kSynced, {0.25, 0.5, 1, 2, 4, 8, 16}},
                        {FP::kSyncedX, {0.5, 0.6666, 1.0, 1.3333, 1.5, 2.0, 2.6666, 3.0, 4.0, 4.5, 6.0, 8.0}}};
  for (const Mode& m : modes) {
    std::vector<double> moved;
    for (size_t k = 0; k < m.multiples.size(); ++k) {
      SetUp();
      engine->setAttribute(FP::kAttrSweepMode, m.mode);
      start(10, (static_cast<float>(k) + 0.5f) / static_cast<float>(m.multiples.size()));
      const float before = engine->sweepValue();
      playDC(256);
      moved.push_back(std::fabs(engine->sweepValue() - before));
    }
    for (size_t k = 0; k < moved.size(); ++k)
      EXPECT_NEAR(moved[k] / moved[0], m.multiples[k] / m.multiples[0], 1e-3 * m.multiples[k] / m.multiples[0])
          << m.mode << " " << k;
  }
}

TEST_F(FilterPatternTest, SweepRangeLeavesATenthNextToTheEnd) {
  start(10, 0.5f, 1.0f);  // low-pass 0.6 -> 0, "Normal"
  EXPECT_NEAR(engine->sweepValue(), 0.06f, 1e-6f);
  engine->setAttribute(FP::kAttrRangeMode, FP::kRangeInverse);
  bench.switchOn();
  EXPECT_NEAR(engine->sweepValue(), 0.6f, 1e-6f);
}

// A step's sweep (pattern 11, step 0: low-pass 0.6 -> 0 over a quarter bar) between the bounds
// SweepRange 0.5 leaves by range mode: "Normal" moves the start 0.9 x 0.5 of the way to the end
// (0.33 .. 0), "Inverse" the end towards the start (0.6 .. 0.27), "Smart" both by 0.49 x 0.5,
// the end towards the moved start (0.453 .. 0.110985). "PingPong" at Speed 1 bounces between them.
TEST_F(FilterPatternTest, SweepRangeModesSetTheBoundsTheSweepBouncesBetween) {
  struct Case {
    int mode;
    float high, low;
  };
  for (const Case c : {Case{FP::kRangeNormal, 0.33f, 0.0f}, Case{FP::kRangeInverse, 0.6f, 0.27f},
                       Case{FP::kRangeSmart, 0.453f, 0.110985f}}) {
    SCOPED_TRACE(c.mode);
    engine->setAttribute(FP::kAttrSweepMode, FP::kPingPong);
    engine->setAttribute(FP::kAttrRangeMode, c.mode);
    start(10, 1.0f, 0.5f);
    EXPECT_NEAR(engine->sweepValue(), c.high, 1e-5f);
    float low = 1.0f, high = 0.0f;
    for (int k = 0; k < kPatternBar / 4 - 256; ++k) {
      playDC(1);
      low = std::min(low, engine->sweepValue());
      high = std::max(high, engine->sweepValue());
    }
    EXPECT_NEAR(low, c.low, 1e-3f);
    EXPECT_NEAR(high, c.high, 1e-3f);
  }
}

// "PingPong" and "Repeat" sweep at 1.99 Speed + 0.01 sweeps per step below Speed 0.5 and at
// 1 + 14 (Speed - 0.5) from there: over 256 samples of a 0.6-wide sweep over 22050 samples.
TEST_F(FilterPatternTest, FreeSpeedsSweepAtTheirRate) {
  for (const float speed : {0.0f, 0.2f, 0.45f, 0.5f, 0.75f}) {
    SCOPED_TRACE(speed);
    const double factor = speed < 0.5f ? 1.99 * speed + 0.01 : 1.0 + 14.0 * (speed - 0.5);
    engine->setAttribute(FP::kAttrSweepMode, FP::kRepeat);
    start(10, speed);
    const float before = engine->sweepValue();
    playDC(256);
    EXPECT_NEAR(before - engine->sweepValue(), 256.0 * factor * 0.6 / 22050.0, 1e-3 * factor * 0.6 * 256.0 / 22050.0);
  }
}

TEST_F(FilterPatternTest, QuorrinShapesSpanTheRangeModesBounds) {
  struct Case {
    int mode;
    float low, high;
  };
  // SweepRange 0.5; the square shape (pattern 4) stands low for the first beat at speed 0 and
  // high for the second.
  for (const Case c : {Case{FP::kRangeNormal, 0.05f, 0.39625f}, Case{FP::kRangeInverse, 0.275f, 0.7f},
                       Case{FP::kRangeSmart, 0.145f, 0.548125f}}) {
    SCOPED_TRACE(c.mode);
    engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
    engine->setAttribute(FP::kAttrRangeMode, c.mode);
    start(4, 0.0f, 0.5f);
    playDC(1024);
    EXPECT_NEAR(engine->sweepValue(), c.low, 1e-6f);
    playDC(kPatternBar / 4);
    EXPECT_NEAR(engine->sweepValue(), c.high, 1e-6f);
  }
}

// The five Quorrin shapes (pattern mod 5) over one cycle of two beats at Speed 0, between 0.05
// and 0.7 (SweepRange 0, "Normal"): x squared, (1 - x) squared, a triangle, a sine and a
// square, at a quarter, 0.6 and three quarters of the cycle. The glide trails a moving shape
// by a few blocks.
TEST_F(FilterPatternTest, QuorrinShapesFollowTheirCurves) {
  const double at[3] = {0.25, 0.6, 0.75};
  const double shapes[5][3] = {{0.0625, 0.36, 0.5625},
                               {0.5625, 0.16, 0.0625},
                               {0.5, 0.8, 0.5},
                               {1.0, 0.5 - 0.5 * std::sin(0.2 * M_PI), 0.0},
                               {0.0, 1.0, 1.0}};
  for (int shape = 0; shape < 5; ++shape) {
    SCOPED_TRACE(shape);
    SetUp();
    engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
    start(shape, 0.0f, 0.0f);
    size_t played = 0;
    for (int k = 0; k < 3; ++k) {
      const auto until = static_cast<size_t>(at[k] * 2.0 * 22050.0);
      playDC(until - played);
      played = until;
      EXPECT_NEAR(engine->sweepValue(), 0.05 + 0.65 * shapes[shape][k], 0.02) << at[k];
    }
  }
}

// In "Synced" the Quorrin shapes turn at the speed's multiple of one cycle per beat, divided by
// Length + 1: the square (pattern 4) at multiple 1 leaves its low half after half a beat, or a
// whole beat with "Length*2".
TEST_F(FilterPatternTest, SyncedQuorrinCyclesSlowDownWithTheLength) {
  for (int length : {0, 1}) {
    SCOPED_TRACE(length);
    SetUp();
    engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
    engine->setAttribute(FP::kAttrSweepMode, FP::kSynced);
    engine->setAttribute(FP::kAttrLength, length);
    start(4, 2.5f / 7.0f, 0.5f);
    const size_t half = static_cast<size_t>(0.5 * 22050 * (length + 1));
    playDC(half * 9 / 10);
    EXPECT_NEAR(engine->sweepValue(), 0.05f, 1e-6f);
    playDC(half * 2 / 10);
    EXPECT_NEAR(engine->sweepValue(), 0.39625f, 1e-6f);
  }
}

TEST_F(FilterPatternTest, SetsSixToTenMapAndReverseTheSweeps) {
  engine->setAttribute(FP::kAttrSet, 5);  // "Var6": row 4, 7 + t mod 8, reversed
  start(10);
  EXPECT_EQ(engine->stepType(), 9);  // step type 2 maps to comb 0.01 -> 0.3
  EXPECT_EQ(engine->filterMode(), 3);
  EXPECT_FLOAT_EQ(engine->sweepValue(), 0.3f);
  engine->setAttribute(FP::kAttrSet, 1);  // "Var2": row 0 maps 2 to 6, not reversed
  bench.switchOn();
  EXPECT_EQ(engine->stepType(), 6);
  EXPECT_FLOAT_EQ(engine->sweepValue(), 1.0f);
  engine->setAttribute(FP::kAttrSet, 2);  // "Var3": 32 - t
  bench.switchOn();
  EXPECT_EQ(engine->stepType(), 30);
  EXPECT_FLOAT_EQ(engine->sweepValue(), 0.0f);
}

TEST_F(FilterPatternTest, PatternChangeWaitsForThePatternsEnd) {
  start(10);
  playDC(kPatternBar / 2);
  bench.setParameter(FP::kPattern, sweepPatternValue(3));
  playDC(kPatternBar / 2 - 1);
  EXPECT_EQ(engine->currentPattern(), 10u);
  EXPECT_EQ(engine->currentStep(), 3u);
  playDC(1);
  EXPECT_EQ(engine->currentPattern(), 3u);
  EXPECT_EQ(engine->currentStep(), 0u);
  EXPECT_EQ(engine->stepType(), 11);
}

TEST_F(FilterPatternTest, LeavingQuorrinRestartsTheSteps) {
  start(10);
  playDC(kPatternBar / 2 + 100);
  EXPECT_EQ(engine->currentStep(), 2u);
  engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
  playDC(4096);
  engine->setAttribute(FP::kAttrSet, 0);
  playDC(64);
  EXPECT_EQ(engine->currentStep(), 0u);
}

TEST_F(FilterPatternTest, QuorrinPatternChangeFadesThroughSilence) {
  engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
  start(0);  // group 0: high-pass
  playDC(8192);
  bench.setParameter(FP::kPattern, sweepPatternValue(5));  // group 1: low-pass
  const std::vector<float> out = playDC(4096);
  EXPECT_EQ(engine->currentPattern(), 5u);
  EXPECT_EQ(engine->filterMode(), 2);
  size_t silent = 0;
  for (float v : out) silent += v == 0.0f;
  EXPECT_GT(silent, 0u);
  EXPECT_TRUE(signals::allFinite(out));
}

TEST_F(FilterPatternTest, QuorrinGroupChangePreparesBothFiltersAtTheSweepValue) {
  engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
  start(0);  // group 0: high-pass, one filter
  playDC(8192);
  bench.setParameter(FP::kPattern, sweepPatternValue(5));  // group 1: low-pass
  for (int block = 0; block < 64 && engine->filterMode() != 2; ++block) playDC(64);
  ASSERT_EQ(engine->filterMode(), 2);
  EXPECT_EQ(engine->secondFilter().storedFrequency, OTDirectFilter::mapFrequency(engine->sweepValue()));
}

TEST_F(FilterPatternTest, VowelStepsTuneBothFormantFiltersFromTheirPair) {
  // Steps 13 to 21 and 22 to 30 walk the same nine vowel pairs, in two filter modes; each step
  // starts on its first vowel (Hz).
  struct Case {
    int type, mode;
    float a, b;
  };
  for (const Case c : {Case{13, 0, 320, 800}, Case{14, 0, 500, 1000}, Case{15, 0, 700, 1150}, Case{16, 0, 1000, 1400},
                       Case{17, 0, 1500, 500}, Case{18, 0, 1650, 320}, Case{19, 0, 1800, 700}, Case{20, 0, 2300, 500},
                       Case{21, 0, 3200, 320}, Case{22, 3, 320, 800}, Case{23, 3, 500, 1000}, Case{24, 3, 700, 1150},
                       Case{25, 3, 1000, 1400}, Case{26, 3, 1500, 500}, Case{27, 3, 1650, 320}, Case{28, 3, 1800, 700},
                       Case{30, 3, 3200, 320}}) {
    SCOPED_TRACE(c.type);
    unsigned int pattern = kNumFilterPatterns, step = 0;
    for (unsigned int p = 0; p < kNumFilterPatterns && pattern == kNumFilterPatterns; ++p)
      for (unsigned int s = 0; s < kStepsPerFilterPattern && !filterinfo[p][s].lastStep; ++s)
        if (filterinfo[p][s].filterType == c.type) {
          pattern = p;
          step = s;
          break;
        }
    ASSERT_LT(pattern, kNumFilterPatterns) << "no pattern has this step";
    SetUp();
    start(static_cast<int>(pattern));
    while (engine->currentStep() != step) engine->nextSlice(false);
    ASSERT_EQ(engine->stepType(), c.type);
    EXPECT_EQ(engine->filterMode(), c.mode);
    std::vector<float> l(64, 0.5f), r = l;
    engine->processFilter(l.data(), r.data(), 64);
    EXPECT_EQ(engine->firstFilter().lastFrequencyArg, c.a);
    EXPECT_EQ(engine->secondFilter().lastFrequencyArg, c.b);
  }
}

TEST_F(FilterPatternTest, LastStepWithFewSamplesLeftFadesAtOnceAndEnds) {
  bench.setSubBlockSizes({50});
  start(10);  // four quarter bars of 22050
  playDC(3 * kPatternBar / 4 - 50);
  // A faster tempo shortens the loop to 100 samples past the last step's start.
  bench.setTempo(44100.0 * 60.0 / ((3 * kPatternBar / 4 + 100) / 4.0));
  playDC(50);
  ASSERT_EQ(engine->currentStep(), 3u);
  EXPECT_LE(engine->samplesLeftInStep(), 128);
  EXPECT_GT(engine->samplesLeftInStep(), 0);
  float gain = engine->fadeGainNow();
  for (int k = 0; k < 4 && engine->currentStep() == 3u; ++k) {
    playDC(50);
    EXPECT_LE(engine->fadeGainNow(), gain);
    gain = engine->fadeGainNow();
  }
  EXPECT_EQ(engine->currentStep(), 0u);
}

TEST_F(FilterPatternTest, ValueTextsAndAttributeClamps) {
  char text[32];
  engine->getParameterValueString(FP::kPattern, 1.0f, text);
  EXPECT_STREQ(text, "25");
  engine->getParameterValueString(FP::kSweepRange, 0.25f, text);
  EXPECT_STREQ(text, "75.00");
  engine->setAttribute(FP::kAttrSweepMode, FP::kSynced);
  engine->getParameterValueString(FP::kSweepSpeed, 1.0f, text);
  EXPECT_STREQ(text, "16.00");
  engine->setAttribute(FP::kAttrSweepMode, FP::kSyncedX);
  engine->getParameterValueString(FP::kSweepSpeed, 0.0f, text);
  EXPECT_STREQ(text, "0.50");
  engine->setAttribute(FP::kAttrLength, 99);
  EXPECT_EQ(engine->getAttribute(FP::kAttrLength), 3);
  engine->setAttribute(FP::kAttrLength, -1);  // a Length of 0 bars would divide by zero
  EXPECT_EQ(engine->getAttribute(FP::kAttrLength), 0);
  EXPECT_EQ(engine->setrunmode(FP::kSynced), 1);
}

// The sets "Var4" and "Var9" play every step type t as type 4t mod 33, "Var5" and "Var10" as
// the comb vowel 22 + (t mod 8); "Var9" and "Var10" run each sweep from its end. With the sweep
// all but held (SweepSpeed 0, SweepRange 1 on the side that keeps the first value), a click in
// each step shows the filter it plays ("Inverse" keeps the tenth of a sweep next to its start,
// where the plain sets begin, "Normal" the tenth next to its end, where the reversed ones
// begin). The patterns together hold every type the patterns use.
TEST(FilterPatternSets, RemappedStepsPlayTheirNewFilters) {
  struct SetCase {
    int set;
    bool reversed;
    int (*type)(int);
  };
  const SetCase sets[] = {
      {3, false, [](int t) { return 4 * t % 33; }},
      {4, false, [](int t) { return 22 + t % 8; }},
      {8, true, [](int t) { return 4 * t % 33; }},
      {9, true, [](int t) { return 22 + t % 8; }},
  };
  for (const SetCase& c : sets) {
    for (const int pattern : {0, 2, 10, 11, 14, 16, 23}) {
      EngineBench bench(kRate, 45.0);
      ASSERT_TRUE(bench.create(FX_FILTER_PATTERN));
      FP* engine = static_cast<FP*>(bench.effect());
      engine->setAttribute(FP::kAttrSet, c.set);
      engine->setAttribute(FP::kAttrLength, 3);
      engine->setAttribute(FP::kAttrRangeMode, c.reversed ? FP::kRangeNormal : FP::kRangeInverse);
      bench.setParameter(FP::kPattern, sweepPatternValue(pattern));
      bench.setParameter(FP::kSweepSpeed, 0.0f);
      bench.setParameter(FP::kSweepRange, 1.0f);
      bench.switchOn();
      const std::vector<FilterStep> steps = writtenPattern(kSweepPatterns[pattern]);
      const std::vector<std::vector<float>> heard = clickResponses(bench, pattern, 16384);
      for (std::size_t s = 0; s < steps.size(); ++s) {
        const int type = c.type(steps[s].filterType);
        EXPECT_TRUE(soundsLike(stepSound(type, c.reversed), heard[s], bench.info()))
            << "set " << c.set << ", pattern " << pattern << ", step " << s << ": type " << steps[s].filterType
            << " as " << type;
      }
    }
  }
}

// "Quorrin" plays pattern p on the filter pair of its group p / 5: high-pass, low-pass,
// band-pass, the band-pass vowel morph from pair 7 (2300 / 500 Hz) towards pair 8
// (3200 / 320 Hz), and the comb for groups 4 and 5. The square shape (every fifth pattern from 4)
// at Speed 0 and SweepRange 0 holds the sweep at 0.05 for its first beat, where a click shows the
// filter the group plays; the vowel pair stands 0.05 of the way to the next.
TEST(FilterPatternSets, QuorrinGroupsPlayTheirFilters) {
  struct Group {
    int mode, type;
    StepSound sound;
  };
  const float v = 0.05f;
  const Group groups[6] = {
      {0, 1, {0, 1, {v, 0.0f}}},
      {2, 2, {2, 1, {v, 0.0f}}},
      {1, 1, {1, 1, {v, 0.0f}}},
      {1, 29, {1, 2, {2300.0f + (3200.0f - 2300.0f) * v, 500.0f + (320.0f - 500.0f) * v}}},
      {3, 7, {3, 1, {v, 0.0f}}},
      {3, 7, {3, 1, {v, 0.0f}}},
  };
  for (int pattern = 0; pattern < static_cast<int>(kNumFilterPatterns); ++pattern) {
    SCOPED_TRACE(pattern);
    const Group& g = groups[pattern / 5];
    EngineBench bench(kRate, 120.0);
    ASSERT_TRUE(bench.create(FX_FILTER_PATTERN));
    FP* engine = static_cast<FP*>(bench.effect());
    engine->setAttribute(FP::kAttrSet, FP::kQuorrin);
    bench.setParameter(FP::kPattern, sweepPatternValue(pattern));
    bench.setParameter(FP::kSweepSpeed, 0.0f);
    bench.setParameter(FP::kSweepRange, 0.0f);
    bench.switchOn();
    const std::size_t click = 4096, length = 16384;
    std::vector<float> l(click + length, 0.0f);
    l[click] = 0.01f;
    std::vector<float> r = l;
    bench.process(l, r);
    EXPECT_EQ(engine->filterMode(), g.mode);
    EXPECT_EQ(engine->stepType(), g.type);
    if (pattern % 5 != 4) continue;
    std::vector<float> heard(length);
    for (std::size_t k = 0; k < length; ++k) heard[k] = l[click + k] / 0.01f;
    EXPECT_TRUE(soundsLike(g.sound, heard, bench.info()));
  }
}

}  // namespace
