// Both channels of the filter run side by side in one pass. The reference is the per-channel
// scalar loop, which mono processing still runs: two mono filters fed the same control ticks
// must give exactly what the stereo filter gives, through cut-off and resonance automation,
// mode changes and a sample-rate change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "support/Signals.h"

namespace {

constexpr int kBlock = 64;

struct Segment {
  int mode;
  int blocks;
  float rate;  // a new sample rate at the segment's start, 0 for none
};

// Renders the segments through one stereo filter and through two mono ones (left and right);
// the largest difference at any sample.
float largestDifference(const std::vector<Segment>& segments) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  info.setCRate(kBlock);
  OTDirectFilter stereo(info), monoLeft(info), monoRight(info);
  OTDirectFilter* const all[3] = {&stereo, &monoLeft, &monoRight};
  for (OTDirectFilter* f : all) f->prepare(segments.front().mode, 0.4f, 0.5f);
  const std::vector<float> noiseL = signals::noise(kBlock * 64, 0.7, 5), noiseR = signals::noise(kBlock * 64, 0.7, 6);
  std::vector<float> l(kBlock), r(kBlock), ml(kBlock), mr(kBlock);
  float largest = 0.0f;
  int tick = 0;
  for (const Segment& s : segments) {
    if (s.rate > 0.0f) {
      EXPECT_TRUE(info.setSampleRate(s.rate));
      for (OTDirectFilter* f : all) f->onSRATEChange();
    }
    for (int k = 0; k < s.blocks; ++k, ++tick) {
      // Cut-off sweeping up and down, resonance stepping through its range.
      const float frequency = 0.5f + 0.45f * std::sin(0.07f * static_cast<float>(tick));
      const float resonance = static_cast<float>(tick % 11) / 10.0f;
      for (OTDirectFilter* f : all) f->clock(s.mode, frequency, resonance, kBlock);
      const size_t at = static_cast<size_t>(tick % 64) * kBlock;
      std::copy_n(noiseL.begin() + static_cast<long>(at), kBlock, l.begin());
      std::copy_n(noiseR.begin() + static_cast<long>(at), kBlock, r.begin());
      ml = l;
      mr = r;
      stereo.blockprocessReal(l.data(), r.data(), kBlock);
      monoLeft.blockprocessRealMono(ml.data(), kBlock);
      monoRight.blockprocessRealMono(mr.data(), kBlock);
      for (int i = 0; i < kBlock; ++i) {
        EXPECT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
        largest = std::max({largest, std::fabs(l[i] - ml[i]), std::fabs(r[i] - mr[i])});
      }
    }
  }
  return largest;
}

TEST(DirectFilterStereo, EachModeMatchesTheScalarLoopPerChannel) {
  for (int mode : {OTDirectFilter::kHighpass, OTDirectFilter::kBandpass, OTDirectFilter::kLowpass,
                   OTDirectFilter::kLadder}) {
    SCOPED_TRACE(mode);
    EXPECT_LE(largestDifference({{mode, 40, 0.0f}, {mode, 40, 48000.0f}, {mode, 20, 96000.0f}}), 1e-5f);
  }
}

TEST(DirectFilterStereo, ModeChangesMatchTheScalarLoopPerChannel) {
  using F = OTDirectFilter;
  EXPECT_LE(largestDifference({{F::kLowpass, 30, 0.0f},
                               {F::kHighpass, 30, 0.0f},
                               {F::kLadder, 30, 22050.0f},
                               {F::kBandpass, 30, 0.0f},
                               {F::kLowpass, 30, 44100.0f}}),
            1e-5f);
}

}  // namespace
