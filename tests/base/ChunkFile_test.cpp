// Chunk files: stream chunks, whole-file loading, saving and loading storable objects, and
// what happens to files that are short, foreign or cannot be written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTStreamChunk.h"
#include "base/ChunkTestSupport.h"
#include "support/FileNotices.h"
#include "support/FolderSyncFails.h"
#include "corefoundation/CFAtomicFile.h"

namespace {

// Storable object with one int as its body. Setting growth makes every write longer than the one
// before, which breaks the rule that the measuring pass and the storing pass produce the same
// number of words.
class IntObject : public OTChunkableClass
{
public:
    int read(OTChunk& chunk, bool) override
    {
        value = chunk.getInt();
        // The overrun is checked after the read, since only reading past the end sets it. A body
        // that is too short gives 3, a complete one 1.
        return chunk.hasOverrun() ? 3 : 1;
    }
    void write(OTChunk& chunk) override
    {
        chunk.addInt(value);
        for (int i = 0; i < extraWords; ++i)
            chunk.addInt(i);
        // Raised after writing, so with growth 1 the first pass writes one word and the second
        // pass two.
        extraWords += growth;
    }
    void setPresetName(const char* name) override { presetName = name; }

    int value = 0;
    int extraWords = 0;
    int growth = 0;
    // A recognisable start value, so a test can see that a failed save never set the name.
    std::string presetName = "unchanged";
};

// The same values through any chunk.
void writeMixedBody(OTChunk& chunk)
{
    // Covers each kind of entry, including a null string and a null byte block. The order matters,
    // because the reader in the comparison test takes the entries back one by one.
    OTBitfield128 bits;
    bits.words[1] = 0xDEADBEEF;
    chunk.addInt(42);
    chunk.addFloat(-0.5f);
    chunk.add128Bit(bits);
    chunk.addString("hello");
    chunk.addString(nullptr);
    chunk.addBytes(reinterpret_cast<const unsigned char*>("\x01\x02\x03"), 3);
    chunk.addBytes(nullptr, 3);
    chunk.writeBytes("RAWW", 4);
}

class ChunkFileTest : public ::testing::Test
{
protected:
    void SetUp() override { useApplicationIdentity(); }
    RecordedNotices notices;
    TemporaryFolder folder;
};

// Five header words and one value make 6 x 4 = 24 bytes. The first header word holds that total of
// 6, header included. The file is read after the inner block because the chunk completes it when
// it goes out of scope.
TEST_F(ChunkFileTest, StreamChunkWithOneIntIsTwentyFourBytes)
{
    const std::string path = folder.file("one.otp");
    {
        OTStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
        chunk.addInt(7);
    }
    EXPECT_EQ(readFileBytes(path), wordBytes({6, 16, kTempo120, kRate44100, 26101977, 7}));
}

TEST_F(ChunkFileTest, StreamStringIsPaddedAndReadsBack)
{
    const std::string path = folder.file("text.otp");
    {
        OTStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
        chunk.addString("abcde");
        EXPECT_TRUE(chunk.finish());
    }
    const std::vector<unsigned char> bytes = readFileBytes(path);
    // 20 header bytes, 4 for the length, 5 for the text and 3 of padding make 32. The loaded chunk
    // counts the same file as 8 words.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 20, bytes.end()),
              (std::vector<unsigned char>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));

    OTChunk loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str(), false));
    EXPECT_EQ(loaded.size, 8u);
    char* text = loaded.getString();
    EXPECT_STREQ(text, "abcde");
    // getString() without an argument hands over an array that the caller must release with
    // delete[].
    delete[] text;
}

TEST_F(ChunkFileTest, StreamStringPadsOnlyUpToTheNextWord)
{
    // Length word, the text, then zero bytes only up to the word boundary: none for a whole word.
    const struct { const char* text; std::vector<unsigned char> body; } cases[] = {
        {"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"abcdef", {6, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 0, 0}},
        {"abcdefg", {7, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file("padded.otp");
        {
            OTStreamChunk chunk;
            ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
            chunk.addString(c.text);
            // The value after the string shows that the reader skips exactly the padding that was
            // written; one byte too few or too many would spoil the 99.
            chunk.addInt(99);
        }
        const std::vector<unsigned char> bytes = readFileBytes(path);
        // For "abcd" this is 20 + 8 + 4 = 32 bytes. The comparison below leaves out the header at
        // the front and the 99 at the end.
        ASSERT_EQ(bytes.size(), 20 + c.body.size() + 4) << c.text;
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 20, bytes.end() - 4), c.body) << c.text;
        OTChunk loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path.c_str(), false));
        std::string text;
        loaded.getString(text);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(loaded.getInt(), 99) << c.text;
    }
}

TEST_F(ChunkFileTest, StreamAndMemoryChunksGiveIdenticalBytes)
{
    const std::string path = folder.file("mixed.otp");
    {
        OTStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
        writeMixedBody(chunk);
    }
    // A memory chunk is written twice. The first pass only moves position to measure the size,
    // then the buffer is allocated for that many words and the same header and body are stored.
    // Both passes must write the same entries.
    OTChunk memory;
    memory.writeHeader(OTChunk::kTypePlain);
    writeMixedBody(memory);
    const unsigned int total = memory.position;
    memory.measureOnly = false;
    ASSERT_TRUE(memory.allocateBuffer(total));
    memory.writeHeader(OTChunk::kTypePlain);
    writeMixedBody(memory);

    const std::vector<unsigned int> words(memory.getBuffer(), memory.getBuffer() + total);
    EXPECT_EQ(readFileBytes(path), wordBytes(words));

    // and the stream reads back what it wrote
    OTStreamChunk reader;
    ASSERT_TRUE(reader.LoadFromFile(path.c_str()));
    EXPECT_EQ(reader.size, total);
    EXPECT_EQ(reader.getInt(), 42);
    EXPECT_EQ(reader.getFloat(), -0.5f);
    EXPECT_EQ(reader.get128Bit().words[1], 0xDEADBEEFu);
    std::string text;
    reader.getString(text);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(reader.getString(), nullptr);
    // The three bytes come back as their length 3 and one padded word, low byte first: 01 02 03 00
    // reads as 0x00030201. The null block left only a length of 0, despite the count of 3 passed
    // in.
    EXPECT_EQ(reader.getInt(), 3);
    EXPECT_EQ(reader.readNext4Bytes(), 0x00030201);
    EXPECT_EQ(reader.getInt(), 0);
    char raw[4];
    reader.readNextBytes(raw, 4);
    EXPECT_EQ(std::string(raw, 4), "RAWW");
    // Checked before the extra read, this shows that the entries used up the file exactly. Reading
    // on gives 0 and sets the flag.
    EXPECT_FALSE(reader.hasOverrun());
    EXPECT_EQ(reader.getInt(), 0); // end of file
    EXPECT_TRUE(reader.hasOverrun());
}

// Passing true to WriteToFile stores type 26101978 instead of 26101977. The stream reader refuses
// it without a notice, yet leaves the type it found in the chunk, while the memory chunk loads the
// same file.
TEST_F(ChunkFileTest, DescriptionTypeIsRefusedByTheStreamReaderOnly)
{
    const std::string path = folder.file("described.otpg");
    {
        OTStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), true));
    }
    OTStreamChunk stream;
    EXPECT_FALSE(stream.LoadFromFile(path.c_str()));
    EXPECT_EQ(stream.type, 26101978u);
    OTChunk memory;
    EXPECT_TRUE(memory.LoadFromFile(path.c_str(), false));
    EXPECT_TRUE(notices.requests.empty());
}

TEST_F(ChunkFileTest, LoaderAcceptsItsTypesAndReportsOthers)
{
    struct Case
    {
        unsigned int type;
        bool accepted;
    };
    for (const Case& c : {Case{26453981, true}, Case{26453980, true}, Case{26453978, false}, Case{77, false}}) {
        const std::string path = folder.file("typed.otp");
        writeFileBytes(path, wordBytes({5, 16, kTempo120, kRate44100, c.type}));
        for (bool quiet : {false, true}) {
            notices.requests.clear();
            OTChunk chunk;
            EXPECT_EQ(chunk.LoadFromFile(path.c_str(), quiet), c.accepted) << c.type;
            // The position stands just past the five header words whether the type was accepted or
            // not.
            EXPECT_EQ(chunk.position, 5u);
            // One notice appears only for a refused type with quiet off; the other combinations
            // stay silent.
            ASSERT_EQ(notices.requests.size(), (c.accepted || quiet) ? 0u : 1u) << c.type;
            if (!notices.requests.empty()) {
                EXPECT_EQ(notices.requests[0].text, file_notices::noValidFormat(path));
            }
        }
    }
    // The stream reader shows the message for a foreign type too.
    const std::string path = folder.file("foreign.otp");
    writeFileBytes(path, wordBytes({5, 16, kTempo120, kRate44100, 77}));
    notices.requests.clear();
    OTStreamChunk stream;
    EXPECT_FALSE(stream.LoadFromFile(path.c_str()));
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, file_notices::noValidFormat(path));
}

// A file too short for a header (empty, or cut off) is told as no valid format, naming it, unless
// quiet; one that cannot be read as a file is not.
TEST_F(ChunkFileTest, UnreadableFilesLeaveTheChunkAsItWas)
{
    writeFileBytes(folder.file("empty.otp"), {});
    // Four words are 16 bytes, one word less than a header, with the type missing.
    writeFileBytes(folder.file("short.otp"), wordBytes({5, 16, kTempo120, kRate44100}));
    mkdir(folder.file("folder.otp").c_str(), 0755);
    unsigned int kept[5] = {5, 16, kTempo120, kRate44100, 26101977};
    const struct {
        std::string path;
        bool told;
    } cases[] = {{folder.file("missing.otp"), false}, {folder.file("empty.otp"), true},
                 {folder.file("short.otp"), true},    {folder.file("folder.otp"), false},
                 {"x", false},                        {"", false}};
    for (const auto& c : cases) {
        for (bool quiet : {false, true}) {
            notices.requests.clear();
            OTChunk chunk(kept, 5, true);
            EXPECT_FALSE(chunk.LoadFromFile(c.path.c_str(), quiet)) << c.path;
            // The chunk still points at the caller's own array, so a failed load must not have
            // replaced or released it.
            EXPECT_EQ(chunk.getBuffer(), kept);
            ASSERT_EQ(notices.requests.size(), c.told && !quiet ? 1u : 0u) << c.path;
            if (!notices.requests.empty()) {
                EXPECT_EQ(notices.requests[0].text, file_notices::noValidFormat(c.path));
            }
        }
    }
    notices.requests.clear();
    OTChunk chunk;
    EXPECT_FALSE(chunk.LoadFromFile(nullptr, false));
    EXPECT_TRUE(notices.requests.empty());
}

TEST_F(ChunkFileTest, OddLengthIsZeroPadded)
{
    // Six words and two letters make 26 bytes, which the loader rounds up to 7 words. The last one
    // holds 'h' (0x68) in its low byte and 'i' (0x69) above it, with zeros in the rest.
    std::vector<unsigned char> bytes = wordBytes({7, 16, kTempo120, kRate44100, 26101977, 2});
    bytes.push_back('h');
    bytes.push_back('i');
    const std::string path = folder.file("odd.otp");
    writeFileBytes(path, bytes);
    OTChunk chunk;
    ASSERT_TRUE(chunk.LoadFromFile(path.c_str(), true));
    EXPECT_EQ(chunk.getBufferWords(), 7u);
    EXPECT_EQ(chunk.getWord(6), 0x00006968u);
    std::string text;
    chunk.getString(text);
    EXPECT_EQ(text, "hi");
    EXPECT_FALSE(chunk.hasOverrun());
}

TEST_F(ChunkFileTest, TruncatedStreamReadsStopAtTheEnd)
{
    const std::string path = folder.file("cut.otp");
    // The length word claims 0x7FFFFFF0 bytes while only four follow it.
    writeFileBytes(path, wordBytes({9, 16, kTempo120, kRate44100, 26101977, 0x7FFFFFF0, 0x41414141}));
    OTStreamChunk chunk;
    ASSERT_TRUE(chunk.LoadFromFile(path.c_str()));
    EXPECT_EQ(chunk.getString(), nullptr); // a length far beyond the file allocates nothing
    EXPECT_TRUE(chunk.hasOverrun());

    OTStreamChunk again;
    ASSERT_TRUE(again.LoadFromFile(path.c_str()));
    again.getInt();
    // Filled with ones so that a zero proves the buffer was written. Eight bytes are asked for and
    // four are left: the read fails as a whole and returns zeros, not the 0x41 bytes that were
    // there.
    char raw[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    again.readNextBytes(raw, 8);
    EXPECT_TRUE(again.hasOverrun());
    EXPECT_EQ(raw[0], 0);
}

// Both saving and loading name the object after the file, without its folder and extension.
TEST_F(ChunkFileTest, SaveAndLoadWithPathNameTheObject)
{
    const std::string path = folder.file("My Preset.otp");
    IntObject saved;
    saved.value = 1234;
    ASSERT_TRUE(saveClassWithPath(&saved, path.c_str()));
    EXPECT_EQ(saved.presetName, "My Preset");
    EXPECT_EQ(readFileBytes(path), wordBytes({6, 16, kTempo120, kRate44100, 26101977, 1234}));

    IntObject loaded;
    ASSERT_TRUE(loadClassWithPath(&loaded, path.c_str()));
    EXPECT_EQ(loaded.value, 1234);
    EXPECT_EQ(loaded.presetName, "My Preset");
    EXPECT_TRUE(notices.requests.empty());
}

TEST_F(ChunkFileTest, SaveIntoMissingFolderFailsWithTheMessage)
{
    const std::string path = folder.file("no such folder/p.otp");
    IntObject object;
    EXPECT_FALSE(saveClassWithPath(&object, path.c_str()));
    EXPECT_EQ(object.presetName, "unchanged");
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "saving preset to " + path + " failed: No such file or directory");
    EXPECT_EQ(notices.requests[0].title, "Plexima");
}

TEST_F(ChunkFileTest, ASaveWhoseFolderCannotBeSyncedOverAnOldFileIsSaidWrittenUnderItsNewName)
{
    // The new file has the old one's name once the folder's sync fails: it holds the preset, so
    // the save counts and the object takes the new name.
    const std::string path = folder.file("Synced Not.otp");
    IntObject old;
    old.value = 1;
    ASSERT_TRUE(saveClassWithPath(&old, path.c_str()));
    IntObject saved;
    saved.value = 4321;
    // This switch is shared by the whole test program, so it is turned off again before the result
    // is checked. The result is kept in written for that reason.
    testsupport::failFolderSyncs = true;
    const bool written = saveClassWithPath(&saved, path.c_str());
    testsupport::failFolderSyncs = false;
    EXPECT_TRUE(written);
    EXPECT_EQ(saved.presetName, "Synced Not");
    EXPECT_EQ(readFileBytes(path), wordBytes({6, 16, kTempo120, kRate44100, 26101977, 4321}));
    // The save succeeds and still shows one notice, so a notice alone does not mean failure.
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "the preset " + path +
                                            " was written, but its folder could not be synced: a power loss may bring "
                                            "back the old file (Input/output error)");
}

TEST_F(ChunkFileTest, FailedSavesLeaveThePreviousFile)
{
    const std::string path = folder.file("keep.otp");
    IntObject object;
    object.value = 1;
    ASSERT_TRUE(saveClassWithPath(&object, path.c_str()));
    const std::vector<unsigned char> before = readFileBytes(path);

    // No system call fails in either: the reason says what did, never a stale errno's text.
    IntObject growing; // writes more the second time than it measured
    growing.growth = 1;
    // Plants an old error whose text must not turn up in the message.
    errno = ENOENT;
    EXPECT_FALSE(saveClassWithPath(&growing, path.c_str()));
    EXPECT_EQ(readFileBytes(path), before);
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "saving preset to " + path + " failed: the preset could not be built");

    {
        OTStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
        chunk.addInt(5);
        // The failed write is not reported here but remembered, and finish() then refuses the
        // whole file, including the 5 that was added properly.
        chunk.writeBytes(nullptr, 8); // a write that cannot be made
        errno = 0;
        EXPECT_FALSE(chunk.finish());
        EXPECT_STREQ(CFAtomicFile::failureReason(), "part of it cannot be stored in its file's format");
    }
    // The 5 never reached this path, so new content replaces the file only once finish() succeeds.
    EXPECT_EQ(readFileBytes(path), before);
    // No temporary files are left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.otp"});
}

// The loader refuses type 3 before the object reads anything, so value keeps its 0 instead of
// becoming 9. The failure is told once, not again by the function around the loader.
TEST_F(ChunkFileTest, LoadWithPathOfAForeignFileFails)
{
    const std::string path = folder.file("foreign.otp");
    writeFileBytes(path, wordBytes({6, 16, kTempo120, kRate44100, 3, 9}));
    IntObject object;
    EXPECT_FALSE(loadClassWithPath(&object, path.c_str()));
    EXPECT_EQ(object.value, 0);
    EXPECT_EQ(notices.requests.size(), 1u);
}

} // namespace
