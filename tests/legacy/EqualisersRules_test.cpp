// The two-band bell equaliser starts with both bands two octaves wide ("3 Oct"): a fresh one
// sounds like one given that width, and not like one a band wider.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTEqualisers.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

// Noise through an EZQ2 with both bands boosted, after the given bandwidth options (none: as
// constructed); the left output.
std::vector<float> render(int width1, int width2)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTEZQ2"), 1.0f);
  if (width1 >= 0) fx.setAttribute(OTEZQ2::kWidth1, width1);
  if (width2 >= 0) fx.setAttribute(OTEZQ2::kWidth2, width2);
  bench.setParameter(OTEZQ2::kLvl1, 0.9f);
  bench.setParameter(OTEZQ2::kLvl2, 0.9f);
  std::vector<float> l = signals::noise(8820, 0.25, 3u), r = l;
  bench.process(l, r);
  return l;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, double(std::fabs(a[i] - b[i])));
  return worst;
}

TEST(EqualisersRules, BothBandsStartTwoOctavesWide)
{
  const std::vector<float> fresh = render(-1, -1);
  EXPECT_LT(largestDifference(fresh, render(2, 2)), 1e-6);
  EXPECT_GT(largestDifference(fresh, render(3, 2)), 1e-3);
  EXPECT_GT(largestDifference(fresh, render(2, 3)), 1e-3);
}

}  // namespace
