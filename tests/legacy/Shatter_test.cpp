// The shatter filter and the cry-baby: silence before a mix, the dry and wet ends, routing, the
// LFO's rate, the chop's gating on a steady input and the envelope's rise through its filter, and
// the cry-baby's resonance measured on sines against its coefficients at both ends of the pedal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/legacy/OTShatter.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {
using cd = std::complex<double>;
}

TEST(OTShatter, SilentUntilAMixDryAtZeroWetAtOneAndChannelsApart)
{
  const std::vector<float> in = signals::sine(330.0, 44100.0, 8192, 0.5);
  {
    LegacyBench bench;
    OTEffect* fx = legacy::find("OTShatter")->make(bench.info());
    std::vector<float> l = in, r = in;
    fx->blockprocess(l.data(), r.data(), static_cast<int>(l.size()));
    EXPECT_EQ(signals::peak(l), 0.0);
    EXPECT_EQ(signals::peak(r), 0.0);
    delete fx;
  }
  {
    LegacyBench bench;
    bench.create(*legacy::find("OTShatter"), 0.0f);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    EXPECT_EQ(l, in);
    EXPECT_EQ(r, in);
  }
  {  // mix 1, left input only: the right output stays silent, the left carries the filter
    LegacyBench bench;
    auto& fx = static_cast<OTShatter&>(bench.create(*legacy::find("OTShatter"), 1.0f));
    std::vector<float> l = in, r(in.size(), 0.0f);
    bench.process(l, r);
    EXPECT_EQ(signals::peak(r), 0.0);
    EXPECT_GT(signals::rms(l, 4096), 0.001);
    EXPECT_NE(l, in);
    EXPECT_EQ(fx.chL.low, l.back());
  }
}

TEST(OTShatter, SilenceRestsAtTheBaseNoteAndRatesSpanTheirRange)
{
  LegacyBench bench;
  auto& fx = static_cast<OTShatter&>(bench.create(*legacy::find("OTShatter"), 1.0f));
  fx.setParameter(OTShatter::kF, 0.0f);
  EXPECT_FLOAT_EQ(fx.rate, 1.0f / 16.0f);
  fx.setParameter(OTShatter::kF, 1.0f);
  EXPECT_FLOAT_EQ(fx.rate, 32.0f);
  fx.setParameter(OTShatter::kFilt, 0.25f);
  EXPECT_FLOAT_EQ(fx.base + fx.span * 0.0f, 75.0f);
  std::vector<float> l(64 * 690, 0.0f), r(64 * 690, 0.0f);  // one second and a little
  std::vector<double> lfo;
  for (std::size_t pos = 0; pos < l.size(); pos += 64) {
    bench.process(l.data() + pos, r.data() + pos, 64);
    lfo.push_back(fx.lfo);
  }
  EXPECT_EQ(fx.p1, 0.0f);
  EXPECT_EQ(fx.p2, 0.0f);
  EXPECT_EQ(fx.envelope, 0.0f);
  EXPECT_EQ(signals::peak(l), 0.0);
  // 32 Hz: count the LFO's upward zero crossings over one second, sampled every 64 samples.
  int ups = 0;
  for (std::size_t i = 1; i < 689; ++i) ups += lfo[i - 1] < 0.0 && lfo[i] >= 0.0;
  EXPECT_NEAR(ups, 32, 1);
}

TEST(OTShatter, SteadyInputIsGatedByTheClippedLfo)
{
  // A stepped input (0.4, then 0.8) at F = 5/9 (2 Hz) and filt 1 (cutoff fixed at note 120): while
  // the triangle sits below -0.8 the chop is closed and the filter rings out; near its top the
  // output follows the input level.
  LegacyBench bench;
  auto& fx = static_cast<OTShatter&>(bench.create(*legacy::find("OTShatter"), 1.0f));
  fx.setParameter(OTShatter::kF, 5.0f / 9.0f);
  fx.setParameter(OTShatter::kFilt, 1.0f);
  const std::vector<float> in = signals::steps({0.4f, 0.8f}, 44100, 88200);
  std::vector<float> l = in, r = in;
  double closedPeak = 0.0, openLow[2] = {1e9, 1e9};
  int closedRun = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    bench.process(l.data() + i, r.data() + i, 1);
    closedRun = fx.lfo <= -0.8f ? closedRun + 1 : 0;
    if (closedRun > 200) closedPeak = std::max(closedPeak, std::fabs(double(l[i])));
    if (fx.lfo >= 0.8f && i % 44100 > 4410) openLow[i / 44100] = std::min(openLow[i / 44100], double(l[i]));
  }
  EXPECT_LT(closedPeak, 0.01);
  EXPECT_GT(openLow[0], 0.02);
  EXPECT_GT(openLow[1], 1.5 * openLow[0]);  // the open output follows the step
}

TEST(OTShatter, EnvelopeRisesAtThePaceOfItsNinetyHertzFilter)
{
  // With "filt" 1 the cutoff stays at note 120, and a steady input x passes the low-pass at
  // 2 x gi x mod·x = mod·x / (2 - e): the output gives the envelope e back. With the chop open
  // (mod 1) a step of 0.5 on both inputs holds the peak P1 at 1, so e is the envelope filter's
  // low-pass answer to that step. Its coefficients are row 0 of the two grids read at the column
  // 1800 / sample rate (the place of 90 Hz): f1 = u·0.06628, q1 = (1 - u)·3.72695 + u·3.50913.
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    LegacyBench bench(legacy_rates::at(rate, 120.0));
    auto& fx = static_cast<OTShatter&>(bench.create(*legacy::find("OTShatter"), 1.0f));
    fx.setParameter(OTShatter::kF, 0.0f);  // a 16 s triangle: its top holds the chop open 1.6 s
    fx.setParameter(OTShatter::kFilt, 1.0f);
    std::vector<float> quietL(64, 0.0f), quietR(64, 0.0f);
    for (std::size_t at = 0; at < static_cast<std::size_t>(16 * rate) && fx.lfo < 0.8f; at += 64)
      bench.process(quietL, quietR);
    const auto n = static_cast<std::size_t>(0.15 * rate);
    std::vector<float> l(n, 0.5f), r = l;
    bench.process(l, r);
    ASSERT_GE(fx.lfo, 0.8f);

    const double u = 1800.0 / rate, f1 = u * 0.06628, q1 = (1.0 - u) * 3.72695 + u * 3.50913;
    double band = 0.0, low = 0.0, high = 0.0, previous = 0.0;
    std::vector<double> expected(n), measured(n);
    for (std::size_t i = 0; i < n; ++i) {
      band += high * f1;
      low += band * f1;
      high = 0.5 * (previous + 1.0) - q1 * band - low;
      previous = 1.0;
      expected[i] = low;
      measured[i] = 2.0 - 0.5 / l[i];
    }
    // When a rising curve first reaches a level, between samples, once the low-pass has rung
    // out the step's first 5 ms.
    const auto from = static_cast<std::size_t>(0.005 * rate);
    ASSERT_LT(expected[from], 0.2);
    auto reaches = [from](const std::vector<double>& e, double level) {
      for (std::size_t i = from + 1; i < e.size(); ++i)
        if (e[i] >= level) return static_cast<double>(i - 1) + (level - e[i - 1]) / (e[i] - e[i - 1]);
      return -1.0;
    };
    const double want = reaches(expected, 0.75) - reaches(expected, 0.25);
    EXPECT_NEAR(reaches(measured, 0.75) - reaches(measured, 0.25), want, 0.005 * want);
    EXPECT_NEAR(reaches(measured, 0.5), reaches(expected, 0.5), 0.005 * reaches(expected, 0.5));
  }
}

TEST(OTCryBaby, ResonanceMatchesItsCoefficientsAtBothEnds)
{
  for (float wah : {0.0f, 1.0f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTCryBaby&>(bench.create(*legacy::find("OTCryBaby"), 1.0f));
    if (wah == 0.0f) fx.setParameter(OTCryBaby::kWah, 0.0f);
    const double a1 = fx.a1, a2 = fx.a2, g = fx.g;
    auto response = [&](double hz) {
      const cd z = std::exp(cd(0.0, -2.0 * M_PI * hz / 44100.0));
      return std::abs(g * (1.0 - z) * z / (1.0 - a1 * z - a2 * z * z));
    };
    double best = 0.0, peakHz = 0.0;
    for (double hz = 100.0; hz < 5000.0; hz += 1.0)
      if (response(hz) > best) {
        best = response(hz);
        peakHz = hz;
      }
    // The poles sit at the pedal's frequency; the differencer tilts the wide top peak upward.
    const double pedalHz = wah == 0.0f ? 450.0 : 2216.0;
    EXPECT_NEAR(std::acos(a1 / (2.0 * std::sqrt(-a2))) * 44100.0 / (2.0 * M_PI), pedalHz, 1.0);
    EXPECT_NEAR(peakHz, pedalHz, 0.04 * pedalHz);
    for (double hz : {0.5 * peakHz, 0.9 * peakHz, peakHz, 1.1 * peakHz, 2.0 * peakHz}) {
      const std::size_t n = 32768, tail = 8192;
      const std::vector<float> in = signals::sine(hz, 44100.0, n, 0.1);
      std::vector<float> l = in, r(n, 0.3f);
      bench.process(l, r);
      EXPECT_EQ(l, r);  // both outputs, the right input unused
      const double measured = signals::goertzel(l, hz, 44100.0, n - tail, tail) /
                              signals::goertzel(in, hz, 44100.0, n - tail, tail);
      EXPECT_NEAR(signals::toDb(measured), signals::toDb(response(hz)), 0.1) << wah << " at " << hz;
    }
  }
}

TEST(OTCryBaby, ConstantInputLeavesOnlyTheRingOfItsStep)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTCryBaby"), 0.0f);  // the mix changes nothing
  std::vector<float> l(44100, 0.5f), r(44100, 0.0f);
  bench.process(l, r);
  EXPECT_EQ(l[0], 0.0f);  // one sample late
  EXPECT_GT(signals::peak(l, 0, 100), 0.05);
  EXPECT_LT(signals::peak(l, 40000), 1e-4);
}
