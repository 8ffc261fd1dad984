#include "OTLib/plugin/OTUniEngine.h"

#include <gtest/gtest.h>

#include <cstring>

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

// An engine that overrides only init hears of a rate and of a tempo change through it, once each;
// the base answers 0 for every parameter, writes no text and leaves the audio as it found it.
TEST(UniEngineContext, RateAndTempoChangesReachInitAndTheBaseHasNoParameters)
{
    struct CountingEngine : OTUniEngine {
        void init() override { ++inits; }
        void setparameter(int, float) override { ++lowerCaseSets; }
        int inits = 0;
        int lowerCaseSets = 0;
    } engine;
    engine.onSRateChanged();
    EXPECT_EQ(engine.inits, 1);
    engine.onBPMChanged();
    EXPECT_EQ(engine.inits, 2);
    // The two set-parameter operations are separate: the base's setParameter reaches neither
    // the other nor init.
    engine.setParameter(0, 0.5f);
    engine.clock();
    EXPECT_EQ(engine.lowerCaseSets, 0);
    EXPECT_EQ(engine.inits, 2);

    OTUniEngine& base = engine;
    char text[8] = "kept";
    // Every index a caller could pass, not just a few: the answer holds across the range.
    for (int index = -1; index <= 128; ++index) {
        EXPECT_EQ(base.getParameter(index), 0.0f) << index;
        base.getParameterLabel(index, text);
        base.getParameterDisplay(index, text);
        base.getParameterName(index, text);
        EXPECT_STREQ(text, "kept") << index;
    }

    float left[4] = {0.25f, -0.5f, 1.0f, 0.0f}, right[4] = {-1.0f, 0.5f, 0.125f, 2.0f};
    base.blockprocess(left, right, 4);
    const float wantLeft[4] = {0.25f, -0.5f, 1.0f, 0.0f}, wantRight[4] = {-1.0f, 0.5f, 0.125f, 2.0f};
    EXPECT_EQ(std::memcmp(left, wantLeft, sizeof left), 0);
    EXPECT_EQ(std::memcmp(right, wantRight, sizeof right), 0);
}

} // namespace
