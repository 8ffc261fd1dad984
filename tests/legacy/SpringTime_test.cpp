// The springtime reverb: its prime loop lengths and loop gain, the decay of its impulse response
// in a band around 1 kHz against the loop's own gain, filters and delays, the low cut's corner
// against its value, the first arrival through the dispersion chain and the cuts, the silent
// right output and the mix, and lengths held inside the lines when the rate drops.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTSpringTime.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTSpringTime& springTimeOf(Rig& rig) { return static_cast<OTSpringTime&>(*rig.fx); }

TEST(SpringTime, LoopLengthsAndGain)
{
  struct Case {
    float len, decay;
    float L1, L2, L3, L4;
  };
  for (const Case& c : {Case{0.0f, 1.0f, 1103, 577, 409, 687.838f}, Case{1.0f, 0.5f, 2777, 1453, 1051, 1731.757f}}) {
    Rig rig = reverb_rig::make("OTSpringTime", 44100.0f, 1.0f, {c.decay, c.len}, 64);
    const OTSpringTime::Loop l = springTimeOf(rig).loop();
    EXPECT_EQ(l.L1, c.L1);
    EXPECT_EQ(l.L2, c.L2);
    EXPECT_EQ(l.L3, c.L3);
    EXPECT_NEAR(l.L4, c.L4, 1e-3f);
    const double D = std::pow(10.0, 0.975 * c.decay - 0.5);
    EXPECT_NEAR(l.G, std::pow(2.7179999351501465, -6.91 * c.L1 / 44100.0 / D), 1e-5) << c.len;
  }
  Rig rig = reverb_rig::make("OTSpringTime", 44100.0f, 1.0f, {1.0f, 0.0f}, 64);
  EXPECT_NEAR(springTimeOf(rig).loop().G, 0.944f, 5e-4f);
  // The dispersion sections sit at 2150 Hz at every rate.
  for (float rate : {11050.0f, 44100.0f, 196000.0f}) {
    Rig r = reverb_rig::make("OTSpringTime", rate, 1.0f, {}, 64);
    const double t = std::tan(3.141593 * 2150.0 / rate);
    EXPECT_NEAR(springTimeOf(r).loop().chainCoefficient, -(1.0 - t) / (1.0 + t), 2e-3) << rate;
  }
}

// Band level in dB of 20 ms windows of a signal band-passed around f (RBJ band-pass, Q 4).
std::vector<double> bandEnvelope(const std::vector<float>& x, double f, double rate)
{
  const double w = 2.0 * M_PI * f / rate, alpha = std::sin(w) / 8.0, a0 = 1.0 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  const std::size_t win = static_cast<std::size_t>(0.02 * rate);
  std::vector<double> env;
  double acc = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double y = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    y1 = y;
    acc += y * y;
    if ((i + 1) % win == 0) {
      env.push_back(10.0 * std::log10(acc / static_cast<double>(win) + 1e-30));
      acc = 0;
    }
  }
  return env;
}

// The band envelope in dB that the loop's modes give, on the windows of bandEnvelope. Over one
// pass a mode at w loses the loop gain times the cut filters' magnitude and takes the loop's group
// delay at w: the three stages' all-passes (each over its line plus two samples, coefficient
// 0.61803), the plain delay, the cut filters and the stretched dispersion chain. Modes crowd where
// the group delay is long (one per 2 pi of phase) but each holds energy falling with the square of
// it, so each w weighs by the inverse group delay and by the band-pass's power.
std::vector<double> expectedEnvelope(OTSystemInfo& info, const OTSpringTime::Loop& l, float loCut, float hiCut,
                                     double f, std::size_t windows)
{
  const double rate = info.sampleRate;
  auto coefficient = [&](float note) {
    const double fr = info.noteFrequencyAt(note + 36.0f), w = fr * 2.0 * M_PI / rate, b = 2.0 - std::cos(w);
    return b - std::sqrt(b * b - 1.0);
  };
  const double aLo = coefficient(52.0f * loCut + 2.0f), aHi = coefficient(15.0f * hiCut + 100.0f);
  const double p = -l.chainCoefficient, g = 0.61803;
  auto response = [&](double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z4 = std::polar(1.0, -4.0 * w);
    std::complex<double> h = aLo * (1.0 - z1) / (1.0 - aLo * z1);
    const std::complex<double> pole = (1.0 - aHi) / (1.0 - aHi * z1);
    h *= pole * pole * std::pow((p + z4) / (1.0 + p * z4), 128) * std::polar(1.0, -w * l.L4);
    for (float L : {l.L1, l.L2, l.L3}) {
      const std::complex<double> zm = std::polar(1.0, -w * (L + 2.0));
      h *= (-g + zm) / (1.0 - g * zm);
    }
    return h;
  };
  const double w0 = 2.0 * M_PI * f / rate, alpha = std::sin(w0) / 8.0;
  std::vector<double> env(windows, 0.0);
  const int steps = 100000;
  for (int k = 0; k < steps; ++k) {
    const double w = w0 * (0.5 + 1.5 * k / steps), dw = 1e-6;
    const double delay = -std::arg(response(w + dw) / response(w - dw)) / (2.0 * dw);
    const double perSample = std::log(l.G * std::abs(response(w))) / delay;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const double band = std::norm(alpha * (1.0 - z2) / ((1.0 + alpha) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha) * z2));
    for (std::size_t i = 0; i < windows; ++i)
      env[i] += band / delay * std::exp(2.0 * perSample * 0.02 * rate * (static_cast<double>(i) + 0.5));
  }
  for (double& e : env) e = 10.0 * std::log10(e + 1e-300);
  return env;
}

TEST(SpringTime, ImpulseDecayFollowsTheLoop)
{
  struct Case {
    float decay, len;
  };
  for (const Case& c : {Case{0.3f, 0.0f}, Case{0.8f, 1.0f}}) {
    Rig rig = reverb_rig::make("OTSpringTime", 44100.0f, 1.0f, {c.decay, c.len, 0.0f, 1.0f}, 64);
    std::vector<float> l(44100 * 2), r(l.size(), 0.5f);
    l[0] = 1.0f;
    rig.bench->process(l, r);
    for (float v : r) ASSERT_EQ(v, 0.0f);
    const std::vector<double> env = bandEnvelope(l, 1000.0, 44100.0);
    std::size_t last = 10;
    while (last < env.size() && env[last] > env[5] - 50.0) ++last;
    ASSERT_GT(last, 25u) << c.decay;
    const double measured = reverb_rig::levelSlope(env, 8, last, 0.02);
    const double expected =
        reverb_rig::levelSlope(expectedEnvelope(rig.bench->info(), springTimeOf(rig).loop(), 0.0f, 1.0f, 1000.0, env.size()), 8,
                               last, 0.02);
    EXPECT_NEAR(measured, expected, 0.08 * std::fabs(expected)) << "decay " << c.decay << " len " << c.len;
  }
}

TEST(SpringTime, MixAndSilentRight)
{
  LegacyBench bench;
  OTEffect* fx = legacy::find("OTSpringTime")->make(bench.info());
  const std::vector<float> in = signals::noise(256, 0.5, 3u);
  std::vector<float> l = in, r = in;
  fx->blockprocess(l.data(), r.data(), 256);  // no mix yet: both gains 0
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(l[i], 0.0f);
    EXPECT_EQ(r[i], 0.0f);
  }
  fx->setdrywet(0.0f);
  l = in;
  r = in;
  fx->blockprocess(l.data(), r.data(), 255);  // the block's last sample stays as it was
  EXPECT_EQ(l, in);
  for (std::size_t i = 0; i < 255; ++i) EXPECT_EQ(r[i], 0.0f);
  EXPECT_EQ(r[255], in[255]);
  const float defaults[] = {0.8499f, 0.0f, 0.8999f, 0.9099f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fx->getDefaultValue(i), defaults[i]) << i;
  char text[32] = {};
  fx->getParameterValueString(2, 0.3f, text);
  EXPECT_STREQ(text, "todo");
  delete fx;
}

TEST(SpringTime, RateDropsHoldTheLengthsInsideTheLines)
{
  Rig rig = reverb_rig::make("OTSpringTime", 196000.0f, 1.0f, {1.0f, 1.0f}, 64);
  EXPECT_GT(springTimeOf(rig).loop().L1, 12000.0f);
  std::vector<float> l = signals::noise(4096, 0.5, 5u), r = l;
  for (float rate : {96000.0f, 44100.0f, 22050.0f, 11050.0f}) {
    rig.bench->setSampleRate(rate);
    const OTSpringTime::Loop lp = springTimeOf(rig).loop();
    for (float len : {lp.L1, lp.L2, lp.L3, lp.L4}) EXPECT_LE(len, static_cast<float>(static_cast<int>(rate)) - 2.0f) << rate;
    rig.bench->process(l, r);
    for (float v : l) ASSERT_TRUE(std::isfinite(v)) << rate;
  }
}

// The loop's low cut on its own: a raised-cosine rise to a held level reaches the low cut through
// the all-pass stages' direct paths (0.61803 squared) and the short plain delay, a few hundred
// samples before any stage's delayed path returns. Once the rise has passed, the held level
// leaves the one-pole high-pass decaying by its coefficient a each sample, a = b - sqrt(b^2 - 1)
// with b = 2 - cos w at the low cut's corner, the frequency of note 52 v + 2.
TEST(SpringTime, LowCutCornerFollowsItsValue)
{
  struct Case {
    float rate, loCut;
    double note;
  };
  for (const Case& c : {Case{44100.0f, 1.0f, 54.0}, Case{44100.0f, 0.75f, 41.0}, Case{48000.0f, 0.5f, 28.0}}) {
    SCOPED_TRACE(c.loCut);
    Rig rig = reverb_rig::make("OTSpringTime", c.rate, 1.0f, {0.5f, 0.0f, c.loCut, 0.0f}, 64);
    std::vector<float> l(2000, 1.0f), r(l.size(), 0.0f);
    for (std::size_t i = 0; i < 100; ++i)
      l[i] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / 100.0));
    rig.bench->process(l, r);
    std::size_t peak = 0;
    for (std::size_t i = 1; i < l.size(); ++i)
      if (l[i] > l[peak]) peak = i;
    // The slope of ln(level) per sample over 150 samples from 50 past the peak.
    std::vector<double> ln(l.size(), 0.0);
    for (std::size_t i = peak + 50; i < peak + 200; ++i) {
      ASSERT_GT(l[i], 0.0f) << i;
      ln[i] = std::log(static_cast<double>(l[i]));
    }
    const double measured = std::exp(reverb_rig::levelSlope(ln, peak + 50, peak + 200, 1.0));
    const double f = 440.0 * std::pow(2.0, (c.note - 69.0) / 12.0), w = 2.0 * M_PI * f / c.rate, b = 2.0 - std::cos(w);
    EXPECT_NEAR(measured, b - std::sqrt(b * b - 1.0), 1e-4) << f << " Hz";
  }
}

// The first arrival of an impulse, before any stage's delayed path returns (the shortest, stage
// 3's, L3 + 2 samples after it): the direct paths of stages 2 and 3 (0.61803 squared), the plain
// delay (L4 truncated up to a whole sample), the 128 stretched all-pass sections at 2150 Hz, the
// low cut and the first pole of the high cut, each designed here from its note.
TEST(SpringTime, FirstArrivalThroughTheChainAndTheCuts)
{
  struct Case {
    float rate, loCut, hiCut;
  };
  for (const Case& c : {Case{44100.0f, 0.8999f, 0.0f}, Case{44100.0f, 0.3f, 1.0f}, Case{48000.0f, 0.6f, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.hiCut);
    Rig rig = reverb_rig::make("OTSpringTime", c.rate, 1.0f, {0.5f, 0.0f, c.loCut, c.hiCut}, 64);
    const OTSpringTime::Loop loop = springTimeOf(rig).loop();
    const auto delay = static_cast<std::size_t>(std::ceil(loop.L4));
    const std::size_t n = delay + static_cast<std::size_t>(loop.L3) + 2;
    std::vector<float> l = signals::impulse(n), r = signals::silence(n);
    rig.bench->process(l, r);

    const auto coefficient = [&](double note) {  // one-pole at the note's frequency
      const double w = 2.0 * M_PI * 440.0 * std::pow(2.0, (note - 69.0) / 12.0) / c.rate, b = 2.0 - std::cos(w);
      return b - std::sqrt(b * b - 1.0);
    };
    const double aLo = coefficient(52.0 * c.loCut + 2.0), aHi = coefficient(15.0 * c.hiCut + 100.0);
    // tan of pi 2150 / rate by the first three terms of its series.
    const double w = M_PI * 2150.0 / c.rate, t = w + w * w * w / 3.0 + 2.0 * std::pow(w, 5) / 15.0;
    const double chain = -(1.0 - t) / (1.0 + t);
    std::vector<std::vector<double>> state(4, std::vector<double>(128, 0.0));
    double lp = 0.0, h1 = 0.0, peak = 0.0;
    std::vector<double> expected(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      double x = i == delay ? 0.61803 * 0.61803 : 0.0;
      for (double& st : state[i % 4]) {
        const double v = x + chain * st;
        x = st - chain * v;
        st = v;
      }
      lp += (x - lp) * (1.0 - aLo);
      h1 += (x - lp - h1) * (1.0 - aHi);
      expected[i] = h1;
      peak = std::max(peak, std::fabs(h1));
    }
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(l[i], expected[i], 1e-3 * peak) << i;
  }
}

}  // namespace
