// Memory chunks: the word layout of every kind of value, measuring, header checks, the
// growable writer and reads of truncated or corrupt data.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "base/ChunkTestSupport.h"

namespace {

// Copies words from the start of the buffer, wherever the chunk's position stands. Nothing checks
// count against the buffer, so a caller may ask for no more words than the chunk holds.
std::vector<unsigned int> wordsOf(const OTChunk& chunk, unsigned int count)
{
    return std::vector<unsigned int>(chunk.getBuffer(), chunk.getBuffer() + count);
}

// A storable object that writes whatever its function writes.
class ScriptedObject : public OTChunkableClass
{
public:
    // The writer must be callable, since write() runs it unchecked and an empty std::function
    // throws. The reader may be left null; read() then reports 1.
    explicit ScriptedObject(std::function<void(OTChunk&)> writer, std::function<int(OTChunk&)> reader = nullptr)
        : writer(std::move(writer)), reader(std::move(reader))
    {
    }
    int read(OTChunk& chunk, bool) override
    {
        // Counted before the reader runs and also without one, so a test can tell a skipped read
        // from one that did nothing.
        ++reads;
        return reader ? reader(chunk) : 1;
    }
    void write(OTChunk& chunk) override { writer(chunk); }
    void setPresetName(const char* name) override { presetName = name; }

    std::function<void(OTChunk&)> writer;
    std::function<int(OTChunk&)> reader;
    std::string presetName = "unchanged";
    int reads = 0;
};

class ChunkTest : public ::testing::Test
{
protected:
    // The name set here comes back as the title of a notice and the version 16 as the second
    // header word, so the expected values below depend on it.
    void SetUp() override { useApplicationIdentity(); }
    // Its constructor installs the sink that points back at this object, so a notice raised during
    // a test is recorded and answered with OK. It has to live as long as the test body.
    RecordedNotices notices;
};

// The seven words are the five header words, one length word and one word of text. The first
// header word is the total, 7. Text is packed from the lowest byte up: 'a' 0x61, 'b' 0x62, 'c'
// 0x63 and a zero as padding give 0x00636261.
TEST_F(ChunkTest, SavedStringMatchesHandWrittenWords)
{
    ScriptedObject object([](OTChunk& chunk) { chunk.addString("abc"); });
    OTChunk chunk;
    ASSERT_TRUE(saveClass(&object, chunk));
    EXPECT_EQ(wordsOf(chunk, 7),
              (std::vector<unsigned int>{7, 16, kTempo120, kRate44100, 26101977, 3, 0x00636261}));
    EXPECT_EQ(chunk.getBufferWords(), 7u);
    EXPECT_FALSE(chunk.measureOnly);

    // Reads start wherever position stands, so it goes back to the header first. The header takes
    // five words, then the string's length and its one text word lead to 7.
    chunk.position = 0;
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_EQ(chunk.position, 5u);
    char* text = chunk.getString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    // This form of getString() returns a new array that belongs to the caller.
    delete[] text;
    EXPECT_EQ(chunk.position, 7u);
    EXPECT_FALSE(chunk.hasOverrun());
}

// The total of 22 adds up as 5 for the header, 3 for the int, float and unsigned, 4 for the
// bitfield, 1 + 2 for the five-byte block, 1 each for the null block, the null string and the
// empty string, and 1 + 1 each for "abcd" and "z".
TEST_F(ChunkTest, EveryValueKindHasItsWordLayout)
{
    const unsigned char block[5] = {1, 2, 3, 4, 5};
    OTBitfield128 bits;
    bits.words[0] = 0x11111111;
    bits.words[3] = 0x80000000;
    ScriptedObject object([&](OTChunk& chunk) {
        chunk.addInt(-2);
        chunk.addFloat(1.0f);
        chunk.addVal(7u);
        chunk.add128Bit(bits);
        chunk.addBytes(block, 5);
        // A null block stores the length 0, not the 99 passed in, so a reader does not look for
        // bytes that were not written.
        chunk.addBytes(nullptr, 99);
        chunk.addString(nullptr);
        chunk.addString("");
        chunk.addString("abcd");
        chunk.addString("z");
    });
    OTChunk chunk;
    ASSERT_TRUE(saveClass(&object, chunk));
    EXPECT_EQ(wordsOf(chunk, chunk.getBufferWords()),
              (std::vector<unsigned int>{22, 16, kTempo120, kRate44100, 26101977, 0xFFFFFFFE, 0x3F800000, 7,
                                         0x11111111, 0, 0, 0x80000000, 5, 0x04030201, 0x00000005, 0, 0, 0,
                                         4, 0x64636261, 1, 0x0000007A}));

    // Skips the five header words. From here the reads must follow the order of the adds, because
    // the words carry no mark of their kind.
    chunk.position = 5;
    EXPECT_EQ(chunk.getInt(), -2);
    EXPECT_EQ(chunk.getFloat(), 1.0f);
    unsigned int unsignedValue = 0;
    chunk.getVal(unsignedValue);
    EXPECT_EQ(unsignedValue, 7u);
    EXPECT_EQ(chunk.get128Bit(), bits);
    // getBytes() takes the size from its caller and does not read the stored length, so the length
    // word has to be read first.
    ASSERT_EQ(chunk.getInt(), 5);
    unsigned char readBack[5] = {};
    chunk.getBytes(readBack, 5);
    EXPECT_EQ(std::memcmp(readBack, block, 5), 0);
    // 5 header words, 3 single values, 4 of the bitfield, the length and two words for five bytes:
    // 15.
    EXPECT_EQ(chunk.position, 15u);
    EXPECT_EQ(chunk.getInt(), 0);                    // null block
    EXPECT_EQ(chunk.getString(), nullptr);           // null string
    // Filled beforehand, so that the empty result shows the buffer was really written.
    char buffer[8] = "x";
    chunk.getString(buffer);                         // empty string
    EXPECT_STREQ(buffer, "");
    std::string text = "kept";
    chunk.getString(text);
    EXPECT_EQ(text, "abcd");
    chunk.getString(text);
    EXPECT_EQ(text, "z");
    EXPECT_FALSE(chunk.hasOverrun());
}

// A raw run has no length word and moves position by size / 4 rounded down. Six bytes are written
// but position moves by one word, so the next value lands on the last two bytes. Code that needs
// the tail must pad the run to a multiple of four.
TEST_F(ChunkTest, RawRunAdvancesWholeWordsOnly)
{
    unsigned int data[4] = {};
    OTChunk chunk(data, 4, true);
    // A chunk made over a buffer starts out measuring; without this line the adds would only move
    // position.
    chunk.measureOnly = false;
    chunk.writeBytes("ABCDEF", 6);
    EXPECT_EQ(chunk.position, 1u);
    chunk.addInt(0x7A7A7A7A); // overwrites bytes 4 and 5 of the run
    EXPECT_EQ(data[0], 0x44434241u);
    EXPECT_EQ(data[1], 0x7A7A7A7Au);
    // The form with a second argument adds nothing here and returns 0, though two of the four
    // words are still free.
    EXPECT_EQ(chunk.addString("xyz", 3), 0);
    EXPECT_EQ(chunk.position, 2u);

    chunk.position = 0;
    char run[6] = {};
    // Six bytes are copied although position moves by one word: "ABCD" from the first word and two
    // 0x7A bytes, "zz", from the word written over the tail.
    chunk.readNextBytes(run, 6);
    EXPECT_EQ(chunk.position, 1u);
    EXPECT_EQ(std::string(run, 6), "ABCDzz");
}

// While measuring, only position moves, so it may pass the two-word buffer without an overrun.
// "hello" takes 1 + 2 words, giving 3; the eight-byte block takes 1 + 2, giving 6; the header adds
// 5, giving 11. Yet writeHeader() sets the version field even in this mode.
TEST_F(ChunkTest, MeasuringCountsWithoutWriting)
{
    unsigned int data[2] = {0xAAAAAAAA, 0xBBBBBBBB};
    OTChunk chunk(data, 2, true);
    chunk.addString("hello");
    EXPECT_EQ(chunk.position, 3u);
    chunk.addBytes(reinterpret_cast<const unsigned char*>("12345678"), 8);
    EXPECT_EQ(chunk.position, 6u);
    chunk.writeHeader(OTChunk::kTypePlain);
    EXPECT_EQ(chunk.position, 11u);
    EXPECT_EQ(chunk.version, 16);
    EXPECT_EQ(data[0], 0xAAAAAAAAu);
    EXPECT_EQ(data[1], 0xBBBBBBBBu);
    EXPECT_FALSE(chunk.hasOverrun());
}

TEST_F(ChunkTest, StringOverloadsTreatLengthsAsSpecified)
{
    // length 0, then "ab\0c" of length 4
    unsigned int data[3] = {0, 4, 0x63006261};
    // The std::string form leaves its target alone on a stored length of 0. For length 4 it stops
    // at the zero byte and gives "ab", while position still moves by the stored length.
    OTChunk chunk(data, 3, true);
    std::string text = "unchanged";
    chunk.getString(text);
    EXPECT_EQ(text, "unchanged");
    chunk.getString(text);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(chunk.position, 3u);

    // Steps over the zero length to the second string. Three bytes hold "ab" and its terminator,
    // which is all that the cut may leave.
    chunk.position = 1;
    char small[3];
    EXPECT_EQ(chunk.getString(small), 1); // cut to the buffer, position past the whole string
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(chunk.position, 3u);
    EXPECT_FALSE(chunk.hasOverrun());
}

// A refused header is still read in full: position reaches 5, and type and tempo are set. Only the
// result and the notice differ, so a caller that goes on after a refusal finds the fields filled.
TEST_F(ChunkTest, HeaderTypesAreCheckedWithTheMessage)
{
    struct Case
    {
        unsigned int type;
        bool accepted;
    };
    const Case cases[] = {{26101977, true}, {26101978, true}, {26453980, true}, {26453981, true},
                          {26453978, false}, {0, false}, {26101979, false}};
    for (const Case& c : cases) {
        unsigned int data[5] = {5, 16, kTempo120, kRate44100, c.type};
        OTChunk chunk(data, 5, true);
        // Requests pile up in the fixture, so they are cleared for the count to cover this case
        // alone.
        notices.requests.clear();
        EXPECT_EQ(chunk.readHeader(false), c.accepted) << c.type;
        EXPECT_EQ(chunk.position, 5u);
        EXPECT_EQ(chunk.type, c.type);
        EXPECT_EQ(chunk.tempo, 120.0f);
        ASSERT_EQ(notices.requests.size(), c.accepted ? 0u : 1u) << c.type;
        if (!c.accepted) {
            EXPECT_EQ(notices.requests[0].title, "Plexima");
            EXPECT_EQ(notices.requests[0].text, "This is no valid Plexima format!");
        }
        // With true as the argument the same header raises no notice, whether it is accepted or
        // not.
        notices.requests.clear();
        chunk.readHeader(true);
        EXPECT_TRUE(notices.requests.empty());
    }
    // Without words the header read fails silently, even when notices are asked for.
    OTChunk empty;
    EXPECT_FALSE(empty.readHeader(false));
    EXPECT_TRUE(notices.requests.empty());
}

TEST_F(ChunkTest, SaveClassOfNothingIsAHeader)
{
    ScriptedObject object([](OTChunk&) {});
    OTChunk chunk;
    ASSERT_TRUE(saveClass(&object, chunk));
    EXPECT_EQ(wordsOf(chunk, 5), (std::vector<unsigned int>{5, 16, kTempo120, kRate44100, 26101977}));
    EXPECT_EQ(chunk.getBufferWords(), 5u);
}

// saveClass() runs the object's write once to measure and again to fill the buffer. This object
// adds one int on the first pass and two on the second, so 5 + 1 = 6 words are measured while 7
// would be needed. The save must fail and the buffer keep its six words.
TEST_F(ChunkTest, SaveClassRefusesAnObjectThatOutgrowsItsMeasure)
{
    int passes = 0;
    ScriptedObject object([&](OTChunk& chunk) {
        for (int i = 0; i <= passes; ++i)
            chunk.addInt(i);
        ++passes;
    });
    OTChunk chunk;
    EXPECT_FALSE(saveClass(&object, chunk));
    EXPECT_EQ(chunk.getBufferWords(), 6u); // nothing written beyond the measured buffer
}

// An unknown type raises the notice but does not stop the load: the object's read still runs at
// word 5, gets 9, and loadClass() returns true.
TEST_F(ChunkTest, LoadClassReportsAForeignHeaderAndStillReads)
{
    unsigned int data[6] = {6, 16, kTempo120, kRate44100, 12345, 9};
    OTChunk chunk(data, 6, true);
    int seen = 0;
    ScriptedObject object([](OTChunk&) {}, [&](OTChunk& c) {
        seen = c.getInt();
        return 1;
    });
    EXPECT_TRUE(loadClass(&object, chunk));
    EXPECT_EQ(seen, 9);
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "This is no valid Plexima format!");

    OTChunk empty;
    EXPECT_FALSE(loadClass(&object, empty));
    // Still 1, so the chunk without words was turned away before the object's read was called.
    EXPECT_EQ(object.reads, 1);
}

// Truncated and corrupt data: each read gives 0 or the empty text, sets the overrun flag
// and never touches memory outside the buffer.
struct CorruptCase
{
    const char* name;
    std::vector<unsigned int> words;
    // Position set before the read. It may lie past the last word, as in the case that starts at 7
    // with two words.
    unsigned int start;
    std::function<void(OTChunk&)> read;
};

// Runs without the notice sink of the other fixture. That is enough because the one case that
// reads a header passes true, which keeps notices off.
class CorruptChunkTest : public ::testing::TestWithParam<CorruptCase>
{
};

TEST_P(CorruptChunkTest, ReadsStayInsideTheBuffer)
{
    const CorruptCase& c = GetParam();
    // An exact-size heap copy, so that the sanitizers see any access past it.
    unsigned int* data = new unsigned int[c.words.size() ? c.words.size() : 1];
    std::copy(c.words.begin(), c.words.end(), data);
    // Without the third argument the chunk owns the array and frees it, so the test has no delete.
    OTChunk chunk(data, static_cast<unsigned int>(c.words.size()));
    chunk.position = c.start;
    c.read(chunk);
    EXPECT_TRUE(chunk.hasOverrun());
    EXPECT_LE(chunk.position, chunk.getBufferWords());
    // A failed read gives up the rest of the data too. After the string of length 9, the word
    // 0x64636261 is still unread, yet the next getInt() returns 0.
    EXPECT_EQ(chunk.getInt(), 0); // sticky: nothing more to read
    EXPECT_TRUE(chunk.hasOverrun());
}

INSTANTIATE_TEST_SUITE_P(
    Truncated, CorruptChunkTest,
    ::testing::Values(
        CorruptCase{"IntPastEnd", {1}, 1, [](OTChunk& c) { EXPECT_EQ(c.getInt(), 0); }},
        CorruptCase{"FloatPastEnd", {}, 0, [](OTChunk& c) { EXPECT_EQ(c.getFloat(), 0.0f); }},
        CorruptCase{"PositionBeyondBuffer", {1, 2}, 7, [](OTChunk& c) { EXPECT_EQ(c.getInt(), 0); }},
        CorruptCase{"HeaderOfThreeWords", {5, 16, kTempo120}, 0,
                    [](OTChunk& c) { EXPECT_FALSE(c.readHeader(true)); }},
        CorruptCase{"BitfieldCutShort", {1, 2, 3}, 0,
                    [](OTChunk& c) { EXPECT_EQ(c.get128Bit().words[3], 0u); }},
        CorruptCase{"StringLongerThanData", {9, 0x64636261}, 0,
                    [](OTChunk& c) { EXPECT_EQ(c.getString(), nullptr); }},
        CorruptCase{"HugeStringLength", {0x7FFFFFFF, 1}, 0,
                    [](OTChunk& c) {
                        // Adding 3 to 0x7FFFFFFF to round up to whole words would overflow a
                        // signed 32-bit int, so this length tests that the bounds check itself
                        // cannot wrap. On failure the std::string form keeps the old text.
                        std::string text = "kept";
                        c.getString(text);
                        EXPECT_EQ(text, "kept");
                    }},
        CorruptCase{"BufferStringLongerThanData", {6, 0x64636261}, 0,
                    [](OTChunk& c) {
                        // Unlike the std::string form, the buffer form clears its target on
                        // failure, so old text cannot be taken for a value that was read.
                        char buffer[16] = "old";
                        EXPECT_EQ(c.getString(buffer), 0);
                        EXPECT_STREQ(buffer, "");
                    }},
        CorruptCase{"BytesLongerThanData", {0x01020304}, 0,
                    [](OTChunk& c) {
                        // Four of the eight bytes exist, but the first comes back as 0, not as 4
                        // from the data: a short block is not copied in part.
                        unsigned char bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
                        c.getBytes(bytes, 8);
                        EXPECT_EQ(bytes[0], 0);
                    }},
        CorruptCase{"RawRunLongerThanData", {0x01020304}, 0,
                    [](OTChunk& c) {
                        // Five bytes would move position by only one word, which exists. The check
                        // must therefore go by bytes, or the fifth would be read from outside the
                        // buffer.
                        char bytes[5] = {};
                        c.readNextBytes(bytes, 5);
                    }}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

// A negative length is not an overrun. Only the length word is used up, the buffer form returns
// the stored -1 with an empty text, and the allocating form returns null.
TEST_F(ChunkTest, NegativeLengthReadsAsEmptyText)
{
    unsigned int data[2] = {0xFFFFFFFF, 0x64636261};
    OTChunk chunk(data, 2, true);
    char buffer[8] = "old";
    EXPECT_EQ(chunk.getString(buffer), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(chunk.position, 1u);
    chunk.position = 0;
    EXPECT_EQ(chunk.getString(), nullptr);
    EXPECT_FALSE(chunk.hasOverrun());
}

// After the int one word is free, while the eight-character string needs 1 + 2. The earlier word
// stays intact and position stops at the end of the buffer.
TEST_F(ChunkTest, WritesNeverPassTheBuffer)
{
    unsigned int* data = new unsigned int[2];
    OTChunk chunk(data, 2);
    chunk.measureOnly = false;
    chunk.addInt(1);
    chunk.addString("too long");
    EXPECT_TRUE(chunk.hasOverrun());
    EXPECT_EQ(chunk.getWord(0), 1u);
    EXPECT_EQ(chunk.position, 2u);
}

TEST_F(ChunkTest, BufferOwnershipFollowsTheBorrowedFlag)
{
    unsigned int kept[5] = {5, 16, kTempo120, kRate44100, 26101977};
    {
        // The array lives on the stack, so the borrowed flag must be true; the chunk's destructor
        // would otherwise delete memory that did not come from new.
        OTChunk chunk(kept, 5, true);
        EXPECT_TRUE(chunk.readHeader(true));
    } // a borrowed buffer is not freed
    EXPECT_EQ(kept[0], 5u);
    OTChunk chunk(new unsigned int[3](), 3);
    // Ownership passes to the caller and the chunk's pointer becomes null, so its destructor
    // cannot free the array again. The caller has to delete it.
    unsigned int* taken = chunk.takeBuffer();
    EXPECT_EQ(chunk.getBuffer(), nullptr);
    delete[] taken;
}

// ---- the growable chunk ----

TEST_F(ChunkTest, GrowableChunkDoublesItsCapacity)
{
    // Growth comes one word early: 127 words fit in a capacity of 128, and the 128th makes it 256.
    // The first add to an empty chunk allocates 128 words.
    OTDynamicWriteChunk chunk(0);
    EXPECT_EQ(chunk.kind, OTChunk::kStorageDynamic);
    EXPECT_FALSE(chunk.measureOnly);
    chunk.addInt(1);
    EXPECT_EQ(chunk.getCapacity(), 128u);
    for (int i = 2; i <= 127; ++i)
        chunk.addInt(i);
    EXPECT_EQ(chunk.getCapacity(), 128u);
    chunk.addInt(128);
    EXPECT_EQ(chunk.getCapacity(), 256u);
    for (unsigned int i = 0; i < 128; ++i)
        EXPECT_EQ(chunk.getWord(i), i + 1);

    OTDynamicWriteChunk big(128);
    // 3000 characters need 1 + 750 = 751 words, so one add has to double more than once: 128, 256,
    // 512, 1024.
    big.addString(std::string(3000, 'x').c_str());
    EXPECT_EQ(big.getCapacity(), 1024u);
    EXPECT_EQ(big.position, 751u);

    OTDynamicWriteChunk small(2);  // grows at its second word and keeps the first
    small.addInt(5);
    small.addInt(6);
    EXPECT_EQ(small.getWord(0), 5u);
    EXPECT_EQ(small.getWord(1), 6u);
}

TEST_F(ChunkTest, GrowableChunkWritesTheSameWordsAsSaveClass)
{
    auto body = [](OTChunk& chunk) {
        chunk.addString("hello");
        chunk.writeBytes("ABCDEF", 6);
        chunk.addFloat(0.25f);
        chunk.addBytes(reinterpret_cast<const unsigned char*>("xy"), 2);
    };
    ScriptedObject object(body);
    OTChunk measured;
    ASSERT_TRUE(saveClass(&object, measured));

    // Position 5 lies past the capacity of 4, so the first add has to grow the chunk. The skipped
    // words are left for the header, which is written last, once the total is known.
    OTDynamicWriteChunk grown(4);
    grown.position = 5;
    body(grown);
    // Noted before the header is written, since writeHeader() can move position. The total is 5 +
    // 3 + 1 + 1 + 2 = 12: the six raw bytes count as one word, and the float overwrites their tail
    // in both chunks alike.
    const unsigned int total = grown.position;
    grown.writeHeader(OTChunk::kTypePlain);
    ASSERT_EQ(total, measured.getBufferWords());
    EXPECT_EQ(wordsOf(grown, total), wordsOf(measured, total));
    // A string of 5 characters: the length, four characters, then the fifth and three zeros.
    EXPECT_EQ(grown.getWord(5), 5u);
    EXPECT_EQ(grown.getWord(6), 0x6C6C6568u);
    EXPECT_EQ(grown.getWord(7), 0x0000006Fu);

    grown.position = 0;
    EXPECT_TRUE(grown.readHeader(true));
    char* text = grown.getString();
    EXPECT_STREQ(text, "hello");
    delete[] text;
}

} // namespace
