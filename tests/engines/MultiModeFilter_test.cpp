// The Filter on sine sweeps: cookbook biquad responses measured at their cutoff (low-pass and
// high-pass gain equal to Q), band-pass peak with its fixed gain, notch depth, at 44.1 and
// 22.05 kHz; the block cutoff smoother; link; the flush of tiny outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/MultiModeFilter.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using MMF = OTMultiModeFilter;

// Cutoff parameter of a biquad frequency (18000 v^3 + 30 Hz).
float cutoffFor(double hz) { return static_cast<float>(std::cbrt((hz - 30.0) / 18000.0)); }
// Resonance parameter of a biquad Q (2.5 v + 0.1).
float resoFor(double q) { return static_cast<float>((q - 0.1) / 2.5); }

struct ResponseCase {
  float rate;
  int type;
  double cutoff;
  double q;
};

class FilterTest : public ::testing::Test {
 protected:
  void make(float rate) {
    bench = std::make_unique<EngineBench>(rate, 120.0);
    ASSERT_TRUE(bench->create(FX_FILTER));
    engine = static_cast<MMF*>(bench->effect());
  }

  void configure(int type, double cutoff, double q) {
    engine->setAttribute(MMF::kAttrType, type);
    bench->setParameter(MMF::kCutoffL, cutoffFor(cutoff));
    bench->setParameter(MMF::kResoL, resoFor(q));
    bench->setParameter(MMF::kCutoffR, cutoffFor(cutoff));
    bench->setParameter(MMF::kResoR, resoFor(q));
    bench->switchOn();
  }

  // Gain of both channels at freq, settled for 0.3 s and measured over 0.2 s (whole cycles
  // for frequencies on a 5 Hz grid).
  std::pair<double, double> gainAt(double freq, double amplitude = 0.25) {
    const double fs = bench->info().sampleRate;
    const size_t settle = static_cast<size_t>(fs * 0.3), measure = static_cast<size_t>(fs * 0.2);
    std::vector<float> l = signals::sine(freq, fs, settle + measure, amplitude);
    std::vector<float> r = l;
    bench->process(l, r);
    EXPECT_TRUE(signals::allFinite(l) && signals::allFinite(r));
    return {signals::goertzel(l, freq, fs, settle, measure) / amplitude,
            signals::goertzel(r, freq, fs, settle, measure) / amplitude};
  }

  std::unique_ptr<EngineBench> bench;
  MMF* engine = nullptr;
};

TEST_F(FilterTest, BiquadGainAtCutoffFollowsQ) {
  // Cookbook low-pass and high-pass: |H(fc)| = Q per section; two sections give Q squared.
  const ResponseCase cases[] = {
      {44100.0f, MMF::k12LP, 1000.0, 0.7071}, {44100.0f, MMF::k12LP, 1000.0, 2.0}, {44100.0f, MMF::k12HP, 2000.0, 1.5},
      {44100.0f, MMF::k24LP, 1000.0, 1.2},    {44100.0f, MMF::k24HP, 500.0, 0.9},  {22050.0f, MMF::k12LP, 1000.0, 0.7071},
      {22050.0f, MMF::k12HP, 3000.0, 2.0},    {22050.0f, MMF::k24LP, 2000.0, 1.5},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " type " << c.type << " Q " << c.q);
    make(c.rate);
    configure(c.type, c.cutoff, c.q);
    const double expected = c.type >= MMF::k24LP ? c.q * c.q : c.q;
    const auto [l, r] = gainAt(c.cutoff);
    EXPECT_NEAR(l, expected, expected * 0.02);
    EXPECT_NEAR(r, expected, expected * 0.02);
  }
}

TEST_F(FilterTest, LowpassPassesBelowAndStopsAbove) {
  for (float rate : {44100.0f, 22050.0f}) {
    make(rate);
    configure(MMF::k24LP, 1000.0, 0.7071);
    EXPECT_NEAR(gainAt(100.0).first, 1.0, 0.01);
    EXPECT_LT(signals::toDb(gainAt(8000.0).first), -65.0);  // 24 dB/octave, three octaves up
  }
}

TEST_F(FilterTest, BandpassPeaksAtCutoffWithFixedGain) {
  for (float rate : {44100.0f, 22050.0f}) {
    for (int type : {MMF::k12BP, MMF::k24BP}) {
      make(rate);
      configure(type, 1500.0, 2.0);
      EXPECT_NEAR(gainAt(1500.0).first, 2.4, 0.05);
      EXPECT_LT(gainAt(375.0).first, 0.5);  // two octaves below
      EXPECT_LT(gainAt(6000.0).first, 0.5);
    }
  }
}

TEST_F(FilterTest, BandRejectNotchIsDeep) {
  for (float rate : {44100.0f, 22050.0f}) {
    make(rate);
    configure(MMF::k12BR, 2000.0, 1.0);
    EXPECT_LT(signals::toDb(gainAt(2000.0).first), -40.0);
    EXPECT_NEAR(gainAt(200.0).first, 1.0, 0.02);
  }
}

TEST_F(FilterTest, CutoffAboveHalfTheLowRateStaysStable) {
  make(22050.0f);
  configure(MMF::k24HP, 18030.0, 2.6);  // cutoff 1: 18030 Hz asked at 22.05 kHz
  EXPECT_FLOAT_EQ(engine->leftFrequency(), 18030.0f);
  const auto [l, r] = gainAt(1000.0);
  EXPECT_LT(l, 1e-3);
  std::vector<float> noiseL = signals::noise(22050, 0.5), noiseR = noiseL;
  bench->process(noiseL, noiseR);
  EXPECT_LT(signals::peak(noiseL), 10.0);
}

TEST_F(FilterTest, BiquadCutoffFollowsASampleRateChange) {
  make(44100.0f);
  configure(MMF::k12LP, 1000.0, 2.0);
  gainAt(1000.0);
  bench->setSampleRate(22050.0f);
  EXPECT_NEAR(gainAt(1000.0).first, 2.0, 0.04);
}

TEST_F(FilterTest, ParameterMappings) {
  make(44100.0f);
  bench->setParameter(MMF::kCutoffL, 0.0f);
  bench->setParameter(MMF::kResoL, 0.0f);
  bench->switchOn();
  EXPECT_FLOAT_EQ(engine->leftFrequency(), 30.0f);
  EXPECT_FLOAT_EQ(engine->leftQ(), 0.1f);
  engine->setParameter(MMF::kCutoffL, 1.0f);
  engine->setParameter(MMF::kResoL, 1.0f);
  EXPECT_FLOAT_EQ(engine->leftFrequency(), 18030.0f);
  EXPECT_FLOAT_EQ(engine->leftQ(), 2.6f);
  char text[32];
  engine->getParameterValueString(MMF::kResoL, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
}

TEST_F(FilterTest, LinkCopiesLeftBiquadSettingsToTheRight) {
  make(44100.0f);
  engine->setAttribute(MMF::kAttrType, MMF::k12LP);
  bench->setParameter(MMF::kCutoffL, cutoffFor(1000.0));
  bench->setParameter(MMF::kResoL, resoFor(2.0));
  bench->setParameter(MMF::kCutoffR, cutoffFor(5000.0));
  bench->setParameter(MMF::kResoR, resoFor(0.5));
  bench->switchOn();
  auto unlinked = gainAt(1000.0);
  EXPECT_NEAR(unlinked.first, 2.0, 0.04);
  EXPECT_NEAR(unlinked.second, 1.0, 0.05);  // right cutoff far above: passes
  engine->setAttribute(MMF::kAttrLink, 1);
  EXPECT_FLOAT_EQ(engine->rightFrequency(), engine->leftFrequency());
  EXPECT_FLOAT_EQ(engine->rightQ(), 2.0f);
  auto linked = gainAt(1000.0);
  EXPECT_NEAR(linked.second, 2.0, 0.04);
  engine->setAttribute(MMF::kAttrLink, 0);
  EXPECT_NEAR(engine->rightFrequency(), 5000.0f, 1.0f);
}

TEST_F(FilterTest, LinkedBlockTypeIgnoresRightParameters) {
  make(44100.0f);
  engine->setAttribute(MMF::kAttrType, MMF::kLowpass);
  engine->setAttribute(MMF::kAttrLink, 1);
  bench->setParameter(MMF::kCutoffL, 0.3f);
  bench->setParameter(MMF::kCutoffR, 0.9f);
  bench->switchOn();
  const auto [l, r] = gainAt(3000.0);
  EXPECT_NEAR(l, r, 1e-6);
  EXPECT_LT(l, 0.1);  // the left cutoff (about 430 Hz) filters both channels
}

// A switch-on starts both sides of the block types afresh: what the right side held before and
// the cutoff it had are gone, as on the left.
TEST_F(FilterTest, SwitchOnStartsBothBlockSidesAfresh) {
  make(44100.0f);
  engine->setAttribute(MMF::kAttrType, MMF::kLowpass);
  engine->setAttribute(MMF::kAttrLink, 0);
  for (const float cutoff : {0.2f, 0.8f}) {
    SCOPED_TRACE(cutoff);
    bench->setParameter(MMF::kCutoffL, cutoff);
    bench->setParameter(MMF::kCutoffR, cutoff);
    bench->switchOn();
    std::vector<float> l = signals::noise(2048, 0.5, 4), r = l;
    bench->process(l, r);
    EXPECT_EQ(l, r);
  }
}

TEST_F(FilterTest, BlockCutoffGlidesLinearlyOverFifteenMilliseconds) {
  make(44100.0f);
  engine->setAttribute(MMF::kAttrType, MMF::kHighpass);
  bench->switchOn();
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  bench->process(l, r);
  const int ticks = static_cast<int>(15.0f * bench->info().controlTicksPerMs);
  ASSERT_EQ(ticks, 10);
  bench->setParameter(MMF::kCutoffL, 1.0f);
  for (int k = 1; k <= ticks; ++k) {
    bench->process(l, r);
    EXPECT_NEAR(engine->smoothedCutoff(0), static_cast<float>(k) / ticks, 1e-5f) << k;
  }
  EXPECT_EQ(engine->smoothedCutoff(0), 1.0f);
  EXPECT_EQ(engine->smoothedCutoff(1), 0.0f);
}

TEST_F(FilterTest, BandpassBlockTypeIsTheBareBlockTimesTheFixedGain) {
  make(44100.0f);
  engine->setAttribute(MMF::kAttrType, MMF::kBandpass);
  bench->setParameter(MMF::kCutoffL, 0.4f);
  bench->setParameter(MMF::kResoL, 0.6f);
  bench->switchOn();
  OTDirectFilter bare(bench->info());
  bare.prepare(OTDirectFilter::kBandpass, 0.4f, 0.6f);
  std::vector<float> in = signals::noise(4410, 0.3);
  std::vector<float> l = in, r = in, reference = in;
  bench->process(l, r);
  bare.blockprocessRealMono(reference.data(), static_cast<int>(reference.size()));
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], 2.4f * reference[i], 1e-6f) << i;
}

// Impulse response of the cookbook section (low-pass, high-pass, notch, band-pass with a 0 dB
// peak) in double precision, `sections` of them in series.
std::vector<double> cookbookImpulse(int biquad, double fs, double f, double q, int sections, size_t n) {
  const double w = 2.0 * signals::kPi * f / fs, c = std::cos(w), alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
  double b[3];
  switch (biquad) {
    case 0: b[0] = b[2] = (1.0 - c) / 2.0, b[1] = 1.0 - c; break;
    case 1: b[0] = b[2] = (1.0 + c) / 2.0, b[1] = -(1.0 + c); break;
    case 2: b[0] = b[2] = 1.0, b[1] = -2.0 * c; break;
    default: b[0] = alpha, b[1] = 0.0, b[2] = -alpha; break;
  }
  std::vector<double> x(n, 0.0);
  x[0] = 1.0;
  for (int k = 0; k < sections; ++k) {
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i) {
      const double x1 = i > 0 ? x[i - 1] : 0.0, x2 = i > 1 ? x[i - 2] : 0.0;
      const double y1 = i > 0 ? y[i - 1] : 0.0, y2 = i > 1 ? y[i - 2] : 0.0;
      y[i] = (b[0] * x[i] + b[1] * x1 + b[2] * x2 + 2.0 * c * y1 - (1.0 - alpha) * y2) / a0;
    }
    x = y;
  }
  return x;
}

// The sections glide in single precision, so their coefficients land within a few steps of a
// float's last digit of the targets: a high Q at a low frequency magnifies that.
void expectRingsAs(const std::vector<float>& got, const std::vector<double>& want, double gain) {
  double peak = 0.0;
  for (double x : want) peak = std::max(peak, std::fabs(x));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], gain * want[i], 3e-3 * gain * peak) << i;
}

// Settings changed while playing glide to their new sections within one control period and
// then stand still: two periods later an impulse on each side rings as the cookbook section of
// that side's new frequency and Q (Q = 2.5 v + 0.1, frequency 18000 v^3 + 30 Hz), times 2.4
// for the band-pass types.
TEST_F(FilterTest, SectionsTakeTheirNewSettingsWithinAControlPeriod) {
  struct Case {
    float rate;
    int type;
    float cutoffL, resoL, cutoffR, resoR;
  };
  for (const Case c : {Case{44100.0f, MMF::k12LP, 0.5f, 0.2f, 0.3f, 0.9f}, Case{44100.0f, MMF::k12HP, 0.4f, 0.6f, 0.6f, 0.1f},
                       Case{48000.0f, MMF::k12BR, 0.35f, 0.3f, 0.45f, 0.7f}, Case{44100.0f, MMF::k12BP, 0.5f, 0.5f, 0.25f, 0.8f},
                       Case{96000.0f, MMF::k24LP, 0.45f, 0.7f, 0.35f, 0.4f}, Case{44100.0f, MMF::k24HP, 0.3f, 0.5f, 0.5f, 0.5f},
                       Case{48000.0f, MMF::k24BR, 0.6f, 0.2f, 0.4f, 0.3f}, Case{44100.0f, MMF::k24BP, 0.4f, 0.9f, 0.55f, 0.6f}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " type " << c.type);
    make(c.rate);
    configure(c.type, 400.0, 0.7);
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    bench->process(l, r);
    bench->setParameter(MMF::kCutoffL, c.cutoffL);
    bench->setParameter(MMF::kResoL, c.resoL);
    bench->setParameter(MMF::kCutoffR, c.cutoffR);
    bench->setParameter(MMF::kResoR, c.resoR);
    l.assign(128, 0.0f), r.assign(128, 0.0f);
    bench->process(l, r);
    l.assign(300, 0.0f), r.assign(300, 0.0f);
    l[0] = r[0] = 1.0f;
    bench->process(l, r);
    const int biquad = c.type % 4, sections = c.type >= MMF::k24LP ? 2 : 1;
    const double gain = biquad == 3 ? 2.4 : 1.0;
    auto hz = [](float v) { return 18000.0 * v * v * v + 30.0; };
    const std::vector<double> wantL = cookbookImpulse(biquad, c.rate, hz(c.cutoffL), 2.5 * c.resoL + 0.1, sections, 300);
    const std::vector<double> wantR = cookbookImpulse(biquad, c.rate, hz(c.cutoffR), 2.5 * c.resoR + 0.1, sections, 300);
    expectRingsAs(l, wantL, gain);
    expectRingsAs(r, wantR, gain);
  }
}

// A switch-on gives every section its settings at once, from rest: the first impulse rings as
// the cookbook sections do (two in series for the 24 dB types), after an earlier run at other
// settings.
TEST_F(FilterTest, SwitchOnStartsTheSectionsAtTheirSettings) {
  for (const int type : {MMF::k12HP, MMF::k24LP, MMF::k24BP}) {
    SCOPED_TRACE(type);
    make(44100.0f);
    configure(MMF::k24HP, 3000.0, 2.0);
    std::vector<float> l = signals::noise(500, 0.5), r = l;
    bench->process(l, r);
    configure(type, 1000.0, 1.2);
    l.assign(300, 0.0f), r.assign(300, 0.0f);
    l[0] = r[0] = 1.0f;
    bench->process(l, r);
    const std::vector<double> want = cookbookImpulse(type % 4, 44100.0, 1000.0, 1.2, type >= MMF::k24LP ? 2 : 1, 300);
    expectRingsAs(l, want, type % 4 == 3 ? 2.4 : 1.0);
    expectRingsAs(r, want, type % 4 == 3 ? 2.4 : 1.0);
  }
}

TEST_F(FilterTest, TinyBiquadOutputIsFlushedToZero) {
  make(44100.0f);
  configure(MMF::k12LP, 1000.0, 0.7071);
  std::vector<float> l(4096, 1e-9f), r = l;
  bench->process(l, r);
  for (float v : l) EXPECT_EQ(v, 0.0f);
  // A 100 Hz notch passes a DC input at once with gain 1/(1 + alpha), 0.993:
  // 5e-8 stays under 2^-24 and is flushed, 8e-8 is not.
  for (const float level : {5e-8f, 8e-8f}) {
    SCOPED_TRACE(level);
    make(44100.0f);
    configure(MMF::k12BR, 100.0, 1.0);
    l.assign(64, level), r.assign(64, level);
    bench->process(l, r);
    if (level < 5.9604645e-8f) {
      EXPECT_EQ(signals::peak(l), 0.0);
    } else {
      EXPECT_NEAR(l[0], 0.993f * level, 0.001f * level);
    }
  }
}

TEST_F(FilterTest, AttributesClampAndList) {
  make(44100.0f);
  std::vector<std::string> opts;
  engine->getAttributeOptions(0, opts);
  ASSERT_EQ(opts.size(), 12u);
  EXPECT_EQ(opts[3], "Comb");
  EXPECT_EQ(opts[11], "24dB BP");
  opts.clear();
  engine->getAttributeOptions(1, opts);
  EXPECT_TRUE(opts.empty());
  engine->getAttributeOptions(2, opts);
  EXPECT_EQ(opts, (std::vector<std::string>{"Unlink", "Link"}));
  engine->setAttribute(0, 40);
  EXPECT_EQ(engine->getAttribute(0), 11);
  engine->setAttribute(0, -3);
  EXPECT_EQ(engine->getAttribute(0), 0);
  engine->setAttribute(2, 7);
  EXPECT_EQ(engine->getAttribute(2), 1);
}

}  // namespace
