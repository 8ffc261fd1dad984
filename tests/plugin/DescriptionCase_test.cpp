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

// Each block version reads its own fields, in its own order, and ends where the block ends.
TEST(DescriptionCase, EachBlockVersionReadsItsOwnFields)
{
    struct Case {
        int version;
        std::vector<const char*> texts; // as stored, before the rating
        bool folderFollows;
        const char* name;
        const char* tag4;
        const char* folder;
    };
    const Case cases[] = {
        {11000, {"old", "me", "a", "b", "c"}, false, "old", "Untagged", "kept"},
        {11001, {"mid", "me", "a", "b", "c", "t"}, false, "mid", "t", "kept"},
        {11002, {"me", "a", "b", "c", "t"}, false, "kept", "t", "kept"},
        {11003, {"me", "a", "b", "c", "t"}, true, "kept", "t", "Pads"},
    };
    for (const Case& c : cases) {
        OTDynamicWriteChunk chunk;
        chunk.addInt(c.version);
        for (const char* text : c.texts)
            chunk.addString(text);
        chunk.addInt(4);
        if (c.folderFollows)
            chunk.addString("Pads");
        chunk.addInt(77); // what follows the block
        chunk.position = 0;

        OTPresetDescription d;
        d.name = "kept";
        d.folder = "kept";
        d.getFromChunk(chunk, true);
        const std::vector<std::string> read{d.name, d.author, d.tag1, d.tag2, d.tag3, d.tag4, d.folder};
        EXPECT_EQ(read, (std::vector<std::string>{c.name, "me", "a", "b", "c", c.tag4, c.folder})) << c.version;
        EXPECT_EQ(d.rating, 4u) << c.version;
        EXPECT_EQ(chunk.getInt(), 77) << c.version;
    }
}

} // namespace
