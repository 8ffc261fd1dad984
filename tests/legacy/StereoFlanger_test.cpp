// The mid/side stereo flanger: dry before a mix and at mix 0, mid and side routing, the comb
// measured on sines against its note period and "q" feedback, the glides, the LFO's restart and
// the sweep moving the two combs apart.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTStereoFlanger.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;

OTStereoFlanger& makeFlanger(LegacyBench& bench, float mix)
{
  return static_cast<OTStereoFlanger&>(bench.create(*legacy::find("OTStereoFlanger"), mix));
}

void settleFlanger(LegacyBench& bench)
{
  std::vector<float> l(64 * 200, 0.0f), r(64 * 200, 0.0f);
  bench.process(l, r);
}

}  // namespace

TEST(OTStereoFlanger, DryUntilAMixAndAtMixZeroMidAndSideRouting)
{
  {  // no setdrywet: the 22 ms glide falls toward 1.5e-8
    LegacyBench bench;
    OTEffect* fx = legacy::find("OTStereoFlanger")->make(bench.info());
    const std::vector<float> in = signals::noise(64 * 100, 0.5, 2u);
    std::vector<float> l = in, r = in;
    for (std::size_t pos = 0; pos < l.size(); pos += 64) {
      fx->clock();
      fx->blockprocess(l.data() + pos, r.data() + pos, 64);
    }
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i], 2e-4f) << i;
    delete fx;
  }
  {
    LegacyBench bench;
    makeFlanger(bench, 0.0f);
    settleFlanger(bench);
    const std::vector<float> inL = signals::noise(4096, 0.5, 2u), inR = signals::noise(4096, 0.5, 3u);
    std::vector<float> l = inL, r = inR;
    bench.process(l, r);
    EXPECT_EQ(l, inL);
    EXPECT_EQ(r, inR);
  }
  {  // identical inputs feed the mid comb only: equal outputs; opposite inputs the side comb only
    LegacyBench bench;
    auto& fx = makeFlanger(bench, 1.0f);
    settleFlanger(bench);
    std::vector<float> l = signals::noise(4096, 0.5, 4u), r = l;
    bench.process(l, r);
    EXPECT_EQ(l, r);
    EXPECT_EQ(fx.yB, 0.0f);
  }
  {
    LegacyBench bench;
    auto& fx = makeFlanger(bench, 1.0f);
    settleFlanger(bench);
    std::vector<float> sl = signals::noise(4096, 0.5, 5u), sr = sl;
    for (float& v : sr) v = -v;
    bench.process(sl, sr);
    EXPECT_EQ(fx.yA, 0.0f);
    for (std::size_t i = 0; i < sl.size(); ++i) ASSERT_EQ(sl[i], -sr[i]) << i;
  }
}

TEST(OTStereoFlanger, CombSitsAtTheNotePeriodWithTheFeedbackOfQ)
{
  struct Case {
    float pitch, q;
    double period, feedback;
  };
  // pitch 0: 130.81 Hz; q 0 and 1: -exp(-0.2072), -exp(-0.1036).
  const Case cases[] = {{0.0f, 0.0f, 44100.0 / 130.8128, -0.8129}, {0.2f, 1.0f, 44100.0 / 261.6256, -0.9016}};
  for (const Case& c : cases) {
    LegacyBench bench;
    auto& fx = makeFlanger(bench, 1.0f);
    fx.setParameter(OTStereoFlanger::kAmt, 0.0f);  // no LFO depth
    fx.setParameter(OTStereoFlanger::kPitch, c.pitch);
    fx.setParameter(OTStereoFlanger::kQ, c.q);
    settleFlanger(bench);
    ASSERT_NEAR(fx.ramp[OTStereoFlanger::kPeriod], c.period, 0.02) << c.pitch;
    ASSERT_NEAR(fx.ramp[OTStereoFlanger::kFeedback], c.feedback, 1e-4) << c.q;
    ASSERT_EQ(fx.ramp[OTStereoFlanger::kDepth], 0.0f);
    const double p = fx.ramp[OTStereoFlanger::kPeriod];
    const int n0 = static_cast<int>(p);
    const double f = p - n0;
    const double fb = fx.ramp[OTStereoFlanger::kFeedback];
    // Peaks where the loop (period + 1 sample, negative feedback) turns half a cycle, and between.
    const double loopHz = 44100.0 / (p + 1.0);
    for (double hz : {0.5 * loopHz, 1.5 * loopHz, loopHz, 2.0 * loopHz, 2.5 * loopHz, 3.25 * loopHz}) {
      const std::size_t len = 32768, tail = 8192;
      const std::vector<float> in = signals::sine(hz, 44100.0, len, 0.1);
      std::vector<float> l = in, r = in;
      bench.process(l, r);
      const double measured = signals::goertzel(l, hz, 44100.0, len - tail, tail) /
                              signals::goertzel(in, hz, 44100.0, len - tail, tail);
      const cd z = std::exp(cd(0.0, -2.0 * M_PI * hz / 44100.0));
      const cd tap = (1.0 - f) * std::pow(z, n0) + f * std::pow(z, n0 + 1);
      const double expected = std::abs(tap / (1.0 - fb * z * tap));  // -0.5 x the mid comb of 2x
      EXPECT_NEAR(signals::toDb(measured), signals::toDb(expected), 0.2) << c.pitch << " at " << hz << " Hz";
    }
  }
}

TEST(OTStereoFlanger, PitchRangeGlidesAndLfoRestart)
{
  LegacyBench bench;
  auto& fx = makeFlanger(bench, 1.0f);
  fx.setParameter(OTStereoFlanger::kPitch, 1.0f);
  settleFlanger(bench);
  EXPECT_NEAR(fx.freq, 4186.0f, 1.0f);
  // The same value again does not restart the glide.
  fx.setParameter(OTStereoFlanger::kRate, 0.5f);
  bench.process(std::vector<float>(64).data(), std::vector<float>(64).data(), 64);
  const float remaining = fx.rateGlide.remaining;
  fx.setParameter(OTStereoFlanger::kRate, 0.5f);
  EXPECT_EQ(fx.rateGlide.remaining, remaining);
  settleFlanger(bench);
  EXPECT_FLOAT_EQ(fx.rate, 4.97f * 0.5f + 0.03f);
  fx.phase = 0.99999f;
  fx.increment = 0.5f;
  std::vector<float> l(1, 0.0f), r(1, 0.0f);
  fx.blockprocess(l.data(), r.data(), 1);
  EXPECT_EQ(fx.phase, 0.0f);
}

TEST(OTStereoFlanger, KeepsALeftOnlyInputOnTheLeft)
{
  // With no sweep the mid (L + R) and side (L - R) combs read at the same delay with the same
  // feedback: for a left-only input they carry the same signal, so the right output
  // -0.5 (mid - side) stays silent through every repeat.
  LegacyBench bench;
  makeFlanger(bench, 1.0f);
  bench.setParameter(OTStereoFlanger::kAmt, 0.0f);
  bench.setParameter(OTStereoFlanger::kPitch, 0.0f);  // 337 samples a repeat
  bench.setParameter(OTStereoFlanger::kQ, 1.0f);      // feedback -0.90
  settleFlanger(bench);
  std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
  l[0] = 1.0f;
  bench.process(l, r);
  for (std::size_t i = 0; i < r.size(); ++i) ASSERT_NEAR(r[i], 0.0f, 1e-6f) << i;
  double repeats = 0.0;
  for (std::size_t i = 600; i < l.size(); ++i) repeats += std::fabs(l[i]);
  EXPECT_GT(repeats, 1.0);  // the left carries the later repeats
}

TEST(OTStereoFlanger, TheSweepLengthensOneCombAndShortensTheOther)
{
  // Pitch 0 is a period of 44100 / 130.8128 = 337.13 samples; amount 0.5 sweeps by a quarter of
  // it, 84.28 samples. With the LFO restarted at its top and the slowest rate (0.03 Hz) the
  // sweep barely moves during one echo, so the mid comb answers at P + 84.28, the side comb at
  // P - 84.28.
  LegacyBench bench;
  auto& fx = makeFlanger(bench, 1.0f);
  bench.setParameter(OTStereoFlanger::kRate, 0.0f);
  bench.setParameter(OTStereoFlanger::kAmt, 0.5f);
  bench.setParameter(OTStereoFlanger::kPitch, 0.0f);
  settleFlanger(bench);
  fx.phase = 0.0f;
  std::vector<float> l(700, 0.0f), r(700, 0.0f);
  l[0] = 1.0f;
  bench.process(l, r);
  // The first echo's centre over its two interpolated samples (and one either side).
  const auto firstEcho = [](const std::vector<double>& y) {
    std::size_t at = 1;
    for (std::size_t i = 1; i < y.size(); ++i)
      if (std::fabs(y[i]) > std::fabs(y[at])) at = i;
    double w = 0.0, sum = 0.0;
    for (std::size_t i = at - 1; i <= at + 1; ++i) {
      w += std::fabs(y[i]) * static_cast<double>(i);
      sum += std::fabs(y[i]);
    }
    return w / sum;
  };
  std::vector<double> mid(600), side(600);
  for (std::size_t i = 0; i < mid.size(); ++i) {
    mid[i] = -(l[i] + r[i]);
    side[i] = -(l[i] - r[i]);
  }
  const double period = 44100.0 / 130.8128;
  EXPECT_NEAR(firstEcho(mid), period + 0.25 * period, 0.3);
  EXPECT_NEAR(firstEcho(side), period - 0.25 * period, 0.3);
}
