// The Filter's unlinked block types, both sides in one pass, against the loop they replaced (each
// side's filter over its own channel in turn): sweeps of separate cutoffs and resonances per
// side in every block type, and sample-rate changes, give the very same samples.

#include <gtest/gtest.h>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/MultiModeFilter.h"
#include "ScalarReference.h"

namespace {

using MMF = OTMultiModeFilter;

// The former loop: the left filter over the left channel, then the right over the right.
class SideBySideFilter : public OTMultiModeFilter {
 public:
  using OTMultiModeFilter::OTMultiModeFilter;

  void blockprocessWet(float* left, float* right, int n) override {
    if (n < 1) return;
    const int t = filterType.load(std::memory_order_relaxed);
    if (t > kComb || link.load(std::memory_order_relaxed) != 0) {
      OTMultiModeFilter::blockprocessWet(left, right, n);
      return;
    }
    blockL.blockprocessRealMono(left, n);
    blockR.blockprocessRealMono(right, n);
    if (t == kBandpass) {
      for (int i = 0; i < n; ++i) {
        left[i] *= kBandpassGain;
        right[i] *= kBandpassGain;
      }
    }
  }
};

class FilterSides : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(MultiModeFilterScalar, FilterSides,
                         testing::Values(int{MMF::kHighpass}, int{MMF::kBandpass}, int{MMF::kLowpass}, int{MMF::kComb}));

TEST_P(FilterSides, SeparateSweepsAndRateChangesGiveTheSameSamples) {
  EngineBench engine{44100.0f, 120.0}, scalar{44100.0f, 120.0};
  ASSERT_TRUE(engine.create(FX_FILTER));
  scalar.adopt(new SideBySideFilter(FX_FILTER, scalar.info(), nullptr));
  const int type = GetParam();
  const std::vector<reference::Segment> script = {
      {40, {{MMF::kCutoffL, 0.3f, 0.3f}, {MMF::kResoL, 0.5f, 0.5f}, {MMF::kCutoffR, 0.7f, 0.7f}, {MMF::kResoR, 0.2f, 0.2f}},
       {{MMF::kAttrType, type}}},
      {60, {{MMF::kCutoffL, 0.1f, 0.9f}, {MMF::kCutoffR, 0.8f, 0.2f}, {MMF::kResoL, 0.0f, 1.0f}}, {}},
      {40, {{MMF::kResoR, 1.0f, 0.1f}, {MMF::kCutoffL, 0.9f, 0.4f}}, {}, 0.0, 96000.0f},
      {40, {{MMF::kCutoffR, 0.2f, 0.6f}}, {}, 0.0, 22050.0f},
  };
  EXPECT_EQ(reference::largestDifference(engine, scalar, script), 0.0f);
}

}  // namespace
