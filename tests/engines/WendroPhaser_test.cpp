// The Phaser against the response of its all-pass chain worked out on paper: notch positions
// that move with Phase between the corner settings and follow the sine-shaped law between them,
// depth and feedback (one sample late, either polarity), and the control-rate behaviour of Width
// and of the first period's feedback.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/WendroPhaser.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using P = OTWendroPhaser;
using cd = std::complex<double>;

constexpr double kPhaserRate = 44100.0;
// The sweep's corners: the chain turns half a way at 880 Hz at one end and at 3200 Hz at the other.
constexpr double kLowerCornerHz = 880.0, kUpperCornerHz = 3200.0;

// All-pass coefficient at a corner frequency in Hz: f as a fraction of the rate, a = (1-f)/(1+f).
double cornerCoefficient(double hz, double rate) {
  const double f = hz / rate;
  return (1.0 - f) / (1.0 + f);
}

// Magnitude of depth * chain + 0.75 dry, the chain being `stages` all-passes (z^-1 - a)/(1 - a z^-1)
// with the chain output fed back one sample later with gain g.
double modelGain(double freq, double a, int stages, double depth, double g, double rate = kPhaserRate) {
  const cd z1 = std::polar(1.0, -2.0 * signals::kPi * freq / rate);
  const cd stage = (z1 - a) / (1.0 - a * z1);
  const cd chain = std::pow(stage, stages);
  const cd last = chain / (1.0 - g * z1 * chain);
  return std::abs(depth * last + 0.75);
}

// Frequency where each stage lags by the given angle: a stage's lag rises monotonically from 0
// to 180 degrees, so bisect on it.
double stageLagFrequency(double a, double lag, double rate = kPhaserRate) {
  auto stageLag = [&](double f) {
    const cd z1 = std::polar(1.0, -2.0 * signals::kPi * f / rate);
    const double l = -std::arg((z1 - a) / (1.0 - a * z1));
    return l < 0.0 ? l + 2.0 * signals::kPi : l;
  };
  double lo = 1.0, hi = rate / 2 - 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (stageLag(mid) < lag ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Lowest frequency where the chain's phase reaches -180 degrees (the first notch at depth 0.75).
double firstNotch(double a, int stages, double rate = kPhaserRate) {
  return stageLagFrequency(a, signals::kPi / stages, rate);
}

// The top notch of eight stages, where the chain lags 3.5 turns (7/8 of a half turn a stage),
// for the all-pass set to hz.
double topNotchOfEight(double hz) {
  return stageLagFrequency(cornerCoefficient(hz, kPhaserRate), 7.0 * signals::kPi / 8.0);
}

// The setting in Hz whose top notch of eight stages lies at notchHz (the notch rises with it).
double settingForTopNotch(double notchHz) {
  double lo = 100.0, hi = 10000.0;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    (topNotchOfEight(mid) < notchHz ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

class PhaserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_PHASER));
    engine = static_cast<P*>(bench.effect());
  }

  void play(float phase, float feedback, float depth, int stageOption = 0, int polarity = 0) {
    engine->setAttribute(P::kAttrStages, stageOption);
    engine->setAttribute(P::kAttrPolarity, polarity);
    bench.setParameter(P::kPhase, phase);
    bench.setParameter(P::kFeedback, feedback);
    bench.setParameter(P::kDepth, depth);
    bench.setParameter(P::kWidth, 0.0f);
    bench.switchOn();
  }

  // Gain of the left channel at freq, settled for 0.2 s, measured over 0.2 s.
  double gainAt(double freq) {
    const size_t settle = 8820, measure = 8820;
    std::vector<float> l = signals::sine(freq, kPhaserRate, settle + measure, 0.3), r = l;
    bench.process(l, r);
    return signals::goertzel(l, freq, kPhaserRate, settle, measure) / 0.3;
  }

  EngineBench bench{static_cast<float>(kPhaserRate), 120.0};
  P* engine = nullptr;
};

TEST_F(PhaserTest, NotchSitsWhereTheChainTurnsHalfAWayAtEachCorner) {
  struct Corner {
    float phase;
    double hz;
  };
  for (const Corner c : {Corner{0.25f, kLowerCornerHz}, Corner{0.75f, kUpperCornerHz}}) {
    SCOPED_TRACE(c.phase);
    play(c.phase, 0.0f, 0.75f);
    const double a = cornerCoefficient(c.hz, kPhaserRate);
    const double notch = std::round(firstNotch(a, 3) / 5.0) * 5.0;  // on the 5 Hz grid
    const double measured = gainAt(notch);
    EXPECT_NEAR(measured, modelGain(notch, a, 3, 0.75, 0.0), 0.005);
    EXPECT_LT(signals::toDb(measured), -25.0);
    EXPECT_NEAR(gainAt(notch / 4.0), modelGain(notch / 4.0, a, 3, 0.75, 0.0), 0.01);
  }
  // The notch moves up between the corners, and the middle setting lies between them.
  const double low = firstNotch(cornerCoefficient(kLowerCornerHz, kPhaserRate), 3);
  const double high = firstNotch(cornerCoefficient(kUpperCornerHz, kPhaserRate), 3);
  EXPECT_GT(high, 2.0 * low);
  play(0.5f, 0.0f, 0.75f);
  const double mid = std::round(firstNotch(cornerCoefficient(0.5 * (kLowerCornerHz + kUpperCornerHz), kPhaserRate), 3) / 5.0) * 5.0;
  EXPECT_GT(mid, low);
  EXPECT_LT(mid, high);
  EXPECT_LT(signals::toDb(gainAt(mid)), -25.0);
}

// Between the corners the setting follows a parabolic sine with its correction step: at the
// eighth turns the correction moves it by 49 Hz, where the quarter turns leave it alone. The
// notch is found on a 5 Hz grid and turned back into the setting that puts it there.
TEST_F(PhaserTest, SettingFollowsTheCorrectedSineBetweenTheCorners) {
  auto law = [](double phase) {
    const double theta = 2.0 * signals::kPi * phase - signals::kPi;
    const double s0 = (1.2732395 - 0.4052847 * std::fabs(theta)) * theta;
    const double s = s0 + 0.225 * (std::fabs(s0) * s0 - s0);
    return 880.0 + (s + 1.0) * (3200.0 - 880.0) / 2.0;
  };
  for (const float phase : {0.125f, 0.375f, 0.625f, 0.875f}) {
    SCOPED_TRACE(phase);
    play(phase, 0.0f, 0.75f, 5);  // eight stages, no feedback: an exact null where the chain lags 3.5 turns
    const double expected = law(phase);
    const double centre = std::round(topNotchOfEight(expected) / 5.0) * 5.0;
    double notch = centre, lowest = 1e30;
    for (double f = centre - 150.0; f <= centre + 150.0; f += 5.0) {
      const double g = gainAt(f);
      if (g < lowest) lowest = g, notch = f;
    }
    EXPECT_LT(signals::toDb(lowest), -30.0);
    EXPECT_NEAR(settingForTopNotch(notch), expected, 5.0) << "notch at " << notch << " Hz";
  }
}

TEST_F(PhaserTest, ResponseFollowsTheChainWithFeedbackStagesAndPolarity) {
  struct Case {
    int stageOption;
    float feedback;
    int polarity;
    float depth;
  };
  const Case cases[] = {{0, 0.5f, 0, 0.7f}, {3, 0.7f, 0, 0.7f}, {5, 0.7f, 1, 1.0f}, {1, 1.0f, 1, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stages " << c.stageOption + 3 << " feedback " << c.feedback);
    play(0.25f, c.feedback, c.depth, c.stageOption, c.polarity);
    const double a = cornerCoefficient(kLowerCornerHz, kPhaserRate);
    const double g = 0.9 * c.feedback * (c.polarity ? -1.0 : 1.0);
    for (double f : {100.0, 300.0, 700.0, 1500.0, 4000.0, 9000.0}) {
      const double expected = modelGain(f, a, c.stageOption + 3, c.depth, g);
      EXPECT_NEAR(gainAt(f), expected, 0.01 + 0.01 * expected) << f;
    }
  }
}

TEST_F(PhaserTest, DepthZeroLeavesThreeQuartersOfTheInput) {
  play(0.3f, 0.8f, 0.0f);
  std::vector<float> in = signals::noise(3000, 0.5), l = in, r = in;
  bench.process(l, r);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(l[i], 0.75f * (in[i] + 1e-10f)) << i;
}

TEST_F(PhaserTest, FirstPeriodStartsAtRawFeedbackAndSettlesAtNineTenths) {
  play(0.3f, 1.0f, 0.7f);
  EXPECT_EQ(engine->feedbackNow(), 1.0);
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  bench.process(l, r);
  EXPECT_NEAR(engine->feedbackNow(), 0.9, 1e-9);
  bench.process(l, r);
  EXPECT_NEAR(engine->feedbackNow(), 0.9, 1e-9);
}

TEST_F(PhaserTest, WidthActsOnlyWhenPhaseIsSetAgain) {
  engine->setParameter(P::kPhase, 0.25f);
  EXPECT_EQ(engine->coefficientTarget(0), engine->coefficientTarget(1));
  engine->setParameter(P::kWidth, 1.0f);  // a quarter turn ahead
  EXPECT_EQ(engine->coefficientTarget(0), engine->coefficientTarget(1));
  engine->setParameter(P::kPhase, 0.25f);
  // Left at the lower corner, right a quarter turn on: the middle.
  EXPECT_FLOAT_EQ(engine->coefficientTarget(0), static_cast<float>(cornerCoefficient(kLowerCornerHz, kPhaserRate)));
  const double middle = 0.5 * (kLowerCornerHz + kUpperCornerHz);
  EXPECT_NEAR(engine->coefficientTarget(1), cornerCoefficient(middle, kPhaserRate), 1e-4);
  // Past the top of the turn the right channel wraps one turn back.
  engine->setParameter(P::kPhase, 0.75f);
  EXPECT_NEAR(engine->coefficientTarget(1), cornerCoefficient(middle, kPhaserRate), 1e-4);
}

// At Width 0 a Phase move while playing glides both channels alike: the same input gives the
// same output on both sides.
TEST_F(PhaserTest, PhaseMovedWhilePlayingGlidesBothChannels) {
  play(0.25f, 0.5f, 0.75f);
  std::vector<float> l = signals::noise(4410, 0.3), r = l;
  bench.process(l, r);
  bench.setParameter(P::kPhase, 0.75f);
  l = signals::noise(8820, 0.3, 5);
  r = l;
  bench.process(l, r);
  EXPECT_EQ(l, r);
}

TEST_F(PhaserTest, CoefficientsKeepTheirPlaceAfterARateChangeUntilPhaseMoves) {
  engine->setParameter(P::kPhase, 0.25f);
  const float before = engine->coefficientTarget(0);
  bench.setSampleRate(22050.0f);
  EXPECT_EQ(engine->coefficientTarget(0), before);
  engine->setParameter(P::kPhase, 0.25f);
  EXPECT_FLOAT_EQ(engine->coefficientTarget(0), static_cast<float>(cornerCoefficient(kLowerCornerHz, 22050.0)));
}

TEST_F(PhaserTest, AttributesClampToTheirLists) {
  // A new phaser stands at Phase 0.2 and at 0.7 on its other knobs.
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(engine->values[i], i == P::kPhase ? 0.2f : 0.7f) << i;
  EXPECT_EQ(engine->getAttribute(P::kAttrStages), 0);
  engine->setAttribute(P::kAttrPolarity, 1);
  EXPECT_EQ(engine->getAttribute(P::kAttrPolarity), 1);
  engine->setAttribute(P::kAttrStages, 9);
  EXPECT_EQ(engine->getAttribute(P::kAttrStages), 5);
  engine->setAttribute(P::kAttrStages, -2);
  EXPECT_EQ(engine->getAttribute(P::kAttrStages), 0);
  std::vector<std::string> opts;
  engine->getAttributeOptions(P::kAttrStages, opts);
  EXPECT_EQ(opts.front(), "3 Stages");
  EXPECT_EQ(opts.back(), "8 Stages");
  EXPECT_EQ(engine->numParams, 5u);
  const char* names[] = {"Phase", "Feedback", "Depth", "Width", "no name set"};
  for (unsigned int i = 0; i < 5; ++i) EXPECT_STREQ(engine->paramnames[i], names[i]) << i;
}

}  // namespace
