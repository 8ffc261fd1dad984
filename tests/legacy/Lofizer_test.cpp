// The lofizer: almost dry before a mix, the capture intervals and level counts, the soft clip on
// slow ramps, the quantiser's levels, the 33 Hz high-passes measured on low sines against their
// design, the ring modulation's sidebands and a constant input decaying to 0.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLofizer.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using legacy_rates::kRate;

// A fully wet engine (22 ms of ticks after setdrywet 1) with the given parameters.
void wet(LegacyBench& bench, OTLofizer& fx)
{
  fx.setdrywet(1.0f);
  const int ticks = static_cast<int>(std::ceil(22.0 * bench.info().controlTicksPerMs)) + 2;
  std::vector<float> l(64), r(64);
  for (int t = 0; t < ticks; ++t) {
    fx.clock();
    fx.blockprocess(l.data(), r.data(), bench.info().controlRateI);
  }
  fx.clock();
}

// Runs a signal through in ticks of the control rate.
void runLofizer(LegacyBench& bench, OTLofizer& fx, std::vector<float>& l, std::vector<float>& r)
{
  const int cr = bench.info().controlRateI;
  for (std::size_t at = 0; at < l.size(); at += static_cast<std::size_t>(cr)) {
    fx.clock();
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(cr), l.size() - at));
    fx.blockprocess(l.data() + at, r.data() + at, n);
  }
}

}  // namespace

TEST(OTLofizer, AlmostDryBeforeAMixAndNames)
{
  LegacyBench bench;
  OTLofizer fx(0, bench.info(), nullptr);
  EXPECT_STREQ(fx.name, "OTLofizer");
  const char* names[] = {"reduct", "crush", "sinize", "distort"};
  const float defs[] = {0.0f, 0.0f, 0.4398f, 0.7798f};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_STREQ(fx.getParameterName(i), names[i]);
    EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), defs[i]);
  }
  std::vector<float> l = signals::sine(440.0, kRate, 4096, 0.8), r = l;
  const std::vector<float> in = l;
  runLofizer(bench, fx, l, r);
  EXPECT_NEAR(fx.mixInterp, 0.000123f, 1e-7f);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i], 2e-4f) << i;
  // Full wet after 22 ms of ticks; the crossfade is equal-power.
  wet(bench, fx);
  EXPECT_EQ(fx.mixInterp, 1.0f);
  EXPECT_NEAR(std::sin(0.5f * fx.halfPi), std::sin(0.7853982f), 1e-7f);
}

TEST(OTLofizer, CaptureIntervalsAndLevelCounts)
{
  struct Interval {
    float reduct;
    int every;
  };
  for (const Interval c : {Interval{0.0f, 2}, Interval{0.9f, 100}, Interval{1.0f, 200}}) {
    LegacyBench bench;
    OTLofizer fx(0, bench.info(), nullptr);
    fx.setParameter(OTLofizer::kReduct, c.reduct);
    fx.setParameter(OTLofizer::kDistort, 0.0f);  // drive 1: the ramp never reaches the clip
    std::vector<int> at;
    float last = fx.left.quantised;
    for (int i = 0; i < 2000; ++i) {
      float l = 0.0001f * static_cast<float>(i + 1), r = l;
      fx.blockprocess(&l, &r, 1);
      if (fx.left.quantised != last) at.push_back(i);
      last = fx.left.quantised;
    }
    ASSERT_GT(at.size(), 5u);
    for (std::size_t k = 1; k < at.size(); ++k) ASSERT_NEAR(at[k] - at[k - 1], c.every, 1) << c.reduct;
  }
  struct Levels {
    float crush;
    float levels;
  };
  LegacyBench bench;
  OTLofizer fx(0, bench.info(), nullptr);
  for (const Levels c : {Levels{0.0f, 10005.0f}, Levels{1e-7f, 105.0f}, Levels{0.5f, 8.16228f}, Levels{1.0f, 6.0f}}) {
    fx.setParameter(OTLofizer::kCrush, c.crush);
    EXPECT_NEAR(fx.levels, c.levels, 1e-3f * c.levels) << c.crush;
  }
}

TEST(OTLofizer, SoftClipAndQuantiserOnSlowRamps)
{
  for (const float distort : {0.0f, 0.5f, 1.0f}) {
    for (const float crush : {0.0f, 0.5f, 1.0f}) {
      LegacyBench bench;
      OTLofizer fx(0, bench.info(), nullptr);
      fx.setParameter(OTLofizer::kDistort, distort);
      fx.setParameter(OTLofizer::kCrush, crush);
      const float drive = 12.0f * distort + 1.0f;
      const double L = fx.levels;
      for (int i = 0; i <= 4000; ++i) {
        const float x = -1.0f + static_cast<float>(i) / 2000.0f;
        float l = x, r = x;
        fx.blockprocess(&l, &r, 1);
        if (fx.left.lastIndex == 0.0f) continue;
        const double u = std::min(std::fabs(double(x)) * drive, 1.0);
        const double shaped = (x < 0 ? -1.0 : 1.0) * (u - u * u * u / 3.0);
        ASSERT_NEAR(fx.left.shaped, shaped, 1e-5) << distort << " " << x;
        const double q = fx.left.quantised * L;
        ASSERT_NEAR(q, std::round(q), 1e-3) << crush << " " << x;
        ASSERT_NEAR(std::round(q), std::trunc(shaped * L + (shaped < 0 ? -1e-4 : 1e-4)), 1.0) << x;
        ASSERT_LE(std::fabs(fx.left.quantised), 2.0f / 3.0f + 1e-6f);
      }
    }
  }
}

TEST(OTLofizer, HighPassesSitAt33Hz)
{
  LegacyBench bench;
  OTLofizer fx(0, bench.info(), nullptr);
  fx.setParameter(OTLofizer::kSinize, 0.0f);
  fx.setParameter(OTLofizer::kDistort, 0.0f);
  wet(bench, fx);
  // Two bilinear high-passes at 33 Hz, the tangent taken by its series; output gain 0.9993 at
  // "distort" 0.
  const double w = 33.0 * 3.14159 / kRate, p = w + w * w * w * (0.333333 + 1.333333 * w * w);
  for (const double f : {16.0, 34.0, 66.0, 150.0, 400.0}) {
    const std::size_t n = 44100;
    std::vector<float> l = signals::sine(f, kRate, n, 0.05), r = l;
    runLofizer(bench, fx, l, r);
    const double got = signals::goertzel(l, f, kRate, n / 2) / signals::goertzel(signals::sine(f, kRate, n, 0.05), f, kRate, n / 2);
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / kRate);
    const std::complex<double> h = (1.0 - z) / ((p + 1.0) + (p - 1.0) * z);
    const double want = std::norm(h) * (0.666 + 0.3333);
    EXPECT_NEAR(got, want, 0.02 * want) << f;
  }
}

TEST(OTLofizer, RingModulationSidebandsAndDcDecay)
{
  LegacyBench bench;
  OTLofizer fx(0, bench.info(), nullptr);
  fx.setParameter(OTLofizer::kDistort, 0.0f);
  // An oscillator of 1 kHz: 0.5 (v^3 + 0.0001) cycles per sample.
  const float v = static_cast<float>(std::cbrt(2000.0 / kRate - 0.0001));
  fx.setParameter(OTLofizer::kSinize, v);
  const double fo = 0.5 * (double(v) * v * v + 0.0001) * kRate;
  wet(bench, fx);
  const std::size_t n = 44100;
  std::vector<float> l = signals::sine(3000.0, kRate, n, 0.05), r = l;
  runLofizer(bench, fx, l, r);
  const double carrier = signals::goertzel(l, 3000.0, kRate, n / 2);
  const double lower = signals::goertzel(l, 3000.0 - fo, kRate, n / 2);
  const double upper = signals::goertzel(l, 3000.0 + fo, kRate, n / 2);
  const double between = signals::goertzel(l, 3000.0 - fo / 2, kRate, n / 2);
  EXPECT_NEAR(lower / carrier, 0.5, 0.03);
  EXPECT_NEAR(upper / carrier, 0.5, 0.03);
  EXPECT_LT(between, 0.01 * carrier);
  // A constant input: both high-passes take the wet output to 0.
  std::vector<float> a(44100, 0.3f), b = a;
  runLofizer(bench, fx, a, b);
  EXPECT_GT(signals::peak(a, 0, 64), 0.01);
  EXPECT_LT(signals::peak(a, 40000), 1e-4);
  std::vector<float> c(16, 0.5f), d = c;
  fx.blockprocess(c.data(), d.data(), 0);
  EXPECT_EQ(c, std::vector<float>(16, 0.5f));
}

// The crush moved while a sample is held: the held sample takes the new quantiser's nearest step
// at once, so the move adds no jump larger than one of those steps.
TEST(OTLofizer, MovingTheCrushDuringAHoldJumpsByLessThanAStep)
{
  LegacyBench bench;
  OTLofizer fx(0, bench.info(), nullptr);
  fx.setParameter(OTLofizer::kReduct, 1.0f);   // a new sample every 200
  fx.setParameter(OTLofizer::kDistort, 0.0f);  // no clip
  fx.setParameter(OTLofizer::kCrush, 0.5f);    // 8.16 levels
  fx.setdrywet(1.0f);
  std::vector<float> before(4410 + 100, 0.45f), beforeR = before;  // the high-passes settle on the held level
  runLofizer(bench, fx, before, beforeR);
  fx.setParameter(OTLofizer::kCrush, 1.0f);  // 6 levels: the held 0.42 (0.45 softly clipped) becomes 2/6
  std::vector<float> after(64, 0.45f), afterR = after;
  runLofizer(bench, fx, after, afterR);
  EXPECT_LT(signals::peak(after), 1.0 / 6.0);
}
