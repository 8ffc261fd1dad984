// The reverse delay and the shatter filter treat both sides alike: a mono input comes out the
// same on both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

double largestSideDifference(const char* engine, float mix)
{
  LegacyBench bench;
  bench.create(*legacy::find(engine), mix);
  const std::vector<float> in = signals::noise(22050, 0.5, 5u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_GT(signals::rms(l, 11025), 0.01) << engine;
  double worst = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) worst = std::max(worst, double(std::fabs(l[i] - r[i])));
  return worst;
}

TEST(ReversersRules, AMonoInputComesOutAlikeOnBothSides)
{
  EXPECT_LT(largestSideDifference("OTReverseDelay", 1.0f), 1e-6);
  EXPECT_LT(largestSideDifference("OTShatter", 0.5f), 1e-6);
}

}  // namespace
