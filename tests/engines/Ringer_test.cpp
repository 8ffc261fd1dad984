// The Ringmodulator measured with Goertzel filters: a 1 kHz sine times a 300 Hz sine gives
// sidebands at 700 and 1300 Hz with the input gone; VCA blends in the rectified modulator,
// which restores part of the input. Also the pitch mapping, filter targets and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Ringer.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using R = OTRinger;
constexpr double kRingRate = 44100.0;
using signals::kPi;

class RingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    ASSERT_TRUE(bench->create(FX_RINGMODULATOR));
    engine = static_cast<R*>(bench->effect());
  }
  // A 0.5 sine at 1 kHz through a 300 Hz modulator ("Lo" range) with the VCA blend vca; the
  // second second of output, left channel.
  std::vector<float> modulate(float vca) {
    engine->setAttribute(0, R::kLo);
    bench->setParameter(R::kPitch, 0.99f);  // 3 + 297 Hz
    bench->setParameter(R::kVCA, vca);
    bench->switchOn();
    std::vector<float> l = signals::sine(1000.0, kRingRate, 88200, 0.5), r = l;
    bench->process(l, r);
    return std::vector<float>(l.begin() + 44100, l.end());
  }
  std::unique_ptr<EngineBench> bench;
  R* engine = nullptr;
};

TEST_F(RingerTest, RingModulationLeavesOnlyTheSidebands) {
  const std::vector<float> y = modulate(0.0f);
  EXPECT_NEAR(signals::goertzel(y, 700.0, kRingRate), 0.25, 0.01);
  EXPECT_NEAR(signals::goertzel(y, 1300.0, kRingRate), 0.25, 0.01);
  EXPECT_LT(signals::goertzel(y, 1000.0, kRingRate), 0.002);  // the input itself is gone
  EXPECT_LT(signals::goertzel(y, 300.0, kRingRate), 0.002);   // and so is the modulator
}

TEST_F(RingerTest, VcaRestoresPartOfTheInput) {
  // |sin| = 2/pi - 4/pi * (cos(2wt)/3 + ...): the input comes back at 2/pi, the sidebands
  // move to +-600 Hz.
  const std::vector<float> full = modulate(1.0f);
  EXPECT_NEAR(signals::goertzel(full, 1000.0, kRingRate), 0.5 * 2.0 / kPi, 0.01);
  EXPECT_NEAR(signals::goertzel(full, 400.0, kRingRate), 0.5 * 2.0 / (3.0 * kPi), 0.01);
  EXPECT_NEAR(signals::goertzel(full, 1600.0, kRingRate), 0.5 * 2.0 / (3.0 * kPi), 0.01);
  EXPECT_LT(signals::goertzel(full, 700.0, kRingRate), 0.003);
  SetUp();
  const std::vector<float> half = modulate(0.5f);
  EXPECT_NEAR(signals::goertzel(half, 1000.0, kRingRate), 0.25 * 2.0 / kPi, 0.01);
  EXPECT_NEAR(signals::goertzel(half, 700.0, kRingRate), 0.125, 0.01);
}

TEST_F(RingerTest, AmtAddsTheSecondAndThirdHarmonics) {
  engine->setAttribute(0, R::kLo);
  bench->setParameter(R::kPitch, 0.99f);
  bench->setParameter(R::kAmt, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::sine(2000.0, kRingRate, 88200, 0.5), r = l;
  bench->process(l, r);
  const std::vector<float> y(l.begin() + 44100, l.end());
  for (double f : {1700.0, 2300.0, 1400.0, 2600.0, 1100.0, 2900.0}) EXPECT_GT(signals::goertzel(y, f, kRingRate), 0.15) << f;
}

TEST_F(RingerTest, WaveformMorphReadsSineTriangleSquareAndSaw) {
  // On a DC input the output is the modulator itself, at 300 Hz. The stops of the morph differ
  // in their harmonics: the sine has none, the triangle odd ones falling as 1/n^2, the square
  // odd ones as 1/n, the saw even ones too. A quarter of the way from the sine to the triangle
  // carries a quarter of the triangle's third harmonic (0.25 x 1/9 of a fundamental of about
  // 0.75 + 0.25 x 0.8 of the sine's).
  struct Case {
    float waveform;
    double secondBelow, thirdAbove, thirdBelow;  // ratios to the fundamental
  };
  for (const Case c : {Case{0.0f, 0.01, 0.0, 0.01}, Case{0.05f, 0.01, 0.018, 0.029}, Case{0.2f, 0.01, 0.09, 0.13},
                       Case{0.4f, 0.01, 0.3, 0.37}, Case{0.6f, 1.0, 0.1, 1.0}}) {
    SCOPED_TRACE(c.waveform);
    SetUp();
    engine->setAttribute(0, R::kLo);
    bench->setParameter(R::kPitch, 0.99f);
    bench->setParameter(R::kWaveform, c.waveform);
    bench->switchOn();
    std::vector<float> l = signals::dc(88200, 0.5f), r = l;
    bench->process(l, r);
    const std::vector<float> y(l.begin() + 44100, l.end());
    const double first = signals::goertzel(y, 300.0, kRingRate);
    const double second = signals::goertzel(y, 600.0, kRingRate) / first;
    const double third = signals::goertzel(y, 900.0, kRingRate) / first;
    EXPECT_LT(second, c.secondBelow);
    EXPECT_GT(third, c.thirdAbove);
    EXPECT_LT(third, c.thirdBelow);
    if (c.waveform == 0.6f) {
      EXPECT_GT(second, 0.25);  // the saw's even harmonics
    }
  }
}

TEST_F(RingerTest, EachChannelsLimiterHoldsItsLevelNearOne) {
  // A 3 Hz modulator on DC with the VCA at 1: the output is the input times |m|. A quiet run
  // gives |m|; a loud left channel then follows an envelope with the coefficient
  // 0.01^(200 / 44100) and is divided by it where it passes 1, while the quiet right channel
  // keeps its own envelope below 1 and passes untouched.
  auto play = [&](float left, float right) {
    SetUp();
    engine->setAttribute(0, R::kLo);
    bench->setParameter(R::kPitch, 0.0f);
    bench->setParameter(R::kVCA, 1.0f);
    bench->switchOn();
    std::vector<float> l = signals::dc(8000, left), r = signals::dc(8000, right);
    bench->process(l, r);
    return std::pair{l, r};
  };
  const std::vector<float> m = play(0.25f, 0.25f).first;
  const auto [l, r] = play(3.0f, 0.5f);
  const double c = std::pow(0.01, 200.0 / 44100.0);
  double envelope = 0.0;
  for (size_t i = 0; i < m.size(); ++i) {
    const double y = 3.0 * m[i] / 0.25;
    envelope = (envelope - y) * c + y;
    const double want = envelope > 1.0 ? y / envelope : y;
    ASSERT_NEAR(l[i], want, 2e-4 * std::max(1.0, want)) << i;
    ASSERT_NEAR(r[i], 0.5 * m[i] / 0.25, 1e-5) << i;
  }
  EXPECT_NEAR(l[3675], 1.0, 0.01);  // the modulator's peak: 3 held to 1
}

TEST_F(RingerTest, SwitchingOnAgainRestartsTheModulator) {
  // The oscillators start from phase 0, the smoothing filters from rest and the ramps at their
  // targets, so a second start on the same input sounds like the first; a pitch sent before it
  // is there at once, not glided toward.
  engine->setAttribute(0, R::kLo);
  bench->setParameter(R::kPitch, 0.3f);
  bench->setParameter(R::kAmt, 0.5f);
  bench->setParameter(R::kWaveform, 0.5f);
  bench->switchOn();
  const std::vector<float> in = signals::sine(440.0, kRingRate, 3000, 0.5);
  std::vector<float> first = in, r = in;
  bench->process(first, r);
  bench->setParameter(R::kPitch, 0.6f);
  bench->setParameter(R::kWaveform, 0.1f);
  std::vector<float> l(777, 0.25f), r2 = l;
  bench->process(l, r2);
  bench->setParameter(R::kPitch, 0.3f);
  bench->setParameter(R::kWaveform, 0.5f);
  bench->switchOn();
  std::vector<float> second = in;
  r = in;
  bench->process(second, r);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(second[i], first[i]) << i;
}

TEST_F(RingerTest, VcaAndAmtChangesRampOverOneControlPeriod) {
  // The output is linear in the VCA blend, so a change from 0 to 1 at a control tick moves the
  // output from the all-0 render to the all-1 render by (j + 1) / 64 at the j-th sample after
  // the tick, and stays on the all-1 render from the next tick on. The harmonics' level passes
  // the smoothing filter first, so there only the arrival is checked, once the filter has let
  // the ramp's trace go.
  for (const unsigned param : {unsigned{R::kVCA}, unsigned{R::kAmt}}) {
    SCOPED_TRACE(param);
    auto render = [&](float before, float after) {
      SetUp();
      bench->setSubBlockSizes({64});
      engine->setAttribute(0, R::kLo);
      bench->setParameter(R::kPitch, 0.3f);
      bench->setParameter(param, before);
      bench->switchOn();
      std::vector<float> head = signals::dc(640, 0.5f), r = head;
      bench->process(head, r);
      bench->setParameter(param, after);
      std::vector<float> tail = signals::dc(256, 0.5f);
      r = tail;
      bench->process(tail, r);
      return tail;
    };
    const std::vector<float> zero = render(0.0f, 0.0f), one = render(1.0f, 1.0f), change = render(0.0f, 1.0f);
    for (size_t j = param == R::kVCA ? 0 : 128; j < change.size(); ++j) {
      const float v = j < 64 ? static_cast<float>(j + 1) / 64.0f : 1.0f;
      ASSERT_NEAR(change[j], zero[j] + (one[j] - zero[j]) * v, 1e-5f) << j;
    }
  }
}

TEST_F(RingerTest, PitchRangesAndFilterTargets) {
  struct Case {
    int range;
    float v;
    double hz;
    const char* text;
  };
  for (const Case c : {Case{R::kHi, 0.0f, 16.3516, "12.00"}, Case{R::kHi, 1.0f, 2093.0, "96.00"},
                       Case{R::kHi, 0.5f, 184.997, "54.00"}, Case{R::kLo, 0.0f, 3.0, "0.00"},
                       Case{R::kLo, 1.0f, 303.0, "100.00"}}) {
    engine->setAttribute(0, c.range);  // switching re-sends the pitch
    engine->setParameter(R::kPitch, c.v);
    EXPECT_NEAR(engine->pitchTarget(), c.hz, c.hz * 2e-4) << c.range << " " << c.v;
    char text[32];
    engine->getParameterValueString(R::kPitch, c.v, text);
    EXPECT_STREQ(text, c.text);
  }
  engine->setAttribute(0, R::kHi);
  engine->setParameter(R::kPitch, 1.0f);
  engine->setAttribute(0, R::kLo);
  EXPECT_NEAR(engine->pitchTarget(), 303.0, 1e-3);
  for (auto [v, f] : {std::pair{0.0f, 1.0}, std::pair{1.0f, 0.08}, std::pair{0.5f, 0.9425}}) {
    engine->setParameter(R::kWaveform, v);
    EXPECT_NEAR(engine->filterTarget(), f, 1e-6) << v;
  }
  char text[32];
  engine->getParameterValueString(R::kVCA, 0.25f, text);
  EXPECT_STREQ(text, "25.00");
  EXPECT_EQ(engine->getDefaultValue(0), 0.0f);
  EXPECT_EQ(engine->getDefaultValue(3), 0.0f);
}

}  // namespace
