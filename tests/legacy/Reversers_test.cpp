// The two reversers on an index ramp: which recorded samples each segment replays (before the
// trigger for OTReverserX, after it for OTReverserX2, which stays dry for the first segment),
// the edge fades and their absence at XFade 0, and the decay across segments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/legacy/OTReversers.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"

namespace {

constexpr float kSixteenth = 7.0f / 15.0f;  // "1/16": 5512 samples at 120 BPM
constexpr int S = 5512;

OTReverserX& makeReverser(LegacyBench& bench, const char* name)
{
  auto& fx = static_cast<OTReverserX&>(bench.create(*legacy::find(name), 1.0f));
  bench.setParameter(OTReverserX::kSize, kSixteenth);
  return fx;
}

// Sample i of the ramp: exact in a float.
float reverserRamp(std::size_t i) { return static_cast<float>(i) / 1048576.0f; }

std::vector<float> rampFrom(std::size_t from, std::size_t n)
{
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = reverserRamp(from + i);
  return x;
}

}  // namespace

TEST(Reversers, TextsAndMenus)
{
  for (const char* name : {"OTReverserX", "OTReverserX2"}) {
    LegacyBench bench;
    auto& fx = makeReverser(bench, name);
    EXPECT_STREQ(fx.name, "Reverser");
    EXPECT_EQ(probe::valueText(fx, 0, kSixteenth), "1/16");
    EXPECT_EQ(probe::valueText(fx, 1, 0.25f), "25.00 %");
    EXPECT_EQ(probe::valueText(fx, 2, 0.25f), "unchanged");
    EXPECT_EQ(probe::valueText(fx, 3, 0.25f), "unchanged");
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu[7], "1/16");
    EXPECT_EQ(fx.getNumSteps(0), 16.0f);
    EXPECT_EQ(fx.ringLength, 88200u);
    EXPECT_EQ(fx.nextSegment, static_cast<uint32_t>(S));
    EXPECT_EQ(fx.internalprepare(), 1);
    EXPECT_TRUE(fx.active);
  }
}

TEST(Reversers, SegmentsReplayTheRingBackwards)
{
  // 20000 samples recorded, then the trigger at sample A = 20000.
  const std::size_t A = 20000;
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "OTReverserX2" : "OTReverserX");
    LegacyBench bench;
    makeReverser(bench, second ? "OTReverserX2" : "OTReverserX");
    auto l = rampFrom(0, A), r = l;
    bench.process(l, r);
    EXPECT_EQ(l, rampFrom(0, A));  // off: the input passes while the ring records
    bench.setParameter(OTReverserX::kTrig, 0.5f);
    const std::size_t n = 3 * S;
    auto out = rampFrom(A, n), outR = out;
    bench.process(out, outR);
    // The mix ramps in over the first control period; from then on the wet signal stands alone.
    for (std::size_t j = 128; j < static_cast<std::size_t>(S); ++j) {
      // OTReverserX: the segment that ends at the trigger, backwards. OTReverserX2: nothing.
      ASSERT_EQ(out[j], second ? 0.0f : reverserRamp(A - 2 - j)) << j;
    }
    for (std::size_t m = 0; m < static_cast<std::size_t>(S); ++m) {
      // Both then play the segment recorded from the trigger on, backwards.
      ASSERT_EQ(out[S + m], reverserRamp(A + S - 2 - m)) << m;
    }
    EXPECT_EQ(outR, out);
  }
}

TEST(Reversers, EdgeFadesOnlyWithXFade)
{
  for (const float xfade : {0.0f, 0.5f}) {
    LegacyBench bench;
    makeReverser(bench, "OTReverserX");
    bench.setParameter(OTReverserX::kXFade, xfade);
    std::vector<float> l(30000, 0.5f), r = l;
    bench.process(l, r);
    bench.setParameter(OTReverserX::kTrig, 1.0f);
    std::vector<float> out(3 * S, 0.5f), outR = out;
    bench.process(out, outR);
    const std::size_t s2 = S;  // second segment start
    if (xfade == 0.0f) {
      for (std::size_t j = 128; j < out.size(); ++j) ASSERT_EQ(out[j], 0.5f) << j;
    } else {
      // F = 2756: fade in over 1378 samples, fade out over the last 1378.
      EXPECT_EQ(out[s2], 0.0f);
      EXPECT_NEAR(out[s2 + 689], 0.25f, 1e-6f);
      EXPECT_NEAR(out[s2 + 1377], 0.5f * 1377.0f * 2.0f / 2756.0f, 1e-6f);
      EXPECT_EQ(out[s2 + 1500], 0.5f);  // faded in: full level until the fade out
      EXPECT_EQ(out[s2 + 2000], 0.5f);
      EXPECT_NEAR(out[s2 + static_cast<std::size_t>(S) - 689], 0.5f * (1.0f - 689.0f * 2.0f / 2756.0f) + 0.0f, 2e-4f);
    }
  }
}

TEST(Reversers, XFadeMovedWhilePlayingTakesHoldAtTheNextSegmentStart)
{
  LegacyBench bench;
  makeReverser(bench, "OTReverserX");
  bench.setParameter(OTReverserX::kXFade, 0.0f);
  std::vector<float> l(30000, 0.5f), r = l;
  bench.process(l, r);
  bench.setParameter(OTReverserX::kTrig, 1.0f);
  const std::size_t half = static_cast<std::size_t>(S) / 2;
  std::vector<float> first(half, 0.5f), firstR = first;
  bench.process(first, firstR);
  bench.setParameter(OTReverserX::kXFade, 0.5f);  // no new trigger
  std::vector<float> out(2 * S, 0.5f), outR = out;
  bench.process(out, outR);
  const std::size_t s2 = static_cast<std::size_t>(S) - half;  // the second segment's start in out
  EXPECT_EQ(out[s2 - 1], 0.5f);  // the first segment plays on with no fade
  // The next segments fade in as they would after a trigger: half-way up 689 samples in.
  EXPECT_NEAR(out[s2 + 689], 0.25f, 1e-6f);
  EXPECT_EQ(out[s2 + S], 0.0f);
  EXPECT_NEAR(out[s2 + S + 689], 0.25f, 1e-6f);
}

TEST(Reversers, DecayRunsOnForXAndRestartsEachSegmentForX2)
{
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "OTReverserX2" : "OTReverserX");
    LegacyBench bench;
    auto& fx = makeReverser(bench, second ? "OTReverserX2" : "OTReverserX");
    bench.setParameter(OTReverserX::kDec, 0.0f);  // 45 ms
    std::vector<float> l(30000, 0.5f), r = l;
    bench.process(l, r);
    bench.setParameter(OTReverserX::kTrig, 0.5f);
    std::vector<float> out(3 * S, 0.5f), outR = out;
    bench.process(out, outR);
    // Silent 45 ms into the second segment; at the third segment's start X2 is back at full
    // level, X stays silent until a re-trigger.
    EXPECT_EQ(out[S + 2100], 0.0f);
    EXPECT_NEAR(out[2 * S + 10], second ? 0.5f * (1.0f - 11.0f / 1984.5f) : 0.0f, 1e-3f);
    if (second) {
      // Decay 0.5: 0.03 + 0.97 x 0.5 = 0.515 of the 1500 ms scale, 34067 samples from 1 to 0.
      bench.setParameter(OTReverserX::kDec, 0.5f);
      std::vector<float> slow(3 * S, 0.5f), slowR = slow;
      bench.process(slow, slowR);
      const float steps = 0.515f * 44.1f / 0.00066666666f;
      EXPECT_NEAR(slow[2 * S + 5000], 0.5f * (1.0f - 5001.0f / steps), 2e-4f);
    }
    if (!second) {
      bench.setParameter(OTReverserX::kTrig, 0.7f);  // re-trigger: full level from the next segment
      EXPECT_TRUE(fx.retrigger);
      std::vector<float> more(2 * S, 0.5f), moreR = more;
      bench.process(more, moreR);
      EXPECT_EQ(more[10], 0.0f);  // the segment under way when the request came stays silent
      EXPECT_NEAR(more[S + 10], 0.5f * (1.0f - 11.0f / 1984.5f), 1e-3f);
      bench.setParameter(OTReverserX::kTrig, 0.0f);
      EXPECT_FALSE(fx.active);
    }
  }
}

TEST(Reversers, ASizeChangeWhilePlayingTakesHoldAtTheNextSegmentEnd)
{
  // Playing "1/16" segments (5512 samples), Size goes to "1/32" (2756) halfway through the first:
  // that segment keeps its length, the next starts from the input of that moment, and segments
  // last 2756 samples from then on. A segment that follows one ending at block sample e replays
  // backwards what came in before e: its sample j reads input A + 2 e - j.
  constexpr int S2 = 2756;
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "OTReverserX2" : "OTReverserX");
    LegacyBench bench;
    auto& fx = makeReverser(bench, second ? "OTReverserX2" : "OTReverserX");
    const std::size_t A = 20000;
    auto l = rampFrom(0, A), r = l;
    bench.process(l, r);
    bench.setParameter(OTReverserX::kTrig, 0.5f);
    const std::size_t n = S + 3 * S2;
    auto out = rampFrom(A, n), outR = out;
    bench.process(out.data(), outR.data(), S / 2);
    bench.setParameter(OTReverserX::kSize, 1.0f / 3.0f);
    ASSERT_EQ(fx.nextSegment, static_cast<uint32_t>(S2));
    bench.process(out.data() + S / 2, outR.data() + S / 2, n - S / 2);
    for (std::size_t j = S; j < n; ++j) {
      const std::size_t e = S - 1 + (j - S) / S2 * S2;  // the last segment end before j
      ASSERT_EQ(out[j], reverserRamp(A + 2 * e - j)) << j;
    }
    EXPECT_EQ(outR, out);
  }
}

TEST(Reversers, DecayHoldsFromD099AndATempoChangeResizesTheRing)
{
  // "dec" v gives d = 0.03 + 0.97 v: from d = 0.99 on the level holds, below it falls by
  // 0.00066666666 / (d x 44.1) a sample from the trigger on. dec 0.99 gives d = 0.9903 and holds;
  // dec 0.985 gives d = 0.98545 and falls.
  struct Case {
    float dec;
    double perSample;
  } cases[] = {{1.0f, 0.0}, {0.99f, 0.0}, {0.985f, 0.00066666666 / (0.98545 * 44.1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dec);
    LegacyBench bench;
    makeReverser(bench, "OTReverserX");
    bench.setParameter(OTReverserX::kDec, c.dec);
    const std::size_t A = 20000;
    auto l = rampFrom(0, A), r = l;
    bench.process(l, r);
    bench.setParameter(OTReverserX::kTrig, 0.5f);
    const std::size_t n = 3 * S;
    auto out = rampFrom(A, n), outR = out;
    bench.process(out, outR);
    for (std::size_t j = S; j < n; ++j) {
      const std::size_t e = S - 1 + (j - S) / S * S;  // the last segment end before j
      const double replayed = reverserRamp(A + 2 * e - j), fallen = static_cast<double>(j) * c.perSample;
      // The level steps down in float, whole units of its last bit: 0.3 % of the fall is allowed.
      ASSERT_NEAR(out[j], replayed * (1.0 - fallen), replayed * (0.003 * fallen + 1e-7)) << j;
    }
  }
  // At 100 BPM the ring holds 4 x 26460 samples and "1/16" lasts 6615.
  LegacyBench bench;
  auto& fx = makeReverser(bench, "OTReverserX");
  bench.setTempo(100.0);
  EXPECT_EQ(fx.ringLength, 105840u);
  EXPECT_EQ(fx.nextSegment, 6615u);
}

TEST(Reversers, TheBackwardReadRunsOnAcrossTheRingsStart)
{
  // A two-second ring (88200 samples at 120 BPM) written 1000 samples past its end: the segment
  // before the trigger runs backwards through the ring's first slot and on from its last, one
  // recorded sample per output sample. Triggered with the write position at 0 (the ring just
  // full) the read starts from the ring's last slot; at 1, from its first.
  for (const std::size_t A : {88200 + 1000, 88200, 88200 + 1}) {
    SCOPED_TRACE(A);
    LegacyBench bench;
    makeReverser(bench, "OTReverserX");  // "1/16": 5512 samples
    std::vector<float> l = rampFrom(0, A), r = l;
    bench.process(l, r);
    bench.setParameter(OTReverserX::kTrig, 0.5f);
    std::vector<float> out(3000, 0.0f), outR = out;
    bench.process(out, outR);
    // After the mix's first control period the wet signal stands alone.
    for (std::size_t j = 128; j < out.size(); ++j) ASSERT_EQ(out[j], reverserRamp(A - 2 - j)) << j;
  }
}
