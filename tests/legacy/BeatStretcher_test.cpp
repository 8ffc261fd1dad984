// The beat stretcher: value texts, Amount 1 playing the capture back unchanged, a slower
// Amount keeping the pitch, grain sizes and the share of a grain that crossfades, grains kept
// across a sample-rate change, and the 100-sample crossfade of a re-trigger.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/legacy/OTBeatStretcher.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTBeatStretcher& makeStretcher(LegacyBench& bench)
{
  return static_cast<OTBeatStretcher&>(bench.create(*legacy::find("OTBeatStretcher"), 1.0f));
}

}  // namespace

TEST(OTBeatStretcher, TextsAndGrainSizes)
{
  LegacyBench bench;
  auto& fx = makeStretcher(bench);
  EXPECT_STREQ(fx.name, "Stretcher");
  EXPECT_EQ(probe::valueText(fx, 0, 0.6f), "60.0 %");
  EXPECT_EQ(probe::valueText(fx, 0, 1.0f), "100 %");
  EXPECT_EQ(probe::valueText(fx, 2, 0.05f), "5.00 %");
  EXPECT_EQ(probe::valueText(fx, 1, 0.0f), "-100 %");
  EXPECT_EQ(probe::valueText(fx, 1, 0.75f), "50.0 %");
  EXPECT_EQ(probe::valueText(fx, 3, 1.0f), "unchanged");
  EXPECT_EQ(fx.getNumSteps(0), 0.0f);
  EXPECT_EQ(fx.ringLength, 5512u);
  EXPECT_EQ(fx.grainLength, 5512u);  // Grainsize 1
  bench.setParameter(OTBeatStretcher::kGrainsize, 0.0f);
  EXPECT_EQ(fx.grainLength, 1760u);
  bench.setParameter(OTBeatStretcher::kXFade, 0.0f);
  fx.prepare();
  EXPECT_EQ(fx.reader.crossFadeLength, 178u);  // (1760 - 4) * 0.1 + 3
}

// Input sample j carries the value j + 1; the wet output of a start at sample 0 is the capture.
std::vector<float> stretchedRamp(LegacyBench& bench, OTBeatStretcher& fx, std::size_t n)
{
  fx.prepare();
  std::vector<float> l(n), r;
  for (std::size_t i = 0; i < n; ++i) l[i] = static_cast<float>(i + 1);
  r = l;
  bench.process(l, r);
  return l;
}

TEST(OTBeatStretcher, XFadeSetsTheShareOfTheGrainThatCrossfades)
{
  // 1760-sample grains at half pace: the first grain plays the capture as it came in until its
  // crossfade into the capture 880 samples on begins, (1760 - 4) x (0.1 + 0.9 XFade) + 3
  // samples before the grain's end.
  struct Case {
    float xfade;
    std::size_t fadeFrom;
  } const cases[] = {{0.0f, 1760 - 178}, {0.5f, 1760 - 968}, {0.8f, 1760 - 1442}};
  for (const Case& c : cases) {
    LegacyBench bench;
    auto& fx = makeStretcher(bench);
    bench.setParameter(OTBeatStretcher::kAmount, 0.5f);
    bench.setParameter(OTBeatStretcher::kGrainsize, 0.0f);
    bench.setParameter(OTBeatStretcher::kXFade, c.xfade);
    const std::vector<float> out = stretchedRamp(bench, fx, 1760);
    std::size_t t = 128;  // past the mix's ramp-in
    while (t < out.size() && std::fabs(out[t] - static_cast<float>(t + 1)) < 1e-3f) ++t;
    EXPECT_EQ(t, c.fadeFrom + 1) << c.xfade;
  }
}

TEST(OTBeatStretcher, AHigherSampleRateKeepsTheGrainsPlaying)
{
  // Grainsize 1 at 44.1 kHz: 5512-sample grains. At 88.2 kHz the ring doubles; the grains keep
  // their length until Grainsize is set again. Amount 0 repeats the first grain.
  LegacyBench bench;
  auto& fx = makeStretcher(bench);
  bench.setParameter(OTBeatStretcher::kAmount, 0.0f);
  bench.setSampleRate(88200.0f);
  ASSERT_EQ(fx.ringLength, 11024u);
  const std::vector<float> out = stretchedRamp(bench, fx, 3 * 5512);
  for (std::size_t t = 200; t < 4000; ++t) ASSERT_EQ(out[t + 5512], out[t]) << t;
  bench.setParameter(OTBeatStretcher::kGrainsize, 1.0f);
  EXPECT_EQ(fx.grainLength, 11024u);
}

TEST(OTBeatStretcher, AmountOneReproducesTheCapture)
{
  LegacyBench bench;
  auto& fx = makeStretcher(bench);
  bench.setParameter(OTBeatStretcher::kAmount, 1.0f);
  bench.setParameter(OTBeatStretcher::kGrainsize, 0.3f);
  auto warm = signals::noise(9000, 0.5, 2u), warmR = warm;
  bench.process(warm, warmR);
  fx.prepare();
  const auto in = signals::noise(60000, 0.5);
  auto l = in, r = in;
  bench.process(l, r);
  // The mix ramps in over the first control period after the start (it stands still while the
  // stretcher is off); from then on the wet signal is the capture itself.
  for (std::size_t i = 128; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i], 1e-6f) << i;
  EXPECT_NE(l[10], in[10]);
}

TEST(OTBeatStretcher, HalfAmountKeepsThePitch)
{
  LegacyBench bench;
  auto& fx = makeStretcher(bench);
  bench.setParameter(OTBeatStretcher::kAmount, 0.5f);
  fx.prepare();
  // A rising tone: at half pace the output at time t plays what came in at t / 2, at its own
  // frequency.
  const double f = 10.0 * 44100.0 / 5512.0;  // whole cycles in a grain: the seams meet in phase
  auto l = signals::sine(f, 44100.0, 44100), r = l;
  bench.process(l, r);
  EXPECT_NEAR(probe::crossingFrequency(l, 11025, 22050, 44100.0), f, 0.01 * f);
}

TEST(OTBeatStretcher, ReTriggerCrossfadesOverOneHundredSamples)
{
  LegacyBench bench, twin;
  auto& fx = makeStretcher(bench);
  auto& plain = makeStretcher(twin);
  const auto in = signals::noise(5000, 0.5);
  for (LegacyBench* b : {&bench, &twin}) {
    b->setParameter(OTBeatStretcher::kGate, 0.5f);
    auto x = in, y = in;
    b->process(x, y);
    b->setParameter(OTBeatStretcher::kGate, 0.8f);
  }
  EXPECT_EQ(fx.fadeCounter, 100);
  plain.fadeCounter = 0;
  const float held = fx.heldL;
  const auto next = signals::noise(300, 0.5, 4u);
  auto a = next, b = next, c = next, d = next;
  bench.process(a, b);
  twin.process(c, d);
  for (int i = 0; i < 100; ++i) {
    const float w = static_cast<float>(99 - i) * 0.01f;
    ASSERT_NEAR(a[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)] * (1.0f - w) + held * w, 1e-6f) << i;
  }
  for (std::size_t i = 100; i < a.size(); ++i) ASSERT_EQ(a[i], c[i]) << i;
}

TEST(OTBeatStretcher, LongBlocksAndTempoJumpsMidCapture)
{
  LegacyBench bench;
  auto& fx = makeStretcher(bench);
  fx.prepare();
  auto in = signals::noise(3000, 0.9);
  for (double bpm : {500.0, 45.0, 200.0}) {
    auto l = in, r = in;
    fx.blockprocess(l.data(), r.data(), 3000);  // longer than a control period
    for (float x : l) ASSERT_TRUE(std::isfinite(x));
    bench.setTempo(bpm);
    bench.setSampleRate(bpm > 100.0 ? 196000.0f : 11050.0f);
  }
  EXPECT_LE(fx.grainLength, fx.ringLength);
}
