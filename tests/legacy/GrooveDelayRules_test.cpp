// The groove delay's repeats as heard: the tone shelf's level law on the first echo, and the
// right channel's straight repeats keeping their sign.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTGrooveDelay.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

OTGrooveDelay& makeGrooveRules(LegacyBench& bench)
{
  return static_cast<OTGrooveDelay&>(bench.create(*legacy::find("OTGrooveDelay"), 1.0f));
}

TEST(GrooveDelayRules, TheToneShelfSetsTheFirstEchosLevel)
{
  // "tone" below 0.5 boosts the lows by up to 6 dB (corner up to 4500 Hz) and lowers the whole
  // signal by as much: at 0 the lows keep their level and the highs lose 6 dB. Above 0.5 the
  // lows are cut (corner down to 450 Hz) with nothing made up, so the highs keep theirs.
  // Each level is taken against the flat shelf ("tone" 0.5) at the same frequency, so the
  // line's fractional read and the 35 Hz blocker fall out.
  struct Case {
    float tone;
    double hz, lowestDb, highestDb;
  };
  // Two octaves from the corner a shelf is near, not at, its full 6 dB.
  const Case cases[] = {{0.0f, 150.0, -0.5, 0.5},
                        {0.0f, 16000.0, -6.5, -4.5},
                        {1.0f, 60.0, -6.5, -4.5},
                        {1.0f, 8000.0, -0.5, 0.5}};
  const auto firstEcho = [](float tone, double hz) {
    LegacyBench bench;
    auto& fx = makeGrooveRules(bench);
    bench.setParameter(OTGrooveDelay::kTone, tone);
    probe::settle(bench, 64 * 600);
    const auto groove = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kLeftGroove]);
    const std::size_t from = groove + 2000, count = 4096;
    std::vector<float> l = signals::sine(hz, 44100.0, from + count, 0.25), r = l;
    bench.process(l, r);
    // Before the second echo (one loop time later): the first echo alone, from the groove tap.
    return signals::goertzel(l, hz, 44100.0, from, count);
  };
  for (const Case& c : cases) {
    const double db = signals::toDb(firstEcho(c.tone, c.hz) / firstEcho(0.5f, c.hz));
    EXPECT_GE(db, c.lowestDb) << "tone " << c.tone << " at " << c.hz << " Hz";
    EXPECT_LE(db, c.highestDb) << "tone " << c.tone << " at " << c.hz << " Hz";
  }
}

TEST(GrooveDelayRules, StraightRepeatsOfTheRightKeepTheirSign)
{
  // At "rotate" 1 each channel repeats into itself: the right's second echo, one loop time after
  // its first, has the first one's sign.
  LegacyBench bench;
  auto& fx = makeGrooveRules(bench);
  bench.setParameter(OTGrooveDelay::kTone, 0.5f);
  bench.setParameter(OTGrooveDelay::kRotate, 1.0f);
  probe::settle(bench, 64 * 600);
  const auto loop = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kRightLoop]);
  const auto groove = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kRightGroove]);
  const auto out = probe::impulse(bench, groove + loop + 400, 0.5f, false, true);
  const std::size_t first = probe::peakAt(out.right, groove - 50, 100);
  const std::size_t second = probe::peakAt(out.right, groove + loop - 50, 100);
  EXPECT_GT(out.right[first], 0.3f);
  EXPECT_GT(out.right[second], 0.3f);
  EXPECT_LT(signals::peak(out.left, groove - 50, loop + 100), 0.01);
}

}  // namespace
