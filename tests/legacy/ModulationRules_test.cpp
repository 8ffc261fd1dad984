// Modulation engines on signals whose answer is known: the chorus passes a steady input at its
// own level while its read moves between samples, and the second Pell chorus treats both sides
// alike when its width is 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTFlanger.h"
#include "OTLib/legacy/OTPell.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

TEST(ModulationRules, TheChorusPassesASteadyInputAtItsLevelWhereverItReads)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTChorus"), 1.0f);
  bench.setParameter(OTChorus::kRate, 0.7f);
  bench.setParameter(OTChorus::kDepth, 0.8f);
  std::vector<float> l(44100, 0.5f), r = l;
  bench.process(l, r);
  // Once the line holds the input everywhere the read can reach, full wet is the input.
  for (std::size_t i = 22050; i < l.size(); ++i) {
    ASSERT_NEAR(l[i], 0.5f, 1e-5f) << i;
    ASSERT_NEAR(r[i], 0.5f, 1e-5f) << i;
  }
}

TEST(ModulationRules, PellChorusTwoAtWidthZeroTreatsBothSidesAlike)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTChorusPell2"), 1.0f);
  bench.setParameter(OTChorusPell2::kWidth, 0.0f);
  bench.setParameter(OTChorusPell2::kFeedPar, 0.5f);
  const std::vector<float> in = signals::noise(22050, 0.5, 7u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_GT(signals::rms(l, 4410), 0.05);
  double worst = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) worst = std::max(worst, double(std::fabs(l[i] - r[i])));
  EXPECT_LT(worst, 1e-6);
}

}  // namespace
