// The Pitch Looper on DC and sines: repetition gains of the repeat patterns, each repetition
// transposed by the sequence's next step, octave steps playing at twice and half the speed,
// Decay's early fade-out, the trigger that re-records from the next repetition start, and the
// Size lengths and texts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PitchLooper.h"
#include "support/EngineBench.h"
#include "support/EngineFixture.h"
#include "support/Signals.h"

namespace {

using PL = OTPitchLooper;
using enginetest::kRate;
constexpr float kQuarter = 0.17f;  // "1/4" in Sync: 22050 samples at 120 BPM

float pitchFor(int sequence) { return sequence / 31.0f; }

class PitchLooperTest : public EngineFixture<PL, FX_PITCH_LOOPER> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    bench.setRandomSubBlocks(11);
  }

  // `between` moves Pitch that far toward the next sequence's value.
  void play(float size, int sequence, float decay, float between = 0.0f) {
    bench.setParameter(PL::kSize, size);
    bench.setParameter(PL::kPitch, pitchFor(sequence) + between / 31.0f);
    bench.setParameter(PL::kDecay, decay);
    bench.switchOn();
  }
};

TEST_F(PitchLooperTest, RepetitionGainsFollowTheRepeatPattern) {
  struct Case {
    int pattern;
    std::vector<float> gains;
  };
  const std::vector<Case> cases = {
      {PL::kOff, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {PL::k2nd, {1, 0, 1, 0, 1, 0, 1, 0, 1}},
      {PL::kTriple1, {1, 1, 1, 0, 1, 1, 0, 1, 1}},
      {PL::kTriple2, {1, 0, 1, 1, 0, 1, 1, 0, 1}},
      {PL::kSwing, {1, 0, 0, 1, 1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    engine->setAttribute(PL::kAttrPattern, c.pattern);
    play(1.0f, 25, 1.0f);  // "1/128" loops, steps of 0..-7 semitones: the reads never reach the end
    const size_t L = engine->getSize();
    ASSERT_EQ(L, 689u);
    const std::vector<float> out = run(signals::dc(L * c.gains.size(), 0.8f));
    for (size_t k = 0; k < c.gains.size(); ++k) {
      // Past the fade-in (44 samples) and before the fade-out (the last 44).
      EXPECT_NEAR(signals::mean(out, k * L + 100, L - 200), 0.8 * c.gains[k], 1e-5) << "repetition " << k;
      EXPECT_NEAR(out[k * L + 22], 0.8f * c.gains[k] * 22.0f / 44.0f, 1e-4f) << "fade-in of " << k;
      EXPECT_LT(std::fabs(out[(k + 1) * L - 1]), 0.8f * 1.5f / 44.0f) << "end of " << k;
    }
  }
  // Choosing "Off" in a muted repetition brings the sound back at once.
  SetUp();
  engine->setAttribute(PL::kAttrPattern, PL::k2nd);
  play(1.0f, 25, 1.0f);
  const size_t L = engine->getSize();
  const std::vector<float> muted = run(signals::dc(L + L / 2, 0.8f));
  EXPECT_EQ(signals::peak(muted, L + 100, L / 2 - 100), 0.0);
  engine->setAttribute(PL::kAttrPattern, PL::kOff);
  const std::vector<float> back = run(signals::dc(200, 0.8f));
  EXPECT_NEAR(signals::mean(back, 0, 200), 0.8, 1e-5);
}

TEST_F(PitchLooperTest, OctaveStepsPlayAtTwiceAndHalfTheSpeed) {
  play(kQuarter, 26, 1.0f);  // steps +12, 0, -12, 0, +12 ...
  const size_t L = engine->getSize();
  ASSERT_EQ(L, 22050u);
  const std::vector<float> out = run(signals::sine(441.0, kRate, 5 * L - 10, 0.5));
  auto at = [&](size_t rep, double f, size_t count) { return signals::goertzel(out, f, kRate, rep * L + 100, count); };
  // Repetitions 1 and 2 play at rate 1 (the start, then step 2's 0 semitones).
  EXPECT_NEAR(at(0, 441.0, 21800), 0.5, 0.01);
  EXPECT_NEAR(at(1, 441.0, 21800), 0.5, 0.01);
  // Step 3: -12 semitones, half speed.
  EXPECT_NEAR(at(2, 220.5, 21800), 0.5, 0.01);
  EXPECT_LT(at(2, 441.0, 21800), 0.02);
  // Step 5: +12, twice the speed, until the reads reach the end of the loop's recording.
  EXPECT_NEAR(at(4, 882.0, 10800), 0.5, 0.01);
  EXPECT_LT(at(4, 441.0, 10800), 0.02);
  EXPECT_EQ(signals::peak(out, 4 * L + 11100, L - 11300), 0.0);
  EXPECT_EQ(engine->getStep(), 5u);
  EXPECT_DOUBLE_EQ(engine->getPlayer().rate, 2.0);

  // Switched on again in the middle of that repetition: a new input is heard from its start
  // at rate 1, faded in from silence over 44 samples.
  bench.switchOn();
  const std::vector<float> in = signals::sine(330.75, kRate, L, 0.5);
  const std::vector<float> again = run(in);
  EXPECT_NEAR(again[22], in[22] * 22.0f / 44.0f, 1e-4f);
  EXPECT_FLOAT_EQ(again[500], in[500]);
  EXPECT_NEAR(signals::goertzel(again, 330.75, kRate, 100, 21800), 0.5, 0.01);
}

TEST_F(PitchLooperTest, EachRepetitionTakesTheSequencesNextStepAndWrapsToTheFirst) {
  struct Case {
    int sequence;
    std::vector<int> semitones;  // repetitions 1 to 9; the first plays untransposed
  };
  for (const Case& c : {Case{6, {10, 15, 10, 5, 0, 5, 10, 5, 10}}, Case{26, {0, -12, 0, 12, 0, -12, 0, 12, 0}}}) {
    SCOPED_TRACE(c.sequence);
    SetUp();
    play(1.0f, c.sequence, 1.0f);  // "1/128" loops
    const size_t L = engine->getSize();
    ASSERT_EQ(L, 689u);
    run(signals::dc(L / 2, 0.5f));
    EXPECT_DOUBLE_EQ(engine->getPlayer().rate, 1.0);
    for (size_t k = 0; k < c.semitones.size(); ++k) {
      run(signals::dc(L, 0.5f));
      EXPECT_NEAR(engine->getPlayer().rate, std::pow(2.0, c.semitones[k] / 12.0), 1e-6) << "repetition " << k + 1;
    }
  }
}

// Every sequence's eight steps in semitones, in the order repetitions 8, 1, 2, ... 7 take them.
TEST_F(PitchLooperTest, EverySequenceStepsThroughItsOwnSemitones) {
  const int sequences[PL::kNumSequences][PL::kNumSteps] = {
      {1, 2, 4, 5, 6, 7, 8, 9},          {1, 2, 3, 2, 3, 4, 3, 4},          {2, 4, 6, 8, 10, 12, 14, 16},
      {3, 6, 9, 12, 15, 18, 21, 24},     {4, 8, 12, 16, 20, 16, 12, 8},     {5, 10, 15, 20, 25, 20, 15, 10},
      {5, 10, 15, 10, 5, 0, 5, 10},      {7, 14, 21, 28, 35, 42, 49, 56},   {7, 14, 21, 14, 7, 0, 7, 14},
      {12, 11, 9, 8, 7, 6, 5, 4},        {8, 7, 6, 5, 4, 3, 2, 1},          {3, 5, 6, 7, 10, 7, 6, 5},
      {0, 3, 3, 5, 5, 6, 7, 6},          {-1, -2, -4, -5, -6, -7, -8, -9},  {-1, -2, -3, -2, -3, -4, -3, -4},
      {-2, -4, -6, -8, -10, -12, -14, -16}, {-3, -6, -9, -12, -15, -18, -21, -24},
      {-4, -8, -12, -16, -20, -16, -12, -8}, {-5, -10, -15, -20, -25, -20, -15, -10},
      {-5, -10, -15, -10, -5, 0, -5, -10}, {-7, -14, -21, -28, -35, -42, -49, -56},
      {-7, -14, -21, -14, -7, 0, -7, -14}, {-12, -11, -9, -8, -7, -6, -5, -4}, {-8, -7, -6, -5, -4, -3, -2, -1},
      {-3, -5, -6, -7, -10, -7, -6, -5}, {0, -3, -3, -5, -5, -6, -7, -6},   {12, 0, -12, 0, 12, 0, -12, 0},
      {1, -1, 2, -2, 3, -3, 4, -4},      {2, -2, 4, -4, 6, -6, 8, -8},      {3, -3, 6, -6, 9, -9, 12, -12},
      {0, 0, 12, 6, 0, 0, 12, 12},       {0, 0, 12, 12, 0, 12, 0, 12},
  };
  for (int q = 0; q < PL::kNumSequences; ++q) {
    SCOPED_TRACE(q);
    SetUp();
    // "1/128" loops; Pitch lies 0.45 of a step above or below the sequence's own value and
    // rounds to it.
    play(1.0f, q, 1.0f, q % 2 == 0 ? 0.45f : -0.45f);
    const size_t L = engine->getSize();
    run(signals::dc(L / 2, 0.5f));
    for (int k = 1; k <= PL::kNumSteps; ++k) {
      run(signals::dc(L, 0.5f));
      EXPECT_NEAR(engine->getPlayer().rate, std::pow(2.0, sequences[q][k % PL::kNumSteps] / 12.0), 1e-5)
          << "repetition " << k;
    }
  }
}

// The pitch modes on sequence 0, whose repetitions 1 and 2 take steps of 2 and 4 semitones: the
// flips lower the even step numbers (repetition 1) and raise the odd ones. Fractions of a
// semitone are read between the whole semitones' ratios.
TEST_F(PitchLooperTest, PitchModesMoveTheSequencesSteps) {
  struct Case {
    int mode;
    float first, second;  // semitones of repetitions 1 and 2
  };
  const auto rateOf = [](float semitones) {
    const double whole = std::floor(semitones);
    const double below = std::pow(2.0, whole / 12.0), above = std::pow(2.0, (whole + 1.0) / 12.0);
    return below + (semitones - whole) * (above - below);
  };
  for (const Case c : {Case{PL::kStep, 2, 4}, Case{PL::kVariantPlus12, 14, 16}, Case{PL::kVariantMinus12, -10, -8},
                       Case{PL::kVariantShrink, 1.5f, 3}, Case{PL::kVariantShrink2, 1, 2},
                       Case{PL::kVariantFlip1, 1, 5}, Case{PL::kVariantFlip2, -1, 7},
                       Case{PL::kVariantFlip3, -5, 11}}) {
    SCOPED_TRACE(c.mode);
    SetUp();
    engine->setAttribute(PL::kAttrPitchMode, c.mode);
    play(1.0f, 0, 1.0f);
    const size_t L = engine->getSize();
    run(signals::dc(L / 2 + L, 0.5f));
    EXPECT_NEAR(engine->getPlayer().rate, rateOf(c.first), 1e-5);
    run(signals::dc(L, 0.5f));
    EXPECT_NEAR(engine->getPlayer().rate, rateOf(c.second), 1e-5);
  }
}

// "Glide" slides each repetition from its step's semitones toward the next step's: early in
// repetition 1 of sequence 0 the rate lies between 2 and 4 semitones up, and it rises.
TEST_F(PitchLooperTest, GlideSlidesTowardTheNextStep) {
  engine->setAttribute(PL::kAttrPitchMode, PL::kGlide);
  play(1.0f, 0, 1.0f);
  const size_t L = engine->getSize();
  run(signals::dc(L / 2 + L + L / 8, 0.5f));
  const double early = engine->getPlayer().rate;
  run(signals::dc(L / 2, 0.5f));
  const double late = engine->getPlayer().rate;
  EXPECT_GT(early, std::pow(2.0, 2.0 / 12.0));
  EXPECT_LT(early, std::pow(2.0, 4.0 / 12.0));
  EXPECT_GT(late, early);
}

TEST_F(PitchLooperTest, DecayZeroFadesOutFromTheFirstBlockPast176Samples) {
  bench.setSubBlockSizes({64});
  play(kQuarter, 0, 0.0f);
  const std::vector<float> out = run(signals::dc(22050, 0.5f));
  EXPECT_FLOAT_EQ(out[100], 0.5f);
  EXPECT_FLOAT_EQ(out[192], 0.5f);  // the block at 192 fades from its first sample
  EXPECT_NEAR(out[214], 0.5f * (1.0f - 22.0f / 44.0f), 1e-4f);
  EXPECT_EQ(signals::peak(out, 237, 22050 - 237), 0.0);
}

// Decay sets the audible part of a repetition: trunc((fade end - 176) x Decay) + 176 samples,
// the fade end lying 44 samples before the loop's end (22006 in a "1/4" loop). The fade-out
// starts with the first block that begins there or later; blocks also end at every control
// tick. With Decay 0: blocks of 48 begin at 176 itself, blocks of 42 at 170 and then 192. With
// Decay 0.5 the part is 10915 + 176 = 11091 samples: after the tick at 11072, blocks of 19 begin
// at 11091, blocks of 14 at 11086 and then 11100.
TEST_F(PitchLooperTest, DecayEndsTheAudiblePartAtTheFirstBlockPastIt) {
  struct Case {
    float decay;
    int block;
    size_t fadeStart;
  };
  for (const Case c : {Case{0.0f, 48, 176}, Case{0.0f, 42, 192}, Case{0.5f, 19, 11091}, Case{0.5f, 14, 11100}}) {
    SCOPED_TRACE(testing::Message() << c.decay << " in blocks of " << c.block);
    SetUp();
    bench.setSubBlockSizes({c.block});
    play(kQuarter, 0, c.decay);
    const std::vector<float> out = run(signals::dc(c.fadeStart + 100, 0.5f));
    EXPECT_FLOAT_EQ(out[c.fadeStart - 1], 0.5f);
    EXPECT_NEAR(out[c.fadeStart + 22], 0.5f * (1.0f - 22.0f / 44.0f), 1e-4f);
  }
}

// Under "Glide" the rate moves from the step's semitones toward the next step's over the
// audible part: in repetition 1 of sequence 0 (2 toward 4 semitones) of a "1/128" loop (689
// samples, fade end 645) with Decay 0.5 the part is trunc(469 x 0.5) + 176 = 410 samples; the
// block starting 271 samples into the repetition plays at 2^(2/12) + (2^(4/12) - 2^(2/12)) x
// 271 / 410.
TEST_F(PitchLooperTest, GlideReachesTheNextStepAtTheEndOfTheAudiblePart) {
  engine->setAttribute(PL::kAttrPitchMode, PL::kGlide);
  bench.setSubBlockSizes({64});
  play(1.0f, 0, 0.5f);
  ASSERT_EQ(engine->getSize(), 689u);
  run(signals::dc(1024, 0.5f));  // the last block starts at 960 = 689 + 271
  const double r0 = std::pow(2.0, 2.0 / 12.0), r1 = std::pow(2.0, 4.0 / 12.0);
  EXPECT_NEAR(engine->getPlayer().rate, r0 + (r1 - r0) * 271.0 / 410.0, 1e-5);
}

TEST_F(PitchLooperTest, TriggerReRecordsFromTheNextRepetitionStart) {
  play(kQuarter, 3, 1.0f);  // steps +3, +6, ...
  const size_t L = 22050;
  const std::vector<float> in = signals::noise(5 * L, 0.5, 21);
  std::vector<float> l(in.begin(), in.begin() + 5000), r = l;
  bench.setParameter(PL::kTrigger, 1.0f);  // while the first recording is inside the loop: ignored
  bench.process(l, r);
  bench.setParameter(PL::kTrigger, 0.0f);
  std::vector<float> l2(in.begin() + 5000, in.begin() + 30000), r2 = l2;
  bench.process(l2, r2);
  bench.setParameter(PL::kTrigger, 0.5f);  // 0.5 itself counts as on: armed for the start of repetition 3
  std::vector<float> l3(in.begin() + 30000, in.begin() + 2 * L + 10000), r3 = l3;
  bench.process(l3, r3);
  EXPECT_EQ(engine->getStep(), 1u);
  EXPECT_DOUBLE_EQ(engine->getPlayer().rate, 1.0);
  EXPECT_TRUE(engine->isRecording());
  // Repetition 3 plays the input as it is recorded anew, at rate 1.
  for (size_t j = 200; j < 9000; j += 97) ASSERT_NEAR(l3[2 * L - 30000 + j], in[2 * L + j], 1e-6f) << j;
  // Without the second trigger repetition 2 would have been followed by step 3, not step 1:
  // the first one was dropped, so repetition 2 played step 2 (+6 semitones).
  std::vector<float> l4(in.begin() + 2 * L + 10000, in.begin() + 3 * L + 100), r4 = l4;
  bench.process(l4, r4);
  EXPECT_EQ(engine->getStep(), 2u);
  bench.setParameter(PL::kTrigger, 1.0f);  // from 0.5 on, a higher value is no new rise
  std::vector<float> l5(in.begin() + 3 * L + 100, in.begin() + 4 * L + 100), r5 = l5;
  bench.process(l5, r5);
  EXPECT_EQ(engine->getStep(), 3u);
}

TEST(PitchLooperTexts, SizeLengthsAndTexts) {
  EngineBench bench(kRate, 120.0);
  ASSERT_TRUE(bench.create(FX_PITCH_LOOPER));
  PL& e = *static_cast<PL*>(bench.effect());
  EXPECT_EQ(e.getSamplesForSyncMode(PL::kSync, bench.info(), 0.0f), 44100u);
  EXPECT_EQ(e.getSamplesForSyncMode(PL::kSync, bench.info(), 1.0f), 689u);
  EXPECT_EQ(e.getSamplesForSyncMode(PL::kSyncTP, bench.info(), 0.0f), 66150u);
  EXPECT_EQ(e.getSamplesForSyncMode(PL::kFree, bench.info(), 1.0f), 22050u);
  EXPECT_EQ(e.getCapacity(), 66150u);
  char text[32];
  e.getParameterValueString(PL::kSize, 0.0f, text);
  EXPECT_STREQ(text, "1/2");
  e.setAttribute(PL::kAttrTimeMode, PL::kFree);
  EXPECT_EQ(e.getSize(), 22050u * 0.5 + 88 * 0.5);  // Size recomputed at once for the new mode
  e.getParameterValueString(PL::kSize, 1.0f, text);
  EXPECT_STREQ(text, "Off");
  e.getParameterValueString(PL::kSize, 0.25f, text);
  EXPECT_STREQ(text, "25.00 %");
  e.getParameterValueString(PL::kPitch, 1.0f, text);
  EXPECT_STREQ(text, "var:31");
  e.getParameterValueString(PL::kTrigger, 0.5f, text);
  EXPECT_STREQ(text, "On");
  e.getParameterValueString(PL::kDecay, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
  std::vector<std::string> options;
  e.getAttributeOptions(2, options);
  EXPECT_TRUE(options.empty());
  EXPECT_STREQ(e.name, "PitchLooper");
}

}  // namespace
