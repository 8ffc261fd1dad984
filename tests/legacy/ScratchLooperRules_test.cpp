// The scratch looper as built, with no setting touched: its strokes cover the default "1/2" loop.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTTapeFingerX.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

namespace {

TEST(ScratchLooperRules, AFreshLooperStrokesOverTheDefaultHalfNote)
{
  LegacyBench bench;  // 120 BPM at 44.1 kHz: "1/2" is 44100 samples
  bench.create(*legacy::find("OTScratchLooper"), 1.0f);
  const int loop = 44100;
  // A ramp records each sample's own time, so the output tells where the read was.
  const std::size_t A = 50000;
  std::vector<float> l(A), r;
  for (std::size_t i = 0; i < A; ++i) l[i] = static_cast<float>(i) / 1048576.0f;
  r = l;
  bench.process(l, r);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  std::vector<float> out(2 * static_cast<std::size_t>(loop)), outR = out;
  bench.process(out, outR);
  const auto time = [&](int j) { return out[static_cast<std::size_t>(j)] * 1048576.0; };
  // Backwards from the newest sample over the whole loop, then forwards from the oldest (the
  // stroke phase sums in float and drifts by a few tens of samples over a stroke).
  for (int j : {2000, 20000, loop - 2000}) EXPECT_NEAR(time(j), static_cast<double>(A) - j, 100.0) << j;
  for (int j : {loop + 2000, loop + 20000, 2 * loop - 2000})
    EXPECT_NEAR(time(j), static_cast<double>(A) - 2 * loop + j, 100.0) << j;
}

}  // namespace
