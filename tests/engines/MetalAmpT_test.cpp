// The Guitar Amp on real signals: gain staging at the neutral settings, the small-signal response
// against the chain worked out stage by stage, the small-signal gain along the Drive travel, the
// widths of the Low and Mid bands, mono and stereo routing, the saturator's bound, the level
// matcher's options and the retuning on a rate change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/MetalAmpT.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using G = OTMetalAmpT;

class MetalAmpTTest : public ::testing::Test {
 protected:
  void make(float rate = 44100.0f) {
    bench = std::make_unique<EngineBench>(rate, 120.0);
    engine = new G(FX_GUITAR_AMP, bench->info(), nullptr);
    bench->adopt(engine);
  }
  // Output of a sine of the given frequency and amplitude on the left input (the right gets
  // `rightAmplitude` of the same sine), after 0.1 s of settling.
  void sine(double hz, double amplitude, double rightAmplitude, std::vector<float>& l, std::vector<float>& r) {
    const float rate = bench->info().sampleRate;
    l = signals::sine(hz, rate, static_cast<size_t>(rate * 0.3), amplitude);
    r = signals::sine(hz, rate, l.size(), rightAmplitude);
    bench->process(l, r);
    l.erase(l.begin(), l.begin() + static_cast<long>(rate * 0.1));
    r.erase(r.begin(), r.begin() + static_cast<long>(rate * 0.1));
  }
  std::unique_ptr<EngineBench> bench;
  G* engine = nullptr;
};

TEST_F(MetalAmpTTest, NeutralGainStaging) {
  make();
  EXPECT_EQ(engine->inputGain(), 0.0f);  // the ramps start at 0
  for (unsigned int i = 0; i < G::kNumParams; ++i) EXPECT_EQ(engine->getDefaultValue(i), 0.0f);
  bench->switchOn();
  std::vector<float> l(256, 0.0f), r = l;
  bench->process(l, r);
  EXPECT_FLOAT_EQ(engine->inputGain(), std::pow(10.0f, -0.6f));
  EXPECT_FLOAT_EQ(engine->outputGain(), 1.4f * std::pow(10.0f, 14.8f / 20.0f));
  // Drive 1: +48 dB in, -14 dB drive part; Low 1: +7.2 dB low part.
  bench->setParameter(G::kDrive, 1.0f);
  bench->setParameter(G::kLow, 1.0f);
  bench->process(l, r);
  EXPECT_FLOAT_EQ(engine->inputGain(), std::pow(10.0f, 2.4f));
  EXPECT_NEAR(engine->outputGain(), 1.4f * std::pow(10.0f, (-14.0f - 7.2f) / 20.0f), 1e-6f);
}

TEST_F(MetalAmpTTest, NeutralBandsShapeASmallSignal) {
  make();
  bench->switchOn();
  // Small enough to stay linear: the mid band's -18 dB at 750 Hz and the low band's -12 dB
  // at 240 Hz, against 2 kHz.
  std::vector<float> l, r;
  auto gain = [&](double hz) {
    sine(hz, 0.01, 0.0, l, r);
    return signals::goertzel(l, hz, 44100.0) / 0.01;
  };
  const double g2k = gain(2000.0);
  EXPECT_NEAR(signals::toDb(gain(750.0) / g2k), -18.0, 3.0);
  EXPECT_LT(signals::toDb(gain(240.0) / g2k), -9.0);
}

// The chain's small-signal response written out from its stages: the first-order high-pass at
// 253.89157 Hz, the Mid band (750 Hz, -18 dB at Mid 0), the high shelf (corner 1400 x H,
// H = 1.05925^(24 High), gain H^2), the presence band (3600 Hz, P = 1.05925^(-4 High)), the
// Low band (240 Hz, -12 dB at Low 0), the 4.5 kHz low-pass, and the gains 10^-0.6 in and
// 1.4 x 10^(14.8 / 20) out at Drive 0 and Low 0; each stage's difference equation evaluated on
// the unit circle, its frequency prewarped by the short tangent series w + w^3 / 3 + 2 w^5 / 15.
double chainGainDb(double hz, double high, double rate) {
  using C = std::complex<double>;
  const double w = 2.0 * signals::kPi * hz / rate;
  const C z1 = std::exp(C(0.0, -w)), z2 = z1 * z1;
  auto tangent = [rate](double f, double pi = 3.141593) {
    const double x = std::min(f, rate) * pi / rate;
    return x + 0.333333 * x * x * x + 0.133333 * std::pow(x, 5.0);
  };
  auto firstOrder = [&](double t) { return 1.0 / (C(t + 1.0) + (t - 1.0) * z1); };  // v over x
  auto peaking = [&](double f, double a, double q) {
    const double t = tangent(f), tt = t * t;
    return 1.0 + (a * a - 1.0) * q * t * (1.0 - z2) / (C(tt + 1.0 + t * q) + 2.0 * (tt - 1.0) * z1 + (tt + 1.0 - t * q) * z2);
  };
  const double t1 = tangent(253.89157), h = std::pow(1.05925, 24.0 * high), p = std::pow(1.05925, -4.0 * high);
  const double tH = tangent(1400.0 * h), am = std::pow(1.05925, -18.0), al = std::pow(1.05925, -12.0);
  const C highpass = 1.0 - t1 * (1.0 + z1) * firstOrder(t1);
  const C shelf = 1.0 + (h * h - 1.0) * (1.0 - z1) * firstOrder(tH);
  const double t7 = tangent(4500.0, 3.14159);
  const C lowpass = t7 * (1.0 + z1) * firstOrder(t7);
  const C chain = highpass * peaking(750.0, am, 1.0 / (std::sqrt(2.0) * am)) * shelf * peaking(3600.0, p, 1.0 / (std::sqrt(2.0) * p)) *
                  peaking(240.0, al, 1.5 / al) * lowpass;
  return signals::toDb(std::abs(chain) * std::pow(10.0, -0.6) * 1.4 * std::pow(10.0, 14.8 / 20.0));
}

// A sine small enough for the saturator to pass it unchanged comes out at the level the worked
// chain gives, along the frequency axis and with the High control's shelf and presence moved;
// at 22.05 kHz the corners lie high enough on the tangent series for its last term to count.
TEST_F(MetalAmpTTest, SmallSignalFollowsTheWorkedChain) {
  for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
    for (float high : {0.0f, 0.5f, 1.0f}) {
      for (double hz : {100.0, 400.0, 1000.0, 1600.0, 3000.0, 3600.0, 6000.0, 10000.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, High " << high << ", " << hz << " Hz");
        make(rate);
        bench->setParameter(G::kHigh, high);
        bench->switchOn();
        std::vector<float> l, r;
        sine(hz, 0.01, 0.0, l, r);  // 0.2 s of whole cycles after the settling
        EXPECT_NEAR(signals::toDb(signals::goertzel(l, hz, rate) / 0.01), chainGainDb(hz, high, rate), 0.01);
      }
    }
  }
}

// Small-signal gain against Drive, relative to Drive 0: the input gain rises 60 dB over the
// travel while the output level falls 48 dB per unit down to its floor of -14 dB at 0.5, so the
// gain climbs 12 dB per unit up to the middle and 60 dB per unit beyond it.
TEST_F(MetalAmpTTest, DriveRaisesTheGainTwelveDbPerUnitUpToTheMiddle) {
  make();
  bench->switchOn();
  std::vector<float> l, r;
  auto level = [&](float drive) {
    bench->setParameter(G::kDrive, drive);
    sine(1000.0, 1e-4, 0.0, l, r);  // 0.025 after the input gain at Drive 1: the saturator stays linear
    return signals::toDb(signals::goertzel(l, 1000.0, 44100.0));
  };
  const double atZero = level(0.0f);
  struct Step {
    float drive;
    double db;
  };
  for (const Step s : {Step{0.125f, 1.5}, Step{0.25f, 3.0}, Step{0.375f, 4.5}, Step{0.5f, 6.0}, Step{0.75f, 21.0},
                       Step{1.0f, 36.0}})
    EXPECT_NEAR(level(s.drive) - atZero, s.db, 0.01) << "Drive " << s.drive;
}

// The Low control's band, isolated as the ratio of its boost (Low 1, +18 dB) to its flat setting
// (Low 0.4, 0 dB), normalised at 240 Hz: it is two octaves wide, half its boost in dB one octave
// either side. The Mid band, boosted the same way (Mid 1 against Mid 0.5), is one octave wide.
TEST_F(MetalAmpTTest, LowBandSpansTwoOctavesAndMidBandOneAtHalfTheirBoost) {
  struct Band {
    G::Param param;
    float flat;
    double centre, edge;  // the half-boost points lie at centre / edge and centre x edge
  };
  // The frequency `ratio` times fc on the bilinear filters' warped axis.
  auto warped = [](double fc, double ratio) {
    return std::atan(ratio * std::tan(signals::kPi * fc / 44100.0)) * 44100.0 / signals::kPi;
  };
  for (const Band b : {Band{G::kLow, 0.4f, 240.0, 2.0}, Band{G::kMid, 0.5f, 750.0, std::sqrt(2.0)}}) {
    auto boost = [&](double hz) {
      std::vector<float> l, r;
      double db[2];
      for (int boosted = 0; boosted < 2; ++boosted) {
        make();
        bench->setParameter(b.param, boosted ? 1.0f : b.flat);
        bench->switchOn();
        sine(hz, 0.01, 0.0, l, r);
        db[boosted] = signals::toDb(signals::goertzel(l, hz, 44100.0));
      }
      return db[1] - db[0];
    };
    const double peak = boost(b.centre);
    EXPECT_NEAR(boost(warped(b.centre, 1.0 / b.edge)) - peak, -9.0, 0.02) << b.centre << " Hz band";
    EXPECT_NEAR(boost(warped(b.centre, b.edge)) - peak, -9.0, 0.02) << b.centre << " Hz band";
  }
}

TEST_F(MetalAmpTTest, MonoCarriesTheLeftResultOnly) {
  make();
  bench->switchOn();
  std::vector<float> l, r;
  sine(1000.0, 0.0, 0.5, l, r);  // right input only
  EXPECT_EQ(signals::peak(l), 0.0);
  EXPECT_EQ(signals::peak(r), 0.0);
  sine(1000.0, 0.5, 0.0, l, r);
  EXPECT_GT(signals::rms(l), 0.05);
  EXPECT_EQ(l, r);

  engine->setAttribute(G::kChannelAttribute, G::kStereo);
  sine(1000.0, 0.0, 0.5, l, r);
  EXPECT_LT(signals::peak(l), 1e-6);
  EXPECT_GT(signals::rms(r), 0.05);
}

TEST_F(MetalAmpTTest, SaturatorBoundsLargeInputs) {
  make();
  bench->setParameter(G::kDrive, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::noise(44100, 50.0), r = l;
  bench->process(l, r);
  // Below 1 out of the saturator; the bands at these settings and the output gain of
  // 1.4 * 10^(-9.2 / 20) = 0.485 keep the output well under 1.
  EXPECT_LT(signals::peak(l, 4410), 0.485 * 1.6);
  EXPECT_TRUE(signals::allFinite(l));
}

TEST_F(MetalAmpTTest, HardLimitPullsTheOutputDownToTheInputEnvelope) {
  make();
  bench->setParameter(G::kDrive, 1.0f);
  bench->switchOn();
  std::vector<float> l, r;
  sine(1000.0, 0.01, 0.01, l, r);
  const double loud = signals::rms(l);
  EXPECT_GT(loud, 10.0 * 0.00707);  // far above the input without the matcher
  engine->setAttribute(G::kLimiterAttribute, G::kHardLimit);
  EXPECT_DOUBLE_EQ(engine->envelopeCoefficient(), std::pow(0.01, static_cast<double>(9999.999f / 44100.0f)));
  bench->switchOn();
  sine(1000.0, 0.01, 0.01, l, r);
  EXPECT_LT(signals::rms(l), 1.5 * 0.00707);
  // A burst: within 0.1 ms (5 samples) of its start the output is back near the input level.
  std::vector<float> bl = signals::silence(2000), br;
  for (size_t i = 1000; i < 2000; ++i) bl[i] = static_cast<float>(0.01 * std::sin(2 * signals::kPi * 1000 * i / 44100.0));
  br = bl;
  bench->process(bl, br);
  EXPECT_LT(signals::peak(bl, 1010, 990), 0.02);
}

TEST_F(MetalAmpTTest, EvilLimitRaisesAQuietResultFourfold) {
  make();
  bench->switchOn();
  std::vector<float> l, r;
  sine(750.0, 0.1, 0.1, l, r);  // the mid band's dip: the result is quieter than the input
  const double quiet = signals::rms(l);
  ASSERT_LT(4.0 * quiet, 0.0707);
  engine->setAttribute(G::kLimiterAttribute, G::kEvilLimit);
  bench->switchOn();
  sine(750.0, 0.1, 0.1, l, r);
  EXPECT_NEAR(signals::rms(l), 4.0 * quiet, 0.1 * 4.0 * quiet);
}

TEST_F(MetalAmpTTest, RateChangeKeepsEnvelopeTimeAndRetunesTheShelf) {
  make();
  engine->setAttribute(G::kLimiterAttribute, G::kHardLimit);
  bench->setParameter(G::kHigh, 1.0f);
  bench->switchOn();
  bench->setSampleRate(96000.0f);
  EXPECT_DOUBLE_EQ(engine->envelopeCoefficient(), std::pow(0.01, static_cast<double>(9999.999f / 96000.0f)));
  // The same settings on an engine built at 96 kHz give the same output.
  EngineBench fresh(96000.0f, 120.0);
  G* other = new G(FX_GUITAR_AMP, fresh.info(), nullptr);
  fresh.adopt(other);
  other->setAttribute(G::kLimiterAttribute, G::kHardLimit);
  fresh.setParameter(G::kHigh, 1.0f);
  fresh.switchOn();
  bench->switchOn();
  std::vector<float> a = signals::noise(9600, 0.3), b = a, c = a, d = a;
  bench->process(a, b);
  fresh.process(c, d);
  EXPECT_EQ(a, c);
}

TEST_F(MetalAmpTTest, AttributesAndTexts) {
  make();
  std::vector<std::string> channels, limiter, none;
  engine->getAttributeOptions(0, channels);
  engine->getAttributeOptions(1, limiter);
  engine->getAttributeOptions(2, none);
  EXPECT_EQ(channels, (std::vector<std::string>{"Mono", "Stereo"}));
  EXPECT_EQ(limiter, (std::vector<std::string>{"Normal", "SoftLimit", "HardLimit", "EvilLimit"}));
  EXPECT_TRUE(none.empty());
  engine->setAttribute(1, 7);
  EXPECT_EQ(engine->getAttribute(1), 3);
  engine->setAttribute(0, -4);
  EXPECT_EQ(engine->getAttribute(0), 0);
  char text[32];
  engine->getParameterValueString(G::kMid, 0.333f, text);
  EXPECT_STREQ(text, "33.30");
  EXPECT_STREQ(engine->name, "OTMetalAmpT");
  const float before = engine->drygain;
  engine->setdrywet(0.0f);
  EXPECT_EQ(engine->drygain, before);
}

}  // namespace
