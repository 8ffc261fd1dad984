// The classic YAX filter sounds the same whatever blocks the host hands it, one sample at a
// time included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

std::vector<float> render(int subBlock)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTYAXClassic"), 1.0f);
  bench.setSubBlock(subBlock);
  std::vector<float> l = signals::noise(8820, 0.5, 13u), r = l;
  bench.process(l, r);
  return l;
}

TEST(YAXClassicRules, OneSampleBlocksSoundLikeWholeTicks)
{
  const std::vector<float> whole = render(64);
  const std::vector<float> single = render(1);
  ASSERT_EQ(whole.size(), single.size());
  EXPECT_GT(signals::rms(whole, 4410), 0.01);
  double worst = 0.0;
  for (std::size_t i = 0; i < whole.size(); ++i) worst = std::max(worst, double(std::fabs(whole[i] - single[i])));
  EXPECT_LT(worst, 1e-6);
}

}  // namespace
