// The shatter filter and the cry-baby: silence before a mix, the dry and wet ends, routing, the
// LFO's rate, the chop's gating on a steady input, the envelope's rise through its filter and its
// fall after a click, and the cry-baby's resonance measured on sines against its coefficients at
// both ends of the pedal and its level along the pedal's travel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/legacy/OTShatter.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {
using cd = std::complex<double>;

// A shatter at the given rate, fully wet, with "filt" 1 (the cutoff held at note 120) and "F" 0 (a
// 16 s triangle), run on silence until the triangle's top holds the chop open for 1.6 s. From
// there a steady input x on a channel passes the low-pass at 2 x gi x x = x / (2 - e): the output
// gives the envelope e back.
OTShatter& openChop(LegacyBench& bench, float rate)
{
  auto& fx = static_cast<OTShatter&>(bench.create(*legacy::find("OTShatter"), 1.0f));
  fx.setParameter(OTShatter::kF, 0.0f);
  fx.setParameter(OTShatter::kFilt, 1.0f);
  std::vector<float> quietL(64, 0.0f), quietR(64, 0.0f);
  for (std::size_t at = 0; at < static_cast<std::size_t>(16 * rate) && fx.lfo < 0.8f; at += 64)
    bench.process(quietL, quietR);
  return fx;
}

// The envelope's 90 Hz filter: row 0 of the two grids read at the column 1800 / sample rate,
// f1 = u 0.06628 and q1 = (1 - u) 3.72695 + u 3.50913, over the mean of this and the last peak.
struct EnvelopeFilter {
  explicit EnvelopeFilter(double rate, double start = 0.0)
      : f1(1800.0 / rate * 0.06628), q1((1.0 - 1800.0 / rate) * 3.72695 + 1800.0 / rate * 3.50913),
        low(start), previous(start)
  {
  }
  double step(double peak)
  {
    band += high * f1;
    low += band * f1;
    high = 0.5 * (previous + peak) - q1 * band - low;
    previous = peak;
    return low;
  }
  double f1, q1, band = 0.0, low, high = 0.0, previous;
};

}  // namespace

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
  {  // a mono input comes out alike on both sides
    LegacyBench bench;
    bench.create(*legacy::find("OTShatter"), 0.5f);
    const std::vector<float> mono = signals::noise(22050, 0.5, 5u);
    std::vector<float> l = mono, r = mono;
    bench.process(l, r);
    EXPECT_GT(signals::rms(l, 11025), 0.01);
    EXPECT_LT(signals::largestDifference(l, r), 1e-6);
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
  // With the chop open (mod 1) a step of 0.5 on both inputs holds the peak P1 at 1, so e is the
  // envelope filter's low-pass answer to that step.
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    LegacyBench bench(legacy_rates::at(rate, 120.0));
    OTShatter& fx = openChop(bench, rate);
    const auto n = static_cast<std::size_t>(0.15 * rate);
    std::vector<float> l(n, 0.5f), r = l;
    bench.process(l, r);
    ASSERT_GE(fx.lfo, 0.8f);

    EnvelopeFilter filter(rate);
    std::vector<double> expected(n), measured(n);
    for (std::size_t i = 0; i < n; ++i) {
      expected[i] = filter.step(1.0);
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

TEST(OTShatter, AClicksPeakFallsToNothingOver33Milliseconds)
{
  // A steady 0.001 on the left reads the envelope back; one sample of 1 on the right sets the peak
  // P1 to 1.001, which then falls in a straight line to nothing over 33.33 ms (held at the steady
  // sum below that). The envelope filter smooths that triangle, and the envelope, which follows
  // the filter upwards at once, tops out at the filter's highest answer to it.
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    LegacyBench bench(legacy_rates::at(rate, 120.0));
    OTShatter& fx = openChop(bench, rate);
    const float steady = 0.001f;
    const auto n = static_cast<std::size_t>(0.1 * rate), click = n / 2;
    std::vector<float> l(n, steady), r(n, 0.0f);
    r[click] = 1.0f;
    bench.process(l, r);
    ASSERT_GE(fx.lfo, 0.8f);

    EnvelopeFilter filter(rate, steady);
    const double top = 1.0 + steady, fall = top / (0.033333 * rate);
    double expected = 0.0, measured = 0.0;
    // The envelope is the peak P2 of the filter's answer, which falls in a straight line to
    // nothing over 50 ms from each new top.
    double p2 = steady, d2 = 0.0;
    std::vector<double> envelope(n, 0.0);
    for (std::size_t i = click; i < n; ++i) {
      const double low = filter.step(std::max(double(steady), top - fall * double(i - click)));
      expected = std::max(expected, low);
      measured = std::max(measured, 2.0 - steady / double(l[i]));
      p2 = std::max(p2 - d2, 0.0);
      if (p2 < low) {
        p2 = low;
        d2 = low / (0.05 * rate);
      }
      envelope[i] = std::min(p2, 1.0);
    }
    ASSERT_LT(expected, 1.0);
    EXPECT_NEAR(measured, expected, 0.001 * expected);
    for (double ms : {20.0, 35.0, 48.0}) {
      const auto i = click + static_cast<std::size_t>(ms * 0.001 * rate);
      EXPECT_NEAR(2.0 - steady / double(l[i]), envelope[i], 0.003) << ms << " ms after the click";
    }
  }
}

TEST(OTShatter, QuietInputMeetsTheFilterAtItsBaseNote)
{
  // A quiet sine keeps the envelope e near 0: the cutoff note is the base 60 + 60 filt, the row
  // read is 5, the input gain gi = 0.5 / 2 and the band energy sat stays near 0. The filter is
  // then band += A high, low += A band, high = gi (x' + x) - low - B band, whose low output
  // answers A^2 gi z^-1 (1 + z^-1) / ((1 - z^-1)^2 + A B z^-1 (1 - z^-1) + A^2 z^-1). A and B
  // are row 5 of the two grids read at the column u = f 20 / rate, f the base note's frequency,
  // with u held at 4.9.
  const double freqRow[6] = {0.00000, 0.23504, 0.45750, 0.66660, 0.86224, 1.04460};
  const double dampRow[6] = {0.37716, 0.36611, 0.35109, 0.33253, 0.31089, 0.28650};
  struct Case {
    float filt, rate;
  } cases[] = {{0.0f, 44100.0f}, {0.5f, 44100.0f}, {1.0f, 44100.0f}, {1.0f, 32000.0f}, {1.0f, 22050.0f}};
  for (const Case& c : cases) {
    const double note = 60.0 + 60.0 * c.filt;
    const double u = std::min(440.0 * std::pow(2.0, (note - 69.0) / 12.0) * 20.0 / c.rate, 4.9);
    const auto k = static_cast<int>(u);
    const double A = freqRow[k] + (u - k) * (freqRow[k + 1] - freqRow[k]);
    const double B = dampRow[k] + (u - k) * (dampRow[k + 1] - dampRow[k]);
    const double top = 2.0 * std::asin(A / 2.0) * c.rate / (2.0 * M_PI);  // near the peak
    for (double want : {0.5 * top, top, 1.5 * top}) {
      const double hz = std::round(want * 8192.0 / c.rate) * c.rate / 8192.0;
      SCOPED_TRACE(std::to_string(c.filt) + " at " + std::to_string(c.rate) + ", " + std::to_string(hz) + " Hz");
      LegacyBench bench(legacy_rates::at(c.rate, 120.0));
      OTShatter& fx = openChop(bench, c.rate);
      fx.setParameter(OTShatter::kFilt, c.filt);
      const std::vector<float> in = signals::sine(hz, c.rate, 16384, 1e-4);
      std::vector<float> l = in, r = in;
      bench.process(l, r);
      ASSERT_GE(fx.lfo, 0.8f);
      const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / c.rate);
      const double gain = std::abs(A * A * 0.25 * z * (1.0 + z) / ((1.0 - z) * (1.0 - z) + A * B * z * (1.0 - z) + A * A * z));
      EXPECT_NEAR(signals::goertzel(l, hz, c.rate, 8192, 8192) / 1e-4, gain, 0.005 * gain);
      EXPECT_NEAR(signals::goertzel(r, hz, c.rate, 8192, 8192) / 1e-4, gain, 0.005 * gain);
    }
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

TEST(OTCryBaby, InputGainClimbsTwelveDbOverThePedalsTravel)
{
  // The gain into the resonator is 0.08 at the heel and 0.32 at the toe, 6 dB per half of the
  // travel. Measured at the pedal's frequency f = 450 x 2^(2.3 v) (the nearest with whole cycles
  // in the window), against the resonator there: poles at that frequency and radius
  // r = 1 - (pi f / rate) / 2^(2 - v) over the differenced input.
  struct Setting {
    float wah;
    double gain;
  };
  for (const Setting s : {Setting{0.0f, 0.08}, Setting{0.25f, 0.113137}, Setting{0.5f, 0.16},
                          Setting{0.75f, 0.226274}, Setting{1.0f, 0.32}}) {
    LegacyBench bench;
    bench.create(*legacy::find("OTCryBaby"), 1.0f);
    bench.setParameter(OTCryBaby::kWah, s.wah);
    const double pedal = 450.0 * std::exp2(2.3 * s.wah), hz = legacy_rates::aligned(pedal);
    const double r = 1.0 - M_PI * pedal / 44100.0 / std::exp2(2.0 - s.wah), theta = 2.0 * M_PI * pedal / 44100.0;
    const cd z1 = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
    const double want = std::abs(s.gain * (1.0 - z1) / (1.0 - 2.0 * r * std::cos(theta) * z1 + r * r * z1 * z1));
    const std::size_t n = 32768, tail = 8192;
    std::vector<float> l = signals::sine(hz, 44100.0, n, 0.01), right(n, 0.0f);
    bench.process(l, right);
    EXPECT_NEAR(signals::toDb(signals::goertzel(l, hz, 44100.0, n - tail, tail) / 0.01), signals::toDb(want), 0.01)
        << "wah " << s.wah;
  }
}
