// The tape stop and the scratch looper: the stop's gain on a held level (full until the shaped
// phase passes 2/3, then down to silence), the after-stop modes, a stop longer than the tape,
// the re-trigger's four-tick blend; the scratch's triangle strokes traced on an index ramp, its
// stroke speeds and texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTTapeFingerX.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTTapeFingerX& makeTape(LegacyBench& bench)
{
  auto& fx = static_cast<OTTapeFingerX&>(bench.create(*legacy::find("OTTapeFingerX"), 1.0f));
  bench.setParameter(OTTapeFingerX::kTime, 1.0f);  // "bar": 88200 samples at 120 BPM
  bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);
  return fx;
}

OTScratchLooper& makeScratch(LegacyBench& bench)
{
  return static_cast<OTScratchLooper&>(bench.create(*legacy::find("OTScratchLooper"), 1.0f));
}

}  // namespace

TEST(OTTapeFingerX, TextsSlopesAndAttribute)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  EXPECT_STREQ(fx.name, "Tapefinger");
  EXPECT_STREQ(fx.paramnames[2], "no name set");
  EXPECT_EQ(probe::valueText(fx, 0, 1.0f), "bar");
  EXPECT_EQ(probe::valueText(fx, 1, 0.0f), "-100 %");
  EXPECT_EQ(probe::valueText(fx, 2, 1.0f), "unchanged");
  EXPECT_EQ(OTTapeFingerX::tapeLength(bench.info()), 940801ul);
  for (const auto& [v, e] : {std::pair{0.0f, 0.3f}, std::pair{0.5f, 0.9996f}, std::pair{1.0f, 2.5f}, std::pair{0.51f, 1.7648f}}) {
    bench.setParameter(OTTapeFingerX::kSlope, v);
    EXPECT_NEAR(fx.exponent, e, 1e-4f) << v;
  }
  EXPECT_EQ(fx.getAttribute(0), 0);
  fx.setAttribute(0, 3);
  EXPECT_EQ(fx.getAttribute(0), 1);
  EXPECT_EQ(fx.getAttribute(1), -1);
  EXPECT_NEAR(fx.time, 2000.0f, 0.01f);
}

TEST(OTTapeFingerX, GainHoldsUntilTwoThirdsThenFallsToSilence)
{
  // "Slope" 0.5, 1 and 0 give the exponents 0.9996, 2.5 and 0.3; the bar lasts 88200 / 64 ticks.
  struct Case {
    float slope;
    double exponent;
  };
  const double duration = 88200.0 / 64.0;
  for (const Case c : {Case{0.5f, 0.9996}, Case{1.0f, 2.5}, Case{0.0f, 0.3}}) {
    const float slope = c.slope;
    SCOPED_TRACE(slope);
    LegacyBench bench;
    auto& fx = makeTape(bench);
    bench.setParameter(OTTapeFingerX::kSlope, slope);
    bench.setParameter(OTTapeFingerX::kTrigger, 0.0f);
    bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);  // a start from inactive: no blend
    std::vector<float> l(92000, 0.5f), r = l;
    bench.process(l, r);
    // Where the shaped phase reaches 2/3: ticks = duration * (2/3)^(1/e), 64 samples a tick.
    const double knee = 64.0 * duration * std::pow(2.0 / 3.0, 1.0 / c.exponent);
    for (std::size_t i = 200; i + 200 < static_cast<std::size_t>(knee); i += 97) ASSERT_NEAR(l[i], 0.5f, 2e-3f) << i;
    const auto mid = static_cast<std::size_t>(0.5 * (knee + 88200.0));
    EXPECT_LT(l[mid], 0.45f);
    EXPECT_GT(l[mid], 0.02f);
    // Past the knee the gain is 3 x (1 - shaped phase), a tick at a time.
    const double shapedMid = std::pow(static_cast<double>(mid) / 64.0 / duration, c.exponent);
    EXPECT_NEAR(l[mid], 0.5 * 3.0 * (1.0 - shapedMid), 0.01);
    EXPECT_TRUE(fx.stopped);
    for (std::size_t i = 88300; i < l.size(); ++i) ASSERT_EQ(l[i], 0.0f) << i;  // after-stop mode 0: dry only
  }
}

TEST(OTTapeFingerX, AfterStopModeLetsTheInputThrough)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  fx.setAttribute(0, 1);
  bench.setParameter(OTTapeFingerX::kTime, 0.9f);  // "1/1T"
  std::vector<float> l(70000, 0.3f), r = l;
  bench.process(l, r);
  EXPECT_TRUE(fx.stopped);
  EXPECT_EQ(l[69999], 0.3f);
}

TEST(OTTapeFingerX, AStopLongerThanTheTapeEndsStopped)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  bench.info().samplesPerBeatD *= 8.0;  // a tempo of 15 BPM: four beats are 32 s
  bench.setParameter(OTTapeFingerX::kTime, 1.0f);
  bench.setParameter(OTTapeFingerX::kSlope, 1.0f);  // keeps near full speed for long
  bench.setParameter(OTTapeFingerX::kTrigger, 0.5f);
  auto l = signals::noise(960000, 0.5), r = l;
  bench.process(l, r);
  EXPECT_TRUE(fx.stopped);
  EXPECT_LT(fx.readPos + 1.0f, static_cast<float>(OTTapeFingerX::tapeLength(bench.info())) + 2.0f);
  for (float x : l) ASSERT_TRUE(std::isfinite(x));
}

TEST(OTTapeFingerX, ReTriggerBlendsOverFourTicks)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  std::vector<float> l(1000, 0.5f), r = l;
  bench.process(l, r);
  bench.setParameter(OTTapeFingerX::kTrigger, 0.7f);
  EXPECT_EQ(fx.declick, 1.0f);
  std::vector<float> a(4 * 64 + 64, -0.5f), b = a;
  bench.process(a, b);
  EXPECT_GT(a[5], 0.3f);           // still mostly the held output
  EXPECT_EQ(fx.declick, 0.0f);     // gone after four ticks
  EXPECT_LT(a[4 * 64 + 40], -0.3f);
}

TEST(OTScratchLooper, TextsAndStrokeSpeeds)
{
  LegacyBench bench;
  auto& fx = makeScratch(bench);
  EXPECT_STREQ(fx.name, "ScratchLooper");
  EXPECT_EQ(probe::valueText(fx, 5, 0.0f), "TODO");
  EXPECT_EQ(probe::valueText(fx, 0, 1.0f), "1/2");
  EXPECT_EQ(probe::valueText(fx, 1, 0.75f), "50.0 %");
  EXPECT_EQ(probe::valueText(fx, 2, 0.05f), "5.00 %");
  EXPECT_EQ(fx.getNumSteps(0), 10.0f);
  EXPECT_EQ(fx.ringLength, 44100);
  EXPECT_FALSE(fx.active);
  bench.setParameter(OTScratchLooper::kFwdSpin, 0.5001f);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  const float base = (3.14159265358979f / 2.0f) / static_cast<float>(fx.loop / 2);
  EXPECT_NEAR(fx.bwdStep / base, 1.0f, 1e-5f);
  EXPECT_NEAR(fx.fwdStep / base, 3.75f * 0.5001f + 0.5f, 1e-4f);  // about 2.375 times
  bench.setParameter(OTScratchLooper::kBwdSpin, 0.5001f);
  std::vector<float> l(64), r(64);
  bench.process(l, r);  // the change enters through the crossfade, with f = 3
  EXPECT_EQ(fx.crossfade, 1024 - 64);
  EXPECT_NEAR(fx.bwdStep / base, 3.0f * 0.5001f + 0.5f, 1e-4f);  // about 2.0 times
}

TEST(OTScratchLooper, CentredSettingsMoveTheReadPositionAsATriangle)
{
  LegacyBench bench;
  auto& fx = makeScratch(bench);
  bench.setParameter(OTScratchLooper::kSize, 0.75f);  // "1/4": 22050 samples
  const std::size_t A = 50000;
  std::vector<float> in(A);
  for (std::size_t i = 0; i < A; ++i) in[i] = static_cast<float>(i) / 1048576.0f;
  auto r = in;
  auto l = in;
  bench.process(l, r);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  ASSERT_EQ(fx.loop, 22050);
  const int L = fx.ringLength, loop = fx.loop;
  std::vector<float> out(2 * static_cast<std::size_t>(loop)), outR = out;
  bench.process(out, outR);
  // Sample j reads ring position (L - loop) + d with d = loop - j backwards, then j - loop
  // forwards: each stroke one sample of the recording per sample, over the loop length. The
  // phase sums in float, so the trace may drift by a sample or two over a stroke.
  const auto time = [&](int j) { return out[static_cast<std::size_t>(j)] * 1048576.0; };
  const double origin = static_cast<double>(A) - L + (L - loop);  // the time of d = 0
  EXPECT_NEAR(time(1000), origin + loop - 1000, 1.0);
  for (int j = 1000; j + 1000 < loop - 600; j += 500) EXPECT_NEAR(time(j + 1000) - time(j), -1000.0, 3.0) << j;
  // (The newest 800 samples of the capture fade out.)
  for (int j = loop + 600; j + 1000 < 2 * loop - 900; j += 500) EXPECT_NEAR(time(j + 1000) - time(j), 1000.0, 3.0) << j;
  // The turn: the oldest point of the stroke at the loop length.
  double lowest = 1e30;
  int at = 0;
  for (int j = loop - 2000; j < loop + 2000; ++j) {
    const double d = static_cast<double>(j < loop ? loop - j : j - loop);
    if (d < 600.0) continue;
    if (time(j) < lowest) {
      lowest = time(j);
      at = j;
    }
  }
  EXPECT_NEAR(lowest, origin + 600.0, 15.0);
  EXPECT_NEAR(std::abs(at - loop), 600, 15);
}

// As built, with no setting touched, the strokes cover the default "1/2" loop.
TEST(OTScratchLooper, AFreshLooperStrokesOverTheDefaultHalfNote)
{
  LegacyBench bench;  // 120 BPM at 44.1 kHz: "1/2" is 44100 samples
  makeScratch(bench);
  const int loop = 44100;
  // A ramp records each sample's own time, so the output tells where the read was.
  const std::size_t A = 50000;
  std::vector<float> l(A), r;
  for (std::size_t i = 0; i < A; ++i) l[i] = static_cast<float>(i) / 1048576.0f;
  r = l;
  bench.process(l, r);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  std::vector<float> out(2 * static_cast<std::size_t>(loop)), outR = out;
  bench.process(out, outR);
  const auto time = [&](int j) { return out[static_cast<std::size_t>(j)] * 1048576.0; };
  // Backwards from the newest sample over the whole loop, then forwards from the oldest (the
  // stroke phase sums in float and drifts by a few tens of samples over a stroke).
  for (int j : {2000, 20000, loop - 2000}) EXPECT_NEAR(time(j), static_cast<double>(A) - j, 100.0) << j;
  for (int j : {loop + 2000, loop + 20000, 2 * loop - 2000})
    EXPECT_NEAR(time(j), static_cast<double>(A) - 2 * loop + j, 100.0) << j;
}
