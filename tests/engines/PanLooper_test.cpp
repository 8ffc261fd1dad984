// The Pan Looper on DC (whose output is the gain, so segment starts, gates and sides can be
// read off it) and on a sine (whose replayed pitch shows the read speed).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PanLooper.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

// 44.1 kHz at 120 BPM: Size 0.5 in "Sync TP" is "1/16", a segment of 5512 samples. The first
// segment passes the input; the replays start at sample 5511, and every later segment starts
// with the sample on which the previous one ended.
using enginetest::kRate;
constexpr size_t kSegment = 5512;
constexpr size_t kFirstBoundary = 11022;  // end of the first replay (one sample shorter)

class PanLooperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_PAN_LOOPER));
    looper = static_cast<OTPanLooper*>(bench.effect());
    bench.setParameter(OTPanLooper::kPan, 0.0f);
    bench.setRandomSubBlocks(17);
  }

  void play(std::vector<float>& l, std::vector<float>& r) {
    bench.switchOn();
    bench.process(l, r);
  }

  EngineBench bench{kRate, 120.0};
  OTPanLooper* looper = nullptr;
};

// Starts of the zero runs (two samples or more) that mark the segment boundaries of a
// replayed DC signal: the boundary sample itself and the read from position 0 after it.
std::vector<size_t> boundaries(const std::vector<float>& x) {
  std::vector<size_t> out;
  for (size_t i = 1; i + 1 < x.size(); ++i)
    if (x[i - 1] != 0.0f && x[i] == 0.0f && x[i + 1] == 0.0f) out.push_back(i);
  return out;
}

TEST_F(PanLooperTest, FirstSegmentPassesThroughAndFadesOut) {
  std::vector<float> l = signals::dc(6000, 1.0f), r = l;
  play(l, r);
  EXPECT_EQ(looper->getSegmentLength(), kSegment);
  EXPECT_FALSE(looper->isWaiting());
  EXPECT_FLOAT_EQ(l[100], 1.0f);
  EXPECT_FLOAT_EQ(l[5447], 1.0f);            // segment position 5448
  EXPECT_FLOAT_EQ(l[5479], 0.5f);            // 32 samples before the end
  EXPECT_FLOAT_EQ(l[5510], 1.0f / 64.0f);    // the last passing sample
  EXPECT_EQ(l[5511], 0.0f);                  // the replay starts from read position 0
  EXPECT_FLOAT_EQ(l[5511 + 32], 0.5f);       // and fades in over 64 samples
  EXPECT_FLOAT_EQ(l[5511 + 100], 1.0f);
}

// Away from the fades a replay at the original pitch is the capture, sample for sample, each
// channel its own: replay 1 starts at sample 5511 reading the capture from index 0.
TEST_F(PanLooperTest, ReplaysRepeatTheCaptureSampleForSample) {
  const std::vector<float> inL = signals::noise(kFirstBoundary, 0.5, 11), inR = signals::noise(kFirstBoundary, 0.5, 12);
  std::vector<float> l = inL, r = inR;
  play(l, r);
  for (size_t k = 64; k < kSegment - 128; ++k) {
    ASSERT_NEAR(l[5511 + k], inL[k], 1e-6f) << k;
    ASSERT_NEAR(r[5511 + k], inR[k], 1e-6f) << k;
  }
}

// A replay's last 64 samples fade twice: by the read nearing the capture's end and by the segment
// nearing its own, each a 64-sample ramp.
TEST_F(PanLooperTest, AReplaysEndFadesByBothRamps) {
  std::vector<float> l = signals::dc(11100, 1.0f), r = l;
  play(l, r);
  ASSERT_EQ(l[kFirstBoundary], 0.0f);
  for (const int left : {33, 8, 2}) {
    const float ramp = static_cast<float>(left) / 64.0f;
    EXPECT_FLOAT_EQ(l[kFirstBoundary + 1 - left], ramp * ramp) << left;
  }
}

struct PitchCase {
  float pitch;
  double frequency;       // of the replayed 441 Hz capture
  size_t soundingLength;  // samples of each replay that read the capture
};

class PanLooperPitchTest : public PanLooperTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PanLooperPitchTest, RepeatsAreTransposed) {
  const PitchCase& c = GetParam();
  bench.setParameter(OTPanLooper::kPitch, c.pitch);
  std::vector<float> l = signals::sine(441.0, kRate, kFirstBoundary + kSegment + 100, 0.5), r = l;
  play(l, r);
  // The second replay: [11022, 16534).
  const size_t from = kFirstBoundary + 200, to = kFirstBoundary + c.soundingLength - 200;
  EXPECT_NEAR(signals::goertzel(l, c.frequency, kRate, from, to - from), 0.5, 0.02);
  EXPECT_LT(signals::goertzel(l, 441.0 * (c.frequency == 441.0 ? 2.0 : 1.0), kRate, from, to - from), 0.02);
  if (c.soundingLength < kSegment) {
    EXPECT_EQ(signals::peak(l, kFirstBoundary + c.soundingLength + 2, kSegment - c.soundingLength - 4), 0.0)
        << "the rest of the segment is silent";
  }
}

INSTANTIATE_TEST_SUITE_P(Pitches, PanLooperPitchTest,
                         ::testing::Values(PitchCase{0.5f, 441.0, kSegment},
                                           // +12 semitones: the capture is read in half the segment
                                           PitchCase{0.75f, 882.0, kSegment / 2},
                                           PitchCase{0.25f, 220.5, kSegment}));

struct GateCase {
  int pattern;
  const char* sides;  // per replay: 'L', 'R' or '-' (silent)
  // Replays begun in an earlier run before the slot is switched off and on again: chosen to
  // leave the gate or the third count elsewhere and the pan side where a fresh engine has it.
  size_t earlierReplays = 0;
};

class PanLooperGateTest : public PanLooperTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PanLooperGateTest, PatternsGateRepeatsAndSoundingOnesAlternateSides) {
  const GateCase& c = GetParam();
  looper->setAttribute(OTPanLooper::kAttrPattern, c.pattern);
  bench.setParameter(OTPanLooper::kPan, 1.0f);
  const size_t replays = std::string(c.sides).size();
  if (c.earlierReplays > 0) {
    std::vector<float> l = signals::dc(kFirstBoundary + (c.earlierReplays - 1) * kSegment - 1000, 0.5f), r = l;
    play(l, r);
    bench.switchOff();
  }
  std::vector<float> l = signals::dc(kFirstBoundary + replays * kSegment, 1.0f), r = l;
  play(l, r);
  for (size_t j = 0; j < replays; ++j) {
    // Replay j + 1, away from its fades.
    const size_t from = (j == 0 ? 5511 : kFirstBoundary + (j - 1) * kSegment) + 200;
    const double pl = signals::peak(l, from, 5000), pr = signals::peak(r, from, 5000);
    const char side = pl > 0.5 && pr == 0.0 ? 'L' : (pr > 0.5 && pl == 0.0 ? 'R' : (pl == 0.0 && pr == 0.0 ? '-' : '?'));
    EXPECT_EQ(side, c.sides[j]) << "replay " << j + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PanLooperGateTest,
                         ::testing::Values(GateCase{OTPanLooper::kOff, "RLRLRL"},
                                           GateCase{OTPanLooper::k2nd, "-R-L-R"},
                                           GateCase{OTPanLooper::k3rdOff, "RL-RL-"},
                                           GateCase{OTPanLooper::k3rdOn, "--R--L"},
                                           GateCase{OTPanLooper::k2nd, "-R-L-R", 5},
                                           GateCase{OTPanLooper::k3rdOff, "RL-RL-", 2}));

struct RhythmCase {
  int pattern;
  // End of the first replay: the pass-through takes the pattern's first length P, the first
  // replay starts at P - 1 and is one sample shorter than its own length L, so it ends at P + L - 2.
  size_t firstReplayEnd;
  std::vector<size_t> lengths;  // of the segments from the second replay on
  int timeMode = OTPanLooper::kSyncTP;
  float size = 0.5f;
};

class PanLooperRhythmTest : public PanLooperTest, public ::testing::WithParamInterface<RhythmCase> {};

TEST_P(PanLooperRhythmTest, PatternsChangeTheSegmentLengths) {
  const RhythmCase& c = GetParam();
  looper->setAttribute(OTPanLooper::kAttrPattern, c.pattern);
  looper->setAttribute(OTPanLooper::kAttrTimeMode, c.timeMode);
  bench.setParameter(OTPanLooper::kSize, c.size);
  size_t n = c.firstReplayEnd + 100;
  for (size_t length : c.lengths) n += length;
  std::vector<float> l = signals::dc(std::max<size_t>(n, 60000), 1.0f), r = l;
  play(l, r);
  const std::vector<size_t> b = boundaries(l);
  ASSERT_GT(b.size(), c.lengths.size());
  EXPECT_EQ(b[0], c.firstReplayEnd);
  for (size_t i = 0; i < c.lengths.size(); ++i) EXPECT_EQ(b[i + 1] - b[i], c.lengths[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Rhythms, PanLooperRhythmTest,
                         ::testing::Values(RhythmCase{OTPanLooper::kOff, 5512 + 5512 - 2, {5512, 5512, 5512}},
                                           RhythmCase{OTPanLooper::kRhythm1, 2756 + 2756 - 2, {5512, 2756, 2756, 5512}},
                                           RhythmCase{OTPanLooper::kShuffle, 8268 + 2756 - 2, {8268, 2756, 8268}},
                                           RhythmCase{OTPanLooper::kSwingSoft, 6614 + 4409 - 2, {6614, 4409, 6614}},
                                           RhythmCase{OTPanLooper::kSwingHard, 7349 + 3674 - 2, {7349, 3674, 7349}},
                                           // "Sync": entry trunc(6 Size + 0.5) of 1/2 ... 1/128; "Free": (1 - Size) s.
                                           RhythmCase{OTPanLooper::kOff, 2 * 22050 - 2, {22050}, OTPanLooper::kSync, 0.1f},
                                           RhythmCase{OTPanLooper::kOff, 2 * 5512 - 2, {5512, 5512}, OTPanLooper::kSync, 0.55f},
                                           RhythmCase{OTPanLooper::kOff, 2 * 11025 - 2, {11025, 11025}, OTPanLooper::kFree, 0.75f}));

TEST_F(PanLooperTest, GridModeFollowsThe128thGrid) {
  struct Case {
    float size;
    uint32_t unit;
    const char* text;
  };
  // Index trunc((1 - Size) x 6 + 0.5), the unit 2^index 128ths: Size 0.6 gives trunc(2.9) = 2.
  for (const Case& c : {Case{1.0f, 1, "1/128"}, Case{0.5f, 8, "1/16"}, Case{0.0f, 64, "1/2"}, Case{0.6f, 4, "1/32"}}) {
    looper->setAttribute(OTPanLooper::kAttrTimeMode, OTPanLooper::kSyncX);
    looper->setParameter(OTPanLooper::kSize, c.size);
    looper->prepare();
    EXPECT_EQ(looper->getGridUnit(), c.unit) << c.size;
    char text[32];
    looper->getParameterValueString(OTPanLooper::kSize, c.size, text);
    EXPECT_STREQ(text, c.text);
  }
  // "1/16" on the grid: 5512.5 samples per segment on average, where "Sync TP" plays 5512.
  bench.setParameter(OTPanLooper::kSize, 0.5f);
  std::vector<float> l = signals::dc(kFirstBoundary + 17 * kSegment, 1.0f), r = l;
  play(l, r);
  EXPECT_EQ(looper->getSegmentLength(), 5512u);
  const std::vector<size_t> b = boundaries(l);
  ASSERT_GE(b.size(), 17u);
  EXPECT_NEAR(static_cast<double>(b[16] - b[0]), 16 * 5512.5, 1.0);
  // The 128ths are 689.0625 samples long, and the eighth boundary falls on sample
  // trunc(8 x 689.0625) = 5512: the replays start there, the pass-through having faded to 0 on
  // the sample before.
  EXPECT_EQ(b[0], 5511u);
  // On the grid the grid length replaces a pattern's: "Rhythm 1" would halve the first and the
  // third replay (from the 8th and 24th boundaries, samples 5512 and 16537), yet they still
  // read the capture over their whole length.
  looper->setAttribute(OTPanLooper::kAttrPattern, OTPanLooper::kRhythm1);
  l = signals::dc(21000, 1.0f);
  r = l;
  play(l, r);
  for (const size_t start : {5512u, 16537u}) {
    EXPECT_EQ(l[start + 4000], 1.0f) << start;
    EXPECT_EQ(r[start + 4000], 1.0f) << start;
  }
}

TEST_F(PanLooperTest, ToneRoundsTowardZero) {
  looper->setAttribute(OTPanLooper::kAttrPitchMode, 1);
  char text[32];
  looper->getParameterValueString(OTPanLooper::kPitch, 0.49f, text);
  EXPECT_STREQ(text, "0");
  looper->getParameterValueString(OTPanLooper::kPitch, 0.75f, text);
  EXPECT_STREQ(text, "12");
  bench.setParameter(OTPanLooper::kPitch, 0.49f);
  std::vector<float> l = signals::dc(6000, 1.0f), r = l;
  play(l, r);
  EXPECT_FLOAT_EQ(looper->getPitchRatio(), 1.0f);
  looper->setAttribute(OTPanLooper::kAttrPitchMode, 0);
  looper->getParameterValueString(OTPanLooper::kPitch, 0.49f, text);
  EXPECT_STREQ(text, "-0.48");
}

TEST_F(PanLooperTest, AFixedLengthBeyondTheCapturePlaysSilenceThere) {
  looper->fixedLength = 100000;  // longer than the one-bar capture of 88201 samples
  std::vector<float> l = signals::dc(100000 + 95000, 1.0f), r = l;
  play(l, r);
  EXPECT_FALSE(looper->isRecording());
  const size_t replay = 100000 - 1;
  EXPECT_FLOAT_EQ(l[replay + 1000], 1.0f);
  EXPECT_FLOAT_EQ(l[replay + 88000], 1.0f);
  EXPECT_EQ(signals::peak(l, replay + 88202, 100000 - 88202 - 100), 0.0);
}

TEST_F(PanLooperTest, AShuffledDottedHalfReachesPastTheCaptureIntoSilence) {
  // "1/2P" (66150 samples) shuffled: the long segments last 99225 samples, a bar holds 88201.
  bench.setParameter(OTPanLooper::kSize, 0.0f);
  looper->setAttribute(OTPanLooper::kAttrPattern, OTPanLooper::kShuffle);
  std::vector<float> l = signals::dc(240000, 1.0f), r = l;
  play(l, r);
  const size_t second = 99224 + 33074 + 1;  // the second replay reads position 0 here
  EXPECT_GT(signals::peak(l, second + 1000, 87000), 0.99);
  EXPECT_EQ(signals::peak(l, second + 88202, 99225 - 88202 - 100), 0.0);
}

TEST(PanLooperTempoJump, ReplayAfterTheBarShrinksReadsOnlyWhatIsHeld) {
  EngineBench bench(kRate, 45.0);
  ASSERT_TRUE(bench.create(FX_PAN_LOOPER));
  auto* looper = static_cast<OTPanLooper*>(bench.effect());
  bench.setParameter(OTPanLooper::kSize, 0.0f);  // "1/2P": 176400 samples at 45 BPM
  bench.setParameter(OTPanLooper::kPan, 0.0f);
  bench.setRandomSubBlocks(29);
  bench.switchOn();
  std::vector<float> l = signals::dc(200000, 0.5f), r = l;
  bench.process(l, r);
  bench.setTempo(400.0);  // a bar of 26460 samples
  l = signals::dc(140000, 0.5f);
  r = l;
  bench.process(l, r);
  EXPECT_EQ(looper->getBufferLength(), 26460u);
  EXPECT_TRUE(signals::allFinite(l));
  // The running segment keeps its length; past the 26461 samples still held it is silent.
  EXPECT_EQ(signals::peak(l, 30000, 120000), 0.0);
}

TEST_F(PanLooperTest, TextsAndOptions) {
  char text[32];
  looper->getParameterValueString(OTPanLooper::kAmp, 1.0f, text);
  EXPECT_STREQ(text, "100.00 ");
  looper->getParameterValueString(OTPanLooper::kPan, 0.25f, text);
  EXPECT_STREQ(text, "25.00");
  looper->getParameterValueString(OTPanLooper::kSize, 0.5f, text);
  EXPECT_STREQ(text, "1/16");
  looper->setAttribute(OTPanLooper::kAttrTimeMode, OTPanLooper::kFree);
  looper->getParameterValueString(OTPanLooper::kSize, 0.5f, text);
  EXPECT_STREQ(text, "500 ms");
  looper->setAttribute(OTPanLooper::kAttrPattern, 99);
  EXPECT_EQ(looper->getAttribute(OTPanLooper::kAttrPattern), OTPanLooper::kSwingHard);
  looper->setAttribute(OTPanLooper::kAttrPitchMode, 5);
  EXPECT_EQ(looper->getAttribute(OTPanLooper::kAttrPitchMode), 1);
  std::vector<std::string> options;
  looper->getAttributeOptions(1, options);
  EXPECT_TRUE(options.empty());
  EXPECT_EQ(looper->getAttribute(1), 0);
  EXPECT_TRUE(bench.listeners().isInside(looper));
  EXPECT_STREQ(looper->name, "PanLooper");
  const char* const names[] = {"Size", "Pan", "Pitch", "Amp"};
  for (unsigned int i = 0; i < 4; ++i) EXPECT_STREQ(looper->paramnames[i], names[i]) << i;
}

}  // namespace
