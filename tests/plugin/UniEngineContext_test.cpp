#include "OTLib/plugin/OTUniEngine.h"

#include <gtest/gtest.h>

namespace {

// A whole engine of the library owns a timing context of its own: blocks of 4 samples, and no
// memory manager, tempo listeners or undo manager to tell.
TEST(UniEngineContext, OwnsAContextOfFourSampleBlocksWithoutManagers)
{
    OTUniEngine engine;
    OTSystemInfo& info = engine.getSysInfo();
    EXPECT_EQ(info.blockSize, 4.0f);
    EXPECT_EQ(info.memoryManager, nullptr);
    EXPECT_EQ(info.bpmChangeManager, nullptr);
    EXPECT_EQ(info.undoManager, nullptr);
}

} // namespace
