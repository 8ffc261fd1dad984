// The spring reverb: its mapping and menus at the stated settings, and the output emphasis
// measured on a sine sweep as the ratio of full to no emphasis, against the peaking filter and
// output level computed from the engine's coefficients, and the whole network's impulse response
// against its equations run alongside.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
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

// The spring network as its equations run, in doubles, for the settings of one render. Its
// lines start where the engine's stand after `processed` samples of silence.
class SpringNetwork {
 public:
  SpringNetwork(double size, double tail, double color, double emph, std::size_t processed)
  {
    const double sr = 44100.0, ms = 44.1;
    auto hz = [](double note) { return 8.17579937 * std::pow(1.0594630241394043, note); };
    auto polyTan = [](double x) { return x + 0.333333 * x * x * x + 1.333333 * std::pow(x, 5.0); };
    const double T = std::exp(0.11512925 * (6.0 * size - 6.0 - 32.765438));
    const double r = std::pow(2.0, (48.0 * tail - 24.0) / 12.0);  // whole semitones only
    g = std::sqrt(std::pow(2.718, -6.2831855 * T / r));
    D1 = 0.618034 * T * sr;
    D2 = 0.381966 * T * sr;
    h1 = 0.5 * D1;
    h2 = 0.5 * D2;
    a1 = h1 * 0.381966 * ms;
    b1 = h1 * 0.381966 * 0.618034 * ms;
    a2 = h2 * 0.381966 * ms;
    b2 = h2 * 0.381966 * 0.618034 * ms;
    for (int l = 1; l <= 3; ++l) {  // "Higher": base note 114
      disp1[l - 1] = 1000.0 / hz(114.0 - 3.51 * (l - 1)) * ms;
      disp2[l - 1] = 1000.0 / hz(114.0 - 1.755 * l * (l - 1)) * ms;
    }
    const double ta = polyTan(hz(12.75 * 2 + 24.0) * 3.14159 / sr);  // "140Hz"
    loA = 1.0 / (1.0 + ta);
    loB = ta - 1.0;
    const double F = hz(50.0 * color + 80.0);
    tc = polyTan(F * 3.14159 / sr);
    lpA = 1.0 / (1.0 + tc);
    lpB = tc - 1.0;
    Tp = std::tan(F * 3.1415927 / sr);
    const double A = std::pow(1.059, 18.0 * emph + 3.0);
    e = std::exp(-2.0723264 * emph - 0.34538776);
    const double k = 2.9975848 / (1.9993961 * A);
    pa0 = Tp * Tp + 1.0 + Tp * k;
    pa1 = 2.0 * (Tp * Tp - 1.0);
    pa2 = Tp * Tp + 1.0 - Tp * k;
    B = (A * A - 1.0) * k;
    const std::size_t lengths[8] = {4410, 4410, 4410, 44100, 44100, 192000, 192000, 44100};
    for (Spring* sp : {&s1, &s2})
      for (int i = 0; i < 8; ++i) sp->lines[i] = Line{std::vector<double>(lengths[i], 0.0), static_cast<long>(processed % lengths[i])};
  }

  // The integer delays a render reads, for a check that none lies on a whole sample.
  std::vector<double> integerDelays() const
  {
    return {disp1[0], disp1[1], disp1[2], disp2[0], disp2[1], disp2[2], h1, a1, b1, h2, a2, b2};
  }

  void run(double L, double R, double& outL, double& outR)
  {
    const double fb1 = feedback(s1, c1);
    const double chirp1 = chain(s1, (L + R) * 0.5 - fb1, 0.5, disp1);
    const double x1out = fractional(s1.lines[3], chirp1, D1);
    double y = allPass(s1.lines[4], j1, 0.17, h1);
    y = allPass(s1.lines[5], y, 0.5, a1);
    y = allPass(s1.lines[6], y, 0.5, b1);
    c1 = fractional(s1.lines[7], y, D1);
    const double pOld = p;
    p = x1out * g;
    const double fb2 = feedback(s2, c2);
    const double d = 0.9 * (pOld - fb2);
    j1 = d + fb2;
    const double j2 = d + pOld;
    const double x2out = fractional(s2.lines[3], chain(s2, j2, 0.7, disp2), D2);
    Line& first = s2.lines[4];
    const double yy = first.z - 0.17 * a;
    put(first, -(a + 0.17 * yy));
    first.z = integer(first, h2);
    advance(first);
    y = allPass(s2.lines[5], yy, 0.5, a2);
    y = allPass(s2.lines[6], y, 0.5, b2);
    c2 = fractional(s2.lines[7], y, D2);
    a = x2out * g;
    outL = peak(0, (a - fb2) * e);
    outR = peak(1, (a + fb2) * e);
  }

 private:
  struct Line {
    std::vector<double> data;
    long index = 0;
    double z = 0.0;
  };
  struct Spring {
    Line lines[8];  // three dispersion stages, transfer, all-pass 0.17, all-pass a, all-pass b, closing
    double u = 0.0, w = 0.0, stageOut[3] = {};
  };

  static void put(Line& l, double v) { l.data[static_cast<std::size_t>(l.index)] = v; }
  static void advance(Line& l)
  {
    if (++l.index >= static_cast<long>(l.data.size())) l.index = 0;
  }
  static double at(const Line& l, long i)
  {
    if (i < 0) i += static_cast<long>(l.data.size());
    return l.data[static_cast<std::size_t>(i)];
  }
  static double integer(const Line& l, double delay) { return at(l, static_cast<long>(std::trunc(static_cast<double>(l.index) - delay))); }
  static double fractional(Line& l, double x, double delay)
  {
    put(l, x);
    const long i = static_cast<long>(delay);
    const double f = delay - static_cast<double>(i);
    const double out = (1.0 - f) * at(l, l.index - i) + f * at(l, l.index - i - 1);
    advance(l);
    return out;
  }
  static double allPass(Line& l, double x, double c, double delay)
  {
    const double y = c * x + l.z;
    put(l, x - c * y);
    l.z = integer(l, delay);
    advance(l);
    return y;
  }
  double feedback(Spring& sp, double x) const
  {
    const double u = (x - loB * sp.u) * loA;
    const double w = ((u - sp.u) - lpB * sp.w) * lpA;
    const double fb = (w + sp.w) * tc * g;
    sp.u = u;
    sp.w = w;
    return fb;
  }
  static double chain(Spring& sp, double in, double c, const double* delays)
  {
    const double inputs[3] = {in, sp.stageOut[0], sp.stageOut[1]};
    for (int l = 0; l < 3; ++l) sp.stageOut[l] = allPass(sp.lines[l], inputs[l], c, delays[l]);
    return sp.stageOut[2];
  }
  double peak(int ch, double s)
  {
    const double y = (Tp * (s - ps2[ch]) - pa1 * py1[ch] - pa2 * py2[ch]) / pa0;
    ps2[ch] = ps1[ch];
    ps1[ch] = s;
    py2[ch] = py1[ch];
    py1[ch] = y;
    return s + B * y;
  }

  double g, D1, D2, h1, h2, a1, b1, a2, b2, disp1[3], disp2[3];
  double loA, loB, tc, lpA, lpB, Tp, e, pa0, pa1, pa2, B;
  Spring s1, s2;
  double c1 = 0, c2 = 0, p = 0, j1 = 0, a = 0;
  double ps1[2] = {}, ps2[2] = {}, py1[2] = {}, py2[2] = {};
};

TEST(SpringReverb, TheNetworkAnswersAnImpulseAsItsEquationsDo)
{
  // Both springs, the junction, the inner loops, the feedbacks, mid and side and the emphasis:
  // 0.25 s of the response to a left impulse, sample by sample, at two settings.
  struct Case {
    float size, tail, color, emph;
  };
  for (const Case& c : {Case{0.5f, 0.5f, 0.5f, 0.5f}, Case{0.8f, 0.75f, 0.3f, 1.0f}}) {
    SCOPED_TRACE(c.size);
    const std::size_t settle = 8820, n = 11025;
    Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {c.size, c.tail, c.color, c.emph}, settle);
    SpringNetwork net(c.size, c.tail, c.color, c.emph, settle);
    for (double d : net.integerDelays()) ASSERT_GT(std::fabs(d - std::round(d)), 1e-3) << d;
    std::vector<float> l = signals::impulse(n), r = signals::silence(n);
    rig.bench->process(l, r);
    // Sample by sample, and as the level of 64-sample windows: the engine's own glides settle a
    // few thousandths of a sample off the delays, which moves single samples but not the levels.
    double worst = 0.0, top = 0.0, worstLevel = 0.0, topLevel = 0.0;
    double power[4] = {};
    for (std::size_t i = 0; i < n; ++i) {
      double want[2] = {};
      net.run(i == 0 ? 1.0 : 0.0, 0.0, want[0], want[1]);
      const double got[2] = {l[i], r[i]};
      for (int ch = 0; ch < 2; ++ch) {
        worst = std::max(worst, std::fabs(got[ch] - want[ch]));
        top = std::max(top, std::fabs(want[ch]));
        power[ch] += got[ch] * got[ch];
        power[2 + ch] += want[ch] * want[ch];
      }
      if (i % 64 == 63) {
        for (int ch = 0; ch < 2; ++ch) {
          worstLevel = std::max(worstLevel, std::fabs(std::sqrt(power[ch]) - std::sqrt(power[2 + ch])));
          topLevel = std::max(topLevel, std::sqrt(power[2 + ch]));
        }
        std::fill(std::begin(power), std::end(power), 0.0);
      }
    }
    EXPECT_GT(top, 1e-3);
    EXPECT_LT(worst, 3e-3 * top);
    EXPECT_LT(worstLevel, 5e-4 * topLevel);
  }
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
