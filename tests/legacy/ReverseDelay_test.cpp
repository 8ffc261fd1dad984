// The early reverse delay: an impulse comes back reversed one segment later at full gain, each
// segment's last 32 samples dip to half level at their middle, a mix of 0 passes the input,
// segments stay inside the tables at the slowest tempo, indices 1 to 4 store nothing, each side
// replays its own input, and a tempo or rate change resizes the segment.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTReverseDelay.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTReverseDelay& makeReverse(LegacyBench& bench, float mix = 1.0f)
{
  return static_cast<OTReverseDelay&>(bench.create(*legacy::find("OTReverseDelay"), mix));
}

}  // namespace

TEST(OTReverseDelay, ImpulsesComeBackReversedOneSegmentLater)
{
  for (const auto& [bpm, time] : {std::pair{120.0, 0.25f}, std::pair{97.0, 0.4f}}) {
    LegacyBench::Options o;
    o.tempo = bpm;
    LegacyBench bench(o);
    auto& fx = makeReverse(bench);
    EXPECT_STREQ(fx.name, "OTEffect unspecified");
    bench.setParameter(OTReverseDelay::kTime, time);
    const auto L = static_cast<std::size_t>(fx.L);
    ASSERT_EQ(L, static_cast<std::size_t>(time * 4.0f * bench.info().samplesPerBeat));
    // Two impulses in the first segment (recorded at positions k + 1) play back reversed:
    // input k returns at 2L - 2 - k.
    std::vector<float> l(3 * L, 0.0f);
    l[0] = 1.0f;
    l[1000] = -0.5f;
    auto r = l;
    bench.process(l, r);
    EXPECT_NEAR(l[2 * L - 2], 1.0f, 1e-4f);
    EXPECT_NEAR(l[2 * L - 2 - 1000], -0.5f, 1e-4f);
    std::size_t echoes = 0;
    for (std::size_t i = 0; i < l.size(); ++i)
      if (std::fabs(l[i]) > 1e-3f) ++echoes;
    EXPECT_EQ(echoes, 2u);
    EXPECT_EQ(r, l);
  }
}

TEST(OTReverseDelay, EachSegmentEndsWithAHalfLevelDip)
{
  LegacyBench bench;
  auto& fx = makeReverse(bench);
  bench.setParameter(OTReverseDelay::kTime, 0.25f);  // L = 22050
  std::vector<float> l(3 * 22050, 0.5f), r = l;
  bench.process(l, r);
  // The second segment (from sample 22049) replays the held level; its window starts where the
  // counter reaches L - 32, at sample 22049 + 22018.
  const std::size_t start = 22049 + 22018;
  EXPECT_NEAR(l[start - 1], 0.5f, 1e-4f);
  EXPECT_NEAR(l[start], 0.5f * 31.0f / 32.0f, 1e-4f);
  EXPECT_NEAR(l[start + 15], 0.25f, 1e-4f);  // the sixteenth sample of the window
  EXPECT_NEAR(l[start + 30], 0.5f * 31.0f / 32.0f, 1e-4f);
  (void)fx;
}

TEST(OTReverseDelay, TheSegmentCrossfadeRisesWithTheSmoothersTimeConstant)
{
  // A held level replayed from the second segment on rises as the step response of the 24 Hz
  // smoother; its output two samples back doubles the time constant to 1 / (pi x 24 Hz), 13.26 ms
  // at every rate.
  struct Case {
    float rate;
    double tauSamples;
  } cases[] = {{44100.0f, 584.9}, {96000.0f, 1273.2}};
  for (const Case& c : cases) {
    LegacyBench::Options o;
    o.sampleRate = c.rate;
    LegacyBench bench(o);
    auto& fx = makeReverse(bench);
    bench.setParameter(OTReverseDelay::kTime, 0.25f);
    const auto L = static_cast<std::size_t>(fx.L);
    std::vector<float> l(2 * L, 0.5f), r = l;
    bench.process(l, r);
    const std::size_t start = L - 1;  // the counter wraps here: the second segment begins
    std::size_t crossing = start;
    while (crossing < l.size() && l[crossing] < 0.5 * (1.0 - std::exp(-1.0))) ++crossing;
    EXPECT_NEAR(static_cast<double>(crossing - start), c.tauSamples, 0.01 * c.tauSamples) << c.rate;
    EXPECT_NEAR(l[start + static_cast<std::size_t>(10.0 * c.tauSamples)], 0.5f, 1e-3f) << c.rate;
  }
}

// A new delay's crossfade smoother starts at rest: with segments a few time constants short, the
// first replay still rises from silence.
TEST(OTReverseDelay, ANewDelaysFirstReplayRisesFromSilence)
{
  LegacyBench bench;
  auto& fx = makeReverse(bench);
  bench.setParameter(OTReverseDelay::kTime, 0.02f);
  const auto L = static_cast<std::size_t>(fx.L);
  ASSERT_EQ(L, 1764u);  // three time constants
  std::vector<float> l(2 * L, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_LT(l[L - 1], 0.5f * 0.002f);
  EXPECT_NEAR(l[L - 1 + 585], 0.5 * (1.0 - std::exp(-1.0)), 0.005);
}

TEST(OTReverseDelay, MixZeroPassesAndIndicesOneToFourStoreNothing)
{
  LegacyBench bench;
  auto& fx = makeReverse(bench, 0.0f);
  bench.setParameter(OTReverseDelay::kTime, 0.25f);
  const auto in = signals::noise(5000, 0.5);
  auto l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  for (unsigned int i = 1; i <= 4; ++i) bench.setParameter(i, 0.9f);
  EXPECT_EQ(fx.values[0], 0.25f);
  EXPECT_EQ(fx.L, 22050.0f);
  // Time is held to 0..1: above 1 it is four beats (88200 samples at 120 BPM), below 0 nothing.
  bench.setParameter(OTReverseDelay::kTime, 1.5f);
  EXPECT_EQ(fx.L, 88200.0f);
  bench.setParameter(OTReverseDelay::kTime, -0.2f);
  EXPECT_EQ(fx.L, 0.0f);
}

TEST(OTReverseDelay, SegmentsStayInsideTheTablesAtTheSlowestTempo)
{
  LegacyBench::Options o;
  o.tempo = 45.0;
  o.sampleRate = 96000.0f;
  LegacyBench bench(o);
  auto& fx = makeReverse(bench);
  bench.setParameter(OTReverseDelay::kTime, 1.0f);  // four beats: 512000 samples, the tables hold 417959
  // The tables hold trunc(96000 x 4.3537416) entries, 4.354 seconds as at 44.1 kHz.
  for (const OTTable* t : {&fx.left1, &fx.left2, &fx.right1, &fx.right2}) EXPECT_EQ(t->size, 417959u);
  EXPECT_EQ(fx.L, 417958.0f);
  std::vector<float> l(2 * static_cast<std::size_t>(fx.L) + 100, 0.0f);
  l[100] = 1.0f;
  auto r = l;
  bench.process(l, r);
  EXPECT_NEAR(l[2 * static_cast<std::size_t>(fx.L) - 2 - 100], 1.0f, 1e-4f);
  EXPECT_EQ(probe::valueText(fx, 0, 0.5f), "0.500000");
  EXPECT_EQ(probe::valueText(fx, 1, 0.5f), "unchanged");
}

TEST(OTReverseDelay, AMonoInputComesOutAlikeOnBothSides)
{
  LegacyBench bench;
  makeReverse(bench);
  const std::vector<float> in = signals::noise(22050, 0.5, 5u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_GT(signals::rms(l, 11025), 0.01);
  EXPECT_LT(signals::largestDifference(l, r), 1e-6);
}

TEST(OTReverseDelay, EachSideReplaysItsOwnInputAndTempoAndRateChangesResizeTheSegment)
{
  // Different impulses on the two sides: each comes back reversed on its own side only.
  {
    LegacyBench bench;
    auto& fx = makeReverse(bench);
    bench.setParameter(OTReverseDelay::kTime, 0.25f);
    const auto L = static_cast<std::size_t>(fx.L);
    std::vector<float> l(3 * L, 0.0f), r(3 * L, 0.0f);
    l[0] = 1.0f;
    r[1000] = 0.75f;
    bench.process(l, r);
    EXPECT_NEAR(l[2 * L - 2], 1.0f, 1e-4f);
    EXPECT_NEAR(r[2 * L - 2 - 1000], 0.75f, 1e-4f);
    EXPECT_NEAR(l[2 * L - 2 - 1000], 0.0f, 1e-4f);
    EXPECT_NEAR(r[2 * L - 2], 0.0f, 1e-4f);
  }
  // A tempo or a rate changed under a running delay gives the segment of a quarter bar anew:
  // 60 / 97 x 44100 samples a beat at 97 BPM, 24000 at 120 BPM and 48 kHz.
  for (const bool tempo : {true, false}) {
    SCOPED_TRACE(tempo ? "tempo 97" : "rate 48000");
    LegacyBench bench;
    auto& fx = makeReverse(bench);
    bench.setParameter(OTReverseDelay::kTime, 0.25f);
    ASSERT_EQ(fx.L, 22050);
    if (tempo)
      bench.setTempo(97.0);
    else
      bench.setSampleRate(48000.0f);
    const int want = tempo ? static_cast<int>(60.0 / 97.0 * 44100.0) : 24000;
    EXPECT_NEAR(fx.L, want, 1);
    const auto L = static_cast<std::size_t>(fx.L);
    std::vector<float> l(3 * L, 0.0f), r(3 * L, 0.0f);
    l[0] = 1.0f;
    bench.process(l, r);
    EXPECT_NEAR(l[2 * L - 2], 1.0f, 1e-4f);
  }
}
