// Lines the tempo delay grows for a slower tempo start silent: what the memory held before is
// never heard.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "OTLib/legacy/OTDelay.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

TEST(DelayLinesRules, LinesGrownByASlowerTempoStartSilent)
{
  // Large blocks from the heap and kept there, so that the grown lines are made where loud
  // samples were just given back.
  // A sanitizer's allocator takes no such options and keeps what is freed aside anyway.
  if (mallopt(M_MMAP_THRESHOLD, 64 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 256 << 20) != 1)
    GTEST_SKIP() << "the allocator here takes no options: freed blocks are not handed out again at once";
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(0, OTDelay::kSynced);
  bench.setParameter(OTDelay::kFeedback, 0.0f);
  bench.setParameter(OTDelay::kDelay, 10.0f / 14.0f);  // one beat
  constexpr std::size_t kLine = 176400;                // four beats at 60 BPM
  std::vector<float*> blocks;
  for (int i = 0; i < 4; ++i) {
    auto* block = static_cast<float*>(std::malloc(kLine * sizeof(float) + 64));
    ASSERT_NE(block, nullptr);
    std::fill(block, block + kLine, 0.9f);
    blocks.push_back(block);
  }
  for (float* block : blocks) std::free(block);

  bench.setTempo(60.0);
  ASSERT_EQ(fx.allocatedSize, kLine);
  std::vector<float> l(kLine + 1000, 0.0f), r = l;
  bench.process(l, r);
  // Silence, but for the engine's own guard against denormals (a few millionths).
  EXPECT_LT(signals::peak(l), 1e-4);
  EXPECT_LT(signals::peak(r), 1e-4);
}

}  // namespace
