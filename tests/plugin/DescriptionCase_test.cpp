#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/plugin/OTPresetDescription.h"

#include <gtest/gtest.h>

namespace {

// A description read for the preset list has its author, its three texts and its tag in capitals,
// each one of them; only a through z change, and the folder keeps its case.
TEST(DescriptionCase, EveryTextAndTheTagAreReadInCapitals)
{
    OTDynamicWriteChunk chunk;
    chunk.addInt(11003);
    for (const char* text : {"me, 2", "warm", "dark pad", "slow ä", "soft"})
        chunk.addString(text);
    chunk.addInt(3);
    chunk.addString("Pads");
    chunk.position = 0;

    OTPresetDescription d;
    d.getFromChunk(chunk, false);
    EXPECT_EQ(d.author, "ME, 2");
    EXPECT_EQ(d.tag1, "WARM");
    EXPECT_EQ(d.tag2, "DARK PAD");
    EXPECT_EQ(d.tag3, "SLOW ä");
    EXPECT_EQ(d.tag4, "SOFT");
    EXPECT_EQ(d.rating, 3u);
    EXPECT_EQ(d.folder, "Pads");
}

} // namespace
