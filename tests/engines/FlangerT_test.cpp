// The Flanger on impulses and sines: the echo position of each side's time mode, feedback
// repeats falling by 0.9 x Feedback per pass (alternating with "Inverse"), the envelope
// follower taming loud echoes, the one-knob filter and the rings surviving tempo changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/FlangerT.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using Fl = OTFlangerT;
using enginetest::kRate;

class FlangerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_FLANGER));
    engine = static_cast<Fl*>(bench.effect());
    bench.setRandomSubBlocks(5);
  }

  void play(float delayLeft, float delayRight, float feedback, float filter = 0.5f) {
    bench.setParameter(Fl::kDelayLeft, delayLeft);
    bench.setParameter(Fl::kDelayRight, delayRight);
    bench.setParameter(Fl::kFeedback, feedback);
    bench.setParameter(Fl::kFilter, filter);
    bench.switchOn();
  }

  // The input as the engine's open filter pair (Filter 0.5, Low Q) leaves it.
  std::vector<float> openFiltered(std::vector<float> in) {
    OTDirectFilter lp(bench.info()), hp(bench.info());
    lp.prepare(OTDirectFilter::kLowpass, 1.0f, 0.02f);
    hp.prepare(OTDirectFilter::kHighpass, 0.0f, 0.02f);
    std::vector<float> other = in;
    lp.blockprocessReal(in.data(), other.data(), static_cast<int>(in.size()));
    hp.blockprocessReal(in.data(), other.data(), static_cast<int>(in.size()));
    return in;
  }

  EngineBench bench{kRate, 120.0};
  Fl* engine = nullptr;
};

// Flanger: trunc(44.1 x (1 + 19 v^2)) samples; Chorus: trunc((0.02 + 0.029 v) x 44100).
TEST_F(FlangerTest, ImpulseReturnsAfterEachSidesTimeModeDelay) {
  struct Case {
    int modeLeft;
    float valueLeft;
    size_t left;
    int modeRight;
    float valueRight;
    size_t right;
  };
  const Case cases[] = {{Fl::kFlanger, 0.0f, 44, Fl::kChorus, 1.0f, 2160},
                        {Fl::kFlanger, 0.5f, 253, Fl::kChorus, 0.5f, 1521},
                        {Fl::kFlanger, 1.0f, 882, Fl::kFlanger, 0.3f, 119},
                        {Fl::kChorus, 0.0f, 882, Fl::kChorus, 0.2f, 1137}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " / " << c.right);
    engine->setAttribute(Fl::kAttrModeLeft, c.modeLeft);
    engine->setAttribute(Fl::kAttrModeRight, c.modeRight);
    play(c.valueLeft, c.valueRight, 0.0f);
    const std::vector<float> in = signals::impulse(6000, 0, 0.3f);
    const std::vector<float> filtered = openFiltered(in);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    for (size_t k = 0; k < in.size(); ++k) {
      ASSERT_NEAR(l[k], k >= c.left ? filtered[k - c.left] : 0.0f, 1e-6f) << k;
      ASSERT_NEAR(r[k], k >= c.right ? filtered[k - c.right] : 0.0f, 1e-6f) << k;
    }
  }
  engine->setAttribute(Fl::kAttrModeLeft, Fl::kFlanger);
  char text[32];
  engine->getParameterValueString(Fl::kDelayLeft, 0.0f, text);
  EXPECT_STREQ(text, "1.00 ms");
  engine->getParameterValueString(Fl::kDelayRight, 1.0f, text);
  EXPECT_STREQ(text, "48.98 ms");
}

TEST_F(FlangerTest, FeedbackRepeatsFallByTheFeedbackFactorPerPass) {
  struct Case {
    float feedback;
    int polarity;
  };
  for (const Case c : {Case{0.58f, 0}, Case{1.0f, 1}, Case{0.3f, 0}}) {
    SCOPED_TRACE(c.feedback);
    engine->setAttribute(Fl::kAttrPolarity, c.polarity);
    play(0.5f, 0.5f, c.feedback);
    const size_t d = Fl::getSamplesForSyncMode(Fl::kFlanger, bench.info(), 0.5f);
    const std::vector<float> in = signals::impulse(d * 6 + 10, 0, 0.2f);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    // A feedback comb on the filtered input: every pass returns g times the previous one.
    const double g = 0.9 * c.feedback * (c.polarity ? -1.0 : 1.0);
    const std::vector<float> f = openFiltered(in);
    for (size_t n = 0; n < in.size(); ++n) {
      double expected = 0.0, weight = 1.0;
      for (size_t pass = 1; pass * d <= n; ++pass, weight *= g) expected += weight * f[n - pass * d];
      ASSERT_NEAR(l[n], expected, 1e-5) << n;
    }
    EXPECT_GT(std::fabs(l[5 * d + 2]), 0.2 * std::pow(std::fabs(g), 4) * 0.5);  // the fifth pass is there
  }
}

TEST_F(FlangerTest, EnvelopeFollowerTamesLoudEchoesOnly) {
  play(0.2f, 0.2f, 0.0f);
  const size_t d = Fl::getSamplesForSyncMode(Fl::kFlanger, bench.info(), 0.2f);
  auto gain = [&](double amplitude) {
    std::vector<float> in = signals::sine(1000.0, kRate, 8820, amplitude), l = in, r = in;
    bench.process(l, r);
    return signals::rms(l, 4410) / signals::rms(in, 4410 - d);
  };
  EXPECT_NEAR(gain(0.1), 1.0, 0.02);  // envelope below 0.2: untouched
  // Envelope around 0.64 for a full-scale sine: the echo is divided by about 1.44.
  const double loud = gain(1.0);
  EXPECT_LT(loud, 0.75);
  EXPECT_GT(loud, 0.6);
}

// The follower covers 99 % of a step in 2.8 ms, rising and falling alike. Each loud echo sample
// gives the envelope back as |echo| / |output| - 0.8, and two neighbours give the share c the
// envelope keeps of its distance to the new level: env = (env' - |echo|) c + |echo|.
TEST_F(FlangerTest, EnvelopeFollowerCoversNinetyNinePercentOfAStepIn2Point8Ms) {
  const double stepMs = 2.8;
  play(0.2f, 0.2f, 0.0f);
  const size_t d = Fl::getSamplesForSyncMode(Fl::kFlanger, bench.info(), 0.2f);
  const std::vector<float> in = signals::sine(1000.0, kRate, 4410, 1.2);
  const std::vector<float> filtered = openFiltered(in);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  double sum[2] = {0.0, 0.0};
  int count[2] = {0, 0};
  double previous = 0.0;
  for (size_t k = d + 1; k < in.size(); ++k) {
    const double level = std::fabs(filtered[k - d]);
    const double env = level / std::fabs(l[k]) - 0.8;
    if (env > 0.25 && previous > 0.25 && std::fabs(previous - level) > 0.05) {
      const int rising = level > previous ? 1 : 0;
      sum[rising] += (env - level) / (previous - level);
      ++count[rising];
    }
    previous = env;
  }
  for (int rising : {0, 1}) {
    SCOPED_TRACE(rising ? "rising" : "falling");
    ASSERT_GT(count[rising], 500);
    const double c = sum[rising] / count[rising];
    EXPECT_NEAR(1000.0 * std::log(0.01) / std::log(c) / kRate, stepMs, 0.02);
  }
}

// Q sets the resonance of both filters: 0.02, 0.45 and 0.83. At Filter 0.35 the low-pass sits
// at 3.17 kHz (position 0.7 squared), the high-pass at its 20 Hz end.
TEST_F(FlangerTest, QSetsTheResonanceOfBothFilters) {
  struct Case {
    int q;
    float resonance;
  };
  double lowQPeak = 0.0;
  for (const Case c : {Case{Fl::kLowQ, 0.02f}, Case{Fl::kMidQ, 0.45f}, Case{Fl::kHighQ, 0.83f}}) {
    SCOPED_TRACE(c.q);
    engine->setAttribute(Fl::kAttrQ, c.q);
    play(0.2f, 0.2f, 0.0f, 0.35f);
    const size_t d = Fl::getSamplesForSyncMode(Fl::kFlanger, bench.info(), 0.2f);
    std::vector<float> in = signals::impulse(4000, 0, 0.3f), l = in, r = in;
    bench.process(l, r);
    OTDirectFilter lp(bench.info()), hp(bench.info());
    const float x1 = 2.0f * 0.35f;
    lp.prepare(OTDirectFilter::kLowpass, x1 * x1, c.resonance);
    hp.prepare(OTDirectFilter::kHighpass, 0.0f, c.resonance);
    std::vector<float> want = in, other = in;
    lp.blockprocessReal(want.data(), other.data(), static_cast<int>(want.size()));
    hp.blockprocessReal(want.data(), other.data(), static_cast<int>(want.size()));
    for (size_t k = 0; k < in.size(); ++k) ASSERT_NEAR(l[k], k >= d ? want[k - d] : 0.0f, 1e-6f) << k;
    // More resonance lifts the low-pass corner.
    const double corner = signals::goertzel(l, 3167.0, kRate, 0, l.size());
    if (c.q == Fl::kLowQ) lowQPeak = corner;
    if (c.q == Fl::kHighQ) {
      EXPECT_GT(signals::toDb(corner / lowQPeak), 3.0);
    }
  }
}

TEST_F(FlangerTest, FilterKnobClosesLowpassBelowAndRaisesHighpassAbove) {
  auto gainAt1k = [&](float filter) {
    play(0.2f, 0.2f, 0.0f, filter);
    std::vector<float> in = signals::sine(1000.0, kRate, 13230, 0.3), l = in, r = in;
    bench.process(l, r);
    return signals::goertzel(l, 1000.0, kRate, 4410, 8820) / 0.3;
  };
  EXPECT_NEAR(signals::toDb(gainAt1k(0.5f)), 0.0, 1.0);
  EXPECT_LT(signals::toDb(gainAt1k(0.0f)), -60.0);
  EXPECT_LT(signals::toDb(gainAt1k(1.0f)), -30.0);
}

// The knob turned while the Flanger plays moves its filters too, after they have settled.
TEST_F(FlangerTest, FilterKnobTurnedWhilePlayingClosesTheLowpass) {
  play(0.2f, 0.2f, 0.0f, 0.5f);
  std::vector<float> quiet(4410, 0.0f), other = quiet;
  bench.process(quiet, other);
  bench.setParameter(Fl::kFilter, 0.0f);
  std::vector<float> l = signals::sine(1000.0, kRate, 13230, 0.3), r = l;
  bench.process(l, r);
  EXPECT_LT(signals::toDb(signals::goertzel(l, 1000.0, kRate, 4410, 8820) / 0.3), -60.0);
}

// The glide lasts 3, 2 or 1 ms by Q, in whole control ticks (at least one): at 44.1 kHz a
// 64-sample tick is 1.45 ms, at 96 kHz 0.667 ms.
TEST_F(FlangerTest, FilterGlideTimeFollowsQ) {
  struct Case {
    float rate;
    int q;
    int ticks;  // trunc(ticks per ms x 3, 2, 1 ms), at least 1: 0.689 ticks per ms at 44.1 kHz
  };
  const Case cases[] = {{44100.0f, Fl::kLowQ, 2},  {44100.0f, Fl::kMidQ, 1}, {44100.0f, Fl::kHighQ, 1},
                        {96000.0f, Fl::kLowQ, 4},  {96000.0f, Fl::kMidQ, 3}, {96000.0f, Fl::kHighQ, 1},
                        {192000.0f, Fl::kLowQ, 9}, {192000.0f, Fl::kMidQ, 6}, {192000.0f, Fl::kHighQ, 3}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, Q " << c.q);
    bench.setSampleRate(c.rate);
    engine->setAttribute(Fl::kAttrQ, c.q);
    play(0.2f, 0.2f, 0.0f, 0.5f);
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    bench.setSubBlockSizes({64});
    bench.process(l, r);
    bench.setParameter(Fl::kFilter, 0.9f);
    for (int t = 1; t < c.ticks; ++t) {
      bench.process(l, r);
      EXPECT_NEAR(engine->filterPosition(), 0.5f + 0.4f * t / c.ticks, 1e-6f);
    }
    bench.process(l, r);
    EXPECT_EQ(engine->filterPosition(), 0.9f);
  }
}

TEST_F(FlangerTest, TempoChangesResizeTheRingsAndKeepPendingEchoes) {
  engine->setAttribute(Fl::kAttrModeLeft, Fl::kChorus);
  play(1.0f, 1.0f, 0.0f);
  EXPECT_EQ(engine->lineLength(), 88200u);
  std::vector<float> first = signals::impulse(1000, 0, 0.3f), firstR = first;
  bench.process(first, firstR);
  bench.setTempo(60.0);  // the rings grow to eight seconds' worth
  std::vector<float> rest(3000, 0.0f), restR = rest;
  bench.process(rest, restR);
  EXPECT_EQ(engine->lineLength(), 176400u);
  EXPECT_GE(engine->lineCapacity(), 176401u);
  const std::vector<float> f = openFiltered(signals::impulse(1000, 0, 0.3f));
  const size_t filteredPeak = std::max_element(f.begin(), f.end()) - f.begin();
  const size_t echoPeak = std::max_element(rest.begin(), rest.end()) - rest.begin();
  EXPECT_EQ(echoPeak + 1000, 2160u + filteredPeak);
  EXPECT_NEAR(rest[echoPeak], f[filteredPeak], 1e-6f);
  bench.setTempo(400.0);  // shrinking keeps the storage
  bench.process(rest, restR);
  EXPECT_EQ(engine->lineLength(), 26460u);
  EXPECT_GE(engine->lineCapacity(), 176401u);
}

TEST_F(FlangerTest, WritePositionBeyondAShrunkRingWrapsAndEchoesStillReturn) {
  engine->setAttribute(Fl::kAttrModeLeft, Fl::kChorus);
  play(1.0f, 1.0f, 0.0f);
  std::vector<float> l(60000, 0.0f), r = l;  // the write position passes 26460
  bench.process(l, r);
  bench.setTempo(400.0);
  std::vector<float> in = signals::impulse(5000, 0, 0.3f), outL = in, outR = in;
  bench.process(outL, outR);
  EXPECT_EQ(engine->lineLength(), 26460u);
  const std::vector<float> f = openFiltered(in);
  for (size_t k = 0; k < in.size(); ++k) ASSERT_NEAR(outL[k], k >= 2160 ? f[k - 2160] : 0.0f, 1e-6f) << k;
}

// Each tick's delay comes from the side's time mode, its value and the sample rate: a change of
// any one of them alone moves the delay, and a change back returns it.
TEST_F(FlangerTest, DelayFollowsEachOfTimeModeValueAndSampleRateAlone) {
  play(0.5f, 0.3f, 0.0f);
  struct Step {
    int modeLeft;
    float valueLeft;
    float rate;
  };
  const Step steps[] = {{Fl::kFlanger, 0.5f, 44100.0f}, {Fl::kFlanger, 0.5f, 96000.0f}, {Fl::kChorus, 0.5f, 96000.0f},
                        {Fl::kChorus, 0.8f, 96000.0f},  {Fl::kChorus, 0.8f, 22050.0f},  {Fl::kFlanger, 0.8f, 22050.0f},
                        {Fl::kFlanger, 0.5f, 44100.0f}};
  for (const Step& s : steps) {
    engine->setAttribute(Fl::kAttrModeLeft, s.modeLeft);
    bench.setParameter(Fl::kDelayLeft, s.valueLeft);
    bench.setSampleRate(s.rate);
    std::vector<float> l(640, 0.1f), r = l;
    bench.process(l, r);
    const auto expected = [&](int mode, float value) {
      return static_cast<double>(Fl::getSamplesForSyncMode(static_cast<unsigned int>(mode), bench.info(), value));
    };
    EXPECT_EQ(engine->delayNow(0), expected(s.modeLeft, s.valueLeft)) << s.rate;
    EXPECT_EQ(engine->delayNow(1), expected(Fl::kFlanger, 0.3f)) << s.rate;
  }
}

TEST_F(FlangerTest, AttributesClampToTheirLists) {
  engine->setAttribute(Fl::kAttrQ, 7);
  EXPECT_EQ(engine->getAttribute(Fl::kAttrQ), Fl::kHighQ);
  engine->setAttribute(Fl::kAttrQ, -1);
  EXPECT_EQ(engine->getAttribute(Fl::kAttrQ), Fl::kLowQ);
  engine->setAttribute(Fl::kAttrModeLeft, 3);
  EXPECT_EQ(engine->getAttribute(Fl::kAttrModeLeft), Fl::kChorus);
  char text[32];
  engine->getParameterValueString(Fl::kFilter, 0.25f, text);
  EXPECT_STREQ(text, "-50.00");
}

}  // namespace
