// The two amp models: silence before the first tick, mono from the left input, the metal amp's
// power-law clipper on a slow ramp, its low cut's depth on a steady input and its bells, shelf and
// 4.5 kHz low-pass measured on low sines against the responses of their coefficients, the model
// amp's fast exponential by its bit rule, its saturator's curve, grid tuning and blocker, its low
// end shaped by its low cut and blocker, its whole oversampled chain against a reference worked
// in double precision, and a bounded sweep through every engine of the family.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTMetalAmp.h"
#include "OTLib/legacy/OTModelAmpA.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using cd = std::complex<double>;
using legacy_rates::kRate;

double prewarp(double f, double c, double pi) {
  const double w = f * pi / kRate;
  return w + w * w * w * 0.333333 + c * std::pow(w, 5);
}
cd lowpass(double p, cd z1) { return p * (1.0 + z1) / ((p + 1.0) + (p - 1.0) * z1); }
cd highpass(double p, cd z1) { return (1.0 - z1) / ((p + 1.0) + (p - 1.0) * z1); }
// A bell of g dB at f over bandwidth constant B (B^2 - 1 given).
cd ampBell(double f, double g, double B, double BB, cd z1) {
  const double K = prewarp(f, 0.133333, 3.141593), A = std::pow(1.05925, g);
  const double d = std::clamp(BB / (B * A), 0.01, 100.0);
  const cd z2 = z1 * z1;
  const cd bp = K * (1.0 - z2) / ((K * K + 1.0 + K * d) + 2.0 * (K * K - 1.0) * z1 + (K * K + 1.0 - K * d) * z2);
  return 1.0 + (A * A - 1.0) * d * bp;
}

// Runs the signal through in ticks of the control rate, clocking before each.
void runAmp(OTEffect& fx, const OTSystemInfo& info, std::vector<float>& l, std::vector<float>& r) {
  const std::size_t cr = static_cast<std::size_t>(info.controlRateI);
  for (std::size_t at = 0; at < l.size(); at += cr) {
    fx.clock();
    fx.blockprocess(l.data() + at, r.data() + at, static_cast<int>(std::min(cr, l.size() - at)));
  }
}

// Tone stages neutral: mid and low bells at 0 dB, no shelf, presence 0 dB; then the drive.
void neutralTone(OTMetalAmp& fx, float drive)
{
  fx.setParameter(OTMetalAmp::kMid, 0.5f);
  fx.setParameter(OTMetalAmp::kLow, 0.4f);
  fx.setParameter(OTMetalAmp::kTreble, 0.0f);
  fx.setParameter(OTMetalAmp::kDrive, drive);
}

}  // namespace

TEST(OTAmpModels, SilentUntilTheFirstTickMonoFromTheLeftAndNames)
{
  LegacyBench bench;
  OTMetalAmp metal(0, bench.info(), nullptr);
  OTModelAmpA model(0, bench.info(), nullptr);
  EXPECT_STREQ(metal.name, "OTMetalAmp");
  EXPECT_STREQ(model.name, "OTModelAmpA");
  const char* names[] = {"DrvdB", "L", "M", "T"};
  const float defs[] = {1.0f, 0.1799f, 0.5999f, 1.0f};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_STREQ(metal.getParameterName(i), names[i]);
    EXPECT_EQ(metal.getDefaultValue(static_cast<int>(i)), defs[i]);
  }
  EXPECT_STREQ(model.getParameterName(0u), "Drv01");
  EXPECT_EQ(model.getDefaultValue(0), 0.56f);
  for (OTEffect* fx : {static_cast<OTEffect*>(&metal), static_cast<OTEffect*>(&model)}) {
    char text[32] = "";
    fx->getParameterValueString(0, 0.3f, text);
    EXPECT_STREQ(text, "todo");
    std::vector<float> l = signals::sine(220.0, kRate, 256, 0.5), r = l;
    fx->blockprocess(l.data(), r.data(), 256);
    EXPECT_EQ(signals::peak(l), 0.0) << fx->name;
    // Right input only, on a fresh engine: silence on both sides, whatever the mix.
    std::unique_ptr<OTEffect> fresh(legacy::find(fx == &metal ? "OTMetalAmp" : "OTModelAmpA")->make(bench.info()));
    fresh->setdrywet(0.0f);
    std::vector<float> quiet(4096, 0.0f), loud = signals::sine(220.0, kRate, 4096, 0.5);
    runAmp(*fresh, bench.info(), quiet, loud);
    EXPECT_EQ(signals::peak(quiet), 0.0) << fx->name;
    EXPECT_EQ(signals::peak(loud), 0.0) << fx->name;
    // Left input: the same processed signal on both sides, fully processed at any mix.
    fx->setdrywet(0.0f);
    std::vector<float> a = signals::sine(220.0, kRate, 4096, 0.5), b(4096, 0.0f);
    runAmp(*fx, bench.info(), a, b);
    EXPECT_EQ(a, b) << fx->name;
    EXPECT_GT(signals::peak(a, 2048), 0.05) << fx->name;
  }
}

TEST(OTMetalAmp, ParameterExamples)
{
  LegacyBench bench;
  OTMetalAmp fx(0, bench.info(), nullptr);
  fx.setParameter(OTMetalAmp::kDrive, 1.0f);
  fx.setParameter(OTMetalAmp::kLow, 0.1799f);
  EXPECT_EQ(fx.levelA, -14.0f);
  EXPECT_NEAR(fx.levelB, -2.6412f, 1e-4f);
  EXPECT_NEAR(fx.outTarget, 0.3786f, 1e-4f);
  EXPECT_NEAR(fx.driveTarget, std::pow(10.0f, 2.4f), 1e-2f);
  fx.setParameter(OTMetalAmp::kMid, 0.5f);
  EXPECT_EQ(fx.mid.A, 1.0f);
  EXPECT_EQ(fx.mid.gain, 0.0f);
  fx.setParameter(OTMetalAmp::kTreble, 0.0f);
  EXPECT_EQ(fx.shelf, 0.0f);
  EXPECT_EQ(fx.trebleCorner, 1400.0f);
  EXPECT_EQ(fx.presence.A, 1.0f);
}

TEST(OTMetalAmp, PowerLawClipperOnASlowRamp)
{
  LegacyBench bench;
  OTMetalAmp fx(0, bench.info(), nullptr);
  neutralTone(fx, 0.45f);
  const std::size_t n = 88200;
  std::vector<float> l(n), r(n);
  for (std::size_t i = 0; i < n; ++i) l[i] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n - 1);
  const std::vector<float> in = l;
  runAmp(fx, bench.info(), l, r);
  // The fixed low cut leaves 1 - 0.49737 of a slow input.
  const double drive = std::pow(10.0, 3.0 * 0.45 - 0.6), gain = fx.outTarget;
  double worst = 0.0;
  for (std::size_t i = 2000; i < n; i += 7) {
    const double s = 0.50263 * drive * in[i];
    const double want = gain * s / std::pow(1.0 + std::pow(std::fabs(s), 2.5), 0.4);
    worst = std::max(worst, std::fabs(l[i] - want));
  }
  EXPECT_LT(worst, 0.005 * gain);
  EXPECT_NEAR(OTMetalAmp::clip(1e6), 1.0, 1e-6);
  EXPECT_NEAR(OTMetalAmp::clip(-1e6), -1.0, 1e-6);
}

TEST(OTMetalAmp, LowCutTakesItsDepthFromASteadyInput)
{
  // With the tone stages at 0 dB and the drive at unity, a steady input reaches the clipper as
  // (1 - 0.49737) of itself; at 0.01 the clipper bends it by less than a millionth.
  LegacyBench bench;
  OTMetalAmp fx(0, bench.info(), nullptr);
  neutralTone(fx, 0.2f);  // a drive of 10^0
  std::vector<float> l(4410, 0.01f), r = l;
  runAmp(fx, bench.info(), l, r);
  // Drive 10^(3 x 0.2 - 0.6) = 1; output gain 1.4 x 10^(0.05 (a - b)) with the level terms
  // a = 10 - 48 x 0.2 and b = 12 x 0.4 - 4.8 = 0.
  const double kept = 0.01 * (1.0 - 0.49737) * 1.4 * std::pow(10.0, 0.05 * 0.4);
  EXPECT_NEAR(l.back(), kept, 1e-5 * kept);
}

TEST(OTMetalAmp, BellsShelfAndLowPassMatchTheirCoefficients)
{
  struct Setting {
    float low, mid, treble;
  };
  const double freqs[] = {100.0, 240.0, 750.0, 1500.0, 3600.0, 6000.0, 9000.0};
  for (const Setting s : {Setting{0.4f, 1.0f, 0.0f}, Setting{0.4f, 0.5f, 1.0f}, Setting{1.0f, 0.5f, 0.0f},
                          Setting{0.0f, 0.0f, 0.5f}}) {
    for (const double f : freqs) {
      LegacyBench bench;
      OTMetalAmp fx(0, bench.info(), nullptr);
      fx.setParameter(OTMetalAmp::kDrive, 0.0f);
      fx.setParameter(OTMetalAmp::kLow, s.low);
      fx.setParameter(OTMetalAmp::kMid, s.mid);
      fx.setParameter(OTMetalAmp::kTreble, s.treble);
      const std::size_t n = 8820;
      std::vector<float> l = signals::sine(f, kRate, n, 0.01), r = l;
      runAmp(fx, bench.info(), l, r);
      const double got = signals::goertzel(l, f, kRate, n / 2) / 0.01;
      const cd z1 = std::polar(1.0, -2.0 * M_PI * f / kRate);
      const double at = std::pow(1.05925, 24.0 * s.treble);
      const double pt = prewarp(1400.0 * at, 0.133333, 3.141593);
      cd h = 1.0 - 0.49737 * lowpass(prewarp(253.89157, 0.133333, 3.141593), z1);
      h *= ampBell(750.0, 36.0 * s.mid - 18.0, 1.414214, 0.99999988, z1);
      h *= 1.0 + (at * at - 1.0) * highpass(pt, z1);
      h *= ampBell(3600.0, -4.0 * s.treble, 1.414214, 0.99999988, z1);
      h *= ampBell(240.0, 30.0 * s.low - 12.0, 1.99999988, 2.99999952, z1);
      h *= lowpass(prewarp(4500.0, 1.333333, 3.14159), z1);
      const double level = 1.4 * std::pow(10.0, 0.05 * (10.0 - (12.0 * s.low - 4.8)));
      const double want = std::abs(h) * std::pow(10.0, -0.6) * level;
      // Within half a percent: a treble corner one percent off shows near the shelf.
      EXPECT_NEAR(got, want, 0.005 * want) << f << " Hz, L " << s.low << " M " << s.mid << " T " << s.treble;
    }
  }
}

TEST(OTModelAmpA, FastExponentialFollowsItsBitRule)
{
  // The upper word trunc(v 1485963 + 1072632447) read as a double; fexp(0) is 0.9710078 by this
  // rule (the rule holds over the 0.942017 of the description).
  struct Case {
    float v;
    float value;
  };
  for (const Case c : {Case{0.0f, 0.97100782f}, Case{1.0f, 2.7182808f}, Case{-1.0f, 0.38122272f},
                       Case{5.0f, 131.53784f}, Case{-10.0f, 5.4039556e-05f}, Case{20.0f, 344808192.0f}}) {
    EXPECT_FLOAT_EQ(OTModelAmpA::fexp(c.v), c.value) << c.v;
  }
  for (int i = -200; i <= 200; ++i) {
    const float v = 0.1f * static_cast<float>(i);
    const double ratio = OTModelAmpA::fexp(v) / std::exp(0.982276 * v);
    ASSERT_GT(ratio, 0.95) << v;
    ASSERT_LT(ratio, 1.03) << v;
  }
}

TEST(OTModelAmpA, SaturatorCurveOnASlowRamp)
{
  EXPECT_EQ(OTModelAmpA::saturate(0.0f), 0.0f);
  float low = 0.0f, lowAt = 0.0f, prev = -1.0f;
  for (int i = 0; i <= 40000; ++i) {
    const float q = -20.0f + static_cast<float>(i) * 0.001f;
    const float y = OTModelAmpA::saturate(q);
    ASSERT_TRUE(std::isfinite(y)) << q;
    if (y < low) {
      low = y;
      lowAt = q;
    }
    if (q > 0.0f) {
      ASSERT_GT(y, 0.0f) << q;
      ASSERT_LE(y, 1.0f + 1e-6f) << q;
      ASSERT_GE(y, prev - 1e-6f) << q;  // positive inputs rise monotonically toward +1
      prev = y;
    }
  }
  EXPECT_NEAR(OTModelAmpA::saturate(20.0f), 1.0f, 1e-4f);
  // Negative inputs overshoot to about -2.7 near -6 and come back toward -1 further out.
  EXPECT_NEAR(low, -2.73f, 0.05f);
  EXPECT_NEAR(lowAt, -5.9f, 0.3f);
  EXPECT_GT(OTModelAmpA::saturate(-20.0f), low + 0.5f);
}

TEST(OTModelAmpA, GridTuningDriveAndBlocker)
{
  LegacyBench bench;
  OTModelAmpA fx(0, bench.info(), nullptr);
  EXPECT_NEAR(fx.F1, 0.47011f, 1e-4f);
  EXPECT_NEAR(fx.D1, 0.47304f, 1e-4f);
  EXPECT_NEAR(fx.F2, 1.32718f, 1e-4f);
  EXPECT_NEAR(fx.D2, 0.67400f, 1e-4f);
  EXPECT_NEAR(fx.driveTarget, 1.527575 * std::pow(10.0, 2.4 * 0.56 + 0.3), 1e-3);
  EXPECT_NEAR(fx.outTarget, 0.5656 * std::pow(10.0, 0.05 - 0.75 * 0.56), 1e-6);
  // At the top rate the grid position is held at its lower end (column 0 only below 1.5).
  LegacyBench::Options o;
  o.sampleRate = 192000.0f;
  LegacyBench fast(o);
  OTModelAmpA top(0, fast.info(), nullptr);
  const float x = 100000.0f / 192000.0f;
  EXPECT_NEAR(top.F1, 0.214647f * x, 1e-5f);
  // Input 0 gives 0, and a step input decays to 0 behind the blocker.
  std::vector<float> l(44100, 0.0f), r = l;
  runAmp(fx, bench.info(), l, r);
  EXPECT_EQ(signals::peak(l), 0.0);
  std::vector<float> a(44100, 0.2f), b = a;
  runAmp(fx, bench.info(), a, b);
  EXPECT_LT(signals::peak(a, 30000), 1e-3);
}

// The model amp's first-order sections each low-pass at their own corner: the input's low cut,
// the bass lift and the output's low-pass, measured on sines against their coefficients.
TEST(OTModelAmpA, FirstOrderSectionsSitAtTheirCorners)
{
  LegacyBench bench;
  const OTModelAmpA fx(0, bench.info(), nullptr);
  struct Section {
    otlegacy::Bilinear filter;
    double corner, c, pi;
  };
  for (const Section& s : {Section{fx.lowCut, 1432.4652, 0.133333, 3.141593}, Section{fx.bass, 510.45413, 0.133333, 3.141593},
                           Section{fx.outLow, 5500.0, 1.333333, 3.14159}}) {
    for (const double f : {200.0, 1000.0, 4000.0}) {
      otlegacy::Bilinear run = s.filter;
      std::vector<float> y = signals::sine(f, kRate, 8820, 0.5);
      for (float& x : y) x = run.lowpass(x);
      const double want = std::abs(lowpass(prewarp(s.corner, s.c, s.pi), std::polar(1.0, -2.0 * M_PI * f / kRate)));
      EXPECT_NEAR(signals::goertzel(y, f, kRate, 4410) / 0.5, want, 0.01 * want) << s.corner << " Hz at " << f;
    }
  }
}

TEST(OTModelAmpA, LowCutAndBlockerShapeTheLowEnd)
{
  // Up to 100 Hz the two resonant sections and the oversampling pass a small sine whole to within
  // 0.1 %. What shapes it there is the low cut ahead of the drive, which leaves 1 - 0.747363
  // (-12 dB) of the lows under its 1432 Hz corner, the bass lift after the saturator and the
  // blocker, whose zeros at z = 1 and -1 over poles at +-sqrt(1 - k) put its corner at half that
  // of a one-pole blocker of the same rate k (65 Hz against 130 Hz); the half-sample means and
  // the 5.5 kHz low-pass take a little more. At "Drv01" 0 the drive is 3.0479 and the output
  // gain 0.63461; the saturator's answer to the sine it is given is read off its curve.
  const double k = 816.8147 / kRate;
  for (const double wanted : {20.0, 35.0, 50.0, 70.0, 100.0}) {
    const double hz = legacy_rates::aligned(wanted);
    LegacyBench bench;
    bench.create(*legacy::find("OTModelAmpA"), 1.0f);
    bench.setParameter(OTModelAmpA::kDrive, 0.0f);
    const std::size_t n = 6 * 8192, window = 4 * 8192;
    const double amplitude = 0.01;
    std::vector<float> l = signals::sine(hz, kRate, n, amplitude), r(n, 0.0f);
    bench.process(l, r);

    const cd z1 = std::polar(1.0, -2.0 * M_PI * hz / kRate), z2 = z1 * z1;
    const double means = std::pow(std::cos(M_PI * hz / kRate), 2.0);  // u's and m's half-sample means
    const double lowCut = std::abs(1.0 - 0.747363 * lowpass(prewarp(1432.4652, 0.133333, 3.141593), z1));
    const double into = amplitude * lowCut * 2.0 * 0.277778 * means * 3.0479;
    double curve = 0.0;  // the saturator's fundamental for a sine of amplitude `into`
    for (int i = 0; i < 4096; ++i) {
      const double phase = 2.0 * M_PI * i / 4096.0;
      curve += OTModelAmpA::saturate(static_cast<float>(into * std::sin(phase))) * std::sin(phase) * 2.0 / 4096.0;
    }
    const double after = std::abs(1.0 + 0.989535 * lowpass(prewarp(510.45413, 0.133333, 3.141593), z1)) *
                         std::abs(lowpass(prewarp(5500.0, 1.333333, 3.14159), z1)) *
                         std::abs((1.0 - z2) / (1.0 - (1.0 - k) * z2));
    const double want = curve * 0.63461 * after;
    EXPECT_NEAR(signals::goertzel(l, hz, kRate, n - window, window), want, 0.002 * want) << hz << " Hz";
  }
}

// The whole chain worked through in double precision from its stated steps: low cut, the two
// resonant sections with coefficients interpolated from row 4 of their grids, the four
// sub-samples of each sample interpolated from the last four drive products, each saturated, the
// decimating sum back to one sample, the bass lift, the 5.5 kHz low-pass and the blocker. A
// driven 330 Hz sine that bends the saturator matches it sample for sample to within 1e-4 of its
// peak (about 1e-6 in fact); one interpolation or decimation coefficient changed by 1 % moves
// the output by some 1e-3.
TEST(OTModelAmpA, InterpolateSaturateDecimateChainMatchesAWorkedReference)
{
  struct Section {  // first-order bilinear low-pass
    double p = 0.0, v = 0.0;
    double operator()(double x) {
      const double n = (x - (p - 1.0) * v) / (p + 1.0), y = p * (n + v);
      v = n;
      return y;
    }
  };
  const auto make = [](double f, double c, double pi) {
    Section s;
    s.p = prewarp(f, c, pi);
    return s;
  };
  Section lowCut = make(1432.4652, 0.133333, 3.141593), bass = make(510.45413, 0.133333, 3.141593),
          outLow = make(5500.0, 1.333333, 3.14159);
  // Grid position 100000 / 44100 = 2.2676: column 1, extended by the fraction 1.2676.
  const double fx = 100000.0 / kRate - 1.0;
  const auto grid = [fx](double a, double b) { return a * (1.0 - fx) + b * fx; };
  const double F1 = grid(0.214647, 0.416183), D1 = grid(0.499962, 0.478721), F2 = grid(0.693767, 1.19351),
               D2 = grid(1.31212, 0.808731);
  const double drv = 0.3, drive = 1.527575 * std::pow(10.0, 2.4 * drv + 0.3),
               gain = 0.5656 * std::pow(10.0, 0.05 - 0.75 * drv), k = 816.8147 / kRate;

  const std::size_t n = 2048;
  const std::vector<float> in = signals::sine(330.0, kRate, n, 0.8);
  std::vector<double> want(n);
  double s1Prev = 0.0, band1 = 0.0, low1 = 0.0, high1 = 0.0, low1Prev = 0.0, band2 = 0.0, low2 = 0.0;
  double c[4] = {}, yA[2] = {}, yB[4] = {}, yC[4] = {}, y1[4] = {};  // [j]: j samples back
  double T1 = 0.0, T2 = 0.0, outPrev = 0.0;
  const auto push = [](double* h, int size, double x) {
    for (int j = size - 1; j > 0; --j) h[j] = h[j - 1];
    h[0] = x;
  };
  const auto sat = [](double q) { return static_cast<double>(OTModelAmpA::saturate(static_cast<float>(q))); };
  for (std::size_t i = 0; i < n; ++i) {
    const double x = in[i], s1 = x - 0.747363 * lowCut(x), u = 0.277778 * (s1 + s1Prev);
    s1Prev = s1;
    band1 += F1 * high1;
    low1 += F1 * band1;
    high1 = u - D1 * band1 - low1;
    const double m = 0.5 * (low1 + low1Prev);
    low1Prev = low1;
    const double high2 = m - low2 - D2 * band2;
    band2 += F2 * high2;
    low2 += F2 * band2;
    push(c, 4, std::clamp(drive * low2, -20.0, 20.0));
    push(yA, 2, sat(-0.07 * c[3] + 0.867 * c[2] + 0.226563 * c[1] - 0.023438 * c[0]));
    push(yB, 4, sat(0.5625 * (c[2] + c[1]) - 0.0625 * (c[3] + c[0])));
    push(yC, 4, sat(-0.023438 * c[3] + 0.226563 * c[2] + 0.867 * c[1] - 0.07 * c[0]));
    push(y1, 4, sat(c[1]));
    const double S = yA[1] + 0.867 * (y1[2] + yB[1]) + 0.226563 * (y1[1] + yB[2]) - 0.023438 * (y1[0] + yB[3]) -
                     0.07 * (y1[3] + yB[0]) + 0.5625 * (yC[1] + yC[2]) - 0.0625 * (yC[0] + yC[3]);
    const double g = gain * 0.25 * S, l = outLow(g + 0.989535 * bass(g));
    const double out = l - T1, T = T2 + k * outPrev;
    T2 = T1;
    T1 = T;
    outPrev = out;
    want[i] = out;
  }

  // The engine with its glides arrived (silence leaves every state at 0), then the sine.
  LegacyBench bench;
  bench.create(*legacy::find("OTModelAmpA"), 1.0f);
  bench.setParameter(OTModelAmpA::kDrive, static_cast<float>(drv));
  std::vector<float> quiet(640, 0.0f), quietR = quiet;
  bench.process(quiet, quietR);
  std::vector<float> l = in, r(n, 0.0f);
  bench.process(l, r);
  double peak = 0.0, worst = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    peak = std::max(peak, std::fabs(want[i]));
    worst = std::max(worst, std::fabs(l[i] - want[i]));
  }
  EXPECT_GT(peak, 0.1);
  EXPECT_LT(worst, 1e-4 * peak);
}

TEST(OTAmpModels, SweepThroughEveryEngineOfTheFamilyIsBounded)
{
  const std::size_t n = 44100;
  std::vector<float> sweep(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / n);
    phase += 2.0 * M_PI * f / kRate;
    sweep[i] = static_cast<float>(std::sin(phase));
  }
  for (const char* name : {"OTAmp", "OTLofi", "OTBitCrushPell", "OTBitCrushPell2", "OTLofizer", "OTMetalAmp",
                           "OTModelAmpA"}) {
    for (const float value : {0.0f, 0.5f, 1.0f}) {
      LegacyBench bench;
      const legacy::EngineEntry* entry = legacy::find(name);
      ASSERT_NE(entry, nullptr) << name;
      bench.create(*entry, 1.0f);
      for (unsigned i = 0; i < entry->numParams; ++i) bench.setParameter(i, value);
      std::vector<float> l = sweep, r = sweep;
      bench.process(l, r);
      ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << name << " " << value;
      EXPECT_LT(signals::peak(l), 6.0) << name << " " << value;
      EXPECT_LT(signals::peak(r), 6.0) << name << " " << value;
    }
  }
}

TEST(OTAmpModels, OutOfRangeAndNanValuesStayInsideTheirRanges)
{
  // Each engine's value-text convention: "todo" for every index, nothing written, or its own
  // texts (bounded by the 32-byte buffer, an index without a text leaving the buffer alone).
  enum class Text { kTodo, kNone, kOwn };
  const struct {
    const char* name;
    Text text;
  } engines[] = {{"OTAmp", Text::kOwn},           {"OTLofi", Text::kOwn},         {"OTBitCrushPell", Text::kTodo},
                 {"OTBitCrushPell2", Text::kNone}, {"OTLofizer", Text::kTodo},     {"OTMetalAmp", Text::kTodo},
                 {"OTModelAmpA", Text::kTodo}};
  const float bad[] = {std::nanf(""), -5.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity()};
  for (const auto& engine : engines) {
    for (const float value : bad) {
      const legacy::EngineEntry* entry = legacy::find(engine.name);
      ASSERT_NE(entry, nullptr) << engine.name;
      // Two engines given the same values; only the first also gets indices past its parameters.
      LegacyBench bench, twin;
      OTEffect& fx = bench.create(*entry, 1.0f);
      twin.create(*entry, 1.0f);
      for (unsigned i = 0; i < entry->numParams; ++i) {
        bench.setParameter(i, value);
        twin.setParameter(i, value);
        char text[32] = "untouched";
        fx.getParameterValueString(i, value, text);
        ASSERT_NE(std::memchr(text, 0, sizeof text), nullptr) << engine.name << " " << i;
        if (engine.text == Text::kTodo) {
          EXPECT_STREQ(text, "todo") << engine.name << " " << i;
        } else if (engine.text == Text::kNone) {
          EXPECT_STREQ(text, "untouched") << engine.name << " " << i;
        }
      }
      // The noise engines draw from the shared generators: both engines start each block on the
      // same numbers.
      auto seed = [] {
        std::srand(5);
        OTLIB::randStart = 12345;
      };
      std::vector<float> l = signals::sine(330.0, kRate, 4096, 0.7), r = l;
      seed();
      bench.process(l, r);
      ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << engine.name << " " << value;

      // An index past the parameters changes neither a stored value nor the sound.
      std::vector<float> before(entry->numParams);
      for (unsigned i = 0; i < entry->numParams; ++i) before[i] = fx.values[i];
      fx.setParameter(entry->numParams, 0.5f);
      fx.setParameter(1000u, 0.5f);
      for (unsigned i = 0; i < entry->numParams; ++i)
        EXPECT_EQ(std::memcmp(&before[i], &fx.values[i], sizeof(float)), 0) << engine.name << " " << i;
      std::vector<float> tl = signals::sine(330.0, kRate, 4096, 0.7), tr = tl;
      seed();
      twin.process(tl, tr);
      std::vector<float> l2 = signals::sine(550.0, kRate, 2048, 0.5), r2 = l2, tl2 = l2, tr2 = l2;
      seed();
      bench.process(l2, r2);
      seed();
      twin.process(tl2, tr2);
      EXPECT_EQ(std::memcmp(l2.data(), tl2.data(), l2.size() * sizeof(float)), 0) << engine.name << " " << value;
      EXPECT_EQ(std::memcmp(r2.data(), tr2.data(), r2.size() * sizeof(float)), 0) << engine.name << " " << value;
    }
  }
}

TEST(OTMetalAmp, RateChangeAloneRetunesEverySection)
{
  // An owner that only calls onSRATEChange gets the sections a fresh engine has at the new rate:
  // the bells' K and d terms move together, and the treble corner follows.
  LegacyBench::Options high;
  high.sampleRate = 196000.0f;
  LegacyBench bench(high);
  OTMetalAmp& moved = static_cast<OTMetalAmp&>(bench.create(*legacy::find("OTMetalAmp"), 1.0f));
  bench.setSampleRate(11050.0f);
  LegacyBench::Options low;
  low.sampleRate = 11050.0f;
  LegacyBench other(low);
  OTMetalAmp fresh(0, other.info(), nullptr);
  for (auto bells : {std::pair{&moved.mid, &fresh.mid}, std::pair{&moved.presence, &fresh.presence},
                     std::pair{&moved.low, &fresh.low}}) {
    EXPECT_FLOAT_EQ(bells.first->plus, bells.second->plus);
    EXPECT_FLOAT_EQ(bells.first->minus, bells.second->minus);
  }
  EXPECT_FLOAT_EQ(moved.treble.p, fresh.treble.p);
  std::vector<float> l = signals::sine(1000.0, 11050.0, 11050, 0.5), r = l;
  bench.process(l, r);
  EXPECT_TRUE(signals::allFinite(l));
  EXPECT_LT(signals::peak(l), 2.0);
}

// The level compensation follows the low band whichever knob moves last: the same settings
// reached in another order give the same output.
TEST(OTMetalAmp, TheLevelFollowsTheLowBandWhenItIsSetLast)
{
  using P = OTMetalAmp;
  struct Step {
    unsigned int index;
    float value;
  };
  // A quiet 1 kHz sine through the amp after the given settings; the left output.
  const auto render = [](const std::vector<Step>& steps) {
    LegacyBench bench;
    bench.create(*legacy::find("OTMetalAmp"));
    for (const Step& s : steps) bench.setParameter(s.index, s.value);
    std::vector<float> l = signals::sine(1000.0, 44100.0, 8820, 0.01), r = l;
    bench.process(l, r);
    return l;
  };
  // Drive 0.2 (unity), low 0.4 (0 dB), mid 0.5 (0 dB), treble 0: the output gain is
  // 1.4 x 10^(0.05 x (0.4 - 0)), 3.3 dB, whatever the order.
  const std::vector<float> lowFirst =
      render({{P::kLow, 0.4f}, {P::kDrive, 0.2f}, {P::kMid, 0.5f}, {P::kTreble, 0.0f}});
  const std::vector<float> lowLast =
      render({{P::kLow, 0.9f}, {P::kDrive, 0.2f}, {P::kMid, 0.5f}, {P::kTreble, 0.0f}, {P::kLow, 0.4f}});
  const double level = signals::rms(lowFirst, 4410);
  EXPECT_GT(level, 0.005);
  EXPECT_LT(signals::largestDifference(lowFirst, lowLast), 1e-4 * level);
}
