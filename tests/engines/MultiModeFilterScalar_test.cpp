// The Filter's unlinked block types, both sides in one pass, against the loop they replaced (each
// side's filter over its own channel in turn): sweeps of separate cutoffs and resonances per
// side in every block type, and sample-rate changes, give the very same samples in the portable
// pair loop, and the same within 1e-5 in the loop the processor picks (the wide one, where it
// runs, rearranges the state-variable step) on noise at 0.7 of full scale. At full scale the wide
// loop keeps to the bound it gives, also at the settings where it strays furthest.

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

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

// The engine with the pair loop every processor runs in place of the one the processor picks.
class PortablePairFilter : public OTMultiModeFilter {
 public:
  using OTMultiModeFilter::OTMultiModeFilter;

  void blockprocessWet(float* left, float* right, int n) override {
    const int t = filterType.load(std::memory_order_relaxed);
    if (n < 1 || t > kComb || link.load(std::memory_order_relaxed) != 0) {
      OTMultiModeFilter::blockprocessWet(left, right, n);
      return;
    }
    OTDirectFilter::blockprocessMonoPairPortable(blockL, left, blockR, right, n);
    if (t == kBandpass) {
      for (int i = 0; i < n; ++i) {
        left[i] *= kBandpassGain;
        right[i] *= kBandpassGain;
      }
    }
  }
};

enum class PairLoop { kPicked, kPortable };
void PrintTo(PairLoop loop, std::ostream* out) { *out << (loop == PairLoop::kPicked ? "picked" : "portable"); }

class FilterSides : public testing::TestWithParam<std::tuple<int, PairLoop>> {};

INSTANTIATE_TEST_SUITE_P(MultiModeFilterScalar, FilterSides,
                         testing::Combine(testing::Values(int{MMF::kHighpass}, int{MMF::kBandpass}, int{MMF::kLowpass},
                                                          int{MMF::kComb}),
                                          testing::Values(PairLoop::kPicked, PairLoop::kPortable)));

TEST_P(FilterSides, SeparateSweepsAndRateChangesGiveTheSameSamples) {
  const auto [type, loop] = GetParam();
  EngineBench engine{44100.0f, 120.0}, scalar{44100.0f, 120.0};
  if (loop == PairLoop::kPortable)
    engine.adopt(new PortablePairFilter(FX_FILTER, engine.info(), nullptr));
  else
    ASSERT_TRUE(engine.create(FX_FILTER));
  scalar.adopt(new SideBySideFilter(FX_FILTER, scalar.info(), nullptr));
  const std::vector<reference::Segment> script = {
      {40, {{MMF::kCutoffL, 0.3f, 0.3f}, {MMF::kResoL, 0.5f, 0.5f}, {MMF::kCutoffR, 0.7f, 0.7f}, {MMF::kResoR, 0.2f, 0.2f}},
       {{MMF::kAttrType, type}}},
      {60, {{MMF::kCutoffL, 0.1f, 0.9f}, {MMF::kCutoffR, 0.8f, 0.2f}, {MMF::kResoL, 0.0f, 1.0f}}, {}},
      {40, {{MMF::kResoR, 1.0f, 0.1f}, {MMF::kCutoffL, 0.9f, 0.4f}}, {}, 0.0, 96000.0f},
      {40, {{MMF::kCutoffR, 0.2f, 0.6f}}, {}, 0.0, 22050.0f},
  };
  const float largest = reference::largestDifference(engine, scalar, script);
  if (loop == PairLoop::kPortable || !OTDirectFilter::widePairRuns())
    EXPECT_EQ(largest, 0.0f);
  else
    EXPECT_LE(largest, 1e-5f);
}

// Full-scale noise through the wide loop and the portable pair loop: the rearranged step strays
// furthest where the filter rings hardest, the high-pass with cutoff and resonance at the top
// (up to about 2.3e-5 over minutes of noise at 44.1 and 48 kHz), and stays within the bound
// the wide loop gives.
TEST(FilterFullScale, WideLoopStaysWithinItsBoundOfThePortableLoop) {
  struct Case {
    int type;
    float cutoff, resonance, rate;
  };
  const Case cases[] = {
      {MMF::kHighpass, 1.0f, 1.0f, 44100.0f}, {MMF::kHighpass, 1.0f, 1.0f, 48000.0f},
      {MMF::kHighpass, 0.95f, 1.0f, 44100.0f}, {MMF::kHighpass, 0.7f, 1.0f, 22050.0f},
      {MMF::kLowpass, 0.95f, 1.0f, 44100.0f},  {MMF::kLowpass, 0.7f, 1.0f, 22050.0f},
      {MMF::kHighpass, 0.5f, 0.5f, 96000.0f},  {MMF::kLowpass, 0.3f, 0.0f, 44100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", cutoff " << c.cutoff << ", resonance " << c.resonance
                                    << ", " << c.rate << " Hz");
    EngineBench engine{c.rate, 120.0}, portable{c.rate, 120.0};
    ASSERT_TRUE(engine.create(FX_FILTER));
    portable.adopt(new PortablePairFilter(FX_FILTER, portable.info(), nullptr));
    const std::vector<reference::Segment> script = {
        {1000,
         {{MMF::kCutoffL, c.cutoff, c.cutoff}, {MMF::kResoL, c.resonance, c.resonance},
          {MMF::kCutoffR, c.cutoff, c.cutoff}, {MMF::kResoR, c.resonance, c.resonance}},
         {{MMF::kAttrType, c.type}}},
    };
    const float largest = reference::largestDifference(engine, portable, script, 1.0);
    EXPECT_LE(largest, OTDirectFilter::kWidePairBound);
  }
}

}  // namespace
