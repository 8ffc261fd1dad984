// The repeat looper's re-trigger: once the sounding repeat has faded, the new loop plays what
// came in since the request, in step with the input.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTLooperX2.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

namespace {

TEST(LooperX2Rules, ARetriggeredLoopPlaysItsCaptureInStepWithTheInput)
{
  LegacyBench bench;
  auto& fx = static_cast<OTLooperX2&>(bench.create(*legacy::find("OTLooperX2"), 1.0f));
  std::vector<float> l(2000, 0.2f), r = l;
  bench.process(l, r);
  bench.setParameter(OTLooperX2::kGate, 0.5f);  // sounding: a fade of 40 samples, then the new loop
  ASSERT_TRUE(fx.pending);
  std::vector<float> in(400);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i + 1) / 1024.0f;
  std::vector<float> out = in, outR = in;
  bench.process(out, outR);
  ASSERT_TRUE(fx.holding);
  // After the fade out and the 40-sample attack: the capture, sample for sample.
  for (std::size_t i = 100; i < in.size(); ++i) {
    ASSERT_NEAR(out[i], in[i], 1e-5f) << i;
    ASSERT_NEAR(outR[i], in[i], 1e-5f) << i;
  }
}

}  // namespace
