// Unknown parameter indices reaching an engine on the audio thread: nothing changes, nothing is
// allocated, and the engine's one notice is shown only when the user's thread drains the posts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "base/ChunkTestSupport.h"
#include "support/AllocationGuard.h"
#include "support/EngineBench.h"

namespace {

struct Case {
  unsigned int type;
  unsigned int unknownIndex;
  const char* text;
};

TEST(UnknownParameterNotice, PostedOnceWithoutAllocatingAndShownWhenDrained) {
  useApplicationIdentity();
  RecordedNotices notices;
  OTDrainNoticePosts();
  notices.requests.clear();
  for (const Case c : {Case{FX_FREEZEVERB, 6, "unknown parameter called in OTBreverb"},
                       Case{FX_GRANULIZER, 4, "unknown parameter called in OTBeatStretcherWD"}}) {
    EngineBench bench;
    ASSERT_TRUE(bench.create(c.type));
    OTEffect* engine = bench.effect();
    const std::vector<float> before(engine->values, engine->values + engine->numParams);
    {
      alloc_guard::Scope guard;
      alloc_guard::reset();
      engine->setParameter(c.unknownIndex, 0.3f);  // the first index past the last is unknown
      EXPECT_EQ(alloc_guard::count(), 0u) << c.text;
    }
    EXPECT_EQ(std::vector<float>(engine->values, engine->values + engine->numParams), before);
    EXPECT_TRUE(notices.requests.empty()) << "shown on the audio thread: " << c.text;
    EXPECT_EQ(OTDrainNoticePosts(), 1) << c.text;
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, c.text);
    notices.requests.clear();
    engine->setParameter(c.unknownIndex + 100, 0.7f);  // one notice per engine instance
    EXPECT_EQ(OTDrainNoticePosts(), 0);
    EXPECT_EQ(std::vector<float>(engine->values, engine->values + engine->numParams), before);
  }
}

}  // namespace
