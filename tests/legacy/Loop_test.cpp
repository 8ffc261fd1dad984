// The early looper: an index-ramp input read back after capture, forward and reverse, a reset,
// the declick of a size change, sizes by mode and the smallest change heard, the note mode
// without a table, a capacity of 0, and value texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLoop.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

// Input sample j carries the value j + 1, so 0 means "never recorded".
std::vector<float> loopRamp(std::size_t from, std::size_t n)
{
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(from + i + 1);
  return x;
}

struct Recorded {
  LegacyBench bench;
  OTLoop* loop;
  static constexpr std::size_t kBefore = 3000;

  explicit Recorded(float direction)
  {
    loop = static_cast<OTLoop*>(&bench.create(*legacy::find("OTLoop"), 1.0f));
    bench.setParameter(OTLoop::kSize, 0.1f);  // free: trunc(88198 x 0.01) + 1 = 882
    bench.setParameter(OTLoop::kDirection, direction);
    std::vector<float> l = loopRamp(0, kBefore), r = l;
    bench.process(l, r);  // recording runs before the switch-on; nothing played yet
    loop->prepare();
  }
};

TEST(OTLoop, ForwardLoopsTheSamplesCapturedAfterTheSwitchOn)
{
  Recorded rec(1.0f);
  ASSERT_EQ(rec.loop->size, 882u);
  ASSERT_EQ(rec.loop->speed, 1.0f);
  const std::size_t n = 3 * 882;
  std::vector<float> l = loopRamp(Recorded::kBefore, n), r = l;
  rec.bench.process(l, r);
  for (std::size_t t = 0; t < n; ++t)
    ASSERT_NEAR(l[t], static_cast<float>(Recorded::kBefore + t % 882 + 1), 0.01f) << t;
}

TEST(OTLoop, ForwardCrossfadeBlendsInTheAudioBeforeTheSwitchOn)
{
  Recorded rec(1.0f);
  rec.bench.setParameter(OTLoop::kXFade, 0.5f);
  const float x = 881.0f * 0.5f;
  ASSERT_EQ(rec.loop->crossfade, x);
  const std::size_t n = 2 * 882;
  std::vector<float> l = loopRamp(Recorded::kBefore, n), r = l;
  rec.bench.process(l, r);
  for (std::size_t t = 882; t < n; ++t) {
    const float i = static_cast<float>(t - 882);
    float expected = static_cast<float>(Recorded::kBefore) + i + 1.0f;
    if (i >= 882.0f - x) {
      // r samples from the loop end, the sample r before the switch-on takes weight (x - r) / x.
      const float rr = 882.0f - i, g = (x - rr) / x;
      expected = (static_cast<float>(Recorded::kBefore) - rr + 1.0f) * g + expected * (1.0f - g);
    }
    ASSERT_NEAR(l[t], expected, 0.02f) << t;
  }
  EXPECT_NEAR(l[n - 1], static_cast<float>(Recorded::kBefore + 1), 1.5f);  // close to the loop start
}

TEST(OTLoop, ReverseStartsAtTheOldestAndReadsThePastBackward)
{
  Recorded rec(0.0f);
  ASSERT_EQ(rec.loop->direction, -1);
  ASSERT_EQ(rec.loop->speed, 1.0f);
  const std::size_t n = 2 * 882;
  std::vector<float> l = loopRamp(Recorded::kBefore, n), r = l;
  rec.bench.process(l, r);
  for (std::size_t t = 0; t < n; ++t) {
    const std::size_t k = t % 882;
    // k samples before the switch-on carry the value kBefore - k + 1; k = 0 the oldest slot.
    const float expected = k == 0 ? 0.0f : static_cast<float>(Recorded::kBefore - k + 1);
    ASSERT_NEAR(l[t], expected, 0.01f) << t;
  }
}

TEST(OTLoop, DirectionAfterAReverseSwitchOnTurnsThePlayback)
{
  // After a reverse switch-on, Direction below 0.5 reads play buffer A upward (the past
  // backward) and above 0.5 downward, each at 2 x |Direction - 0.5| samples per sample.
  struct Case {
    float direction, speed;
  };
  for (const Case c : {Case{0.25f, 0.5f}, Case{0.75f, -0.5f}}) {
    Recorded rec(0.0f);
    rec.bench.setParameter(OTLoop::kDirection, c.direction);
    const std::size_t n = 6;
    std::vector<float> l(n, 0.0f), r = l;
    rec.bench.process(l, r);
    float position = 0.0f;
    for (std::size_t t = 0; t < n; ++t) {
      const auto k = static_cast<std::size_t>(position);
      const float expected = k == 0 ? 0.0f : static_cast<float>(Recorded::kBefore - k + 1);
      ASSERT_NEAR(l[t], expected, 0.01f) << "direction " << c.direction << ", " << t;
      position += c.speed;
      if (position < 0.0f) position += 882.0f;
    }
  }
}

TEST(OTLoop, ResetForgetsWhatWasRecorded)
{
  for (float direction : {1.0f, 0.0f}) {
    Recorded rec(direction);
    std::vector<float> l = loopRamp(0, rec.loop->capacity), r = l;  // the whole history filled
    rec.bench.process(l, r);
    rec.loop->reset();
    rec.bench.setParameter(OTLoop::kDirection, direction);
    rec.bench.setParameter(OTLoop::kXFade, 0.5f);  // the fades read what came before the switch-on
    rec.loop->prepare();  // switched on again, only silence recorded since the reset
    l.assign(2 * 882, 0.0f);
    r = l;
    rec.bench.process(l, r);
    for (std::size_t t = 0; t < l.size(); ++t) ASSERT_EQ(l[t], 0.0f) << "direction " << direction << ", " << t;
  }
}

TEST(OTLoop, SyncedSizeChangeFadesFromThePreviousOutput)
{
  Recorded rec(1.0f);
  std::vector<float> l = loopRamp(Recorded::kBefore, 800), r = l;
  rec.bench.process(l, r);
  const float prev = l.back();
  ASSERT_NEAR(rec.loop->position, 800.0f, 1e-3f);
  rec.loop->setAttribute(0, OTLoop::kSynced);
  rec.bench.setParameter(OTLoop::kSize, 0.0f);  // 1/32 beat: 689 samples, 193 fewer
  ASSERT_EQ(rec.loop->size, 689u);
  ASSERT_EQ(rec.loop->declick, 1.0f);
  ASSERT_EQ(rec.loop->position, 0.0f);  // the shorter loop no longer reaches 800
  std::vector<float> l2 = loopRamp(Recorded::kBefore + 800, 300), r2 = l2;
  rec.bench.process(l2, r2);
  auto raw = [](std::size_t t) { return static_cast<float>(Recorded::kBefore + t % 689 + 1); };
  EXPECT_NEAR(l2[0], raw(0) * 0.01f + prev * 0.99f, 0.05f);
  EXPECT_GT(std::fabs(l2[0] - raw(0)), 100.0f);  // without the fade this would jump
  for (std::size_t t = 102; t < 300; ++t) ASSERT_NEAR(l2[t], raw(t), 0.01f) << t;
}

TEST(OTLoop, SizeChangeDeclicksOverOneHundredSamples)
{
  Recorded rec(1.0f);
  std::vector<float> l = loopRamp(Recorded::kBefore, 800), r = l;
  rec.bench.process(l, r);
  rec.loop->setAttribute(0, OTLoop::kSynced);
  rec.bench.setParameter(OTLoop::kSize, 0.0f);  // 689 samples: the loop restarts far from 3800
  std::vector<float> l2 = loopRamp(Recorded::kBefore + 800, 120), r2 = l2;
  rec.bench.process(l2, r2);
  // Sample k of the fade takes (k + 1) hundredths of the new material and the rest from the
  // sample played before it.
  float before = l.back();
  for (std::size_t k = 0; k < 100; ++k) {
    const float fresh = static_cast<float>(Recorded::kBefore + k + 1);
    const float share = 0.01f * static_cast<float>(k + 1);
    ASSERT_NEAR(l2[k], fresh * share + before * (1.0f - share), 0.02f) << k;
    before = l2[k];
  }
  for (std::size_t k = 100; k < 120; ++k) ASSERT_NEAR(l2[k], static_cast<float>(Recorded::kBefore + k + 1), 0.02f) << k;
}

// The loop's length as heard: where the played ramp first falls back.
std::size_t heardLoopLength(const std::vector<float>& out)
{
  for (std::size_t t = 1; t < out.size(); ++t)
    if (out[t] < out[t - 1]) return t;
  return out.size();
}

TEST(OTLoop, FreeSizeChangesOfFewerThan33SamplesAreNotHeard)
{
  // Free size n = trunc(88198 v^2) + 1 from 882: 32 more is ignored, 33 more is taken; no loop
  // is shorter than 128, and an n of 127 itself is not yet long enough.
  struct Case {
    unsigned int asked;
    std::size_t heard;
  } const cases[] = {{914, 882}, {915, 915}, {850, 882}, {849, 849}, {127, 128}, {129, 129}};
  for (const Case& c : cases) {
    Recorded rec(1.0f);
    rec.bench.setParameter(OTLoop::kSize, static_cast<float>(std::sqrt((c.asked - 0.5) / 88198.0)));
    std::vector<float> l = loopRamp(Recorded::kBefore, 2000), r = l;
    rec.bench.process(l, r);
    EXPECT_EQ(heardLoopLength(l), c.heard) << c.asked;
  }
}

TEST(OTLoop, SizesByModeAndSmallChangesIgnored)
{
  LegacyBench bench;
  auto& fx = static_cast<OTLoop&>(bench.create(*legacy::find("OTLoop")));
  EXPECT_EQ(fx.capacity, 88200u);
  fx.setParameter(OTLoop::kSize, 0.0f);
  EXPECT_EQ(fx.size, 128u);
  fx.setParameter(OTLoop::kSize, 0.0385f);  // 131 + 1: within 32 of 128, ignored
  EXPECT_EQ(fx.size, 128u);
  fx.setParameter(OTLoop::kSize, 1.0f);
  EXPECT_EQ(fx.size, 88199u);
  fx.setAttribute(0, OTLoop::kSynced);
  fx.setParameter(OTLoop::kSize, 10.0f / 14.0f);
  EXPECT_EQ(fx.size, 22050u);  // one beat
  EXPECT_EQ(fx.declick, 1.0f);
  fx.setParameter(OTLoop::kSize, 1.0f);
  EXPECT_EQ(fx.size, 88199u);
  fx.setAttribute(0, OTLoop::kNoteTable);
  fx.setParameter(OTLoop::kSize, 68.0f / 127.0f);  // entry 69: 440 Hz
  EXPECT_EQ(fx.size, 100u);
  fx.setParameter(OTLoop::kSize, 5.0f);  // the table index is held at 128
  EXPECT_EQ(fx.size, static_cast<unsigned int>(44100.0f / (440.0f * std::exp2((128 - 69) / 12.0f))));
  fx.setParameter(OTLoop::kDirection, 0.5f);
  EXPECT_EQ(fx.speed, 0.0f);  // holds one sample
}

TEST(OTLoop, NoteModeWithoutATableKeepsTheSizeAndLowNotesFitTheBuffers)
{
  LegacyBench bench;
  OTLoop loop(1000, bench.info());
  loop.setAttribute(0, OTLoop::kNoteTable);
  loop.setParameter(OTLoop::kSize, 0.3f);
  EXPECT_EQ(loop.size, 0u);

  float slow[OTLoop::kNoteTableEntries];
  for (float& f : slow) f = 0.1f;  // ten seconds per period: more than four beats
  OTLoop low(1000, slow, bench.info());
  low.setAttribute(0, OTLoop::kNoteTable);
  low.setParameter(OTLoop::kSize, 0.5f);
  EXPECT_EQ(low.size, low.capacity - 1);
  std::vector<float> l = signals::noise(4000, 0.5, 3u), r = l;
  low.setdrywet(1.0f);
  low.blockcontinuescall(l.data(), r.data(), 4000);
  low.prepare();
  low.setParameter(OTLoop::kXFade, 1.0f);
  low.blockprocess(l.data(), r.data(), 4000);
  EXPECT_TRUE(signals::allFinite(l));
}

TEST(OTLoop, CapacityZeroRecordsAndPlaysNothing)
{
  LegacyBench bench;
  auto& fx = static_cast<OTLoop&>(bench.create(*legacy::find("OTLoop")));
  bench.info().setTempo(1e9);  // less than a sample per four beats
  fx.onBPMChange();
  EXPECT_EQ(fx.state, 3);
  EXPECT_EQ(fx.capacity, 0u);
  const std::vector<float> in = signals::noise(256, 0.5, 8u);
  std::vector<float> l = in, r = in;
  fx.setParameter(OTLoop::kSize, 0.5f);
  fx.prepare();
  fx.blockcontinuescall(l.data(), r.data(), 256);
  fx.blockprocess(l.data(), r.data(), 256);
  EXPECT_EQ(l, in);
  bench.info().setTempo(120.0);
  fx.onBPMChange();
  EXPECT_EQ(fx.state, 0);
  EXPECT_EQ(fx.capacity, 88200u);
}

TEST(OTLoop, ValueTexts)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTLoop"));
  EXPECT_EQ(parameterText(fx, 0, 0.5f), "50.00");
  EXPECT_EQ(parameterText(fx, 1, 0.0f), " -100.00");
  EXPECT_EQ(parameterText(fx, 1, 0.75f), "   50.00");
  EXPECT_EQ(parameterText(fx, 2, 0.25f), "25.00");
  EXPECT_EQ(parameterText(fx, 3, 0.25f), "untouched");
  fx.setAttribute(0, OTLoop::kSynced);
  EXPECT_EQ(parameterText(fx, 0, 10.0f / 14.0f), "1/4");
  fx.setAttribute(0, OTLoop::kNoteTable);
  EXPECT_EQ(parameterText(fx, 0, 0.9f), "C-2");  // the value is named unscaled
  EXPECT_TRUE(fx.getBipolarDisplay(1));
}

}  // namespace
