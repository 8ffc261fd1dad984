// The reverse delay and the shatter filter treat both sides alike: a mono input comes out the
// same on both; the reverser's backward read runs on across its ring's start; a start of the
// synced reverse delay silences what its lines held.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTReverseDelayPlexima.h"
#include "OTLib/legacy/OTReversers.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

double largestSideDifference(const char* engine, float mix)
{
  LegacyBench bench;
  bench.create(*legacy::find(engine), mix);
  const std::vector<float> in = signals::noise(22050, 0.5, 5u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_GT(signals::rms(l, 11025), 0.01) << engine;
  double worst = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) worst = std::max(worst, double(std::fabs(l[i] - r[i])));
  return worst;
}

TEST(ReversersRules, AMonoInputComesOutAlikeOnBothSides)
{
  EXPECT_LT(largestSideDifference("OTReverseDelay", 1.0f), 1e-6);
  EXPECT_LT(largestSideDifference("OTShatter", 0.5f), 1e-6);
}

TEST(ReversersRules, TheBackwardReadRunsOnAcrossTheRingsStart)
{
  // A two-second ring (88200 samples at 120 BPM) written 1000 samples past its end: the segment
  // before the trigger runs backwards through the ring's first slot and on from its last, one
  // recorded sample per output sample.
  LegacyBench bench;
  bench.create(*legacy::find("OTReverserX"), 1.0f);
  bench.setParameter(OTReverserX::kSize, 7.0f / 15.0f);  // "1/16": 5512 samples
  const std::size_t A = 88200 + 1000;
  const auto at = [](std::size_t i) { return static_cast<float>(i) / 1048576.0f; };  // exact
  std::vector<float> l(A), r;
  for (std::size_t i = 0; i < A; ++i) l[i] = at(i);
  r = l;
  bench.process(l, r);
  bench.setParameter(OTReverserX::kTrig, 0.5f);
  std::vector<float> out(3000, 0.0f), outR = out;
  bench.process(out, outR);
  // After the mix's first control period the wet signal stands alone.
  for (std::size_t j = 128; j < out.size(); ++j) ASSERT_EQ(out[j], at(A - 2 - j)) << j;
}

TEST(ReversersRules, PrepareSilencesWhatTheSyncedReverseDelayHeldBefore)
{
  // After a start the first segment reads the line backwards from its far end: a line that held
  // sound before the start must give silence there, on both sides.
  LegacyBench bench;
  auto& fx = static_cast<OTReverseDelayPlexima&>(bench.create(*legacy::find("OTReverseDelayPlexima"), 1.0f));
  bench.setParameter(OTReverseDelayPlexima::kFeedback, 0.0f);
  bench.setParameter(OTReverseDelayPlexima::kFade, 0.0f);
  fx.prepare();
  // Six beats of line (132300 samples at 120 BPM), all written.
  std::vector<float> l = signals::noise(132300 + 64, 0.5, 9u), r = signals::noise(132300 + 64, 0.5, 10u);
  bench.process(l, r);
  fx.prepare();
  const auto S = static_cast<std::size_t>(fx.left.delay < fx.right.delay ? fx.left.delay : fx.right.delay);
  ASSERT_GT(S, 400u);
  std::vector<float> ql(S, 0.0f), qr(S, 0.0f);
  bench.process(ql, qr);
  for (std::size_t i = 0; i < S; ++i) {
    ASSERT_EQ(ql[i], 0.0f) << i;
    ASSERT_EQ(qr[i], 0.0f) << i;
  }
}

}  // namespace
