// The Slicearranger on signals whose position in the bar can be read back from the output:
// a different level per sixteenth, or a ramp whose value is its own sample position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/FXDefines.h"
#include "OTLib/engines/Slicearranger.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

// 44.1 kHz at 126 BPM: 21000 samples per beat, a bar of 84000, a sixteenth of 5250 samples.
using enginetest::kRate;
constexpr double kTempo = 126.0;
constexpr size_t kSliceBar = 84000;
constexpr size_t kSixteenth = kSliceBar / 16;

// The segment countdown already runs on the sample of the switch-on, so the first loop lasts
// one sample less than the bar and every later loop starts one sample before its bar.

float slicePatternValue(unsigned int pattern) { return static_cast<float>(pattern) / 49.0f; }

float sixteenthLevel(size_t k) { return 0.05f * static_cast<float>(k % 16 + 1); }

struct Output {
  std::vector<float> left, right;
};

class SlicearrangerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_SLICEARRANGER));
    engine = static_cast<OTSliceArranger*>(bench.effect());
    bench.setRandomSubBlocks(7);
  }

  // Switches on with the given settings and processes `in` (left) and its negative (right).
  Output play(const std::vector<float>& in) {
    bench.switchOn();
    Output r{in, in};
    for (float& v : r.right) v = -v;
    bench.process(r.left, r.right);
    return r;
  }

  // Levels per sixteenth in the first bar, then a constant 0.9 that the recording never holds.
  static std::vector<float> steppedBarThenConstant(size_t bars) {
    std::vector<float> in(kSliceBar * bars, 0.9f);
    for (size_t i = 0; i < kSliceBar; ++i) in[i] = sixteenthLevel(i / kSixteenth);
    return in;
  }

  // Every sample holds its own position in the first bar divided by the bar length.
  static std::vector<float> rampBarThenConstant(size_t bars) {
    std::vector<float> in(kSliceBar * bars, 0.9f);
    for (size_t i = 0; i < kSliceBar; ++i) in[i] = static_cast<float>(i) / static_cast<float>(kSliceBar);
    return in;
  }

  EngineBench bench{kRate, kTempo};
  OTSliceArranger* engine = nullptr;
};

TEST_F(SlicearrangerTest, BarAndBufferFollowTempo) {
  EXPECT_EQ(engine->getBarLength(), kSliceBar);
  EXPECT_EQ(engine->getLoopLength(), kSliceBar);
  bench.setTempo(120.0);
  std::vector<float> l(1, 0.0f), r(1, 0.0f);
  bench.process(l, r);
  EXPECT_EQ(engine->getBarLength(), 88200u);
  engine->setAttribute(OTSliceArranger::kAttrLength, 1);
  bench.switchOn();
  EXPECT_EQ(engine->getLoopLength(), 2u * 88200u);
}

TEST_F(SlicearrangerTest, FirstSliceAfterPreparePassesInputThrough) {
  // A fresh engine, and engines switched on again from inside the second loop of another
  // pattern: in the backwards slice of pattern 9, and in the quarter-level repeat of pattern 45.
  struct Earlier {
    unsigned int pattern;
    size_t length;  // 0: none
  };
  for (const Earlier e : {Earlier{0, 0}, Earlier{8, kSliceBar + 3 * kSixteenth}, Earlier{44, kSliceBar + 7 * kSixteenth / 2}}) {
    SCOPED_TRACE(e.pattern);
    if (e.length > 0) {
      bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(e.pattern));
      std::vector<float> ramp = rampBarThenConstant(2);
      ramp.resize(e.length);
      play(ramp);
    }
    bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
    const std::vector<float> in = signals::noise(kSixteenth, 0.8);
    Output out = play(in);
    // Up to the release before the first slice ends the output is the input, sample for sample.
    for (size_t i = 0; i + 64 < kSixteenth; ++i) {
      ASSERT_FLOAT_EQ(out.left[i], in[i]) << i;
      ASSERT_FLOAT_EQ(out.right[i], -in[i]) << i;
    }
  }
}

// Sixteenth played at each position of the loop for patterns of whole sixteenths, speed 1 and
// no fills: slice j of the pattern plays from its start on; material that is not recorded yet
// is replaced by the newest sample, i.e. the input of the moment.
struct OrderCase {
  unsigned int pattern;
  std::vector<int> source;  // sixteenth read at loop sixteenth 0..15
  std::vector<float> gain;  // slice gain at loop sixteenth 0..15
};

class SliceOrderTest : public SlicearrangerTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SliceOrderTest, SecondBarReplaysRecordedBarInPatternOrder) {
  const OrderCase& c = GetParam();
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(c.pattern));
  const std::vector<float> in = steppedBarThenConstant(3);
  Output out = play(in);
  for (size_t bar = 0; bar < 3; ++bar) {
    for (size_t k = 0; k < 16; ++k) {
      const size_t mid = bar * kSliceBar + k * kSixteenth + kSixteenth / 2;
      // First bar: a slice pointing at or past the present passes the input through.
      const int src = bar == 0 ? std::min<int>(c.source[k], static_cast<int>(k)) : c.source[k];
      const float want = sixteenthLevel(static_cast<size_t>(src)) * c.gain[k];
      EXPECT_NEAR(out.left[mid], want, 1e-5) << "bar " << bar << " sixteenth " << k;
      EXPECT_NEAR(out.right[mid], -want, 1e-5) << "bar " << bar << " sixteenth " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SliceOrderTest,
    ::testing::Values(
        // Pattern 1: 0 1 2 0 | 4 5 6 4(g0.6) | 0 1 2 0 | 4 5 6 4
        OrderCase{0,
                  {0, 1, 2, 0, 4, 5, 6, 4, 0, 1, 2, 0, 4, 5, 6, 4},
                  {1, 1, 1, 1, 1, 1, 1, 0.6f, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Pattern 12: eighths 0, 1/8, 1/4, 0, 1/8, 1/4, 3/8, 1/2.
        OrderCase{11,
                  {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                  std::vector<float>(16, 1.0f)},
        // Pattern 45: levels 1, .75, .5, .25 on repeats of the first sixteenth and so on.
        OrderCase{44,
                  {0, 0, 0, 0, 4, 4, 4, 4, 0, 4, 5, 4, 5, 4, 5, 4},
                  {1, 0.75f, 0.5f, 0.25f, 1, 0.75f, 0.5f, 0.25f, 1, 1, 1, 1, 1, 1, 1, 1}}));

TEST_F(SlicearrangerTest, ReverseSlicePlaysBackwards) {
  // Pattern 9: 0+1/8; 1/8+1/8 x-1; ... the second slice reads from 1/8 back towards 0.
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(8));
  Output out = play(rampBarThenConstant(2));
  const size_t sliceStart = kSliceBar + 2 * kSixteenth;
  for (size_t i = 100; i < 2 * kSixteenth - 100; i += 500) {
    const double pos = out.left[sliceStart + i] * static_cast<double>(kSliceBar);
    EXPECT_NEAR(pos, 2.0 * kSixteenth - 1.0 - static_cast<double>(i), 0.05 * kSixteenth / 100) << i;
  }
}

// Read position of every fill segment of slice 1 of pattern 1 (1/16+1/16 F1, playing at the
// second sixteenth of the loop): the output of a ramp is the read position over the bar.
struct FillCase {
  int mode;
  float fill;                   // Fill 1 parameter
  std::vector<double> offsets;  // read start of each segment, in samples from the slice start
  std::vector<int> lengths;     // segment lengths
  std::vector<double> speeds;
};

class SliceFillTest : public SlicearrangerTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(SliceFillTest, FillSegmentsReadWhereTheModeSays) {
  const FillCase& c = GetParam();
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
  bench.setParameter(OTSliceArranger::kFill1, c.fill);
  engine->setAttribute(OTSliceArranger::kAttrFill1Mode, c.mode);
  Output out = play(rampBarThenConstant(2));
  const double sliceStart = static_cast<double>(kSixteenth);  // slice 1 reads from 1/16
  size_t t = kSliceBar - 1 + kSixteenth;  // where it plays in the second loop
  for (size_t s = 0; s < c.offsets.size(); ++s) {
    // Sample 70 of the segment: past the fade-in, before the release.
    const size_t at = t + 70;
    const double pos = out.left[at] * static_cast<double>(kSliceBar);
    const double want = sliceStart + c.offsets[s] + 70.0 * c.speeds[s];
    EXPECT_NEAR(pos, want, 0.02) << "segment " << s;
    t += static_cast<size_t>(c.lengths[s]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SliceFillTest,
    ::testing::Values(
        // Count 2 (Fill 0.2): the first half plays, the second half is two repeats from a
        // quarter into the slice.
        FillCase{OTSliceArranger::kFillRepeat, 0.2f, {-1.0, 1312.5, 1312.5}, {2625, 1312, 1312}, {1, 1, 1}},
        FillCase{OTSliceArranger::kFillUp, 0.2f, {-1.0, 1312.5, 1312.5}, {2625, 1312, 1312}, {1, 1.1, 1.21}},
        FillCase{OTSliceArranger::kFillDown, 0.2f, {-1.0, 1312.5, 1312.5}, {2625, 1312, 1312}, {1, 0.9, 0.81}},
        FillCase{OTSliceArranger::kFillSoft, 0.2f, {-1.0, 2625.0, 2625.0}, {2625, 1312, 1312}, {1, 1, 1}},
        // Hard with count 2: two equal hits from the slice start.
        FillCase{OTSliceArranger::kFillHard, 0.2f, {-1.0, 0.0}, {2625, 2625}, {1, 1}},
        // Fill 0.27: trunc(0.27 x 7.5) + 1 = 3 hits.
        FillCase{OTSliceArranger::kFillHard, 0.27f, {-1.0, 0.0, 0.0}, {1750, 1750, 1750}, {1, 1, 1}},
        // Pong: the repeat turns round where the first half ended.
        FillCase{OTSliceArranger::kFillPong, 0.2f, {-1.0, 2624.0}, {2625, 1312}, {1, -1}},
        // Fill 1.0 gives eight hits.
        FillCase{OTSliceArranger::kFillHard, 1.0f, {-1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
                 std::vector<int>(8, 656), std::vector<double>(8, 1.0)}));

// The variations move where a slice of the second loop starts to read, or how fast. Pattern 2
// (sixteenths from 0, 1/16, 1/8, 0, 1/4, 5/16, 3/8, 0, 0, 1/16, 1/8, 0, 1/4, 5/16, 3/8, 1/4)
// over a ramp; slice j starts at loop position 5250 j and normally reads from its start less
// one sample. The position read 70 samples into a slice, worked from each variation's rule.
TEST_F(SlicearrangerTest, VariationsMoveTheReadStartOrSpeed) {
  using SA = OTSliceArranger;
  struct Case {
    int variation;
    int slice;
    double position;
  };
  const Case cases[] = {
      {SA::kNormal, 5, 26249.0 + 70.0},
      {SA::kMoreBass, 4, 70.0},               // j mod 3 = 1: from the loop start
      {SA::kMoreBass, 7, 10499.0 + 70.0},     // ... but a slice starting at 0 from an eighth in
      {SA::kMoreBass, 5, 26249.0 + 70.0},
      {SA::kMoreSnare, 5, 20999.0 + 70.0},    // past the first quarter: from the quarter
      {SA::kMoreSnare, 3, 0.0 + 70.0},        // within it: unchanged
      {SA::kPitchDown, 5, 26249.0 + 35.0},    // odd slices at half speed
      {SA::kPitchDown, 4, 20999.0 + 70.0},
      {SA::kPitchUp, 9, 5249.0 + 140.0},      // odd, second half, start at most 1/4: double speed
      {SA::kPitchUp, 13, 26249.0 + 35.0},     // ... start beyond 1/4: half speed
      {SA::kPitchUp, 5, 26249.0 + 70.0},      // first half: unchanged
      {SA::kPitchFlip, 4, 70.0},              // j mod 3 = 1: from the loop start
      {SA::kPitchFlip, 7, 35.0},              // ... a slice starting at 0 at half speed
      {SA::kPitchFlip, 5, 26249.0 + 52.5},    // first half: three quarters speed
      {SA::kPitchFlip, 9, 20999.0 + 70.0},    // second half: from the quarter
      {SA::kReverse, 5, 26249.0 + 70.0 * static_cast<double>(-0.999f)},  // start beyond length: backwards
      {SA::kReverse, 1, 5249.0 + 70.0},
      {SA::kReverse, 9, 20999.0 + 70.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variation " << c.variation << ", slice " << c.slice);
    bench.setParameter(SA::kPattern, slicePatternValue(1));
    bench.setParameter(SA::kFill1, 0.0f);
    bench.setParameter(SA::kFill2, 0.0f);
    engine->setAttribute(SA::kAttrVariation, c.variation);
    Output out = play(rampBarThenConstant(2));
    const size_t at = kSliceBar - 1 + static_cast<size_t>(c.slice) * kSixteenth + 70;
    EXPECT_NEAR(out.left[at] * static_cast<double>(kSliceBar), c.position, 0.02);
  }
}

TEST_F(SlicearrangerTest, FillCountOneMeansNoFill) {
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
  bench.setParameter(OTSliceArranger::kFill1, 0.1f);  // trunc(0.75) + 1 = 1
  engine->setAttribute(OTSliceArranger::kAttrFill1Mode, OTSliceArranger::kFillHard);
  Output out = play(rampBarThenConstant(2));
  const size_t t = kSliceBar - 1 + kSixteenth;
  for (size_t i = 100; i < kSixteenth - 100; i += 400)
    EXPECT_NEAR(out.left[t + i] * static_cast<double>(kSliceBar), kSixteenth - 1.0 + i, 0.02) << i;
}

TEST_F(SlicearrangerTest, ReRecordTakesTheNewBarAtEveryLoopEnd) {
  for (int viaFlag = 0; viaFlag < 2; ++viaFlag) {
    SCOPED_TRACE(viaFlag ? "re-record flag" : "ReRecord variation");
    engine->setAttribute(OTSliceArranger::kAttrVariation, viaFlag ? 0 : OTSliceArranger::kReRecord);
    engine->setAttribute(OTSliceArranger::kAttrReRecord, viaFlag);
    bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
    // Bar 1 stepped levels, bar 2 the same levels reversed, bar 3 constant.
    std::vector<float> in = steppedBarThenConstant(3);
    for (size_t i = 0; i < kSliceBar; ++i) in[kSliceBar + i] = sixteenthLevel(15 - i / kSixteenth);
    Output out = play(in);
    EXPECT_TRUE(engine->isRecording());
    // Bar 2: slice 3 (0+1/16) replays the first sixteenth of bar 2, not of bar 1.
    EXPECT_NEAR(out.left[kSliceBar + 3 * kSixteenth + kSixteenth / 2], sixteenthLevel(15), 1e-5);
    // Bar 3: the first slice passes the new input through again.
    EXPECT_NEAR(out.left[2 * kSliceBar + kSixteenth / 2], 0.9f, 1e-5);
    engine->setAttribute(OTSliceArranger::kAttrReRecord, 0);
  }
}

TEST_F(SlicearrangerTest, RecordingStopsAfterOneLoopWithoutReRecord) {
  Output out = play(steppedBarThenConstant(2));
  EXPECT_FALSE(engine->isRecording());
  // Bar 2 first sixteenth: the recording, not the constant input.
  EXPECT_NEAR(out.left[kSliceBar + kSixteenth / 2], sixteenthLevel(0), 1e-5);
}

TEST_F(SlicearrangerTest, DecayShapesEverySegment) {
  struct Case {
    float decay;
    double at;  // fraction of the first segment
    float level;
  };
  for (const Case c : {Case{1.0f, 0.5, 1.0f}, Case{0.0f, 0.25, 0.5f}, Case{0.0f, 0.6, 0.0f},
                       Case{0.5f, 0.25, 1.0f}, Case{0.5f, 0.75, 0.5f}, Case{0.8f, 0.9, 0.5f}}) {
    bench.setParameter(OTSliceArranger::kDecay, c.decay);
    Output out = play(signals::dc(kSixteenth, 1.0f));
    const size_t i = static_cast<size_t>(c.at * kSixteenth);
    EXPECT_NEAR(out.left[i], c.level, 0.01) << "decay " << c.decay << " at " << c.at;
  }
}

// Every segment of a later loop starts its own decay: pattern 12 (eighths) over a recorded
// constant, played whole or with its Fill 1 slices chopped into two Hard hits each.
TEST_F(SlicearrangerTest, DecayStartsAgainOnEverySegmentOfALaterLoop) {
  struct Level {
    double at;  // fraction of the segment
    float level;
  };
  struct Case {
    float decay;
    float fill1;                    // 0: no fill; 0.2: two hits
    std::vector<Level> levels;
  };
  // Pattern 12: 0+1/8; 1/8+1/8 F1; 1/4+1/8; 0+1/8 F1; 1/8+1/8 F1; 1/4+1/8 F1; 3/8+1/8 F1; 1/2+1/8 F1.
  const bool takesFill1[8] = {false, true, false, true, true, true, true, true};
  const Case cases[] = {{0.5f, 0.0f, {{0.25, 1.0f}, {0.75, 0.5f}}},
                        {0.0f, 0.0f, {{0.25, 0.5f}, {0.6, 0.0f}}},
                        {0.8f, 0.0f, {{0.5, 1.0f}, {0.9, 0.5f}}},
                        {0.5f, 0.2f, {{0.25, 1.0f}, {0.75, 0.5f}}},
                        {0.8f, 0.2f, {{0.5, 1.0f}, {0.9, 0.5f}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "decay " << c.decay << " fill " << c.fill1);
    bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(11));
    bench.setParameter(OTSliceArranger::kDecay, c.decay);
    bench.setParameter(OTSliceArranger::kFill1, c.fill1);
    engine->setAttribute(OTSliceArranger::kAttrFill1Mode, OTSliceArranger::kFillHard);
    Output out = play(signals::dc(2 * kSliceBar + kSixteenth, 1.0f));
    size_t start = kSliceBar - 1;  // the second loop
    for (size_t slice = 0; slice < 8; ++slice) {
      const size_t hits = c.fill1 > 0.0f && takesFill1[slice] ? 2 : 1;
      const size_t length = 2 * kSixteenth / hits;
      for (size_t h = 0; h < hits; ++h, start += length)
        for (const Level& l : c.levels)
          EXPECT_NEAR(out.left[start + static_cast<size_t>(l.at * length)], l.level, 0.01)
              << "slice " << slice << " hit " << h << " at " << l.at;
    }
  }
}

// A slice is read from its start on its first sample; one that starts at the loop start reads
// sample 0 then, while the loop is being recorded and afterwards. Pattern 1 over a ramp: the
// output 70 samples into a slice is the position read.
TEST_F(SlicearrangerTest, ASliceReadsFromItsStartOnItsFirstSample) {
  struct Case {
    size_t loop, slice;
    double read;  // position read 70 samples into the slice
  };
  // Pattern 1: 0+1/16; 1/16+1/16 F1; 1/8+1/16 F1; 0+1/16; 1/4+1/16; ...; 0+1/16 (slice 8).
  const Case cases[] = {{0, 3, 70.0},
                        {0, 8, 70.0},
                        {1, 0, 70.0},
                        {1, 3, 70.0},
                        {1, 8, 70.0},
                        {1, 1, kSixteenth - 1.0 + 70.0},
                        {1, 4, 4 * kSixteenth - 1.0 + 70.0}};
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
  Output out = play(rampBarThenConstant(2));
  for (const Case& c : cases) {
    // Slice j of the first loop starts at j sixteenths less one sample, as does every later loop.
    const size_t at = c.loop * kSliceBar + c.slice * kSixteenth - 1 + 70;
    EXPECT_NEAR(out.left[at] * static_cast<double>(kSliceBar), c.read, 0.02) << "loop " << c.loop << " slice " << c.slice;
  }
}

TEST_F(SlicearrangerTest, SegmentsEndWithAReleaseAndShortOnesStayBelowFullLevel) {
  struct Case {
    float rate;
    size_t bar, hit;  // bar length and the length of each of the eight Hard hits of slice 1
  };
  for (const Case c : {Case{44100.0f, 21168, 165}, Case{12000.0f, 5760, 45}}) {
    SCOPED_TRACE(c.rate);
    EngineBench fast(c.rate, 500.0);
    ASSERT_TRUE(fast.create(FX_SLICEARRANGER));
    ASSERT_EQ(static_cast<OTSliceArranger*>(fast.effect())->getBarLength(), c.bar);
    fast.setParameter(OTSliceArranger::kFill1, 1.0f);
    fast.effect()->setAttribute(OTSliceArranger::kAttrFill1Mode, OTSliceArranger::kFillHard);
    fast.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
    fast.switchOn();
    std::vector<float> l(c.bar * 2, 1.0f), r = l;
    fast.process(l, r);
    ASSERT_TRUE(signals::allFinite(l));
    // Slice 1 of the second loop (which starts one sample before the second bar).
    const size_t s = c.bar - 1 + c.bar / 16;
    for (size_t h = 1; h < 7; ++h) {
      const size_t hit = s + h * c.hit;
      EXPECT_NEAR(l[hit + c.hit - 1], 1.0f / 64.0f, 1e-6) << "last sample of hit " << h;
      if (c.hit > 64) {
        // m samples before the end the level is m / 64: full level 64 samples before it.
        for (const size_t m : {32, 63, 64})
          EXPECT_NEAR(l[hit + c.hit - m], static_cast<float>(m) / 64.0f, 1e-6) << m << " samples before the end of hit " << h;
        EXPECT_NEAR(l[hit + c.hit / 2], 1.0f, 1e-6) << "middle of hit " << h;
      } else {
        // Never at full level: the release count starts below 64.
        EXPECT_LE(signals::peak(l, hit, c.hit), static_cast<double>(c.hit) / 64.0 + 1e-6) << h;
        EXPECT_NEAR(l[hit + 20], (c.hit - 20) / 64.0f, 1e-6) << h;
      }
    }
  }
}

TEST_F(SlicearrangerTest, LastSliceRunsToTheLoopEnd) {
  // Pattern 36 lists 1.25 loops of slices: 0+3/16; 0+3/16; 1/4+3/16; 0+3/16; 1/4+3/16; 0+1/16;
  // 0+1/4. The last slice is cut to nothing and every loop restarts exactly at the bar.
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(35));
  Output out = play(steppedBarThenConstant(4));
  const int src[16] = {0, 1, 2, 0, 1, 2, 4, 5, 6, 0, 1, 2, 4, 5, 6, 0};
  for (size_t bar = 1; bar < 4; ++bar)
    for (size_t k = 0; k < 16; ++k)
      EXPECT_NEAR(out.left[bar * kSliceBar + k * kSixteenth + kSixteenth / 2], sixteenthLevel(src[k]), 1e-5)
          << "bar " << bar << " sixteenth " << k;
}

TEST_F(SlicearrangerTest, TwoBarsAfterRecordingPlaysTheEmptySecondBar) {
  // Pattern 16: 0+1/8; 1/8+1/8 x-1; 1/4+1/8; 3/8+1/8 x-1; 1/2+1/8; ... In a two-bar loop the
  // slices from 1/2 on read the second bar, which was never recorded.
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(15));
  play(steppedBarThenConstant(1));
  EXPECT_FALSE(engine->isRecording());
  engine->setAttribute(OTSliceArranger::kAttrLength, OTSliceArranger::kTwoBars);
  std::vector<float> l(kSliceBar * 4, 0.9f), r = l;
  bench.process(l, r);  // no switch-on: the length changes at a segment end
  EXPECT_EQ(engine->getLoopLength(), 2 * kSliceBar);
  // The loop began (at index -1) with slice 0 one eighth of a bar long; from its end on the
  // slices are eighths of two bars and the last slice fills up to the two-bar end. Slices 4, 5
  // and 6 (from 10500 + 3 * 21000 to 10500 + 6 * 21000) read the second bar: silence.
  EXPECT_NEAR(l[5000], sixteenthLevel(0), 1e-5);
  EXPECT_LT(signals::peak(l, 73500 + 100, 63000 - 200), 1e-9);
  EXPECT_GT(signals::peak(l, 136500 + 100, 31500 - 200), 0.1);  // 3/8+1/8 x-1: recorded
}

TEST_F(SlicearrangerTest, LoopShrinkingWhileRecordingIsSafe) {
  for (const double from : {45.0, 120.0}) {
    SCOPED_TRACE(from);
    EngineBench b(kRate, from);
    ASSERT_TRUE(b.create(FX_SLICEARRANGER));
    auto* e = static_cast<OTSliceArranger*>(b.effect());
    e->setAttribute(OTSliceArranger::kAttrLength, OTSliceArranger::kTwoBars);
    b.setRandomSubBlocks(5);
    b.setParameter(OTSliceArranger::kFill1, 0.7f);
    b.setParameter(OTSliceArranger::kFill2, 0.5f);
    b.setParameter(OTSliceArranger::kPattern, slicePatternValue(28));
    std::vector<float> l = signals::noise(100000, 0.5), r = l;
    b.switchOn();
    b.process(l, r);
    ASSERT_TRUE(e->isRecording());
    // The loop shrinks far below the record position.
    b.setTempo(499.0);
    e->setAttribute(OTSliceArranger::kAttrLength, OTSliceArranger::kOneBar);
    std::vector<float> l2 = signals::noise(200000, 0.5, 99), r2 = l2;
    b.process(l2, r2);
    EXPECT_FALSE(e->isRecording());
    EXPECT_EQ(e->getLoopLength(), e->getBarLength());
    EXPECT_LT(e->getBarLength(), 21250u);
    EXPECT_TRUE(signals::allFinite(l2));
    EXPECT_LE(signals::peak(l2), 1.0);
    // And the rate jumps while the loop plays.
    for (float rate : {196000.0f, 11025.0f, 22050.0f}) {
      b.setSampleRate(rate);
      b.process(l2, r2);
      EXPECT_TRUE(signals::allFinite(r2));
      EXPECT_LE(signals::peak(r2), 1.0);
    }
  }
}

TEST_F(SlicearrangerTest, PatternChangeMidLoopLinesUpOrWaits) {
  // Pattern 1 (sixteenths) to pattern 12 (eighths) after the third slice: loop position 3/16
  // lines up with no slice of pattern 12, so pattern 1 goes on; after its fourth slice (4/16)
  // pattern 12's slice 2 lines up.
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(0));
  bench.switchOn();
  std::vector<float> l = steppedBarThenConstant(2), r = l;
  bench.process(l.data(), r.data(), kSliceBar + 2 * kSixteenth + 100);
  bench.setParameter(OTSliceArranger::kPattern, slicePatternValue(11));
  bench.process(l.data() + kSliceBar + 2 * kSixteenth + 100, r.data() + kSliceBar + 2 * kSixteenth + 100,
                kSliceBar - 2 * kSixteenth - 100);
  EXPECT_EQ(engine->getCurrentPattern(), 11u);
  // Sixteenth 3 still from pattern 1 (slice 0+1/16), sixteenth 4 and 5 from pattern 12 slice 2
  // (1/4+1/8), sixteenth 6 from its slice 3 (0+1/8).
  EXPECT_NEAR(l[kSliceBar + 3 * kSixteenth + kSixteenth / 2], sixteenthLevel(0), 1e-5);
  EXPECT_NEAR(l[kSliceBar + 4 * kSixteenth + kSixteenth / 2], sixteenthLevel(4), 1e-5);
  EXPECT_NEAR(l[kSliceBar + 5 * kSixteenth + kSixteenth / 2], sixteenthLevel(5), 1e-5);
  EXPECT_NEAR(l[kSliceBar + 6 * kSixteenth + kSixteenth / 2], sixteenthLevel(0), 1e-5);
}

TEST(SlicearrangerTexts, NamesOptionsAndValueTexts) {
  EngineBench bench(kRate, kTempo);
  ASSERT_TRUE(bench.create(FX_SLICEARRANGER));
  OTEffect* e = bench.effect();
  EXPECT_STREQ(e->name, "SliceLooper");
  const char* names[] = {"Pattern", "Fill 1", "Fill 2", "Decay"};
  for (unsigned i = 0; i < 4; ++i) EXPECT_STREQ(e->paramnames[i], names[i]);
  EXPECT_FLOAT_EQ(e->values[3], 1.0f);
  EXPECT_FLOAT_EQ(e->values[0], 0.0f);

  struct Text {
    unsigned index;
    float value;
    const char* text;
  };
  for (const Text t : {Text{0, 0.0f, "1"}, Text{0, 1.0f, "50"}, Text{0, 0.5f, "26"}, Text{1, 0.0f, "1"},
                       Text{1, 1.0f, "8"}, Text{2, 0.2f, "2"}, Text{3, 0.5f, "50.00"},
                       Text{3, 1.0f, "100.00"}, Text{3, 0.0f, "0.00"}}) {
    char buf[32];
    e->getParameterValueString(t.index, t.value, buf);
    EXPECT_STREQ(buf, t.text) << t.index << " " << t.value;
  }
  char untouched[32] = "keep";
  e->getParameterValueString(7, 0.5f, untouched);
  EXPECT_STREQ(untouched, "keep");

  std::vector<std::string> opts;
  e->getAttributeOptions(0, opts);
  EXPECT_EQ(opts, (std::vector<std::string>{"Normal", "More Bass", "More Snare", "Pitch Down", "Pitch Up",
                                            "Pitch Flip", "Reverse", "ReRecord"}));
  for (int a : {1, 2}) {
    opts.clear();
    e->getAttributeOptions(a, opts);
    EXPECT_EQ(opts, (std::vector<std::string>{"Repeat", "Up", "Down", "Hard", "Pong", "Soft"}));
  }
  opts.clear();
  e->getAttributeOptions(3, opts);
  EXPECT_EQ(opts, (std::vector<std::string>{"Bar", "2 Bars"}));
  opts.clear();
  e->getAttributeOptions(4, opts);
  EXPECT_TRUE(opts.empty());
  EXPECT_FALSE(e->needsClock());

  // Options outside a list are clamped; the hidden re-record flag reads 0 or 1.
  e->setAttribute(0, -3);
  EXPECT_EQ(e->getAttribute(0), 0);
  e->setAttribute(0, 99);
  EXPECT_EQ(e->getAttribute(0), 7);
  e->setAttribute(3, 5);
  EXPECT_EQ(e->getAttribute(3), 1);
  e->setAttribute(4, 17);
  EXPECT_EQ(e->getAttribute(4), 1);
  e->setAttribute(9, 3);
  EXPECT_EQ(e->getAttribute(9), 0);
}

TEST(SlicearrangerListeners, EntersAndLeavesTheListenerList) {
  EngineBench bench(kRate, kTempo);
  ASSERT_TRUE(bench.create(FX_SLICEARRANGER));
  EXPECT_TRUE(bench.listeners().isInside(bench.effect()));
  EXPECT_EQ(bench.listeners().clients.size(), 1u);
  bench.destroy();
  EXPECT_TRUE(bench.listeners().clients.empty());
}

}  // namespace
