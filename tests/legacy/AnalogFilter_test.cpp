// The analog ladder: its wiring, its silent start, its coefficient edges, its low-level
// response measured on sines against sections and stages designed in the test, and the
// timing of its clipped stages under a loud drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTAnalogFilter.h"
#include "support/FilterGrids.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;
using signals::kPi;

std::vector<float> sine(double hz, double rate, float amplitude, int n)
{
  return signals::sine(hz, rate, static_cast<std::size_t>(n), amplitude);
}

// Amplitude of the hz component over the second half of y.
double amplitudeAt(const std::vector<float>& y, double hz, double rate)
{
  return signals::goertzel(y, hz, rate, y.size() / 2);
}

// The feedback network's high-frequency shelf sits 1.5 dB down.
const double kShelfLevel = std::pow(10.0, -1.5 / 20.0);

// High-pass output of a section at z^-1 = zi.
cd sectionHighPass(const OTAnalogFilter::Section& s, cd zi)
{
  const cd q = 1.0 / (1.0 - zi);
  return 1.0 / (1.0 + double(s.d) * double(s.g) * zi * q + double(s.g) * double(s.g) * zi * q * q);
}

// One chain without clipping, from its coefficients.
cd analogChainResponse(const OTAnalogFilter::Chain& ch, double hz, double rate)
{
  const cd zi = std::exp(cd(0.0, -2 * kPi * hz / rate));
  const cd stage = double(ch.g) * (1.0 + zi) / (1.0 + double(ch.c) * zi);
  const cd ladder = stage * stage * stage * stage;
  const cd network = sectionHighPass(ch.feedbackHP, zi) * (1.0 + kShelfLevel * sectionHighPass(ch.shelfHP, zi));
  const cd y4 = 0.25 * ladder * sectionHighPass(ch.inputHP, zi) / (1.0 - ladder * zi * (network - double(ch.k)));
  return 4.0 * double(ch.makeup) * sectionHighPass(ch.outputHP, zi) * y4;
}

// A chain designed from "Frequency" f and "Resonance" res: the 30 Hz and 2000 Hz sections read
// from row 0 of the grids at 10 fc / (rate / 2); the ladder stages at g' = f^2 x 6.28319 / 6
// (held to 0..1); the make-up gain 1 + 1.72 r (0.53 - 0.32 r) with r = 0.5 + res / 2. The
// ladder's feedback gain follows a law of the engine's own, so it is taken from the engine.
OTAnalogFilter::Chain designedChain(const OTAnalogFilter::Chain& engine, double f, double res, double rate)
{
  OTAnalogFilter::Chain ch;
  ch.k = engine.k;
  auto section = [rate](OTAnalogFilter::Section& s, double hz) {
    const filter_grids::Coefficients k = filter_grids::read(10.0 * hz / (rate / 2.0), 0.0);
    s.g = static_cast<float>(k.f);
    s.d = static_cast<float>(k.d);
  };
  section(ch.inputHP, 30.0);
  section(ch.feedbackHP, 30.0);
  section(ch.outputHP, 30.0);
  section(ch.shelfHP, 2000.0);
  const double held = std::clamp(f, 0.07, 1.0), gp = std::min(held * held * 6.28319 / 6.0, 1.0);
  ch.g = static_cast<float>(gp / 2.0);
  ch.c = static_cast<float>(gp - 1.0);
  const double r = 0.5 + 0.5 * std::clamp(res, 0.0, 1.0);
  ch.makeup = static_cast<float>(1.0 + 1.72 * r * (0.53 - 0.32 * r));
  return ch;
}

// Chain A's gain (left output for input in the right buffer) at hz.
double analogGain(OTAnalogFilter& fx, double hz, double rate)
{
  const float amplitude = 0.01f;
  std::vector<float> right = sine(hz, rate, amplitude, 16384), left(right.size(), 0.0f);
  fx.blockprocess(left.data(), right.data(), static_cast<int>(left.size()));
  return amplitudeAt(left, hz, rate) / amplitude;
}

TEST(AnalogFilter, SilentUntilBothParametersAreSet)
{
  LegacyBench bench;
  OTAnalogFilter fx(1000, bench.info());
  EXPECT_STREQ(fx.name, "OTAnalogFilter");
  EXPECT_STREQ(fx.getParameterName(0u), "Frequency");
  EXPECT_STREQ(fx.getParameterName(1u), "Resonance");
  EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
  EXPECT_EQ(fx.values[0], 0.0f);
  std::vector<float> left = sine(440, 44100, 0.5f, 512), right = left;
  fx.blockprocess(left.data(), right.data(), 512);
  for (float v : left) ASSERT_EQ(v, 0.0f);
  fx.setParameter(0, 0.5f);
  right = sine(440, 44100, 0.5f, 512);
  fx.blockprocess(left.data(), right.data(), 512);
  for (float v : right) ASSERT_EQ(v, 0.0f);  // make-up gain still 0
  fx.setParameter(1, 0.2f);
  right = sine(440, 44100, 0.5f, 512);
  fx.blockprocess(left.data(), right.data(), 512);
  EXPECT_GT(amplitudeAt(right, 440, 44100), 0.05);
}

TEST(AnalogFilter, BlocksReadOnlyTheRightBufferAndChainBothChannels)
{
  LegacyBench bench;
  struct Case { bool leftIn, rightIn; bool leftOut, rightOut; int n; } cases[] = {
      {true, false, false, false, 2048}, {false, true, true, true, 2048}, {true, true, true, true, 0},
      {true, true, true, true, -3}};
  for (const Case& c : cases) {
    OTAnalogFilter fx(1000, bench.info());
    fx.setParameter(0, 0.6f);
    fx.setParameter(1, 0.3f);
    const std::vector<float> s = sine(300, 44100, 0.5f, 2048);
    std::vector<float> left = c.leftIn ? s : std::vector<float>(2048, 0.0f);
    std::vector<float> right = c.rightIn ? s : std::vector<float>(2048, 0.0f);
    const std::vector<float> l0 = left, r0 = right;
    fx.blockprocess(left.data(), right.data(), c.n);
    if (c.n <= 0) {
      EXPECT_EQ(left, l0);
      EXPECT_EQ(right, r0);
      continue;
    }
    EXPECT_EQ(amplitudeAt(left, 300, 44100) > 0.01, c.leftOut) << c.leftIn << c.rightIn;
    EXPECT_EQ(amplitudeAt(right, 300, 44100) > 0.01, c.rightOut) << c.leftIn << c.rightIn;
    for (std::size_t i = 0; i < left.size(); ++i) {
      ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
    }
  }
}

TEST(AnalogFilter, FrequencyAndResonanceEdges)
{
  LegacyBench bench;
  OTAnalogFilter a(1000, bench.info()), b(1000, bench.info());
  struct Case { float va, vb; } same[] = {{0.0f, 0.07f}, {-1.0f, 0.07f}, {NAN, 0.07f}, {0.98f, 1.0f}, {7.0f, 1.0f}};
  for (const Case& c : same) {
    a.setParameter(0, c.va);
    b.setParameter(0, c.vb);
    EXPECT_EQ(a.chains[0].g, b.chains[0].g) << c.va;
    EXPECT_EQ(a.chains[1].c, b.chains[1].c) << c.va;
  }
  EXPECT_EQ(a.chains[0].g, 0.5f);  // g' = 1: the stage pole sits at 0
  EXPECT_EQ(a.chains[0].c, 0.0f);
  EXPECT_NEAR(a.chains[0].P, 1.89f, 0.01f);
  a.setParameter(0, 0.0f);
  EXPECT_NEAR(a.chains[0].g * 2.0f, 0.07f * 0.07f * 3.14159265f / 3.0f, 1e-6f);

  struct Res { float v, makeup; } res[] = {{0.0f, 1.3182f}, {1.0f, 1.3612f}, {NAN, 1.3612f} /* ignored */, {5.0f, 1.3612f}};
  for (const Res& r : res) {
    a.setParameter(1, r.v);
    EXPECT_NEAR(a.chains[0].makeup, r.makeup, 1e-4f) << r.v;
  }
  a.setParameter(2, 0.9f);  // beyond the count: ignored
  EXPECT_EQ(a.values[1], 1.0f);
  char text[32] = "keep";
  a.getParameterValueString(2, 0.5f, text);
  EXPECT_STREQ(text, "keep");
  a.getParameterValueString(1, 0.5f, text);
  EXPECT_STREQ(text, "0.500000");
}

TEST(AnalogFilter, ResetKeepsTheDecayGoing)
{
  LegacyBench bench;
  OTAnalogFilter a(1000, bench.info()), b(1000, bench.info());
  for (OTAnalogFilter* fx : {&a, &b}) {
    fx->setParameter(0, 0.4f);
    fx->setParameter(1, 0.8f);
  }
  std::vector<float> la(256, 0.0f), ra(256, 0.0f);
  ra[0] = 0.8f;
  std::vector<float> lb = la, rb = ra;
  a.blockprocess(la.data(), ra.data(), 256);
  b.blockprocess(lb.data(), rb.data(), 256);
  b.reset();
  std::fill(la.begin(), la.end(), 0.0f);
  std::fill(ra.begin(), ra.end(), 0.0f);
  lb = la;
  rb = ra;
  a.blockprocess(la.data(), ra.data(), 256);
  b.blockprocess(lb.data(), rb.data(), 256);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(ra, rb);
  EXPECT_NE(la[0], 0.0f);
}

TEST(AnalogFilter, SampleRateChangeRetunesTheFixedSectionsOnly)
{
  LegacyBench bench;
  OTAnalogFilter fx(1000, bench.info());
  fx.setParameter(0, 0.5f);
  fx.setParameter(1, 0.5f);
  const OTAnalogFilter::Chain before = fx.chains[0];
  // x = 10 * 30 / 22050 lies below 1.5: column 0's segment read at x.
  EXPECT_NEAR(before.inputHP.g, 0.28179f * (300.0f / 22050.0f), 1e-7f);
  EXPECT_NEAR(before.shelfHP.d, 2.0f - 0.28179f * (20000.0f / 22050.0f), 1e-6f);
  bench.setSampleRate(96000.0f);
  const OTAnalogFilter::Chain& after = fx.chains[0];
  EXPECT_NEAR(after.inputHP.g, 0.28179f * (300.0f / 48000.0f), 1e-7f);
  EXPECT_NEAR(after.W, 6.28319f / (3.0f * 96000.0f), 1e-12f);
  EXPECT_EQ(after.g, before.g);
  EXPECT_EQ(after.c, before.c);
  EXPECT_EQ(after.makeup, before.makeup);
  // The 2000 Hz section at low rates, between the grids' columns: x = 2.5 at 16 kHz reads the
  // segment from column 2 to 3 half way, x = 3.6199 at 11050 Hz the one from 3 to 4 at 0.6199.
  struct Low { float rate, g, d; } lows[] = {{16000.0f, 0.588905f, 1.411095f}, {11050.0f, 0.751489f, 1.248510f}};
  for (const Low& c : lows) {
    bench.setSampleRate(c.rate);
    EXPECT_NEAR(fx.chains[1].shelfHP.g, c.g, 2e-5f) << c.rate;
    EXPECT_NEAR(fx.chains[1].shelfHP.d, c.d, 2e-5f) << c.rate;
  }
}

TEST(AnalogFilter, ClippedStagesKeepTheirLinearTiming)
{
  // A loud square wave at the lowest cutoff drives the ladder far into its clipping. Each stage
  // clips what it passes on but remembers the unclipped value, so its memory discharges as a
  // linear stage's would and the output changes sign at the same place in the period however
  // hard it is driven (a stage that remembered the clipped value would turn sooner, the sooner
  // the louder).
  std::vector<int> crossings;
  for (float amplitude : {40.0f, 400.0f, 4000.0f}) {
    LegacyBench bench;
    OTAnalogFilter fx(1000, bench.info());
    fx.setParameter(0, 0.07f);
    fx.setParameter(1, 0.0f);
    std::vector<float> right(8000), left(8000, 0.0f);
    for (std::size_t i = 0; i < right.size(); ++i) right[i] = (i / 400) % 2 ? -amplitude : amplitude;
    fx.blockprocess(left.data(), right.data(), 8000);
    int last = -1;
    for (int i = 4001; i < 8000; ++i)
      if ((left[i] > 0.0f) != (left[i - 1] > 0.0f)) last = i % 400;
    ASSERT_GE(last, 0) << amplitude;
    crossings.push_back(last);
  }
  // At the top cutoff each stage averages its last two inputs (g' = 1), so a loud square holds
  // every stage, the last one too, on the clip bounds exactly.
  {
    LegacyBench bench;
    OTAnalogFilter fx(1000, bench.info());
    fx.setParameter(0, 1.0f);
    fx.setParameter(1, 0.0f);
    float top = 0.0f, bottom = 0.0f;
    for (int i = 0; i < 4000; ++i) {
      float l = 0.0f, r = (i / 400) % 2 ? -40.0f : 40.0f;
      fx.blockprocess(&l, &r, 1);
      top = std::max(top, fx.chains[0].y4);
      bottom = std::min(bottom, fx.chains[0].y4);
    }
    EXPECT_EQ(top, 1.0f);
    EXPECT_EQ(bottom, -1.0f);
  }
  const auto [low, high] = std::minmax_element(crossings.begin(), crossings.end());
  EXPECT_LE(*high - *low, 4) << crossings[0] << " " << crossings[1] << " " << crossings[2];
}

TEST(AnalogFilter, LowLevelResponseMatchesItsStages)
{
  // At 11050 and 16000 Hz the 2000 Hz shelf section reads the grids' columns 2 to 4.
  for (double rate : {44100.0, 16000.0, 11050.0}) {
    for (float resonance : {0.0f, 0.5f, 1.0f}) {
      for (float frequency : {0.25f, 0.45f, 0.7f}) {
        LegacyBench::Options options;
        options.sampleRate = static_cast<float>(rate);
        LegacyBench bench(options);
        for (double f : {60.0, 200.0, 700.0, 1500.0, 2500.0, 4000.0, 8000.0}) {
          if (f > 0.4 * rate) continue;
          OTAnalogFilter fx(1000, bench.info());
          fx.setParameter(0, frequency);
          fx.setParameter(1, resonance);
          const double expected = std::abs(analogChainResponse(designedChain(fx.chains[0], frequency, resonance, rate), f, rate));
          EXPECT_NEAR(analogGain(fx, f, rate), expected, 0.02 * expected + 1e-4)
              << "f " << f << " res " << resonance << " cut " << frequency << " rate " << rate;
        }
      }
    }
  }
}

TEST(AnalogFilter, ResonancePeakRisesWithResonance)
{
  const double rate = 44100.0;
  LegacyBench bench;
  double previous = 0.0;
  for (float resonance : {0.0f, 0.3f, 0.6f, 0.9f}) {
    OTAnalogFilter fx(1000, bench.info());
    fx.setParameter(0, 0.25f);
    fx.setParameter(1, resonance);
    double peakHz = 100.0, best = 0.0;
    for (double f = 100.0; f < 2000.0; f += 2.0) {
      const double g = std::abs(analogChainResponse(designedChain(fx.chains[0], 0.25, resonance, rate), f, rate));
      if (g > best) best = g, peakHz = f;
    }
    const double measured = analogGain(fx, peakHz, rate);
    EXPECT_NEAR(measured, best, 0.02 * best) << resonance;
    EXPECT_GT(measured, previous * 1.1) << resonance;
    EXPECT_GT(peakHz, 250.0);  // a peak near the ladder's corner, not the pass band's edge
    previous = measured;
  }
}

}  // namespace
