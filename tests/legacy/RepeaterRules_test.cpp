// The repeater's first pass follows its capture at once, also when the slice ends exactly where
// a block ends.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTRepeater.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

TEST(RepeaterRules, ASliceEndingWithABlockPlaysFromTheNextBlock)
{
  // "1/16T" is a sixth of a beat: at 120.871 BPM 3648 samples, 57 blocks of 64.
  LegacyBench::Options options;
  options.tempo = 120.871;
  LegacyBench bench(options);
  auto& fx = static_cast<OTRepeater&>(bench.create(*legacy::find("OTRepeater"), 1.0f));
  bench.setParameter(OTRepeater::kFeedback, 0.0f);
  bench.setParameter(OTRepeater::kGate, 1.0f);
  ASSERT_EQ(fx.slice, 3648);
  const std::vector<float> in = signals::noise(3648, 0.5, 11u);
  std::vector<float> l = in, r = in;
  for (std::size_t at = 0; at < in.size(); at += 64) bench.process(l.data() + at, r.data() + at, 64);
  std::vector<float> out(3648, 0.0f), outR = out;
  for (std::size_t at = 0; at < out.size(); at += 64) bench.process(out.data() + at, outR.data() + at, 64);
  for (std::size_t k = 0; k < out.size(); ++k) {
    ASSERT_EQ(out[k], in[k]) << k;
    ASSERT_EQ(outR[k], in[k]) << k;
  }
}

}  // namespace
