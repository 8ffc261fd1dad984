#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/plugin/OTPresetDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    const std::vector<std::string> read{d.author, d.tag1, d.tag2, d.tag3, d.tag4, d.folder};
    EXPECT_EQ(read, (std::vector<std::string>{"ME, 2", "WARM", "DARK PAD", "SLOW ä", "SOFT", "Pads"}));
    EXPECT_EQ(d.rating, 3u);
}

} // namespace
