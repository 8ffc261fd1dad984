// The comb/all-pass reverb's line lengths heard in its impulse response: each comb's first pass
// reaches the output after exactly its length, through the all-passes' direct paths.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTReverb.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

namespace {

TEST(FreeverbRules, EachCombIsFirstHeardAfterItsLength)
{
  // Comb lengths in samples, left and right (the right 23 longer).
  const int combs[2][8] = {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
                           {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}};
  // The all-pass (b - x, feedback 0.5) passes an impulse inverted, so four of them in series pass
  // each comb's first pass at +1. One coincidence on the left: the 1116 comb's echo through the
  // 441 all-pass arrives inverted (-1) at 1557 and cancels that comb's first pass there.
  const float expectedLeft[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  for (int side = 0; side < 2; ++side) {
    LegacyBench bench;
    auto& rev = static_cast<OTReverb&>(bench.create(*legacy::find("OTReverb"), 1.0f));
    rev.setParameter(2, 0.0f);  // no damping: a comb's first pass reads back the impulse whole
    std::vector<float> y(1700, 0.0f);
    for (std::size_t i = 0; i < y.size(); ++i) {
      const float x = i == 0 ? 1.0f : 0.0f;
      y[i] = side == 0 ? rev.processleft(x) : rev.processright(x);
    }
    for (int i = 0; i < combs[side][0]; ++i) ASSERT_EQ(y[i], 0.0f) << side << " at " << i;
    for (int k = 0; k < 8; ++k) {
      const auto at = static_cast<std::size_t>(combs[side][k]);
      EXPECT_NEAR(y[at], side == 0 ? expectedLeft[k] : 1.0f, 1e-6f) << side << " comb " << k;
    }
  }
}

}  // namespace
