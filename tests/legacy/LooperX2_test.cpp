// The repeat looper: texts and menus, the loop lengths and speeds from repeat to repeat (the
// shortest loop, the speed limits), how long each later repeat is heard, the measured pitch of a
// sped-up repeat, the Gate protocol's re-trigger and silence at a mix of 0.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTLooperX2.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTLooperX2& makeLooper2(LegacyBench& bench, float mix = 1.0f)
{
  return static_cast<OTLooperX2&>(bench.create(*legacy::find("OTLooperX2"), mix));
}

// Runs silence until the looper starts its next repeat; false when none starts in max samples.
bool untilNextRepeat(LegacyBench& bench, OTLooperX2& fx, std::size_t max = 200000)
{
  std::vector<float> l(1), r(1);
  for (std::size_t i = 0; i < max; ++i) {
    const bool wasWaiting = fx.waiting;
    l[0] = r[0] = 0.0f;
    bench.process(l, r);
    if (wasWaiting && fx.attacking) return true;
  }
  return false;
}

}  // namespace

TEST(OTLooperX2, TextsAndMenus)
{
  LegacyBench bench;
  auto& fx = makeLooper2(bench);
  EXPECT_STREQ(fx.name, "Looper");
  EXPECT_EQ(probe::valueText(fx, 0, 0.6f), "1/8");
  EXPECT_EQ(probe::valueText(fx, 1, 1.0f), "100 %");
  EXPECT_EQ(probe::valueText(fx, 1, 0.123f), "12.3 %");
  EXPECT_EQ(probe::valueText(fx, 2, 0.0f), "-100 %");
  EXPECT_EQ(probe::valueText(fx, 3, 0.75f), "50.0 %");
  EXPECT_EQ(probe::valueText(fx, 4, 1.0f), "unchanged");
  EXPECT_TRUE(fx.getBipolarDisplay(2));
  EXPECT_TRUE(fx.getBipolarDisplay(3));
  EXPECT_FALSE(fx.getBipolarDisplay(1));
  std::vector<std::string> menu;
  fx.fillParamMenu(0, menu);
  ASSERT_EQ(menu.size(), 16u);
  EXPECT_EQ(menu.front(), "1/128T");
  EXPECT_EQ(menu.back(), "bar");
  EXPECT_EQ(fx.getNumSteps(0), 16.0f);
  EXPECT_EQ(fx.getNumSteps(4), 0.0f);
  // Active and holding from construction on.
  EXPECT_TRUE(fx.active);
  EXPECT_TRUE(fx.holding);
  EXPECT_EQ(fx.loop, 11025);
  EXPECT_EQ(fx.sounding, 11024);  // Env 1: trunc((11025 - 40) * 0.999999) + 40
}

TEST(OTLooperX2, LoopsShrinkToTheShortestAndSpeedsStopAtTheirLimits)
{
  {
    LegacyBench bench;
    auto& fx = makeLooper2(bench);
    bench.setParameter(OTLooperX2::kSChng, 0.0f);  // factor 0.5
    const std::vector<int64_t> expected = {5512, 2756, 1378, 1033, 774, 580, 435, 326, 322, 322};
    for (int64_t length : expected) {
      ASSERT_TRUE(untilNextRepeat(bench, fx));
      EXPECT_EQ(fx.loop, length);
    }
  }
  for (const auto& [value, factor, limit] : {std::tuple{1.0f, 1.15f, 4.0f}, std::tuple{0.0f, 0.85f, 0.1f}}) {
    LegacyBench bench;
    auto& fx = makeLooper2(bench);
    bench.setParameter(OTLooperX2::kPChng, value);
    float speed = 1.0f;
    for (int repeat = 0; repeat < 16; ++repeat) {
      ASSERT_TRUE(untilNextRepeat(bench, fx));
      speed = speed * factor;
      speed = speed < 0.1f ? 0.1f : (speed > 4.0f ? 4.0f : speed);
      EXPECT_FLOAT_EQ(fx.speed, speed) << repeat;
    }
    EXPECT_EQ(fx.speed, limit);
  }
  LegacyBench bench;
  auto& fx = makeLooper2(bench);
  for (int repeat = 0; repeat < 3; ++repeat) {  // both centred: the same length at the same speed
    ASSERT_TRUE(untilNextRepeat(bench, fx));
    EXPECT_EQ(fx.loop, 11025);
    EXPECT_EQ(fx.speed, 1.0f);
  }
}

TEST(OTLooperX2, LaterRepeatsSoundForTheirShareOfTheLoopPlusEighty)
{
  // A bar of a steady level captured, then silence in: each repeat is heard from its attack's
  // first non-zero sample to the end of its 40-sample release, which is the sounding length:
  // (loop / speed - 1 - 40) x share + 80 for the repeats after the first, share = 0.1 + 0.899999 x Env.
  LegacyBench bench;
  auto& fx = makeLooper2(bench);
  for (const float env : {0.5f, 0.2f}) {
    SCOPED_TRACE(env);
    bench.setParameter(OTLooperX2::kEnv, env);
    fx.unprepare();
    bench.setParameter(OTLooperX2::kGate, 0.0f);
    bench.setParameter(OTLooperX2::kGate, 1.0f);  // a fresh start captures the level
    std::vector<float> l(88200, 0.5f), r = l;      // a bar at 120 BPM
    bench.process(l, r);
    const double share = 0.1 + 0.899999 * static_cast<double>(env);
    const auto sounding = static_cast<std::size_t>(std::trunc((11025.0 - 1.0 - 40.0) * share)) + 80;
    for (int repeat = 0; repeat < 2; ++repeat) {
      ASSERT_TRUE(untilNextRepeat(bench, fx));
      std::vector<float> a(11025 - 200, 0.0f), b = a;
      bench.process(a, b);
      std::size_t heard = 0;
      for (float x : a) heard += x != 0.0f ? 1 : 0;
      EXPECT_EQ(heard, sounding) << repeat;
      EXPECT_EQ(signals::peak(a, sounding + 1, a.size() - sounding - 1), 0.0) << repeat;
    }
  }
}

TEST(OTLooperX2, ARepeatPlaysTheCaptureFasterByItsPitchFactor)
{
  LegacyBench bench;
  auto& fx = makeLooper2(bench);
  bench.setParameter(OTLooperX2::kPChng, 1.0f);
  bench.setParameter(OTLooperX2::kSize, 1.0f);  // a bar
  fx.unprepare();
  bench.setParameter(OTLooperX2::kGate, 1.0f);  // a fresh start captures the sine
  const double f = 300.0;
  auto l = signals::sine(f, 44100.0, 88200, 0.5), r = l;
  bench.process(l, r);
  // First pass: the capture as it comes; the second repeat (from 88200 on) at 1.15 times.
  EXPECT_NEAR(probe::crossingFrequency(l, 2000, 40000, 44100.0), f, 0.5);
  auto l2 = std::vector<float>(30000, 0.0f), r2 = l2;
  bench.process(l2, r2);
  EXPECT_FLOAT_EQ(fx.speed, 1.15f);
  EXPECT_NEAR(probe::crossingFrequency(l2, 1000, 20000, 44100.0), f * 1.15, 1.0);
}

TEST(OTLooperX2, GateReTriggersAfterTheReleaseAndMixZeroIsSilent)
{
  LegacyBench bench;
  auto& fx = makeLooper2(bench);
  std::vector<float> l(2000, 0.2f), r = l;
  bench.process(l, r);
  bench.setParameter(OTLooperX2::kGate, 0.5f);  // active already: the sounding repeat fades out
  EXPECT_TRUE(fx.pending);
  EXPECT_TRUE(fx.releasing);
  bench.setParameter(OTLooperX2::kGate, 0.5f);
  EXPECT_TRUE(fx.pending);
  std::vector<float> a(41, 0.0f), b = a;
  bench.process(a, b);
  EXPECT_FALSE(fx.pending);
  EXPECT_TRUE(fx.attacking);
  EXPECT_EQ(fx.speed, 1.0f);

  LegacyBench quiet;
  auto& q = makeLooper2(quiet, 0.0f);
  const auto in = signals::noise(5000, 0.5);
  auto x = in, y = in;
  quiet.process(x, y);
  EXPECT_EQ(x, in);
  EXPECT_EQ(q.captureWrite, 0);
}

// Once the sounding repeat has faded, the re-triggered loop plays what came in since the
// request, in step with the input.
TEST(OTLooperX2, ARetriggeredLoopPlaysItsCaptureInStepWithTheInput)
{
  LegacyBench bench;
  auto& fx = makeLooper2(bench);
  std::vector<float> l(2000, 0.2f), r = l;
  bench.process(l, r);
  bench.setParameter(OTLooperX2::kGate, 0.5f);  // sounding: a fade of 40 samples, then the new loop
  ASSERT_TRUE(fx.pending);
  std::vector<float> in(400);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i + 1) / 1024.0f;
  std::vector<float> out = in, outR = in;
  bench.process(out, outR);
  ASSERT_TRUE(fx.holding);
  // After the fade out and the 40-sample attack: the capture, sample for sample.
  for (std::size_t i = 100; i < in.size(); ++i) {
    ASSERT_NEAR(out[i], in[i], 1e-5f) << i;
    ASSERT_NEAR(outR[i], in[i], 1e-5f) << i;
  }
}
