// The notices of unknown parameter indices raised in setParameter: posted without allocating,
// shown only when the user's thread drains the posts, once per engine instance, with the exact
// texts; the parameter values stay as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/effects/OTEffect.h"
#include "base/ChunkTestSupport.h"
#include "support/AllocationGuard.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

TEST(LegacyNotices, UnknownIndicesPostOncePerInstance)
{
  struct Case {
    const char* engine;
    unsigned int index;
    const char* text;
  };
  const Case cases[] = {
      {"OTBeatStretcher", 4, "unknown parameter called in OTBeatStretcher"},
      {"OTReverserX", 4, "unknown parameter called in OTReverserX"},
      {"OTReverserX2", 7, "unknown parameter called in OTReverserX"},
      {"OTScratchLooper", 6, "unknown parameter called in OTScratchLooper::setParameter"},
      {"OTReverseDelay", 5, "unknown parameter called in OTEffect unspecified"},
  };
  RecordedNotices notices;
  OTDrainNoticePosts();
  notices.requests.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    for (int instance = 0; instance < 2; ++instance) {
      LegacyBench bench;
      OTEffect& fx = bench.create(*legacy::find(c.engine));
      const std::vector<float> before(fx.values, fx.values + fx.numParams);
      {
        alloc_guard::Scope guard;
        alloc_guard::reset();
        fx.setParameter(c.index, 0.3f);  // the first index past the last is unknown
        EXPECT_EQ(alloc_guard::count(), 0u);
      }
      EXPECT_EQ(std::vector<float>(fx.values, fx.values + fx.numParams), before);
      EXPECT_TRUE(notices.requests.empty()) << "shown on the audio thread";
      EXPECT_EQ(OTDrainNoticePosts(), 1);
      ASSERT_EQ(notices.requests.size(), 1u);
      EXPECT_EQ(notices.requests[0].text, c.text);
      notices.requests.clear();
      fx.setParameter(c.index + 50, 0.7f);  // once per instance
      EXPECT_EQ(OTDrainNoticePosts(), 0);
      EXPECT_EQ(std::vector<float>(fx.values, fx.values + fx.numParams), before);
    }
  }
  // The early reverse delay takes indices 1 to 4 silently, storing nothing.
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTReverseDelay"));
  for (unsigned int i = 1; i <= 4; ++i) fx.setParameter(i, 0.5f);
  EXPECT_EQ(OTDrainNoticePosts(), 0);
}
