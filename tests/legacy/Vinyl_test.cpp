// The vinyl wobble: its one-sample shortest delay, the delay swept by the shaped sine (its
// longest echo at the LFO's peak), the LFO restart on g, and its value texts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/legacy/OTVinyl.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"

namespace {

OTVinyl& makeVinyl(LegacyBench& bench)
{
  return static_cast<OTVinyl&>(bench.create(*legacy::find("OTVinyl"), 1.0f));
}

}  // namespace

TEST(OTVinyl, SizeZeroDelaysByOneSample)
{
  LegacyBench bench;
  auto& fx = makeVinyl(bench);
  EXPECT_FLOAT_EQ(fx.wetgain, 0.99f);
  bench.setParameter(OTVinyl::kSize, 0.0f);
  probe::settle(bench, 64 * 40);  // the mix and the depth glide settle
  const auto s = probe::impulse(bench, 64, 1.0f);
  EXPECT_NEAR(s.left[0], 0.01f, 1e-6f);  // the dry share of a 0.99 mix
  EXPECT_NEAR(s.left[1], 0.99f, 1e-6f);
  for (std::size_t i = 2; i < s.left.size(); ++i) EXPECT_EQ(s.left[i], 0.0f) << i;
  EXPECT_EQ(s.right, s.left);
}

TEST(OTVinyl, GRestartsTheSweepAtItsPeak)
{
  LegacyBench bench;
  auto& fx = makeVinyl(bench);
  struct Step {
    float g;
    bool restarts;
  };
  // From 1.0 (at rest): 0 -> 0.5 restarts, 0.5 -> 0.7 restarts again, 0.95 then 0.5 does not;
  // 0 is no positive value, even after one below the mark; 0.9 is no longer below the mark, so
  // 0.9 then 0.5 does not restart either.
  const Step steps[] = {{0.0f, false}, {0.5f, true}, {0.7f, true},  {0.95f, true},
                        {0.5f, false}, {0.0f, false}, {0.9f, true}, {0.5f, false}};
  for (const Step& s : steps) {
    fx.phase = 0.6f;
    bench.setParameter(OTVinyl::kG, s.g);
    EXPECT_EQ(fx.phase, s.restarts ? 0.25f : 0.6f) << s.g;
  }
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(probe::valueText(fx, i, 0.3f), "todo");
  EXPECT_EQ(probe::valueText(fx, 4, 0.3f), "todo");

  // From phase 0.25 (the sine's peak) the delay falls as the sweep moves on: the echo arrives at
  // the time t that equals the delay then, t = D * (0.5 * (1 + cos(2 pi t / bar)))^e.
  bench.setParameter(OTVinyl::kSize, 0.5f);
  bench.setParameter(OTVinyl::kSpeed, 0.0f);  // the slowest sweep: one cycle a bar
  bench.setParameter(OTVinyl::kSlope, 0.4f);  // exponent 3.5 x 0.4 + 0.5 = 1.9
  probe::settle(bench, 64 * 40);
  bench.setParameter(OTVinyl::kG, 0.0f);
  bench.setParameter(OTVinyl::kG, 0.5f);
  const auto echo = probe::impulse(bench, 6000, 1.0f);
  const std::size_t at = probe::peakAt(echo.left, 1);
  const double D = 0.5 * 44100.0 * 0.175, e = 1.9;
  double t = D;
  for (int k = 0; k < 50; ++k) t = D * std::pow(0.5 * (1.0 + std::cos(2.0 * M_PI * t / 88200.0)), e);
  EXPECT_NEAR(static_cast<double>(at), t, 3.0);
  EXPECT_LT(t, D - 100.0);
}
