// The oxa delay: echo positions and their split at two tempos and rates, the send and level
// laws, the glide of a new note length, the read held inside the line at very slow tempos and
// the feedback saturator that stays bounded for hot input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTOxaDelay.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTOxaDelay& makeOxa(LegacyBench& bench, float send = 1.0f)
{
  return static_cast<OTOxaDelay&>(bench.create(*legacy::find("OTOxaDelay"), send));
}

}  // namespace

TEST(OTOxaDelay, EchoesAtTheDivisorOfTheBeatWithALinearSplit)
{
  struct Case {
    float rate;
    double bpm;
    float t;
    float divisor;
    float send;
  };
  const Case cases[] = {
      {44100.0f, 120.0, 0.3599f, 8.0f, 1.0f},  // defaults: 2,756.25 samples
      {44100.0f, 120.0, 0.3599f, 8.0f, 0.5f},  // half the input goes into the line
      {44100.0f, 93.0, 0.3599f, 8.0f, 1.0f},
      {48000.0f, 120.0, 0.72f, 1.6666f, 1.0f},
      {96000.0f, 77.0, 1.0f, 0.25f, 1.0f},     // four beats
      {48000.0f, 100.0, 0.0f, 48.0f, 1.0f},    // "t" 0 itself selects the first entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bpm) + " " + std::to_string(c.t) + " send " + std::to_string(c.send));
    LegacyBench::Options o;
    o.sampleRate = c.rate;
    o.tempo = c.bpm;
    LegacyBench bench(o);
    auto& fx = makeOxa(bench, c.send);
    bench.setParameter(OTOxaDelay::kTime, c.t);
    bench.setParameter(OTOxaDelay::kFeedback, 0.0f);
    probe::settle(bench, 64 * 600);
    const float D = bench.info().samplesPerBeat / c.divisor;
    // The float tick ramp stops short by up to half its step below one ulp of the target.
    ASSERT_NEAR(fx.delayCur, D, 0.05f + 3e-6f * D);
    if (c.rate == 44100.0f && c.bpm == 120.0) {
      EXPECT_NEAR(D, 2756.25f, 1e-3f);
    }
    const double d = fx.delayCur;
    const auto out = probe::impulse(bench, static_cast<std::size_t>(d) + 16, 0.5f);
    const auto n = static_cast<std::size_t>(d);
    const double frac = d - static_cast<double>(n);
    const double echo = 0.83 * c.send * 0.5;
    EXPECT_NEAR(out.left[n], echo * (1.0 - frac), 1e-4);
    EXPECT_NEAR(out.left[n + 1], echo * frac, 1e-4);
    EXPECT_EQ(signals::peak(out.left, 0, n), 0.0);  // no dry signal
    EXPECT_EQ(out.right, out.left);
  }
}

TEST(OTOxaDelay, ANewNoteLengthGlidesAndASendOfZeroLetsTheRepeatsDecay)
{
  LegacyBench bench;
  auto& fx = makeOxa(bench);
  probe::settle(bench, 64 * 600);
  bench.setParameter(OTOxaDelay::kTime, 1.0f / 15.0f + 1e-4f);  // divisor 32
  probe::settle(bench, 64 * 10);  // 640 samples into the 32 ms glide (22.05 ticks)
  // Ten of the 32 x 0.6890625 = 22.05 equal steps from 2756.25 down to 689.0625 samples.
  EXPECT_NEAR(fx.delayCur, 2756.25 - 10.0 / 22.05 * (2756.25 - 689.0625), 1.0);
  probe::settle(bench, 64 * 100);
  EXPECT_NEAR(fx.delayCur, 22050.0f / 32.0f, 1e-3f);

  // Repeats already in the line keep sounding without new input.
  bench.setdrywet(0.0f);
  std::vector<float> l = signals::noise(2000, 0.5, 3u), r = l;
  bench.process(l, r);
  std::vector<float> quiet(4000, 0.0f), quiet2 = quiet;
  bench.process(quiet, quiet2);
  EXPECT_GT(signals::rms(quiet, 2000, 2000), 1e-4);
}

TEST(OTOxaDelay, SlowTemposReadInsideTheLine)
{
  LegacyBench bench;
  auto& fx = makeOxa(bench);
  bench.setParameter(OTOxaDelay::kTime, 1.0f);
  bench.setParameter(OTOxaDelay::kFeedback, 0.0f);
  bench.info().setTempo(4.0);  // four beats are 60 s, past the 43.5 s line
  fx.onBPMChange();
  probe::settle(bench, 64 * 2000);
  ASSERT_EQ(fx.length, 1920000);
  EXPECT_GT(fx.delayCur, 1.9e6f);
  const auto out = probe::impulse(bench, static_cast<std::size_t>(fx.length), 0.5f);
  EXPECT_TRUE(signals::allFinite(out.left));
  EXPECT_EQ(probe::peakAt(out.left), static_cast<std::size_t>(fx.length - 2));
}

TEST(OTOxaDelay, HotInputWithFullFeedbackStaysBounded)
{
  LegacyBench bench;
  makeOxa(bench);
  bench.setParameter(OTOxaDelay::kTime, 0.0f);  // 1/48 beat
  bench.setParameter(OTOxaDelay::kFeedback, 1.0f);
  std::vector<float> l = signals::dc(64 * 300, 20.0f), r = l;
  bench.process(l, r);
  // Line values stay within send x input + 1: the saturator's output never exceeds 1.
  EXPECT_LE(signals::peak(l), 0.83 * 21.0 + 1e-3);
  EXPECT_TRUE(signals::allFinite(l));
}

// Every note length heard as an echo: at 120 BPM and 44.1 kHz (22050 samples a beat) an impulse
// comes back one beat over the entry's number of delays per beat later, for each of the sixteen
// settings in turn.
TEST(OTOxaDelay, EachNoteLengthEchoesAtItsDivisorOfTheBeat)
{
  constexpr double kSamplesPerBeat = 22050.0;
  // Delays per beat of the sixteen note lengths (its thirds as written).
  const float divisors[16] = {48.0f, 32.0f, 24.0f, 16.0f, 12.0f, 8.0f, 6.0f, 4.0f,
                              3.0f, 2.0f, 1.6666f, 1.0f, 0.66666f, 0.5f, 0.33333f, 0.25f};
  LegacyBench bench;
  auto& fx = makeOxa(bench);
  bench.setParameter(OTOxaDelay::kFeedback, 0.0f);
  // From the longest down, so that every setting changes the length, the shortest included.
  for (int k = 15; k >= 0; --k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    bench.setParameter(OTOxaDelay::kTime, k == 15 ? 1.0f : (static_cast<float>(k) + 0.25f) / 15.0f);
    probe::settle(bench, 64 * 600);
    const double expected = kSamplesPerBeat / static_cast<double>(divisors[k]);
    EXPECT_NEAR(fx.delayCur, expected, 0.05 + 3e-6 * expected);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(expected) + 16, 0.5f, true, true);
    EXPECT_NEAR(probe::echoCentre(out.left), expected, 0.01 + 4e-6 * expected);
  }
}
