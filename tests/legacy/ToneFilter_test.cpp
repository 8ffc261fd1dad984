// The one-knob tone control and the double-precision state-variable filter: responses measured
// on sines against the transfer functions of their difference equations, their mixes, resets,
// cutoff modes and value texts.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OT3StateFilter.h"
#include "OTLib/legacy/OTTone.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using cd = std::complex<double>;
using signals::kPi;
using legacy_rates::kRate;

cd toneZInv(double hz) { return std::exp(cd(0.0, -2.0 * kPi * hz / kRate)); }

// The nearest frequency with whole cycles in n samples, so a measurement window leaks nothing.
double alignedIn(double hz, double n) { return std::max(1.0, std::round(hz * n / kRate)) * kRate / n; }

// Amplitude of a unit sine at hz after the engine, over the second half of 8192 samples.
double measured(LegacyBench& bench, double hz, bool rightToo = true)
{
  std::vector<float> l = signals::sine(hz, kRate, 8192, 1.0);
  std::vector<float> r = rightToo ? l : std::vector<float>(l.size(), 0.0f);
  bench.process(l, r);
  return signals::goertzel(l, hz, kRate, 4096);
}

TEST(Tone, ExtremesFollowTheOnePoleSplitAndTheCentreIsFlat)
{
  LegacyBench bench;
  OTTone& fx = static_cast<OTTone&>(bench.create(*legacy::find("OTTone")));
  EXPECT_EQ(fx.values[0], 1.0f);
  EXPECT_EQ(fx.getDefaultValue(0), 1.0f);
  const double w = 2.0 * kPi * 1160.0 / kRate;
  const double b = 2.0 - std::cos(w);
  const double a = b - std::sqrt(b * b - 1.0);
  for (float tone : {0.0f, 0.5f, 1.0f}) {
    bench.setParameter(0, tone);
    for (double hz : {alignedIn(100.0, 4096), alignedIn(1160.0, 4096), alignedIn(6000.0, 4096)}) {
      const cd lp = (1.0 - a) / (1.0 - a * toneZInv(hz));
      const cd h = 1.6 * ((1.0 - tone) * lp + static_cast<double>(tone) * (1.0 - lp));
      EXPECT_NEAR(measured(bench, hz, false), std::abs(h), 2e-3) << tone << " at " << hz;
    }
  }
  bench.setParameter(0, 0.5f);
  EXPECT_NEAR(measured(bench, 3000.0), 0.8, 1e-3);
}

TEST(Tone, ReadsTheLeftInputOnlyAndIgnoresTheMix)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTTone"), 0.0f);
  std::vector<float> l(4096, 0.0f), r = signals::sine(500.0, kRate, 4096, 0.9);
  bench.process(l, r);
  EXPECT_EQ(signals::rms(l), 0.0);
  EXPECT_EQ(signals::rms(r), 0.0);
  l = signals::sine(500.0, kRate, 4096, 0.5);
  r.assign(4096, 0.0f);
  bench.process(l, r);  // mix 0 still plays the full effect
  EXPECT_EQ(l, r);
  EXPECT_GT(signals::rms(l, 2048), 0.1);

  // Blocks of a single sample run the filter as one long block does.
  LegacyBench other;
  OTEffect& single = other.create(*legacy::find("OTTone"), 0.0f);
  const std::vector<float> in = signals::sine(500.0, kRate, 4096, 0.5);
  std::vector<float> a = in, b(in.size(), 0.0f);
  for (std::size_t i = 0; i < a.size(); ++i) single.blockprocess(a.data() + i, b.data() + i, 1);
  EXPECT_EQ(a, l);
  EXPECT_EQ(b, l);
}

// Low, band and high outputs of the filter's difference equations at hz.
struct SvfResponse {
  cd low, band, high;
};
SvfResponse svf(double F, double D, double hz)
{
  const cd zi = toneZInv(hz);
  const cd u = 1.0 / (1.0 - zi);
  const cd high = 1.0 / (1.0 + D * F * zi * u + F * F * zi * u * u);
  return {F * F * u * u * high, F * u * high, high};
}

TEST(StateFilter, LowBandAndHighMatchTheirResponsesInBothCutoffModes)
{
  for (int mode : {0, 2}) {
    // The semitone scale divides Hz by the rate without 2 pi, so its cutoffs sit lower.
    for (float cutoff : mode == 2 ? std::vector<float>{0.6f, 0.8f, 0.95f} : std::vector<float>{0.1f, 0.3f, 0.5f}) {
      LegacyBench bench;
      OT3StateFilter& fx = static_cast<OT3StateFilter&>(bench.create(*legacy::find("OT3StateFilter"), 1.0f));
      fx.setAttribute(0, mode);
      bench.setParameter(0, cutoff);
      bench.setParameter(1, 0.3f);
      double F;
      if (mode == 2) {
        F = 440.0 * std::pow(2.0, (124.46 * cutoff + 1.016 - 69.0) / 12.0) / kRate;
      } else {
        const double c = 0.98 * cutoff + 0.008;
        F = c * c;
      }
      EXPECT_NEAR(fx.F, F, F * 2e-3) << mode << " " << cutoff;
      const double fc = std::min(F * kRate / (2.0 * kPi), 3000.0);
      // Weights of low, band and high: low falls from 1 to 0 over 0 .. 0.5, high rises over
      // 0.5 .. 1, band rises from 0 at 0.25 to 1 at 0.5 and falls to 0 at 0.75.
      struct Type {
        float t;
        double low, band, high;
      };
      for (const Type& type : {Type{0.0f, 1, 0, 0}, Type{0.375f, 0.25, 0.5, 0}, Type{0.5f, 0, 1, 0},
                               Type{0.6f, 0, 0.6, 0.2}, Type{1.0f, 0, 0, 1}}) {
        bench.setParameter(2, type.t);
        for (double hz : {alignedIn(0.5 * fc, 8192), alignedIn(fc, 8192), alignedIn(2.0 * fc, 8192)}) {
          const SvfResponse h = svf(fx.F, 0.7, hz);
          const cd want = type.low * h.low + type.band * h.band + type.high * h.high;
          fx.reset();  // clears the mode and weights: set them again
          fx.setAttribute(0, mode);
          for (unsigned i = 0; i < 3; ++i) bench.setParameter(i, fx.values[i]);
          std::vector<float> l = signals::sine(hz, kRate, 16384, 0.5), r = l;
          fx.blockprocessWet(l.data(), r.data(), static_cast<int>(l.size()));
          const double got = signals::goertzel(l, hz, kRate, 8192) / 0.5;
          EXPECT_NEAR(got, std::abs(want), 0.01 * std::abs(want) + 2e-3)
              << "mode " << mode << " cutoff " << cutoff << " type " << type.t << " at " << hz;
          EXPECT_EQ(l, r);
        }
      }
    }
  }
}

TEST(StateFilter, MixesTheDryInputWithTheFilterOnEachChannel)
{
  // Mix 0.25 by the equal-power law: dry sqrt(0.75), wet sqrt(0.25) = 0.5. Cutoff 0.3 gives
  // F = (0.98 x 0.3 + 0.008)^2 = 0.091204 (about 640 Hz), Resonance 0.3 gives D = 0.7. Each
  // channel has its own states: a low sine on the left and a high one on the right come out at
  // |dry + wet H(hz)| of the low-pass (type 0) or the high-pass (type 1).
  for (float type : {0.0f, 1.0f}) {
    LegacyBench bench;
    OT3StateFilter& fx = static_cast<OT3StateFilter&>(bench.create(*legacy::find("OT3StateFilter"), 0.25f));
    bench.setParameter(0, 0.3f);
    bench.setParameter(1, 0.3f);
    bench.setParameter(2, type);
    const double low = alignedIn(300.0, 8192), high = alignedIn(3000.0, 8192);
    std::vector<float> l = signals::sine(low, kRate, 16384, 0.5), r = signals::sine(high, kRate, 16384, 0.5);
    fx.blockprocess(l.data(), r.data(), 16384);
    for (const auto& [out, hz] : {std::pair{&l, low}, std::pair{&r, high}}) {
      const SvfResponse h = svf(0.091204, 0.7, hz);
      const double want = std::abs(std::sqrt(0.75) + 0.5 * (type == 0.0f ? h.low : h.high));
      EXPECT_NEAR(signals::goertzel(*out, hz, kRate, 8192) / 0.5, want, 0.003 * want) << type << " at " << hz;
    }
  }
}

TEST(StateFilter, SilentUntilSetAndAfterResetWithTheDryPartKept)
{
  LegacyBench bench;
  OT3StateFilter& fx = static_cast<OT3StateFilter&>(bench.create(*legacy::find("OT3StateFilter"), 0.5f));
  const std::vector<float> in = signals::noise(256, 0.5, 3u);
  std::vector<float> l = in, r = in;
  fx.blockprocess(l.data(), r.data(), 256);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(l[i], in[i] * fx.drygain);
  for (unsigned i = 0; i < 3; ++i) bench.setParameter(i, 0.3f);
  l = in, r = in;
  fx.blockprocessWet(l.data(), r.data(), 256);
  EXPECT_GT(signals::rms(l), 0.01);
  fx.setAttribute(0, OT3StateFilter::kSemitoneMode);
  fx.reset();
  EXPECT_EQ(fx.F, 0.0);
  EXPECT_EQ(fx.cutoffMode, 0);
  l = in, r = in;
  fx.blockprocessWet(l.data(), r.data(), 256);
  EXPECT_EQ(signals::rms(l), 0.0);
  EXPECT_EQ(signals::rms(r), 0.0);
  // The reset took the semitone mode back to the squared law: a cutoff of 0.5 gives
  // F = (0.98 x 0.5 + 0.008)^2.
  bench.setParameter(OT3StateFilter::kCutoff, 0.5f);
  EXPECT_NEAR(fx.F, 0.498 * 0.498, 1e-6);
}

TEST(StateFilter, WeightsDampingModesAndTexts)
{
  LegacyBench bench;
  OT3StateFilter& fx = static_cast<OT3StateFilter&>(bench.create(*legacy::find("OT3StateFilter")));
  struct W { float t; double low, band, high; } weights[] = {
      {0.0f, 1, 0, 0}, {0.25f, 0.5, 0, 0}, {0.5f, 0, 1, 0}, {0.75f, 0, 0, 0.5}, {1.0f, 0, 0, 1}, {NAN, 0, 0, 1} /* ignored */};
  for (const W& w : weights) {
    bench.setParameter(2, w.t);
    EXPECT_DOUBLE_EQ(fx.lowWeight, w.low) << w.t;
    EXPECT_DOUBLE_EQ(fx.bandWeight, w.band) << w.t;
    EXPECT_DOUBLE_EQ(fx.highWeight, w.high) << w.t;
  }
  bench.setParameter(1, 1.0f);
  EXPECT_EQ(fx.D, 0.0);
  bench.setParameter(1, 0.0f);
  EXPECT_NEAR(fx.D, 0.99, 1e-7);
  bench.setParameter(0, 0.0f);
  const double squared = fx.F;
  fx.setAttribute(0, 2);  // takes effect at the next cutoff
  EXPECT_EQ(fx.F, squared);
  bench.setParameter(0, 0.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(fx.F), bench.info().noteFrequencyAt(37.016f) / 44100.0f);
  bench.setParameter(0, 7.0f);  // held at the top of the semitone scale
  EXPECT_NEAR(fx.F * kRate, 440.0 * std::pow(2.0, (125.476 - 69.0) / 12.0), 20.0);
  struct T { unsigned i; float v; const char* text; } texts[] = {
      {2, 0.2f, "LOW"}, {2, 0.3f, "BAND"}, {2, 0.8f, "HIGH"}, {0, 0.5f, "50.00"}, {1, 0.25f, "25.00"},
      {2, 1.5f, "keep"}, {3, 0.5f, "keep"}};
  for (const T& t : texts) {
    char out[32] = "keep";
    fx.getParameterValueString(t.i, t.v, out);
    EXPECT_STREQ(out, t.text) << t.i << " " << t.v;
  }
  EXPECT_EQ(bench.memory().entries.size(), 10u);
  bench.destroy();
  EXPECT_TRUE(bench.memory().entries.empty());
}

}  // namespace
