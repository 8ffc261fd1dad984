// Two filters in series in one pass: a low-pass into a high-pass (the flanger's band) runs both
// in one loop, any other pair one after the other. Either way the output must be exactly that
// of the two filters' own passes, through cut-off and resonance automation, uneven blocks and a
// sample-rate change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "support/Signals.h"

namespace {

// Blocks whose bits differ between the series pass and two separate passes (none expected).
int differingBlocks(int firstMode, int secondMode) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  info.setCRate(64);
  OTDirectFilter first(info), second(info), firstApart(info), secondApart(info);
  first.prepare(firstMode, 0.3f, 0.5f);
  firstApart.prepare(firstMode, 0.3f, 0.5f);
  second.prepare(secondMode, 0.6f, 0.5f);
  secondApart.prepare(secondMode, 0.6f, 0.5f);
  const std::vector<float> noiseL = signals::noise(64 * 64, 0.7, 7), noiseR = signals::noise(64 * 64, 0.7, 8);
  int differing = 0;
  size_t at = 0;
  for (int tick = 0; tick < 120; ++tick) {
    if (tick == 60) {
      EXPECT_TRUE(info.setSampleRate(96000.0f));
      for (OTDirectFilter* f : {&first, &second, &firstApart, &secondApart}) f->onSRATEChange();
    }
    const int n = 1 + (tick * 37) % 64;
    const float low = 0.5f + 0.45f * std::sin(0.09f * static_cast<float>(tick));
    const float high = 0.2f + 0.15f * std::cos(0.05f * static_cast<float>(tick));
    const float resonance = static_cast<float>(tick % 7) / 6.0f;
    std::vector<float> l(noiseL.begin() + static_cast<long>(at), noiseL.begin() + static_cast<long>(at) + n);
    std::vector<float> r(noiseR.begin() + static_cast<long>(at), noiseR.begin() + static_cast<long>(at) + n);
    std::vector<float> la = l, ra = r;
    at = (at + 64) % (noiseL.size() - 64);
    first.clock(firstMode, low, resonance, n);
    second.clock(secondMode, high, resonance, n);
    first.blockprocessSeries(second, l.data(), r.data(), n);
    firstApart.blockprocessWet(la.data(), ra.data(), n, firstMode, low, resonance);
    secondApart.blockprocessWet(la.data(), ra.data(), n, secondMode, high, resonance);
    const size_t bytes = sizeof(float) * static_cast<size_t>(n);
    if (std::memcmp(l.data(), la.data(), bytes) != 0 || std::memcmp(r.data(), ra.data(), bytes) != 0) ++differing;
  }
  return differing;
}

TEST(DirectFilterSeries, OnePassGivesTheTwoPassesOutputToTheBit) {
  using F = OTDirectFilter;
  struct Pair {
    int first, second;
  };
  for (const Pair p : {Pair{F::kLowpass, F::kHighpass}, Pair{F::kHighpass, F::kLowpass}, Pair{F::kLadder, F::kComb}}) {
    SCOPED_TRACE(testing::Message() << p.first << " into " << p.second);
    EXPECT_EQ(differingBlocks(p.first, p.second), 0);
  }
}

}  // namespace
