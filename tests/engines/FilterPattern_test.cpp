// Filter Pattern: the sweep tables' step counts, step boundaries in samples at a known tempo,
// the 128-sample fades, sweep bouncing or restarting, SweepRange, the reversing sets, and
// pattern changes waiting for the pattern's end.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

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

TEST_F(FilterPatternTest, SweepRangeLeavesATenthNextToTheEnd) {
  start(10, 0.5f, 1.0f);  // low-pass 0.6 -> 0, "Normal"
  EXPECT_NEAR(engine->sweepValue(), 0.06f, 1e-6f);
  engine->setAttribute(FP::kAttrRangeMode, FP::kRangeInverse);
  bench.switchOn();
  EXPECT_NEAR(engine->sweepValue(), 0.6f, 1e-6f);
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
                       Case{21, 0, 3200, 320}, Case{22, 3, 320, 800}, Case{26, 3, 1500, 500}, Case{30, 3, 3200, 320}}) {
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

}  // namespace
