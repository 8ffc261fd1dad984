// The Pitch Delay on real signals: an octave-up setting returns a 440 Hz input at 880 Hz, the
// neutral setting keeps it at 440 Hz and 1024 samples short of the delay target, large delay
// jumps fade out and back in over one control period each while small ones glide, the gate
// lets one beat in four through, the level follower holds full feedback, the input filter
// starts on the mode's own frequency, the input-level modes filter at their fixed corners, and
// reads stay inside the line across tempo jumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PitchDelayT.h"
#include "support/EngineBench.h"
#include "support/EngineFixture.h"
#include "support/Signals.h"

namespace {

using PD = OTPitchDelayT;
using enginetest::kRate;

class PitchDelayTest : public EngineFixture<PD, FX_PITCH_DELAY> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    bench.setSubBlockSizes({64});
  }

  void play(float delay, float feedback, float pitch) {
    bench.setParameter(PD::kDelayLeft, delay);
    bench.setParameter(PD::kDelayRight, delay);
    bench.setParameter(PD::kFeedback, feedback);
    bench.setParameter(PD::kPitch, pitch);
    bench.switchOn();
  }
};

// Level around a frequency: Goertzel over 1024-sample windows (43 Hz wide), averaged. The taps
// restart every 2048 samples, so a shifted echo's lines lie 21.5 Hz apart around the shifted
// frequency rather than on it.
double bandLevel(const std::vector<float>& x, double freq, size_t from, size_t windows) {
  double sum = 0.0;
  for (size_t w = 0; w < windows; ++w) sum += signals::goertzel(x, freq, kRate, from + w * 1024, 1024);
  return sum / static_cast<double>(windows);
}

TEST_F(PitchDelayTest, OctaveUpSettingReturnsTheEchoAt880Hz) {
  play(1.0f, 0.0f, 1.0f);  // "1/128": the shortest target, 2048 samples
  const std::vector<float> out = run(signals::sine(440.0, kRate, 44100, 0.5));
  const double at880 = bandLevel(out, 880.0, 8192, 24);
  EXPECT_GT(at880, 0.3);
  for (double f : {220.0, 440.0, 660.0, 1100.0, 1320.0, 1760.0}) EXPECT_LT(bandLevel(out, f, 8192, 24), at880 / 8.0) << f;
}

TEST_F(PitchDelayTest, NeutralSettingKeepsThe440HzEchoAndZeroPlaysAnOctaveDown) {
  play(1.0f, 0.0f, 0.5f);
  std::vector<float> out = run(signals::sine(440.0, kRate, 44100, 0.5));
  // Tap A sits at the triangle's peak (127/128), tap B at its zero.
  EXPECT_NEAR(signals::goertzel(out, 440.0, kRate, 8192, 32768), 0.5 * 127.0 / 128.0, 0.005);
  EXPECT_LT(bandLevel(out, 880.0, 8192, 24), 0.02);
  EXPECT_LT(bandLevel(out, 220.0, 8192, 24), 0.02);

  play(1.0f, 0.0f, 0.0f);
  out = run(signals::sine(440.0, kRate, 44100, 0.5));
  const double at220 = bandLevel(out, 220.0, 8192, 24);
  EXPECT_GT(at220, 0.3);
  EXPECT_LT(bandLevel(out, 440.0, 8192, 24), at220 / 8.0);
}

TEST_F(PitchDelayTest, SmallShiftsFollowTheCubicOfEachHalf) {
  // Between the taps' restarts the echo is the input read at 1 + s times its speed: s = 4 x^3
  // below the middle and (2 x)^3 above it, x = Pitch - 0.5. The median period of the echo's
  // upward crossings shows it: a 440 Hz sine comes back at 440 (1 + s).
  for (float pitch : {0.62f, 0.38f}) {
    SCOPED_TRACE(pitch);
    const double x = pitch - 0.5;
    const double s = pitch > 0.5f ? 8.0 * x * x * x : 4.0 * x * x * x;
    play(1.0f, 0.0f, pitch);
    const std::vector<float> out = run(signals::sine(440.0, kRate, 44100, 0.5));
    std::vector<double> crossings, periods;
    for (size_t i = 8192; i + 1 < out.size(); ++i)
      if (out[i] < 0.0f && out[i + 1] >= 0.0f) crossings.push_back(i + out[i] / (out[i] - out[i + 1]));
    for (size_t k = 1; k < crossings.size(); ++k) periods.push_back(crossings[k] - crossings[k - 1]);
    std::sort(periods.begin(), periods.end());
    EXPECT_NEAR(periods[periods.size() / 2], kRate / (440.0 * (1.0 + s)), 0.1);
  }
}

TEST_F(PitchDelayTest, NeutralEchoComesBackHalfAWindowBeforeTheTarget) {
  struct Case {
    int timeMode;
    float value;
    size_t echo;  // target minus the 1024 samples of tap A's phase
  };
  // Free at 1: 2048 samples (the shortest target); "1/16" (5512 samples) after the first
  // clock's cross-fade from the prepared target 1024 samples further back.
  for (const Case c : {Case{PD::kFree, 1.0f, 1024}, Case{PD::kSync, 0.5f, 5512 - 1024}}) {
    SCOPED_TRACE(c.timeMode);
    engine->setAttribute(PD::kAttrTimeModeLeft, c.timeMode);
    engine->setAttribute(PD::kAttrTimeModeRight, c.timeMode);
    play(c.value, 0.0f, 0.5f);
    std::vector<float> warm(256, 0.0f);
    run(warm);  // the two ticks of the prepared target's cross-fade
    EXPECT_FLOAT_EQ(engine->getDelayTarget(0), c.echo + 1024.0f);
    const std::vector<float> out = run(signals::impulse(c.echo + 500, 100, 1.0f));
    for (size_t k = 0; k < out.size(); ++k) {
      const float expected = k == 100 + c.echo ? 127.0f / 128.0f : 0.0f;
      ASSERT_NEAR(out[k], expected, 1e-6f) << k;
    }
  }
}

TEST_F(PitchDelayTest, LargeJumpFadesOutThenInOverOneControlPeriodEach) {
  engine->setAttribute(PD::kAttrTimeModeLeft, PD::kFree);
  engine->setAttribute(PD::kAttrTimeModeRight, PD::kFree);
  play(1.0f, 0.0f, 0.5f);
  run(signals::dc(30016, 0.5f));  // fills the line far enough back, ends on a tick
  const float echo = 0.5f * 127.0f / 128.0f;
  bench.setParameter(PD::kDelayLeft, 0.0f);  // 24098 samples: far more than 256 away
  const std::vector<float> out = run(signals::dc(128, 0.5f));
  for (int i = 0; i < 64; ++i) {
    EXPECT_NEAR(out[i], echo * (1.0f - (i + 1) / 64.0f), 1e-4f) << "fade-out " << i;
    EXPECT_NEAR(out[64 + i], echo * ((i + 1) / 64.0f), 1e-4f) << "fade-in " << i;
  }
  EXPECT_FLOAT_EQ(engine->getDelayTarget(0), 22050.0f + 2048.0f);
  EXPECT_DOUBLE_EQ(engine->getDelay(0), 22050.0 + 2048.0);
  EXPECT_FLOAT_EQ(engine->getDelayTarget(1), 2048.0f);  // the right side did not move
}

TEST_F(PitchDelayTest, SmallChangeGlidesWithoutFading) {
  engine->setAttribute(PD::kAttrTimeModeLeft, PD::kFree);
  play(0.5f, 0.0f, 0.5f);
  run(signals::dc(20032, 0.5f));
  const double before = engine->getDelay(0);
  bench.setParameter(PD::kDelayLeft, 0.5f - 100.0f / 22050.0f);  // about 100 samples longer
  run(signals::dc(32, 0.5f));
  EXPECT_GT(engine->getDelay(0), before + 40.0);
  EXPECT_LT(engine->getDelay(0), before + 60.0);
  EXPECT_DOUBLE_EQ(engine->getTapGain(0), 1.0);
  run(signals::dc(32, 0.5f));
  EXPECT_DOUBLE_EQ(engine->getDelay(0), engine->getDelayTarget(0));
}

// 256 samples is the first change that fades: 255 still glides without a dip, and either way
// the echo then comes back from the new delay.
TEST_F(PitchDelayTest, ADelayChangeOf256SamplesFadesWhere255Glides) {
  struct Case {
    int change;  // samples added to the shortest target, 2048
    bool fades;
  };
  for (const Case c : {Case{255, false}, Case{256, true}}) {
    SCOPED_TRACE(c.change);
    SetUp();
    engine->setAttribute(PD::kAttrTimeModeLeft, PD::kFree);
    play(1.0f, 0.0f, 0.5f);         // "Free" at 1: 2048 samples
    run(signals::dc(30016, 0.5f));  // the line full of the level, ending on a tick
    // Free maps (1 - v) of a beat (22050 samples) on top of the 2048.
    bench.setParameter(PD::kDelayLeft, 1.0f - (c.change + 0.5f) / 22050.0f);
    const float echo = 0.5f * 127.0f / 128.0f;
    const std::vector<float> change = run(signals::dc(128, 0.5f));  // two control periods
    if (c.fades) {
      EXPECT_NEAR(change[63], 0.0f, 1e-4f) << "faded out at the end of the first period";
      EXPECT_NEAR(change[127], echo, 1e-4f) << "faded back in over the second";
    } else {
      for (size_t i = 0; i < change.size(); ++i) ASSERT_NEAR(change[i], echo, 1e-4f) << "a dip at " << i;
    }
    // The level stops where the input stopped, the new delay less the tap's half window later.
    const std::vector<float> tail = run(signals::silence(4096));
    size_t end = 0;
    while (end < tail.size() && tail[end] > echo / 2.0f) ++end;
    EXPECT_EQ(end, static_cast<size_t>(2048 + c.change - 1024));
  }
}

TEST_F(PitchDelayTest, GateLetsOneBeatInFourIntoTheLine) {
  engine->setAttribute(PD::kAttrGate, 2);  // "1/4 - - -"
  play(1.0f, 0.0f, 0.5f);
  const size_t beat = 22050;
  const std::vector<float> out = run(signals::dc(beat * 5, 1.0f));
  // The output is what enters the line: the gated input (the echo is not fed back).
  EXPECT_NEAR(out[32], 0.5f, 1e-6f);  // the start fade over the first 64 samples
  EXPECT_FLOAT_EQ(out[100], 1.0f);
  EXPECT_FLOAT_EQ(out[beat - 65], 1.0f);
  EXPECT_NEAR(out[beat - 32], 0.5f, 0.02f);  // fading over the open part's last 64 samples
  EXPECT_FLOAT_EQ(out[beat], 0.0f);
  EXPECT_EQ(signals::peak(out, beat, 3 * beat), 0.0);
  EXPECT_NEAR(out[4 * beat + 32], 0.5f, 0.02f);  // the next cycle fades in over 64 samples
  EXPECT_FLOAT_EQ(out[4 * beat + 100], 1.0f);
}

TEST_F(PitchDelayTest, GateMenuSetsTheOpenPartAndTheCycle) {
  struct Case {
    int gate;
    size_t open, cycle;  // samples at 120 BPM
  };
  for (const Case c : {Case{1, 22050, 22050}, Case{4, 11025, 11025}, Case{5, 11025, 44100},
                       Case{7, 5512, 5512}, Case{9, 5512, 11024}}) {
    SCOPED_TRACE(c.gate);
    SetUp();
    engine->setAttribute(PD::kAttrGate, c.gate);
    play(1.0f, 0.0f, 0.5f);
    const std::vector<float> out = run(signals::dc(c.cycle + 200, 1.0f));
    EXPECT_FLOAT_EQ(out[100], 1.0f);
    EXPECT_FLOAT_EQ(out[c.open - 65], 1.0f);
    EXPECT_NEAR(out[c.open - 32], 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(out[c.open - 1], 0.0f);  // each open part ends on a closed sample
    EXPECT_EQ(signals::peak(out, c.open - 1, c.cycle - c.open + 1), 0.0);
    EXPECT_NEAR(out[c.cycle + 32], 0.5f, 0.02f);  // the next cycle fades in over 64 samples
    EXPECT_FLOAT_EQ(out[c.cycle + 100], 1.0f);
  }
}

TEST_F(PitchDelayTest, LevelFollowerHoldsFullFeedback) {
  play(1.0f, 1.0f, 0.5f);
  const std::vector<float> out = run(signals::sine(440.0, kRate, 5 * 44100, 0.9));
  EXPECT_TRUE(signals::allFinite(out));
  EXPECT_LT(signals::peak(out, 4 * 44100), 1.6);
  EXPECT_GT(signals::rms(out, 4 * 44100), 0.3);
}

TEST_F(PitchDelayTest, InputFilterStartsOnTheModesFrequency) {
  // The inverted modes ("-Comb Q" here) start the filter on 1 - Pitch, as their clock does, so
  // the first block runs without a glide; with the gate on, the output shows the filtered input.
  for (int mode : {6, 10, 12}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(bench.create(FX_PITCH_DELAY));
    engine = static_cast<PD*>(bench.effect());
    engine->setAttribute(PD::kAttrMode, mode);
    engine->setAttribute(PD::kAttrGate, 1);
    const float p = 0.2f;
    play(1.0f, 0.0f, p);
    const std::vector<float> in = signals::noise(64, 0.5, 77);
    const std::vector<float> out = run(in);

    const int filterMode = mode == 10 ? OTDirectFilter::kComb : OTDirectFilter::kHighpass;
    const float frequency = mode >= 7 ? 1.0f - p : p;
    OTDirectFilter ref(bench.info());
    ref.prepare(filterMode, frequency, 0.99f);
    ref.clock(filterMode, frequency, 0.99f, 64);
    std::vector<float> l = in, r = in;
    ref.blockprocessReal(l.data(), r.data(), 64);
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(out[i], l[i] * i / 64.0f, 1e-6f) << i;
  }
}

// The input-level modes filter the input at fixed positions (0.10632, 0.16284, 0.21382, 0.29824:
// 149.87, 299.76, 500.19 and 1000.10 Hz), resonance 0.74, then the echo plays it back unshifted at
// 127/128. A sine at each corner is measured against a filter written here from the filter
// block's rules: the state-variable high-pass reads its grids at row 6.936 (0.666 to the power
// 0.9), all four corners in column 0 with fraction u = F x 20 / 44100, so its frequency
// coefficient is u x 0.304527 and its damping 0.601807 + u x 0.000798; the band-pass biquad
// takes alpha = (1 - 0.97 x 0.762621) sin w.
TEST_F(PitchDelayTest, InputLevelModesFilterAtTheirFixedCorners) {
  struct Case {
    int mode;
    double hz;
  };
  for (const Case c : {Case{19, 149.87}, Case{20, 299.76}, Case{21, 500.19}, Case{22, 1000.10}, Case{23, 149.87},
                       Case{24, 299.76}, Case{25, 500.19}, Case{26, 1000.10}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(bench.create(FX_PITCH_DELAY));
    engine = static_cast<PD*>(bench.effect());
    engine->setAttribute(PD::kAttrMode, c.mode);
    play(1.0f, 0.0f, 1.0f);  // Pitch 1: the input at full level
    const std::vector<float> in = signals::sine(c.hz, kRate, 66150, 0.25);
    const std::vector<float> out = run(in);

    std::vector<double> ref(in.size());
    if (c.mode <= 22) {
      const double u = c.hz * 20.0 / kRate, a = u * 0.304527, b = 0.601807 + u * 0.000798;
      double band = 0.0, low = 0.0, high = 0.0;
      for (size_t i = 0; i < in.size(); ++i) {
        band += a * high;
        low += a * band;
        high = in[i] - b * band - low;
        ref[i] = high;
      }
    } else {
      const double w = c.hz * 2.0 * M_PI / kRate, alpha = (1.0 - 0.97 * 0.762621) * std::sin(w);
      const double b0 = 0.5 * std::sin(w) / (1.0 + alpha), a1 = 2.0 * std::cos(w) / (1.0 + alpha),
                   a2 = (alpha - 1.0) / (1.0 + alpha);
      double x1 = 0.0, y1 = 0.0, y2 = 0.0;
      for (size_t i = 0; i < in.size(); ++i) {
        ref[i] = b0 * (in[i] - x1) + a1 * y1 + a2 * y2;
        x1 = in[i];
        y2 = y1;
        y1 = ref[i];
      }
    }
    double sum = 0.0;
    for (size_t i = 44100; i < ref.size(); ++i) sum += ref[i] * ref[i];
    const double expected = 127.0 / 128.0 * std::sqrt(sum / 22050.0);
    EXPECT_NEAR(signals::toDb(signals::rms(out, 44100) / expected), 0.0, 0.1);
  }
}

TEST_F(PitchDelayTest, ReadsStayInsideTheLineAcrossTempoJumps) {
  bench.setTempo(45.0);
  play(0.0f, 0.8f, 0.3f);  // "1/2": two beats, half the line
  run(signals::noise(44100, 0.5));
  const uint32_t longLine = engine->getLineLength();
  bench.setTempo(480.0);  // the line shrinks below the delay still held by the ramp
  std::vector<float> out = run(signals::noise(8192, 0.5, 9));
  EXPECT_LT(engine->getLineLength(), longLine);
  EXPECT_TRUE(signals::allFinite(out));
  EXPECT_LT(signals::peak(out), 4.0);
  EXPECT_LT(engine->getDelay(0), engine->getLineLength());
  bench.setTempo(45.0);
  out = run(signals::noise(8192, 0.5, 10));
  EXPECT_TRUE(signals::allFinite(out));
}

TEST(PitchDelayTexts, ValueTextsFollowTimeModeAndMode) {
  EngineBench bench(kRate, 120.0);
  ASSERT_TRUE(bench.create(FX_PITCH_DELAY));
  OTEffect& e = *bench.effect();
  char text[32];
  e.setAttribute(PD::kAttrTimeModeLeft, PD::kFree);
  e.getParameterValueString(PD::kDelayLeft, 1.0f, text);
  EXPECT_STREQ(text, "46.00 ms");  // 2048 samples
  e.getParameterValueString(PD::kDelayLeft, 0.0f, text);
  EXPECT_STREQ(text, "546 ms");  // 22050 + 2048 samples
  e.setAttribute(PD::kAttrMode, 13);
  e.getParameterValueString(PD::kDelayLeft, 1.0f, text);
  EXPECT_STREQ(text, "1.00 ms");  // 64 samples
  e.getParameterValueString(PD::kDelayRight, 0.5f, text);
  EXPECT_STREQ(text, "1/16");
  e.setAttribute(PD::kAttrTimeModeRight, PD::kSyncTP);
  e.getParameterValueString(PD::kDelayRight, 0.0f, text);
  EXPECT_STREQ(text, "1/2P");
  e.getParameterValueString(PD::kFeedback, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
  e.getParameterValueString(PD::kPitch, 0.0f, text);
  EXPECT_STREQ(text, "-100.00");
  e.setAttribute(PD::kAttrMode, 99);
  EXPECT_EQ(e.getAttribute(PD::kAttrMode), 26);
  EXPECT_STREQ(e.name, "PitchDelay");
}

}  // namespace
