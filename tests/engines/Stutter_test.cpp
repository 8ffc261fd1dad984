// The Stutter on DC: its output is the gain itself, so gate lengths, slice starts, the rhythm
// patterns, the pan lean and the song-position envelope can be read straight off it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Stutter.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using enginetest::kRate;

struct SoundRun {
  size_t start;
  size_t length;
};

// The stretches where x is not 0.
std::vector<SoundRun> soundingRuns(const std::vector<float>& x) {
  std::vector<SoundRun> runs;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == 0.0f) continue;
    if (runs.empty() || runs.back().start + runs.back().length != i) runs.push_back({i, 0});
    ++runs.back().length;
  }
  return runs;
}

std::vector<double> startDistances(const std::vector<SoundRun>& runs) {
  std::vector<double> d;
  for (size_t i = 1; i < runs.size(); ++i) d.push_back(static_cast<double>(runs[i].start - runs[i - 1].start));
  return d;
}

class StutterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_STUTTER));
    stutter = static_cast<OTStutter*>(bench.effect());
    bench.setParameter(OTStutter::kPan, 0.0f);
    bench.setRandomSubBlocks(3);
  }

  // DC 1 in both channels; the left output, and the right one in right.
  std::vector<float> playDC(size_t n, std::vector<float>* right = nullptr) {
    std::vector<float> l = signals::dc(n, 1.0f), r = l;
    bench.process(l, r);
    if (right != nullptr) *right = r;
    return l;
  }

  EngineBench bench{kRate, 120.0};
  OTStutter* stutter = nullptr;
};

TEST(StutterShape, EnvelopeValues) {
  struct Case {
    float x;
    double s;
    float expected;
  };
  const Case cases[] = {
      {0.5f, 0.0, 0.526315f},         // decay shape half way down
      {0.02f, 0.0, 0.4f},             // decay shape rising
      {0.5f, 1.0 / 3.0, 1.0f},        // the sine's peak (the plateau is 1 there too)
      {0.02f, 0.5, 0.23143f},         // sine 0.0628 and plateau 0.4, half and half
      {0.5f, 0.6666, 1.0f},           // plateau
      {0.9f, 1.0, 0.94736f},           // rise
      {0.98f, 1.0, 0.4f},             // rise falling off at the end
  };
  for (const Case& c : cases)
    EXPECT_NEAR(OTStutter::getShapeVal(c.x, c.s), c.expected, 2e-4) << c.x << " " << c.s;
}

struct StutterGateCase {
  float decay;
  uint32_t gate;
};

class StutterGateTest : public StutterTest, public ::testing::WithParamInterface<StutterGateCase> {};

TEST_P(StutterGateTest, EachSliceSoundsForItsGate) {
  bench.setParameter(OTStutter::kDecay, GetParam().decay);
  bench.switchOn();
  EXPECT_EQ(stutter->getGateLength(), GetParam().gate);
  const std::vector<SoundRun> runs = soundingRuns(playDC(5 * 5513));
  ASSERT_GE(runs.size(), 5u);
  // Slices of 5512.5 samples start at 0, 5513, 11025, 16538, 22050; the gate counts from 1.
  const size_t starts[] = {0, 5513, 11025, 16538, 22050};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(runs[i].start, starts[i]) << i;
    EXPECT_EQ(runs[i].length, GetParam().gate - 1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Decay, StutterGateTest,
                         ::testing::Values(StutterGateCase{1.0f, 5512}, StutterGateCase{0.0f, 935}, StutterGateCase{0.5f, 3224}));

struct StutterSlice {
  double length;  // distance to the next slice's start
  size_t gate;    // trunc((length - 128) * decay factor + 128), decay factor 0.32 at Decay 0.2
};

struct StutterRhythmCase {
  int timeMode;
  int rhythm;
  std::vector<StutterSlice> slices;  // repeating from the switch-on
  size_t earlierRun = 0;             // samples played before the slot is switched on again
};

std::string stutterRhythmName(const ::testing::TestParamInfo<StutterRhythmCase>& info) {
  const char* const modes[] = {"Sync", "SyncT", "Free", "SyncX", "SyncTP", "SyncPPQ"};
  const char* const rhythms[] = {"Normal", "Rhythm1", "Shuffle", "SwingSoft", "SwingHard"};
  return std::string(modes[info.param.timeMode]) + rhythms[info.param.rhythm] +
         (info.param.earlierRun > 0 ? "Again" : "");
}

class StutterRhythmTest : public StutterTest, public ::testing::WithParamInterface<StutterRhythmCase> {};

// Each slice starts where the pattern puts it and sounds for its own gate (the gate counts
// from 1, so a gate of g samples sounds for g - 1). "Sync X" keeps the lengths the slice ends
// set; the other modes recompute them while a slice is silent.
TEST_P(StutterRhythmTest, SlicesFollowThePattern) {
  const StutterRhythmCase& c = GetParam();
  stutter->setAttribute(OTStutter::kAttrTimeMode, c.timeMode);
  stutter->setAttribute(OTStutter::kAttrRhythm, c.rhythm);
  bench.setParameter(OTStutter::kDecay, 0.2f);
  bench.switchOn();
  if (c.earlierRun > 0) {
    playDC(c.earlierRun);
    bench.switchOn();
  }
  const std::vector<SoundRun> runs = soundingRuns(playDC(90000));
  const std::vector<double> d = startDistances(runs);
  ASSERT_GE(d.size(), 2 * c.slices.size());
  EXPECT_EQ(runs[0].start, 0u) << "the first slice starts at the switch-on";
  for (size_t i = 0; i < 2 * c.slices.size(); ++i) {
    const StutterSlice& slice = c.slices[i % c.slices.size()];
    EXPECT_NEAR(d[i], slice.length, 1.0) << i;
    EXPECT_EQ(runs[i].length, slice.gate - 1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rhythms, StutterRhythmTest,
    ::testing::Values(StutterRhythmCase{OTStutter::kSync, OTStutter::kNormal, {{5512.5, 1851}}},
                      StutterRhythmCase{OTStutter::kSync, OTStutter::kRhythm1, {{2756.25, 969}, {2756.25, 969}, {5512.5, 1851}}},
                      StutterRhythmCase{OTStutter::kSync, OTStutter::kShuffle, {{8268.75, 2733}, {2756.25, 969}}},
                      StutterRhythmCase{OTStutter::kSync, OTStutter::kSwingSoft, {{6615.0, 2203}, {4410.0, 1498}}},
                      StutterRhythmCase{OTStutter::kSync, OTStutter::kSwingHard, {{7350.0, 2439}, {3675.0, 1263}}},
                      StutterRhythmCase{OTStutter::kSyncX, OTStutter::kShuffle, {{8268.75, 2733}, {2756.25, 969}}},
                      StutterRhythmCase{OTStutter::kSyncX, OTStutter::kSwingSoft, {{6615.0, 2203}, {4410.0, 1498}}},
                      StutterRhythmCase{OTStutter::kSyncX, OTStutter::kSwingHard, {{7350.0, 2439}, {3675.0, 1263}}},
                      // Switched on again in the silence of the second half slice, and inside
                      // the gate of a short slice: the pattern starts afresh.
                      StutterRhythmCase{OTStutter::kSync, OTStutter::kRhythm1, {{2756.25, 969}, {2756.25, 969}, {5512.5, 1851}}, 3756},
                      StutterRhythmCase{OTStutter::kSync, OTStutter::kSwingHard, {{7350.0, 2439}, {3675.0, 1263}}, 7850}),
    stutterRhythmName);

TEST_F(StutterTest, Rhythm1RestartsWithAWholeSliceAfterASizeChange) {
  stutter->setAttribute(OTStutter::kAttrRhythm, OTStutter::kRhythm1);
  bench.setParameter(OTStutter::kDecay, 0.2f);
  bench.switchOn();
  std::vector<float> first = playDC(1000);
  bench.setParameter(OTStutter::kSize, 1.0f / 3.0f);  // "1/8": 11025 samples
  std::vector<float> out = playDC(80000);
  out.insert(out.begin(), first.begin(), first.end());
  const std::vector<double> d = startDistances(soundingRuns(out));
  // The first (half) slice is already silent when Size changes, so it stretches to half the
  // new length; at its end the change applies and the pattern restarts: whole, half, half, whole.
  ASSERT_GE(d.size(), 5u);
  EXPECT_NEAR(d[0], 5512.5, 1.0);
  EXPECT_NEAR(d[1], 11025.0, 1.0);
  EXPECT_NEAR(d[2], 5512.5, 1.0);
  EXPECT_NEAR(d[3], 5512.5, 1.0);
  EXPECT_NEAR(d[4], 11025.0, 1.0);
}

TEST_F(StutterTest, PanOneSendsAlternateSlicesToOneSideOnly) {
  bench.setParameter(OTStutter::kPan, 1.0f);
  // The second switch-on comes after an odd number of slices: the first slice is on the left
  // again.
  for (size_t run : {5, 4}) {
    SCOPED_TRACE(run);
    bench.switchOn();
    std::vector<float> right;
    const std::vector<float> left = playDC(run * 5513, &right);
    for (size_t slice = 0; slice < 4; ++slice) {
      const size_t from = slice * 5513 + 100;
      const double l = signals::peak(left, from, 4000), r = signals::peak(right, from, 4000);
      if (slice % 2 == 0) {
        EXPECT_GT(l, 0.5) << slice;
        EXPECT_EQ(r, 0.0) << slice;
      } else {
        EXPECT_EQ(l, 0.0) << slice;
        EXPECT_GT(r, 0.5) << slice;
      }
    }
  }
}

TEST(StutterShortSlices, ASliceShorterThan128SamplesNeverFallsSilent) {
  for (int blocks : {0, 1, 64}) {
    SCOPED_TRACE("sub-blocks " + std::to_string(blocks));
    EngineBench bench(22050.0f, 120.0);
    ASSERT_TRUE(bench.create(FX_STUTTER));
    bench.effect()->setAttribute(OTStutter::kAttrTimeMode, OTStutter::kFree);
    bench.setParameter(OTStutter::kSize, 1.0f);  // 3 ms: 66 samples
    bench.setParameter(OTStutter::kDecay, 0.0f);
    if (blocks == 0)
      bench.setRandomSubBlocks(9);
    else
      bench.setSubBlockSizes({blocks});
    bench.switchOn();
    EXPECT_EQ(static_cast<OTStutter*>(bench.effect())->getSliceLength(), 66.0f);
    std::vector<float> l = signals::dc(5000, 1.0f), r = l;
    bench.process(l, r);
    for (size_t i = 0; i < l.size(); ++i) ASSERT_GT(l[i], 0.0f) << i;
  }
}

// Decay shape of the envelope at phase x, as the song-position mode plays it with Decay 1.
double decayShape(double x) { return 1.0 - x > 0.95 ? 20.0 * x : (1.0 - x) * 1.05263; }

TEST_F(StutterTest, SongPositionModeFollowsTheHostPosition) {
  stutter->setAttribute(OTStutter::kAttrTimeMode, OTStutter::kSyncPPQ);
  bench.setParameter(OTStutter::kSize, 0.2f);  // "1/4": one slot per beat
  bench.setParameter(OTStutter::kPan, 0.5f);   // the leaning channel at half gain
  bench.setSubBlockSizes({64});
  bench.switchOn();
  // The host plays from beat 10.3, then relocates to beat 3.6 (a jump the engine must follow).
  const double spb = 22050.0;
  double position = 10.3;
  size_t settle = 64;
  for (int chunk = 0; chunk < 800; ++chunk) {
    if (chunk == 400) {
      position = 3.6;
      settle = 64;
    }
    bench.info().songPosition = static_cast<float>(position);
    std::vector<float> l = signals::dc(64, 1.0f), r = l;
    bench.process(l, r);
    for (size_t i = 0; i < 64; i += 7) {
      if (settle > 0) break;
      const double t = position + static_cast<double>(i) / spb;
      const double slot = std::floor(t);
      const double e = decayShape(t - slot);
      const bool odd = static_cast<long>(slot) % 2 != 0;
      ASSERT_NEAR(l[i], (odd ? 0.5 : 1.0) * e, 0.03) << "beat " << t;
      ASSERT_NEAR(r[i], (odd ? 1.0 : 0.5) * e, 0.03) << "beat " << t;
    }
    settle = settle > 64 ? settle - 64 : 0;
    position += 64.0 / spb;
  }
}

TEST_F(StutterTest, TakesNoListenerSlotAndShowsItsTexts) {
  EXPECT_FALSE(bench.listeners().isInside(stutter));
  EXPECT_STREQ(stutter->name, "Stutter");
  const char* names[] = {"Size", "Decay", "Shape", "Pan"};
  for (unsigned int i = 0; i < 4; ++i) EXPECT_STREQ(stutter->paramnames[i], names[i]) << i;
  char text[32];
  stutter->getParameterValueString(OTStutter::kSize, 0.5f, text);
  EXPECT_STREQ(text, "1/16");
  stutter->setAttribute(OTStutter::kAttrTimeMode, OTStutter::kFree);
  stutter->getParameterValueString(OTStutter::kSize, 0.0f, text);
  EXPECT_STREQ(text, "500 ms");
  stutter->getParameterValueString(OTStutter::kSize, 1.0f, text);
  EXPECT_STREQ(text, "  3 ms");
  stutter->setAttribute(OTStutter::kAttrTimeMode, OTStutter::kSyncPPQ);
  stutter->getParameterValueString(OTStutter::kSize, 0.0f, text);
  EXPECT_STREQ(text, "1/2P");
  stutter->getParameterValueString(OTStutter::kPan, 0.3f, text);
  EXPECT_STREQ(text, "30.00");
}

}  // namespace
