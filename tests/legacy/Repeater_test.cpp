// The repeater: a slice captured at the start plays again pass after pass, each pass quieter by
// the Feedback factor; with Feedback 0 only the first pass sounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTRepeater.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

TEST(OTRepeater, PassesFadeByTheFeedbackFactor)
{
  for (const float feedback : {0.0f, 0.5f}) {
    SCOPED_TRACE(feedback);
    LegacyBench bench;
    auto& fx = static_cast<OTRepeater&>(bench.create(*legacy::find("OTRepeater"), 1.0f));
    EXPECT_STREQ(fx.name, "OTRepeater");
    EXPECT_FALSE(fx.active);
    EXPECT_TRUE(fx.getBipolarDisplay(OTRepeater::kRepeats));
    EXPECT_EQ(probe::valueText(fx, 0, 0.6f), "unchanged");
    bench.setParameter(OTRepeater::kFeedback, feedback);
    bench.setParameter(OTRepeater::kGate, 1.0f);
    const int slice = fx.slice;
    ASSERT_NEAR(slice, bench.info().samplesPerBeatD / 6.0, 1.0);  // "1/16T", cut toward zero
    // The capture runs in whole blocks: feed it exactly one slice, rounded up to blocks of 64.
    const std::size_t captured = (static_cast<std::size_t>(slice) + 63) / 64 * 64;
    const auto in = signals::noise(captured, 0.5);
    auto l = in, r = in;
    bench.process(l, r);
    EXPECT_EQ(l, in);  // the dry gain is 1 and no pass plays while capturing
    std::vector<float> out(3 * static_cast<std::size_t>(slice), 0.0f), outR = out;
    bench.process(out, outR);
    for (int k = 0; k < slice; k += 101) {
      ASSERT_EQ(out[static_cast<std::size_t>(k)], in[static_cast<std::size_t>(k)]) << k;
      ASSERT_EQ(out[static_cast<std::size_t>(slice + k)], feedback * in[static_cast<std::size_t>(k)]) << k;
      ASSERT_EQ(out[static_cast<std::size_t>(2 * slice + k)], feedback * feedback * in[static_cast<std::size_t>(k)]) << k;
    }
    bench.setParameter(OTRepeater::kGate, 0.0f);
    auto x = in, y = in;
    bench.process(x, y);
    EXPECT_EQ(x, in);
    // A second start captures again and its first pass is at full level again.
    bench.setParameter(OTRepeater::kGate, 1.0f);
    x.resize(static_cast<std::size_t>(slice));  // the capture ends with the last block of the call
    y.resize(x.size());
    bench.process(x, y);
    std::vector<float> again(static_cast<std::size_t>(slice), 0.0f), againR = again;
    bench.process(again, againR);
    for (int k = 0; k < slice; k += 101)
      ASSERT_EQ(again[static_cast<std::size_t>(k)], in[static_cast<std::size_t>(k)]) << k;
    // A start while active (Gate 1 to 0.8) captures nothing new and only brings the gain back to 1.
    bench.setParameter(OTRepeater::kGate, 0.8f);
    std::fill(again.begin(), again.end(), 0.0f);
    std::fill(againR.begin(), againR.end(), 0.0f);
    bench.process(again, againR);
    for (int k = 0; k < slice; k += 101)
      ASSERT_EQ(again[static_cast<std::size_t>(k)], in[static_cast<std::size_t>(k)]) << k;
  }
}

// The first pass follows the capture at once, also when the slice ends exactly where a block
// ends.
TEST(OTRepeater, ASliceEndingWithABlockPlaysFromTheNextBlock)
{
  // "1/16T" is a sixth of a beat: at 120.871 BPM 3648 samples, 57 blocks of 64.
  LegacyBench bench(legacy_rates::at(44100.0f, 120.871));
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
