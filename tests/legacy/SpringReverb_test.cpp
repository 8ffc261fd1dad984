// The spring reverb: its mapping and menus at the stated settings, and the output emphasis
// measured on a sine sweep as the ratio of full to no emphasis, against the peaking filter and
// output level computed from the engine's coefficients.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/legacy/OTSpringReverb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTSpringReverb& springOf(Rig& rig) { return static_cast<OTSpringReverb&>(*rig.fx); }

TEST(SpringReverb, MappingAtTheStatedSettings)
{
  Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {}, 4410);
  OTSpringReverb& s = springOf(rig);
  EXPECT_NEAR(s.T, 0.01793f, 5e-5f);
  EXPECT_NEAR(s.rD1.target, 488.8f, 0.2f);
  EXPECT_NEAR(s.rD2.target, 302.1f, 0.2f);
  EXPECT_NEAR(s.h1, 244.4f, 0.1f);
  EXPECT_NEAR(s.h2, 151.0f, 0.1f);
  EXPECT_NEAR(s.ra1.target, 244.4f * 0.381966f * 44.1f, 1.0f);
  EXPECT_NEAR(s.rb1.target, 244.4f * 0.381966f * 0.618034f * 44.1f, 1.0f);
  struct Case {
    unsigned index;
    float value;
    float OTSpringReverb::*member;
    float expected, tolerance;
  };
  for (const Case& c : {Case{OTSpringReverb::kTail, 0.0f, &OTSpringReverb::g, 0.798f, 1e-3f},
                        Case{OTSpringReverb::kTail, 1.0f, &OTSpringReverb::g, 0.986f, 1e-3f},
                        Case{OTSpringReverb::kTail, 0.5f, &OTSpringReverb::r, 1.0f, 1e-4f},
                        Case{OTSpringReverb::kEmph, 0.0f, &OTSpringReverb::B, 0.518f, 1e-3f},
                        Case{OTSpringReverb::kEmph, 0.0f, &OTSpringReverb::emphLevel, 0.70795f, 1e-4f},
                        Case{OTSpringReverb::kEmph, 1.0f, &OTSpringReverb::B, 4.547f, 2e-3f},
                        Case{OTSpringReverb::kEmph, 1.0f, &OTSpringReverb::emphLevel, 0.089125f, 1e-5f}}) {
    rig.bench->setParameter(c.index, c.value);
    EXPECT_NEAR(s.*c.member, c.expected, c.tolerance) << c.index << " at " << c.value;
  }
}

TEST(SpringReverb, MenusAndDispersionPeriods)
{
  Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {}, 64);
  OTSpringReverb& s = springOf(rig);
  std::vector<std::string> texts;
  s.getAttributeOptions(0, texts);
  s.getAttributeOptions(1, texts);
  s.getAttributeOptions(2, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"Low", "Medium", "High", "Higher", "32Hz", "68Hz", "140Hz", "300Hz"}));
  struct Case {
    int option;
    float one[3], two[3];
  };
  // 7 acts as Higher, -2 as Low.
  for (const Case& c : {Case{3, {7.45f, 9.12f, 11.18f}, {7.45f, 9.12f, 13.69f}}, Case{7, {7.45f, 9.12f, 11.18f}, {7.45f, 9.12f, 13.69f}},
                        Case{0, {168.56f, 206.45f, 252.85f}, {168.56f, 206.45f, 309.68f}},
                        Case{-2, {168.56f, 206.45f, 252.85f}, {168.56f, 206.45f, 309.68f}}}) {
    s.setAttribute(0, c.option);
    for (int l = 0; l < 3; ++l) {
      EXPECT_NEAR(s.disp1[l].target, c.one[l], 0.01f) << c.option << " stage " << l;
      EXPECT_NEAR(s.disp2[l].target, c.two[l], 0.01f) << c.option << " stage " << l;
    }
  }
  // The low cut's polynomial tangent at 32.70 and 297.94 Hz.
  s.setAttribute(2, 0);
  EXPECT_NEAR(s.ta, M_PI * 32.70 / 44100.0, 1e-5);
  s.setAttribute(2, 9);
  EXPECT_EQ(s.lowCutOption, 3);
  EXPECT_NEAR(s.ta, M_PI * 297.94 / 44100.0, 1e-4);
}

// Magnitude of a signal's spectrum at f (the whole signal, no window).
double magnitudeAt(const std::vector<float>& x, double f, double rate)
{
  std::complex<double> acc = 0;
  const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * f / rate);
  std::complex<double> ph = 1.0;
  for (float v : x) {
    acc += static_cast<double>(v) * ph;
    ph *= step;
  }
  return std::abs(acc);
}

TEST(SpringReverb, EmphasisOnASineSweep)
{
  // Color 0 puts the peak at 830.6 Hz. Two renders of the same sweep differ only in Emph, so the
  // ratio of their spectra is that of output level times peaking filter at 1 and at 0.
  const double rate = 44100.0, F = 8.17579937 * std::pow(1.0594630241394043, 80.0);
  std::vector<float> out[2];
  double Tp = 0, k[2] = {}, B[2] = {}, e[2] = {};
  for (int i = 0; i < 2; ++i) {
    Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {0.5f, 0.0f, 0.0f, static_cast<float>(i)}, 8820);
    std::vector<float> l(88200, 0.0f), r(88200, 0.0f);
    for (std::size_t n = 0; n < 44100; ++n) {
      const double t = static_cast<double>(n) / rate;
      l[n] = r[n] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * (100.0 * t + (4000.0 - 100.0) * t * t / 2.0)));
    }
    rig.bench->process(l, r);
    out[i] = l;
    Tp = springOf(rig).Tp;
    k[i] = springOf(rig).k;
    B[i] = springOf(rig).B;
    e[i] = springOf(rig).emphLevel;
  }
  EXPECT_NEAR(Tp, std::tan(M_PI * F / rate), 1e-4);
  auto peaking = [&](int i, double f) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate), z2 = z1 * z1;
    const double a0 = Tp * Tp + 1.0 + Tp * k[i], a1 = 2.0 * (Tp * Tp - 1.0), a2 = Tp * Tp + 1.0 - Tp * k[i];
    return std::abs(1.0 + B[i] * Tp * (1.0 - z2) / (a0 + a1 * z1 + a2 * z2)) * e[i];
  };
  // At the centre: full emphasis raises the peak by 20.91 dB over a level of -21 dB.
  EXPECT_NEAR(20.0 * std::log10(peaking(1, F)), 20.91 - 21.0, 0.05);
  for (double f : {F, 300.0, 2500.0}) {
    const double measured = 20.0 * std::log10(magnitudeAt(out[1], f, rate) / magnitudeAt(out[0], f, rate));
    const double expected = 20.0 * std::log10(peaking(1, f) / peaking(0, f));
    EXPECT_NEAR(measured, expected, 0.3) << f;
  }
}

// Slope in dB per second of the level of 20 ms windows from 0.1 s on, down to 60 dB below the
// level at 0.1 s.
double springDecaySlope(const std::vector<float>& x, double rate)
{
  const std::size_t win = static_cast<std::size_t>(0.02 * rate);
  std::vector<double> db;
  for (std::size_t at = 0; at + win <= x.size(); at += win) db.push_back(20.0 * std::log10(signals::rms(x, at, win) + 1e-30));
  std::size_t last = 5;
  while (last < db.size() && db[last] > db[5] - 60.0) ++last;
  return reverb_rig::levelSlope(db, 5, last, 0.02);
}

TEST(SpringReverb, DecayFollowsTheLoopGain)
{
  // With the same Size every loop keeps its lengths and filters; only the gain ln g = -pi T / r
  // per pass changes with Tail. The decay rate in dB per second is then a straight line in ln g:
  // two Tails fix it, a third must lie on it.
  double slopes[3], lnG[3];
  const float tails[3] = {0.25f, 0.75f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {0.5f, tails[i], 0.5f, 0.0f}, 8820);
    std::vector<float> l = signals::impulse(88200), r = signals::silence(88200);
    rig.bench->process(l, r);
    slopes[i] = springDecaySlope(l, 44100.0);
    lnG[i] = std::log(static_cast<double>(springOf(rig).g));
    EXPECT_NEAR(lnG[i], -M_PI * springOf(rig).T / springOf(rig).r, 1e-4);
  }
  const double predicted = slopes[0] + (slopes[1] - slopes[0]) * (lnG[2] - lnG[0]) / (lnG[1] - lnG[0]);
  EXPECT_LT(slopes[0], slopes[2]);
  EXPECT_LT(slopes[2], slopes[1]);
  EXPECT_NEAR(slopes[2], predicted, 0.08 * std::fabs(predicted)) << slopes[0] << " " << slopes[1];
}

// The first arrival crosses both springs' transfer delays once, each scaled by the loop gain, so
// its level goes with the square of that gain.
TEST(SpringReverb, TheFirstArrivalGoesWithTheSquareOfTheLoopGain)
{
  // Loop gain 0.798 at "Tail" 0 and 0.986 at "Tail" 1; Tail changes nothing else on that road.
  const double gains[2] = {0.798, 0.986};
  const float tails[2] = {0.0f, 1.0f};
  double first[2];
  for (int i = 0; i < 2; ++i) {
    Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {0.6398f, tails[i], 1.0f, 1.0f}, 8820);
    // Spring 1's transfer delay (489 samples) and spring 2's (302), and the chirps, before any loop closes.
    std::vector<float> l = signals::impulse(1100), r = signals::silence(1100);
    rig.bench->process(l, r);
    first[i] = signals::peak(l);
  }
  const double expected = (gains[0] * gains[0]) / (gains[1] * gains[1]);
  EXPECT_NEAR(first[0] / first[1], expected, 0.01 * expected);
}

}  // namespace
