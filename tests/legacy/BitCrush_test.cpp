// The two bit crushers: capture intervals from "srate" on an index ramp, quantiser steps on a
// slow ramp, the mix ends, the second crusher's silence before a mix and its ramp, a "bit" change
// re-quantising the held pair, loud input over a fine step, a rate change through the list, and
// the second crusher's distortion blend measured on sines and its ramp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/legacy/OTBitCrush.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

// Samples between changes of the output on an input that changes every sample.
template <typename Crusher>
std::vector<int> captureGaps(Crusher& fx, int n)
{
  std::vector<float> l(n), r(n);
  for (int i = 0; i < n; ++i) l[i] = r[i] = 0.001f * static_cast<float>(i + 1);
  fx.blockprocess(l.data(), r.data(), n);
  std::vector<int> gaps;
  int last = 0;
  for (int i = 1; i < n; ++i)
    if (l[i] != l[i - 1]) {
      gaps.push_back(i - last);
      last = i;
    }
  return gaps;
}

// The second crusher with a full mix reached and no distortion.
void fullMix(OTBitCrushPell2& fx)
{
  fx.setParameter(OTBitCrushPell2::kDist, 0.0f);
  fx.setdrywet(1.0f);
  fx.clock();
  std::vector<float> l(64), r(64);
  fx.blockprocess(l.data(), r.data(), 64);
  fx.clock();
}

void checkGaps(const std::vector<int>& gaps, int every)
{
  ASSERT_GT(gaps.size(), 10u);
  double sum = 0.0;
  for (std::size_t i = 1; i < gaps.size(); ++i) {
    ASSERT_LE(std::abs(gaps[i] - every), 1) << every;
    sum += gaps[i];
  }
  EXPECT_NEAR(sum / static_cast<double>(gaps.size() - 1), every, 0.02 * every);
}

}  // namespace

TEST(OTBitCrush, CaptureEveryNthSample)
{
  struct Case {
    float srate;
    int every;
  };
  for (const Case c : {Case{1.0f, 1}, Case{0.5f, 2}, Case{0.25f, 4}, Case{0.125f, 8}, Case{0.0125f, 80},
                       Case{0.0f, 80}}) {
    LegacyBench bench;
    OTBitCrushPell one(0, bench.info());
    one.setParameter(OTBitCrushPell::kSrate, c.srate);
    // The first gap runs from the held 0 of the start to the first capture. Both phases run in
    // single precision, so an increment that is not a power of two drifts by a sample now and
    // then; the mean interval holds.
    checkGaps(captureGaps(one, 8000), c.every);
    OTBitCrushPell2 two(0, bench.info());
    fullMix(two);
    two.setParameter(OTBitCrushPell2::kSrate, c.srate);
    checkGaps(captureGaps(two, 8000), c.every);
  }
  // The constructor's 0.22: an increment of 0.2125, a capture every 4 or 5 samples.
  LegacyBench bench;
  OTBitCrushPell one(0, bench.info());
  EXPECT_FLOAT_EQ(one.phaseInc, 0.2125f);
  for (int gap : captureGaps(one, 2000)) ASSERT_TRUE(gap == 4 || gap == 5) << gap;
}

TEST(OTBitCrush, QuantiserStepsTowardZero)
{
  LegacyBench bench;
  OTBitCrushPell one(0, bench.info());
  OTBitCrushPell2 two(0, bench.info());
  fullMix(two);
  for (OTEffect* fx : {static_cast<OTEffect*>(&one), static_cast<OTEffect*>(&two)}) {
    fx->setParameter(1, 1.0f);
    fx->setParameter(0, 1.0f);
    float l[2] = {0.3f, -0.3f}, r[2] = {-0.3f, 0.3f};
    fx->blockprocess(l, r, 2);
    EXPECT_FLOAT_EQ(l[0], 0.25f);
    EXPECT_FLOAT_EQ(r[0], -0.25f);
    EXPECT_FLOAT_EQ(l[1], -0.25f);
    // A slow ramp leaves only multiples of the step, never rounded away from zero.
    std::vector<float> a(4001), b(4001);
    for (int i = 0; i <= 4000; ++i) a[i] = b[i] = -1.0f + static_cast<float>(i) / 2000.0f;
    const std::vector<float> in = a;
    fx->blockprocess(a.data(), b.data(), 4001);
    for (int i = 0; i <= 4000; ++i) {
      ASSERT_NEAR(a[i] / 0.125f, std::round(a[i] / 0.125f), 1e-5f) << i;
      ASSERT_LE(std::fabs(a[i]), std::fabs(in[i]) + 1e-6f) << i;
      ASSERT_LT(std::fabs(in[i] - a[i]), 0.125f + 1e-6f) << i;
    }
  }
  // "bit" 0 at "srate" 1: the output is the input to within the step.
  one.setParameter(OTBitCrushPell::kBit, 0.0f);
  std::vector<float> l = signals::sine(440.0, 44100.0, 1024, 0.8), r = l;
  const std::vector<float> in = l;
  one.blockprocess(l.data(), r.data(), 1024);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i], 1.1e-6f) << i;
  // Loud input over the fine step stays defined and equal to the input.
  l.assign(64, 30000.0f);
  r.assign(64, -30000.0f);
  one.blockprocess(l.data(), r.data(), 64);
  EXPECT_FLOAT_EQ(l[63], 30000.0f);
  EXPECT_FLOAT_EQ(r[63], -30000.0f);
}

TEST(OTBitCrush, MixEndsAndTheSecondCrushersRamp)
{
  LegacyBench bench;
  {  // Names and texts: the first writes "todo", the second nothing.
    OTBitCrushPell a(0, bench.info());
    OTBitCrushPell2 b(0, bench.info());
    EXPECT_STREQ(a.name, "bitchcrush_c");
    EXPECT_STREQ(b.name, "bitchcrush_c");
    EXPECT_STREQ(b.getParameterName(2u), "dist");
    EXPECT_EQ(a.getDefaultValue(1), 0.5f);
    char ta[32] = "keep", tb[32] = "keep";
    a.getParameterValueString(0, 0.5f, ta);
    b.getParameterValueString(0, 0.5f, tb);
    EXPECT_STREQ(ta, "todo");
    EXPECT_STREQ(tb, "keep");
  }
  OTBitCrushPell one(0, bench.info());
  one.setParameter(OTBitCrushPell::kBit, 1.0f);
  one.setdrywet(0.0f);
  std::vector<float> l = signals::sine(440.0, 44100.0, 512, 0.8), r = l;
  const std::vector<float> in = l;
  one.blockprocess(l.data(), r.data(), 512);
  EXPECT_EQ(l, in);

  OTBitCrushPell2 two(0, bench.info());
  EXPECT_TRUE(two.needsClock());
  l = in;
  two.clock();
  two.blockprocess(l.data(), r.data(), 512);
  EXPECT_EQ(l, in);
  // From setdrywet the mix moves linearly to its target over one tick of 64 samples.
  two.setdrywet(1.0f);
  two.clock();
  EXPECT_NEAR(two.mixInc, 1.0f / 64.0f, 1e-7f);
  std::vector<float> a(64, 0.0f), b(64, 0.0f);
  two.blockprocess(a.data(), b.data(), 64);
  EXPECT_NEAR(two.mixNow, 1.0f, 1e-5f);
  two.clock();
  EXPECT_EQ(two.mixNow, 1.0f);
  EXPECT_EQ(two.mixInc, 0.0f);
  // A "bit" change re-quantises the captured pair at once.
  two.capturedLeft = 0.3f;
  two.capturedRight = -0.3f;
  two.setParameter(OTBitCrushPell2::kBit, 1.0f);
  EXPECT_FLOAT_EQ(two.heldLeft, 0.25f);
  EXPECT_FLOAT_EQ(two.heldRight, -0.25f);
  a.assign(8, 0.0f);
  two.blockprocess(a.data(), b.data(), 0);
  EXPECT_EQ(a, std::vector<float>(8, 0.0f));
}

TEST(OTBitCrush, RateChangeReachesTheFirstCrusherAtTheNextSrate)
{
  LegacyBench bench;
  OTBitCrushPell& one = static_cast<OTBitCrushPell&>(bench.create(*legacy::find("OTBitCrushPell"), 1.0f));
  bench.setParameter(OTBitCrushPell::kSrate, 1.0f);
  EXPECT_FLOAT_EQ(one.phaseInc, 1.0f);
  bench.setSampleRate(88200.0f);
  EXPECT_FLOAT_EQ(one.rateRatio, 0.5f);
  EXPECT_FLOAT_EQ(one.phaseInc, 1.0f);
  bench.setParameter(OTBitCrushPell::kSrate, 1.0f);
  EXPECT_FLOAT_EQ(one.phaseInc, 0.5f);
  const std::vector<int> gaps = captureGaps(one, 1000);
  for (std::size_t i = 1; i < gaps.size(); ++i) ASSERT_EQ(gaps[i], 2);
}

namespace {

using cd = std::complex<double>;

// The small section's step (high from the old states, then band, then low) with damping 1.
struct SmallSection {
  cd high, low;
};
SmallSection smallSection(double f, double hz)
{
  const cd zi = std::exp(cd(0.0, -2.0 * signals::kPi * hz / 44100.0));
  const cd q = 1.0 / (1.0 - zi);
  const cd high = 1.0 / (1.0 + f * zi * q + f * f * zi * q * q);
  return {high, f * f * q * q * high};
}

// Runs the second crusher in ticks of 64 samples, clocking before each.
void runTicks(OTBitCrushPell2& fx, std::vector<float>& l, std::vector<float>& r)
{
  for (std::size_t at = 0; at < l.size(); at += 64) {
    fx.clock();
    fx.blockprocess(l.data() + at, r.data() + at, static_cast<int>(std::min<std::size_t>(64, l.size() - at)));
  }
}

}  // namespace

// The mix is the wet level itself: at 0.3 the output is 0.7 x the input and 0.3 x what the
// fully wet crusher puts out, once the level has ramped in over the first tick.
TEST(OTBitCrush, SecondCrusherMixesByItsWetLevelAlone)
{
  const std::vector<float> in = signals::sine(440.0, 44100.0, 4096, 0.5);
  auto render = [&](float mix) {
    LegacyBench bench;
    OTBitCrushPell2 fx(0, bench.info());
    fx.setParameter(OTBitCrushPell2::kDist, 0.0f);
    fx.setParameter(OTBitCrushPell2::kSrate, 0.3f);
    fx.setParameter(OTBitCrushPell2::kBit, 0.7f);
    fx.setdrywet(mix);
    std::vector<float> l = in, r = in;
    runTicks(fx, l, r);
    return l;
  };
  const std::vector<float> wet = render(1.0f), mixed = render(0.3f);
  ASSERT_GT(signals::rms(wet, 128), 0.1);
  for (std::size_t i = 128; i < in.size(); i += 3)
    EXPECT_NEAR(mixed[i], 0.7f * in[i] + 0.3f * wet[i], 1e-5f) << i;
}

TEST(OTBitCrush, SecondCrusherBlendsItsDistortionByDist)
{
  // Every sample captured with the finest step: the output is (1 - dist) x the input plus
  // dist x 0.1 x the distortion chain, which on a quiet sine is 50 x the high-pass (f 0.011859)
  // into the low-pass (f 0.38): a gain of (1 - dist) + 5 dist HP LP.
  const float amplitude = 0.0004f;  // the clip's curve bends these by less than 0.3 %
  for (float d : {0.0f, 0.5f, 1.0f})
    for (double hz : {40.0, 200.0, 1000.0, 2700.0, 8000.0}) {
      LegacyBench bench;
      OTBitCrushPell2 fx(0, bench.info());
      fullMix(fx);
      fx.setParameter(OTBitCrushPell2::kSrate, 1.0f);
      fx.setParameter(OTBitCrushPell2::kBit, 0.0f);
      fx.setParameter(OTBitCrushPell2::kDist, d);
      std::vector<float> l = signals::sine(hz, 44100.0, 16384, amplitude), r = l;
      runTicks(fx, l, r);
      const cd chain = smallSection(static_cast<double>(0.011859f), hz).high *
                       smallSection(static_cast<double>(0.38f), hz).low;
      const double expected = std::abs((1.0 - d) + 5.0 * d * chain);
      const double measured = signals::goertzel(l, hz, 44100.0, 8192) / amplitude;
      EXPECT_NEAR(measured, expected, 0.01 * expected + 0.01) << "dist " << d << " at " << hz;
      EXPECT_NEAR(signals::goertzel(r, hz, 44100.0, 8192) / amplitude, expected, 0.01 * expected + 0.01)
          << "dist " << d << " at " << hz;
    }
}

TEST(OTBitCrush, SecondCrushersDistortionMovesOverOneTick)
{
  // A steady 0.4 once the high-pass has taken it out of the distortion chain: the blend then
  // shows only the (1 - dist) part, which a new "dist" moves in a straight line over the next
  // tick of 64 samples, and not before that tick.
  LegacyBench bench;
  OTBitCrushPell2 fx(0, bench.info());
  fullMix(fx);
  fx.setParameter(OTBitCrushPell2::kSrate, 1.0f);
  fx.setParameter(OTBitCrushPell2::kBit, 0.0f);
  std::vector<float> l(44100, 0.4f), r = l;
  runTicks(fx, l, r);
  EXPECT_NEAR(l.back(), 0.4f, 2e-6f);
  struct Move {
    float dist;
    float from, to;  // the (1 - dist) part at the start and the end of the tick
  };
  for (const Move m : {Move{1.0f, 1.0f, 0.0f}, Move{0.25f, 0.0f, 0.75f}}) {
    fx.setParameter(OTBitCrushPell2::kDist, m.dist);
    std::vector<float> a(64, 0.4f), b = a;
    fx.blockprocess(a.data(), b.data(), 64);  // no tick yet: nothing moves
    EXPECT_NEAR(a[63], 0.4f * m.from, 2e-6f) << m.dist;
    fx.clock();
    std::vector<float> c(64, 0.4f), e = c;
    fx.blockprocess(c.data(), e.data(), 64);
    for (int i = 0; i < 64; ++i) {
      const float share = m.from + (m.to - m.from) * static_cast<float>(i + 1) / 64.0f;
      ASSERT_NEAR(c[static_cast<std::size_t>(i)], 0.4f * share, 3e-6f) << m.dist << " " << i;
      ASSERT_NEAR(e[static_cast<std::size_t>(i)], 0.4f * share, 3e-6f) << m.dist << " " << i;
    }
    fx.clock();
    EXPECT_EQ(fx.dist, m.dist);
    EXPECT_EQ(fx.distInc, 0.0f);
  }
}

TEST(OTBitCrush, FirstCrusherCapturesWhereItsPhaseCrossesAWholeNumberAndWrapsAt32)
{
  // The phase (single precision) grows by trunc(80 srate) / 80 per sample at 44.1 kHz and drops
  // to 0 on reaching 32; a capture takes the input wherever the whole part of the phase changes,
  // so the drop forces one. Every index of the input ramp tells which sample a held value took.
  const float wrapLimit = 32.0f;
  const int n = 2000;
  for (int setting = 1; setting <= 80; ++setting) {
    SCOPED_TRACE(setting);
    LegacyBench bench;
    OTBitCrushPell one(0, bench.info());
    const float srate = static_cast<float>(setting) / 80.0f;
    one.setParameter(OTBitCrushPell::kSrate, srate);
    const float increment = std::trunc(80.0f * srate) * 0.0125f;
    std::vector<float> l(n), r(n);
    for (int i = 0; i < n; ++i) l[i] = r[i] = 0.001f * static_cast<float>(i + 1);
    one.blockprocess(l.data(), r.data(), n);
    float phase = 0.0f, whole = 0.0f;
    int taken = -1;  // the held 0 of the start
    for (int i = 0; i < n; ++i) {
      phase += increment;
      if (!(phase < wrapLimit)) phase = 0.0f;
      if (std::trunc(phase) != whole) {
        whole = std::trunc(phase);
        taken = i;
      }
      ASSERT_EQ(static_cast<int>(std::lround(l[i] / 0.001f)) - 1, taken) << "at " << i;
    }
  }
}
