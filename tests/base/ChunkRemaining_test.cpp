#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTStreamChunk.h"
#include "base/ChunkTestSupport.h"

#include <gtest/gtest.h>

namespace {

// What a block reader may still take: the words after the position, none once it has read them
// all and none from a chunk without words, so that a count read from the data can never ask more.
TEST(ChunkRemaining, WordsLeftAfterThePositionAndNoneAtTheEnd)
{
    unsigned int data[3] = {7, 8, 9};
    OTChunk chunk(data, 3, true);
    EXPECT_EQ(chunk.wordsRemaining(), 3u);
    EXPECT_EQ(chunk.getInt(), 7);
    EXPECT_EQ(chunk.wordsRemaining(), 2u);
    chunk.getInt();
    chunk.getInt();
    EXPECT_EQ(chunk.wordsRemaining(), 0u) << "every word read";
    chunk.getInt();
    EXPECT_TRUE(chunk.hasOverrun());
    EXPECT_EQ(chunk.wordsRemaining(), 0u) << "read past the end";

    OTChunk measuring;
    EXPECT_EQ(measuring.wordsRemaining(), 0u) << "no words at all";
}

// A chunk read straight from its file counts the same way: the body's words after the header.
TEST(ChunkRemaining, AStreamedFileCountsTheWordsOfItsBody)
{
    TemporaryFolder folder;
    const std::string path = folder.file("three.otp");
    {
        OTStreamChunk writer;
        ASSERT_TRUE(writer.WriteToFile(path.c_str(), false));
        writer.addInt(7);
        writer.addInt(8);
        writer.addInt(9);
    }
    OTStreamChunk reader;
    ASSERT_TRUE(reader.LoadFromFile(path.c_str()));
    EXPECT_EQ(reader.wordsRemaining(), 3u);
    EXPECT_EQ(reader.getInt(), 7);
    EXPECT_EQ(reader.wordsRemaining(), 2u);
    reader.getInt();
    reader.getInt();
    EXPECT_EQ(reader.wordsRemaining(), 0u);
}

} // namespace
