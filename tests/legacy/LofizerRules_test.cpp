// The lofizer's crush moved while a sample is held: the held sample takes the new quantiser's
// nearest step at once, so the move adds no jump larger than one of those steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTLofizer.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

TEST(LofizerRules, MovingTheCrushDuringAHoldJumpsByLessThanAStep)
{
  LegacyBench bench;
  OTLofizer fx(0, bench.info(), nullptr);
  fx.setParameter(OTLofizer::kReduct, 1.0f);   // a new sample every 200
  fx.setParameter(OTLofizer::kDistort, 0.0f);  // no clip
  fx.setParameter(OTLofizer::kCrush, 0.5f);    // 8.16 levels
  fx.setdrywet(1.0f);
  const int cr = bench.info().controlRateI;
  const auto run = [&](std::vector<float>& l) {
    std::vector<float> r = l;
    for (std::size_t at = 0; at < l.size(); at += static_cast<std::size_t>(cr)) {
      fx.clock();
      const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(cr), l.size() - at));
      fx.blockprocess(l.data() + at, r.data() + at, n);
    }
  };
  std::vector<float> before(4410 + 100, 0.45f);  // the high-passes settle on the held level
  run(before);
  fx.setParameter(OTLofizer::kCrush, 1.0f);  // 6 levels: the held 0.42 (0.45 softly clipped) becomes 2/6
  std::vector<float> after(64, 0.45f);
  run(after);
  EXPECT_LT(signals::peak(after), 1.0 / 6.0);
}

}  // namespace
