// Delay16 and the windowed pitch delay: taps at the quarter-beat fractions, the saturated plain
// delay, the pitch delay's measured frequency at its tap rates, the fixed taps at r = 0, the
// window menu, and the I0 series on its stated examples.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTDelay16.h"
#include "TempoDelayProbe.h"
#include "support/AllocationGuard.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using legacy_rates::at;

// Frequency of the strongest component between lo and hi Hz, by a 1 Hz Goertzel scan.
double strongest(const std::vector<float>& x, std::size_t from, std::size_t count, double rate, double lo, double hi)
{
  double best = lo, level = -1.0;
  for (double f = lo; f <= hi; f += 1.0) {
    const double a = signals::goertzel(x, f, rate, from, count);
    if (a > level) {
      level = a;
      best = f;
    }
  }
  return best;
}

}  // namespace

TEST(I0, ReproducesTheSeriesExamples)
{
  EXPECT_EQ(I0(0.0f), 1.0f);
  EXPECT_EQ(I0(0.001f), 1.0f + 0.0005f * 0.0005f);  // early return
  EXPECT_NEAR(I0(2.0f), 3.4695f, 2e-4f);            // 1 + 1 + sqrt(1/2) + sqrt(1/6) + ...
  float sum = 2.0f, fact = 1.0f;
  for (int k = 2; k < 14; ++k) {
    fact *= static_cast<float>(k);
    sum += std::sqrt(1.0f / fact);
  }
  EXPECT_NEAR(I0(2.0f), sum, 1e-5f);
  EXPECT_GT(std::fabs(I0(2.0f) - 2.2796f), 1.0f);  // not the textbook function
}

TEST(OTDelay16, TapsSitAtTheQuarterBeatsOfTheirDelayValues)
{
  struct Case {
    float rate;
    double bpm;
    float left, right;
    int quartersL, quartersR;
  };
  const Case cases[] = {
      {44100.0f, 120.0, 0.0f, 0.5f, 1, 9},   // 1/4 beat and 2.25 beats
      {48000.0f, 97.0, 1.0f, 0.2f, 16, 4},   // 4 beats and 1 beat
      {96000.0f, 140.0, 0.35f, 0.75f, 6, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bpm));
    LegacyBench bench(at(c.rate, c.bpm));
    auto& fx = static_cast<OTDelay16&>(bench.create(*legacy::find("OTDelay16"), 1.0f));
    bench.setParameter(OTDelay16::kDelayLeft, c.left);
    bench.setParameter(OTDelay16::kDelayRight, c.right);
    bench.setParameter(OTDelay16::kFeedback, 0.0f);
    probe::settle(bench, 64 * 20);
    const float spb = bench.info().samplesPerBeat;
    const double dl = static_cast<float>(c.quartersL) * 0.25f * spb;
    const double dr = static_cast<float>(c.quartersR) * 0.25f * spb;
    ASSERT_NEAR(fx.current[1], dl, 0.05 + 3e-6 * dl);
    ASSERT_NEAR(fx.current[2], dr, 0.05 + 3e-6 * dr);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(std::fmax(dl, dr)) + 8, 1.0f);
    for (int side = 0; side < 2; ++side) {
      const std::vector<float>& o = side == 0 ? out.left : out.right;
      const double d = side == 0 ? fx.current[1] : fx.current[2];
      const auto n = static_cast<std::size_t>(d);
      const double frac = d - static_cast<double>(n);
      EXPECT_NEAR(o[n], 0.75 * (1.0 - frac), 2e-3);  // s(1) = 0.75
      EXPECT_NEAR(o[n + 1], 0.75 * frac, 2e-3);
      EXPECT_EQ(signals::peak(o, 1, n - 1), 0.0);
    }
  }
}

TEST(OTDelay16, DryUntilAMixAndClampedDelayValues)
{
  LegacyBench bench;
  OTEffect* raw = legacy::find("OTDelay16")->make(bench.info());
  const std::vector<float> in = signals::noise(64 * 20, 0.5, 3u);
  std::vector<float> l = in, r = in;
  for (std::size_t pos = 0; pos < l.size(); pos += 64) {
    raw->clock();
    raw->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  EXPECT_EQ(l, in);
  auto* fx = static_cast<OTDelay16*>(raw);
  fx->setParameter(OTDelay16::kDelayLeft, 5.0f);
  EXPECT_EQ(fx->leftTarget, 4.0f * 22050.0f);
  fx->setParameter(OTDelay16::kDelayLeft, -5.0f);
  EXPECT_EQ(fx->leftTarget, 0.25f * 22050.0f);
  char text[32] = "x";
  raw->getParameterValueString(2, 0.1f, text);
  EXPECT_STREQ(text, "todo");
  EXPECT_STREQ(raw->name, "Delay16");
  delete raw;
}

TEST(OTPitchDelay, ShiftsASineToTheRatioItsTapRateGives)
{
  for (float rate : {44100.0f, 48000.0f}) {
    for (float v : {0.2f, 0.75f, 1.0f}) {
      SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(v));
      LegacyBench bench(at(rate, 120.0));
      bench.create(*legacy::find("OTPitchDelay"), 1.0f);
      bench.setParameter(OTPitchDelay::kRate, v);
      bench.setParameter(OTPitchDelay::kFeedback, 0.0f);
      const double f0 = 700.0;
      std::vector<float> l = signals::sine(f0, rate, 40000, 0.5), r = l;
      bench.process(l, r);
      const double ratio = 1.0 - static_cast<double>(0.9f - 1.9f * v);
      // The taps' window cycle puts sidebands a few hertz apart around the shifted line.
      const double want = f0 * ratio;
      const double found = strongest(l, 8000, 24000, rate, 0.85 * want, 1.15 * want);
      EXPECT_NEAR(found, want, 3.0 + 0.006 * want);
      EXPECT_GT(signals::goertzel(l, found, rate, 8000, 24000), 5.0 * signals::goertzel(l, f0, rate, 8000, 24000));
    }
  }
}

TEST(OTPitchDelay, StillTapsReadTheWindowedFixedDelaysAndTheWindowMenu)
{
  LegacyBench bench;
  auto& fx = static_cast<OTPitchDelay&>(bench.create(*legacy::find("OTPitchDelay"), 1.0f));
  EXPECT_EQ(fx.length, 2756u);  // an eighth of a beat at 120 BPM
  EXPECT_EQ(fx.window.table, hannwindow);  // the default 0.5 replaces the starting Tukey window
  fx.setParameter(OTPitchDelay::kWindow, 0.1f);
  EXPECT_EQ(fx.window.table, tukeywindow);
  fx.setParameter(OTPitchDelay::kWindow, 0.5f);
  EXPECT_EQ(fx.window.table, hannwindow);
  fx.setParameter(OTPitchDelay::kWindow, 1.0f);  // keeps the window chosen before
  EXPECT_EQ(fx.window.table, hannwindow);
  fx.setParameter(OTPitchDelay::kWindow, 0.8f);
  EXPECT_EQ(fx.window.table, triwindow);
  fx.setParameter(OTPitchDelay::kWindow, 0.3f);
  EXPECT_EQ(fx.window.table, sinewindow);

  // r = 0: both taps stand at length - 1 and length / 2, weighted by the window there.
  for (const auto& [rate, bpm] : {std::pair{44100.0f, 120.0}, std::pair{48000.0f, 97.0}}) {
    SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(bpm));
    LegacyBench still(at(rate, bpm));
    auto& p = static_cast<OTPitchDelay&>(still.create(*legacy::find("OTPitchDelay"), 1.0f));
    still.setParameter(OTPitchDelay::kRate, 0.9f / 1.9f);
    still.setParameter(OTPitchDelay::kWindow, 0.3f);  // sine window
    still.setParameter(OTPitchDelay::kFeedback, 0.0f);
    still.setTempo(bpm);  // taps back to their start
    ASSERT_NEAR(p.rate, 0.0, 1e-7);
    EXPECT_EQ(p.length, static_cast<unsigned int>(still.info().samplesPerBeat * 0.125f));
    probe::settle(still, 64 * 10);
    const float t1 = p.t1, t2 = p.t2;
    EXPECT_NEAR(t1, p.length - 1.0f, 1e-3f);
    EXPECT_NEAR(t2, p.length * 0.5f, 1e-3f);
    const auto out = probe::impulse(still, p.length + 8, 1.0f);
    const double scale = 255.0 / p.length;
    auto weight = [&](float t) {
      const double x = t * scale;
      const int i = static_cast<int>(x);
      return 0.77 * (sinewindow[i] + (sinewindow[i + 1] - sinewindow[i]) * (x - i));
    };
    // Each tap splits the impulse over its two neighbouring samples by the tap's fraction.
    for (float t : {t1, t2}) {
      const auto n = static_cast<std::size_t>(t);
      const double frac = t - static_cast<double>(n);
      EXPECT_NEAR(out.left[n], 0.75 * weight(t) * (1.0 - frac), 0.002) << t;
      EXPECT_NEAR(out.left[n + 1], 0.75 * weight(t) * frac, 0.002) << t;
    }
  }
}

TEST(OTPitchDelay, FirstTapAtTheWindowsMiddleWeighsSeventySevenHundredths)
{
  // r = -1 walks the first tap from length - 1 down to the middle of the line while the second
  // reaches 0, where every window is 0; r = 0 then holds them there.
  LegacyBench bench;
  auto& p = static_cast<OTPitchDelay&>(bench.create(*legacy::find("OTPitchDelay"), 1.0f));
  bench.setParameter(OTPitchDelay::kFeedback, 0.0f);
  bench.setParameter(OTPitchDelay::kWindow, 0.5f);  // Hann: 1 in the middle
  bench.setParameter(OTPitchDelay::kRate, 0.9f / 1.9f);
  probe::settle(bench, 64 * 10);  // the mix arrives
  bench.setTempo(120.0);          // taps back to length - 1 and length / 2
  const std::size_t length = p.length, half = length / 2;
  bench.setParameter(OTPitchDelay::kRate, 1.0f);
  probe::settle(bench, half);
  bench.setParameter(OTPitchDelay::kRate, 0.9f / 1.9f);
  const std::size_t tap = length - 1 - half;
  const auto out = probe::impulse(bench, length, 1.0f);
  const double x = static_cast<double>(tap) / static_cast<double>(length) * 255.0;
  const double hann = (1.0 - std::cos(x * 2.0 * M_PI / 255.0)) * 0.5;
  ASSERT_GT(hann, 0.999);
  // The line holds the saturated impulse, s(1) = 0.75.
  EXPECT_NEAR(out.left[tap], 0.75 * 0.77 * hann, 0.002);
  EXPECT_NEAR(out.right[tap], 0.75 * 0.77 * hann, 0.002);
  EXPECT_NEAR(signals::peak(out.left, 0, tap), 0.0, 1e-4);
}

// A whole-sample delay gives back exactly what entered the line, also where the read position
// lands on the line's first slot.
TEST(OTDelay16, AWholeSampleDelayRepeatsTheLineInputExactlyAcrossTheWrap)
{
  // 105 BPM at 44.1 kHz: 25200 samples a beat, a quarter beat is 6300 whole samples.
  const double quarter = 6300.0;
  LegacyBench bench(legacy_rates::at(44100.0f, 105.0));
  auto& fx = static_cast<OTDelay16&>(bench.create(*legacy::find("OTDelay16"), 1.0f));
  bench.setParameter(OTDelay16::kDelayLeft, 0.0f);
  bench.setParameter(OTDelay16::kDelayRight, 0.0f);
  bench.setParameter(OTDelay16::kFeedback, 0.0f);
  probe::settle(bench, 64 * 20);
  ASSERT_EQ(fx.current[1], static_cast<float>(quarter));
  ASSERT_EQ(fx.current[0], 1.0f);
  const unsigned int length = 4 * 25200 + 4;
  ASSERT_EQ(fx.length, length);
  const auto d = static_cast<std::size_t>(quarter);
  // Quiet noise, but a loud sample wherever the line's last slot is written: the read that
  // lands on the first slot (position w - d exactly 0) sits beside it.
  const std::size_t n = length + 3 * d;
  std::vector<float> in = signals::noise(n, 1e-3, 5u);
  for (std::size_t k = 0; k < n; ++k)
    if ((fx.write + k) % length == length - 1) in[k] = 0.9f;
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  auto s = [](float x) { return (1.0f - 0.25f * std::fabs(x)) * x; };
  int wrong = 0;
  for (std::size_t k = d; k < n; ++k) {
    const float want = s(in[k - d]);
    if (std::fabs(l[k] - want) > 1e-6f * std::fabs(want) + 1e-12f) ++wrong;
    if (std::fabs(r[k] - want) > 1e-6f * std::fabs(want) + 1e-12f) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// The pitch delay reports lines it cannot have on a slower tempo with the library's one failure
// state.
TEST(OTPitchDelay, LinesASlowerTempoCannotHaveLeaveTheFailureStateAndAPassThrough)
{
  if (!alloc_guard::countsMalloc()) GTEST_SKIP() << "the sanitizer runtime owns malloc";
  LegacyBench bench(legacy_rates::at(44100.0f, 120.0));
  OTEffect& fx = bench.create(*legacy::find("OTPitchDelay"), 0.7f);
  ASSERT_EQ(fx.state, 0);
  // 45 BPM asks for lines of 7350 floats, more than the 5513 held: refuse them.
  alloc_guard::failFrom(16384);
  bench.setTempo(45.0);
  alloc_guard::failFrom(0);
  EXPECT_EQ(fx.state, 1);
  const std::vector<float> in = signals::noise(1024, 0.5, 3u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
}

// Each repeat is the saturated 0.99 x Feedback of the one before; the line takes the last read
// back with the next sample, so repeats lie d + 1 apart.
TEST(OTDelay16, RepeatsDecayByTheFeedbackGainThroughTheSaturator)
{
  auto s = [](double x) { return (1.0 - 0.25 * std::fabs(x)) * x; };
  for (float v : {0.4f, 0.9f}) {
    SCOPED_TRACE(v);
    // 105 BPM at 44.1 kHz: a quarter beat is 6300 whole samples.
    LegacyBench bench(legacy_rates::at(44100.0f, 105.0));
    bench.create(*legacy::find("OTDelay16"), 1.0f);
    bench.setParameter(OTDelay16::kDelayLeft, 0.0f);
    bench.setParameter(OTDelay16::kDelayRight, 0.0f);
    bench.setParameter(OTDelay16::kFeedback, v);
    probe::settle(bench, 64 * 20);
    const std::size_t d = 6300;
    const auto out = probe::impulse(bench, 3 * d + 4, 0.6f);
    double echo = s(0.6);
    for (std::size_t k = 1; k <= 3; ++k) {
      EXPECT_NEAR(out.left[k * d + k - 1], echo, 1e-5) << k;
      EXPECT_NEAR(out.right[k * d + k - 1], echo, 1e-5) << k;
      echo = s(0.99 * v * echo);
    }
  }
}

// With the taps held still the pitch delay is a linear loop for small signals: the two windowed
// taps, and their sum fed back a sample later through the 5 kHz low-pass less its own 70 Hz
// low-pass, times 0.97 x Feedback. A sine's level is worked out here from those rules.
TEST(OTPitchDelay, FeedbackThroughTheBandPassSetsASinesLevel)
{
  using cplx = std::complex<double>;
  auto onePole = [](double hz, double rate) {  // y += k (x - y)
    const double b = 2.0 - std::cos(2.0 * M_PI * hz / rate);
    return 1.0 - (b - std::sqrt(b * b - 1.0));
  };
  for (const float rate : {44100.0f, 48000.0f}) {
    for (const double f : {40.0, 1000.0, 7000.0}) {
      SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(f));
      LegacyBench bench(at(rate, 120.0));
      auto& p = static_cast<OTPitchDelay&>(bench.create(*legacy::find("OTPitchDelay"), 1.0f));
      bench.setParameter(OTPitchDelay::kRate, 0.9f / 1.9f);  // r = 0
      bench.setParameter(OTPitchDelay::kWindow, 0.5f);       // Hann
      bench.setParameter(OTPitchDelay::kFeedback, 0.8f);
      bench.setTempo(120.0);  // taps back to length - 1 and length / 2
      const auto length = static_cast<double>(static_cast<int>(rate * 0.5 * 0.125));
      const double t1 = length - 1.0, t2 = length / 2.0;
      ASSERT_EQ(p.length, static_cast<unsigned int>(length));
      auto hann = [&](double t) {
        const double x = t / length * 255.0;
        const int i = static_cast<int>(x);
        return 0.77 * (hannwindow[i] + (hannwindow[i + 1] - hannwindow[i]) * (x - i));
      };
      const cplx z1 = std::exp(cplx(0.0, -2.0 * M_PI * f / rate));
      auto lowPass = [&](double k) { return k / (1.0 - (1.0 - k) * z1); };
      const cplx taps = hann(t1) * std::pow(z1, t1) + hann(t2) * std::pow(z1, t2);
      const cplx lo = lowPass(onePole(5000.0, rate));
      const cplx band = lo - lo * lowPass(onePole(70.0, rate));
      const cplx h = taps / (1.0 - 0.97 * 0.8 * z1 * band * taps);
      const double a = 1e-3;  // the saturator bends it by 0.025 %
      const auto n = static_cast<std::size_t>(rate) * 3;
      std::vector<float> l = signals::sine(f, rate, n, a), r = l;
      bench.process(l, r);
      const auto half = static_cast<std::size_t>(rate) / 2;
      EXPECT_NEAR(signals::goertzel(l, f, rate, n - half, half) / a, std::abs(h), 0.003 * std::abs(h));
      EXPECT_NEAR(signals::goertzel(r, f, rate, n - half, half) / a, std::abs(h), 0.003 * std::abs(h));
    }
  }
}

// An octave up the taps run backwards through the line and wrap from its start to its end;
// between them the two windows keep the level up all the time.
TEST(OTPitchDelay, AnOctaveUpTheTapsWrapToTheLinesEndAndTheLevelHolds)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTPitchDelay"), 1.0f);
  bench.setParameter(OTPitchDelay::kRate, 1.0f);  // r = -1
  bench.setParameter(OTPitchDelay::kWindow, 0.5f);
  bench.setParameter(OTPitchDelay::kFeedback, 0.0f);
  std::vector<float> l = signals::sine(700.0, 44100.0, 44100, 0.5), r = l;
  bench.process(l, r);
  double lowest = 1.0;
  for (std::size_t from = 8000; from + 256 <= l.size(); from += 64) lowest = std::fmin(lowest, signals::rms(l, from, 256));
  EXPECT_GT(lowest, 0.1);
}
