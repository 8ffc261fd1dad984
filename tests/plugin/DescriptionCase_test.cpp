#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/plugin/OTPresetDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A description of block version 11003 with the given author, three texts and tag, read for
// the preset list (keep case off).
OTPresetDescription readForTheList(const std::vector<const char*>& texts, int rating, const char* folder)
{
    OTDynamicWriteChunk chunk;
    chunk.addInt(11003);
    for (const char* text : texts)
        chunk.addString(text);
    chunk.addInt(rating);
    chunk.addString(folder);
    chunk.position = 0;

    OTPresetDescription d;
    d.getFromChunk(chunk, false);
    return d;
}

// A description read for the preset list has its author, its three texts and its tag in capitals,
// each one of them; only a through z change, and the folder keeps its case.
TEST(DescriptionCase, EveryTextAndTheTagAreReadInCapitals)
{
    const OTPresetDescription d = readForTheList({"me, 2", "warm", "dark pad", "slow ä", "soft"}, 3, "Pads");
    const std::vector<std::string> read{d.author, d.tag1, d.tag2, d.tag3, d.tag4, d.folder};
    EXPECT_EQ(read, (std::vector<std::string>{"ME, 2", "WARM", "DARK PAD", "SLOW ä", "SOFT", "Pads"}));
    EXPECT_EQ(d.rating, 3u);
}

// The capitals run from a through z and stop at their neighbours '`' and '{', in every text.
TEST(DescriptionCase, CapitalsRunFromAThroughZAlone)
{
    const OTPresetDescription d = readForTheList({"`az{", "zebra", "jazz", "y z", "fuzz{}"}, 0, "");
    const std::vector<std::string> read{d.author, d.tag1, d.tag2, d.tag3, d.tag4};
    EXPECT_EQ(read, (std::vector<std::string>{"`AZ{", "ZEBRA", "JAZZ", "Y Z", "FUZZ{}"}));
}

} // namespace
