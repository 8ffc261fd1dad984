// NKS preset files: the RIFF image, metadata and page chunks, reading back, damaged files and
// the batch converters.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "NKSTestSupport.h"
#include "base/ChunkTestSupport.h"
#include "support/AllocationGuard.h"
#include "OTLib/effects/FXType.h"
#include "UniClient/OTChunkNKS.h"
#include "UniClientFixture.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// One chunk as parse() cuts it out of a file. On disk it is the id, the size field, the version
// and the payload, the first three of 4 bytes each.
struct RiffChunk {
    std::string id;
    // As stored in the file: it counts the version's 4 bytes and the payload, but neither the id,
    // itself nor the pad byte.
    uint32_t sizeField;
    uint32_t version;
    Bytes payload;
    int pad;  // the pad byte, -1 when there is none
};

// Reads a 32-bit little-endian number, so the bytes 11 00 00 00 (hex) give 17. The caller must see
// to it that four bytes exist from the offset on, as the indexing is unchecked.
uint32_t le(const Bytes& b, size_t at)
{
    // Each byte is widened before its shift: left as an int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}

// The inverse of le(). It overwrites four bytes in place and never grows the buffer, so they must
// already be there.
void putLe(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

Bytes readBytes(const std::string& path)
{
    // A file that can't be opened gives an empty result, not an error. The stream buffer iterators
    // take the raw bytes, where formatted reading would skip white space.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    // Truncating matters because tests write images of different lengths under one name; the tail
    // of a longer one must not stay behind a shorter one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file of nothing but a metadata chunk holding the given msgpack bytes.
Bytes metadataOnlyFile(const Bytes& info)
{
    // 24 is the 12 bytes of the RIFF header (id, size, form type) and the 12 of the chunk header
    // (id, size, version). No pad byte is added for odd metadata, so the metadata really ends the
    // file.
    Bytes image(24 + info.size());
    std::memcpy(image.data(), "RIFF....NIKSNISI", 16);
    // Both sizes leave out the 8 bytes in front of what they count. For 8 bytes of metadata the
    // file has 32 bytes, the RIFF size is 24 and the chunk size 12.
    putLe(image, 4, static_cast<uint32_t>(4 + 12 + info.size()));
    putLe(image, 16, static_cast<uint32_t>(4 + info.size()));
    putLe(image, 20, 1);
    std::copy(info.begin(), info.end(), image.begin() + 24);
    return image;
}

// The chunks of a well-formed file, checking the container as it goes.
std::vector<RiffChunk> parse(const Bytes& file)
{
    std::vector<RiffChunk> chunks;
    EXPECT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(le(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "NIKS");
    size_t at = 12;
    // A chunk needs at least its 12-byte header. Fewer bytes left over end the loop and then show
    // up in the comparison with the file size below.
    while (at + 12 <= file.size()) {
        RiffChunk c;
        c.id.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
        c.sizeField = le(file, at + 4);
        c.version = le(file, at + 8);
        // The size field includes the version, so a field of 17 means 13 bytes of payload. The
        // field must be at least 4, or the unsigned subtraction wraps.
        const size_t n = c.sizeField - 4;
        c.payload.assign(file.begin() + static_cast<long>(at + 12), file.begin() + static_cast<long>(at + 12 + n));
        at += 12 + n;
        c.pad = -1;
        // Chunks start at even offsets. The pad byte is not in the chunk's size field, so it has
        // to be stepped over here, or the next id would be read one byte too early.
        if (n & 1)
            c.pad = file[at++];
        chunks.push_back(c);
    }
    EXPECT_EQ(at, file.size());
    return chunks;
}

// Returns a pointer into the given vector, or null if the id is absent. Called on the temporary
// result of parse(), the pointer lasts only to the end of that statement, so such callers copy the
// payload at once.
const RiffChunk* find(const std::vector<RiffChunk>& chunks, const char* id)
{
    for (const RiffChunk& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

class NKSFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testsupport::makeTempFolder("plexima-nksfiles");
        // With an empty root, file() would name paths directly under the file system's root. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { fs::remove_all(root); }
    std::string file(const char* name) const { return root + "/" + name; }
    std::string root;
};

// The odd length is deliberate in effect: 13 bytes force a pad byte after the state chunk, which
// the round trip and the truncation test both count on.
const unsigned char kState[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

} // namespace

// Checks the writer twice: first the raw container through parse(), which shares no code with the
// class under test, then the same file through the reading constructor.
TEST_F(NKSFiles, WrittenFileReadsBack)
{
    // The last argument, 5, is the plug-in id and comes back below as the value in the PLID chunk.
    // The cast is needed because the constructor takes a pointer to non-const bytes.
    OTChunkNKS out(const_cast<unsigned char*>(kState), sizeof(kState), 5);
    out.author = "Ann";
    out.name = "Lead";
    out.comment = "bright";
    out.vendor = "Orvik Tone";
    out.deviceType = "FX";
    out.uuid = "u-1";
    out.bankchain = {"Plexima", "Bank"};
    out.types = {{"A", {"x", "y"}}};
    out.modes = {"Dark"};
    ASSERT_TRUE(out.writeNKS(file("a.nksf").c_str()));

    const std::vector<RiffChunk> chunks = parse(readBytes(file("a.nksf")));
    // Fatal, because the loop and the checks below index four chunks.
    ASSERT_EQ(chunks.size(), 4u);
    const char* order[] = {"NISI", "NICA", "PLID", "PCHK"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chunks[i].id, order[i]);
        EXPECT_EQ(chunks[i].version, 1u);
        EXPECT_EQ(chunks[i].sizeField, chunks[i].payload.size() + 4);
    }
    EXPECT_EQ(chunks[3].payload, Bytes(kState, kState + 13));
    EXPECT_EQ(chunks[3].pad, 0);  // odd payload: one 0 byte, counted by the RIFF size
    // In msgpack 0x81 opens a map of one pair, and a number up to 127 is its own single byte,
    // hence 0x05 for the id 5.
    EXPECT_EQ(chunks[2].payload, (ByteImage().raw({0x81}).str("VST.magic").raw({0x05}).bytes));
    EXPECT_EQ(chunks[0].payload[0], 0x89);  // all nine keys

    // A reader is silent: the host's standard output carries rendered data and command results.
    testsupport::captureStdout();
    // The constructor does the whole reading, so it has to stand between starting the capture and
    // fetching the captured text.
    OTChunkNKS in(file("a.nksf").c_str(), 5);
    EXPECT_EQ(testsupport::getCapturedStdout(), "");
    EXPECT_TRUE(in.readFromFile);
    EXPECT_EQ(in.author, "Ann");
    EXPECT_EQ(in.name, "Lead");
    EXPECT_EQ(in.comment, "bright");
    EXPECT_EQ(in.vendor, "Orvik Tone");
    EXPECT_EQ(in.deviceType, "FX");
    EXPECT_EQ(in.uuid, "");  // written as "UUID", read as "uuid"
    EXPECT_EQ(in.bankchain, (std::vector<std::string>{"Plexima", "Bank"}));
    // One type with two subtypes is written as the rows [A], [A, x] and [A, y]. The reader makes
    // an entry of each row and does not merge them again, so one entry becomes three.
    ASSERT_EQ(in.types.size(), 3u);
    EXPECT_EQ(in.types[0].name, "A");
    EXPECT_TRUE(in.types[0].subtypes.empty());
    EXPECT_EQ(in.types[1].subtypes, std::vector<std::string>{"x"});
    EXPECT_EQ(in.types[2].subtypes, std::vector<std::string>{"y"});
    EXPECT_EQ(in.modes, std::vector<std::string>{"Dark"});
    EXPECT_TRUE(in.parameters.empty());
    void* data = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(in.getChunk(&data, &length));
    // The length is 13, not 14: the pad byte is no part of the state handed back.
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + length),
              Bytes(kState, kState + 13));
}

TEST_F(NKSFiles, MetadataMapsAndPluginIds)
{
    otnks::SoundInfoChunk info;
    info.name = "N";
    info.vendor = "V";
    info.deviceType = "FX";
    unsigned char* packed = nullptr;
    // toBinary returns the length and hands over an array that the caller must release with
    // delete[].
    const int n = OTChunkNKS::toBinary(info, &packed);
    const Bytes bytes(packed, packed + n);
    delete[] packed;
    ByteImage expected;
    // 0x84 opens a map of four pairs. Empty text fields, types and modes get no key at all, while
    // bankchain is written even when empty, as the empty array 0x90.
    expected.raw({0x84}).str("name").str("N").str("vendor").str("V").str("deviceType").str("FX");
    expected.str("bankchain").raw({0x90});
    EXPECT_EQ(bytes, expected.bytes);

    info.types = {{"A", {"x", "y"}}};
    packed = nullptr;
    const int m = OTChunkNKS::toBinary(info, &packed);
    const Bytes withTypes(packed, packed + m);
    delete[] packed;
    ByteImage types;
    types.str("types").raw({0x93, 0x91}).str("A").raw({0x92}).str("A").str("x").raw({0x92}).str("A").str("y");
    // One key more than before: 0x80 plus 5 pairs.
    EXPECT_EQ(withTypes[0], 0x85);
    // With no modes set, types is the last key, so comparing the tail of the bytes is enough.
    EXPECT_EQ(Bytes(withTypes.end() - static_cast<long>(types.bytes.size()), withTypes.end()), types.bytes);

    OTChunkNKS product(nullptr, 0, static_cast<unsigned int>(OTFourCC('o', 't', 'p', 'x')));
    ASSERT_TRUE(product.writeNKS(file("id.nksf").c_str()));
    const auto chunks = parse(readBytes(file("id.nksf")));
    // An id above the small ranges is written as 0xCE and four bytes. Msgpack numbers are
    // big-endian, unlike the RIFF sizes, so the bytes read o, t, p, x in order.
    EXPECT_EQ(find(chunks, "PLID")->payload,
              (ByteImage().raw({0x81}).str("VST.magic").raw({0xCE, 0x6F, 0x74, 0x70, 0x78}).bytes));
    EXPECT_EQ(find(chunks, "PCHK")->sizeField, 4u);  // no state: an empty payload

    // A state chunk that is present but has no payload counts as no state, so getChunk must return
    // false.
    OTChunkNKS empty(file("id.nksf").c_str(), 1);
    void* data = nullptr;
    unsigned int length = 0;
    EXPECT_FALSE(empty.getChunk(&data, &length));
}

TEST_F(NKSFiles, PageChunkForZeroSixteenAndSeventeenParameters)
{
    // Pages hold eight entries and the last one is filled up: 17 parameters need 3 pages, which is
    // 24 places, of which 7 are fillers. With no parameters there is no page at all.
    const struct {
        size_t parameters;
        int pages;
        size_t fillers;
    } cases[] = {{0, 0, 0}, {16, 2, 0}, {17, 3, 7}};
    const Bytes filler = ByteImage().filler().bytes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        OTChunkNKS nks(const_cast<unsigned char*>(kState), 4, 1);
        for (size_t i = 0; i < c.parameters; ++i)
            nks.parameters.push_back({static_cast<int32_t>(i), "p", "", false, false});
        ASSERT_TRUE(nks.writeNKS(file("p.nksf").c_str()));
        const Bytes payload = find(parse(readBytes(file("p.nksf"))), "NICA")->payload;
        // The head is six bytes: the map byte, the length byte and three letters of the key, then
        // the array byte. For 3 pages that last byte is 0x93; this short form of an array holds up
        // to 15 elements.
        const Bytes head = ByteImage().raw({0x81}).str("ni8").raw({0x90 | c.pages}).bytes;
        EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 6), head);
        size_t found = 0;
        // Each search starts one byte behind the start of the previous match, so fillers standing
        // next to each other are counted one by one.
        for (auto it = payload.begin(); (it = std::search(it, payload.end(), filler.begin(), filler.end())) != payload.end();
             ++it)
            ++found;
        EXPECT_EQ(found, c.fillers);
    }
}

TEST_F(NKSFiles, TruncatedAndDamagedFilesAreReadSafely)
{
    OTChunkNKS out(const_cast<unsigned char*>(kState), sizeof(kState), 7);
    out.name = "Whole";
    out.vendor = "V";
    ASSERT_TRUE(out.writeNKS(file("whole.nksf").c_str()));
    const Bytes whole = readBytes(file("whole.nksf"));

    // Cuts the file at every length from 0 to one byte short of whole, so that each field of the
    // container ends early once.
    for (size_t n = 0; n < whole.size(); ++n) {
        writeFile(file("cut.nksf"), Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
        OTChunkNKS cut(file("cut.nksf").c_str(), 7);
        void* data = nullptr;
        unsigned int length = 0;
        // The state chunk is last: a cut into it loses it whole; only the pad byte may go.
        EXPECT_EQ(cut.getChunk(&data, &length), n == whole.size() - 1) << n;
    }

    // A state chunk claiming more bytes than the file holds is not taken.
    const size_t pchk = whole.size() - 1 - 13 - 12;
    // The offset is counted back from the end: 1 pad byte, 13 bytes of state and the 12-byte
    // header. This check guards the count if the layout or kState changes.
    ASSERT_EQ(std::string(whole.begin() + static_cast<long>(pchk), whole.begin() + static_cast<long>(pchk) + 4), "PCHK");
    Bytes huge = whole;
    // So close to 2^32 that adding an offset of 16 or more in 32 bits wraps round to a small
    // number. The claim has to be checked against the bytes left in a way that can't overflow.
    putLe(huge, pchk + 4, 0xFFFFFFF0u);
    writeFile(file("huge.nksf"), huge);
    void* data = nullptr;
    unsigned int length = 0;
    EXPECT_FALSE(OTChunkNKS(file("huge.nksf").c_str(), 7).getChunk(&data, &length));

    // A chunk with a size below 4 is passed over; the state behind it is still found, and
    // metadata that is not a msgpack map leaves the fields empty.
    Bytes damaged(whole.begin(), whole.begin() + 12);
    // A size of 2 can't even cover the 4 version bytes; taking 4 from it unsigned would give a
    // huge payload.
    const Bytes junk{'J', 'U', 'N', 'K', 2, 0, 0, 0, 1, 0, 0, 0};
    damaged.insert(damaged.end(), junk.begin(), junk.end());
    // Size 7 is the version and three bytes of payload, followed by one pad byte. The payload
    // starts with 0xC1, a byte that msgpack never uses.
    const Bytes badInfo{'N', 'I', 'S', 'I', 7, 0, 0, 0, 1, 0, 0, 0, 0xC1, 0x93, 0, 0};
    damaged.insert(damaged.end(), badInfo.begin(), badInfo.end());
    // The RIFF size was copied with the first 12 bytes and is now larger than this image, yet the
    // state must still be found.
    damaged.insert(damaged.end(), whole.begin() + static_cast<long>(pchk), whole.end());
    writeFile(file("damaged.nksf"), damaged);
    OTChunkNKS read(file("damaged.nksf").c_str(), 7);
    EXPECT_TRUE(read.name.empty());
    ASSERT_TRUE(read.getChunk(&data, &length));
    EXPECT_EQ(length, 13u);

    // Metadata that ends inside a length field, as the file's last bytes: refused without
    // reading past them.
    for (const Bytes& info : {Bytes{0x81, 0xA4, 'n', 'a', 'm', 'e', 0xDA, 0x01},
                              Bytes{0x81, 0xA4, 'n', 'a', 'm', 'e', 0xDB, 0x00, 0x00, 0x01},
                              Bytes{0x81, 0xA4, 'n', 'a', 'm', 'e', 0xC8, 0x01}, Bytes{0xDC, 0x01}, Bytes{0xDF, 0, 0}}) {
        // Each image stops inside a big-endian length: 0xDA, 0xC8 and 0xDC announce two length
        // bytes and have one, 0xDB has three of four, 0xDF two of four.
        writeFile(file("cut-length.nksf"), metadataOnlyFile(info));
        const OTChunkNKS cutLength(file("cut-length.nksf").c_str(), 7);
        // This flag tells that the file could be read, not that its metadata was good; only the
        // missing file below leaves it false.
        EXPECT_TRUE(cutLength.readFromFile);
        EXPECT_TRUE(cutLength.name.empty());
    }

    OTChunkNKS missing(file("nothing-here.nksf").c_str(), 7);
    EXPECT_FALSE(missing.readFromFile);
    EXPECT_FALSE(missing.getChunk(&data, &length));

    // An owned state handed over for a borrowed one is freed once.
    OTChunkNKS owner(file("whole.nksf").c_str(), 7);
    owner.setChunk(const_cast<unsigned char*>(kState), 4);
    ASSERT_TRUE(owner.getChunk(&data, &length));
    EXPECT_EQ(length, 4u);
}

TEST_F(NKSFiles, AFailedWriteLeavesTheEarlierFileWholeAndAFinishedOneReplacesIt)
{
    OTChunkNKS out(const_cast<unsigned char*>(kState), sizeof(kState), 5);
    out.name = "Lead";
    const std::string path = file("a.nksf");
    ASSERT_TRUE(out.writeNKS(path.c_str()));
    const Bytes fresh = readBytes(path);

    const LimitedSave cut = saveOverUnderLimit(path, [&] { return out.writeNKS(path.c_str()); });
    // If the limit did not take hold, the write was no failed write and the three checks below
    // would prove nothing.
    ASSERT_TRUE(cut.limited);
    EXPECT_FALSE(cut.result);
    EXPECT_TRUE(cut.fileKept);
    EXPECT_TRUE(cut.folderKept);

    EXPECT_TRUE(out.writeNKS(path.c_str()));
    // Writing the same object twice must give the same bytes, so nothing that varies from run to
    // run may enter the file.
    EXPECT_EQ(readBytes(path), fresh);
    // Nothing else may be left in the folder, such as a working file of either write.
    EXPECT_EQ(folderEntries(root), std::vector<std::string>{"a.nksf"});
}

TEST_F(NKSFiles, MetadataAsksForNoMoreMemoryThanTheFileHolds)
{
    if (!alloc_guard::countsMalloc())
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    // 250-byte files whose metadata claims counts and lengths far beyond its bytes: a map, an
    // array and a string of 2^32 - 1, an array of arrays of 65535, and a map of 65535 pairs
    // behind a valid name.
    const std::vector<std::vector<int>> claims = {
        {0xDF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x81, 0xA9, 'b', 'a', 'n', 'k', 'c', 'h', 'a', 'i', 'n', 0xDD, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x81, 0xA4, 'n', 'a', 'm', 'e', 0xDB, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x9F, 0xDC, 0xFF, 0xFF, 0xDC, 0xFF, 0xFF, 0xDC, 0xFF, 0xFF},
        {0x82, 0xA4, 'n', 'a', 'm', 'e', 0xA1, 'x', 0xA5, 't', 'y', 'p', 'e', 's', 0xDE, 0xFF, 0xFF},
    };
    for (const std::vector<int>& claim : claims) {
        Bytes info(claim.begin(), claim.end());
        // 226 bytes of metadata and two 12-byte headers make 250. Nil is a valid element, so a
        // decoder of the array and map claims keeps going until the bytes run out, not just to the
        // first bad one.
        info.resize(250 - 12 - 12, 0xC0);  // nil elements up to 250 bytes
        const Bytes image = metadataOnlyFile(info);
        ASSERT_EQ(image.size(), 250u);
        writeFile(file("claims.nksf"), image);
        // Armed only around the reading, so that the allocations for building and writing the
        // image are not counted.
        alloc_guard::reset();
        alloc_guard::arm();
        const OTChunkNKS read(file("claims.nksf").c_str(), 7);
        alloc_guard::disarm();
        EXPECT_TRUE(read.readFromFile);
        // Room for ordinary buffers, but not for trusting a count: reserving 65535 elements of
        // just two bytes each would ask for 131070 bytes, twice the limit.
        EXPECT_LE(alloc_guard::largestRequest(), 64u * 1024u) << "claim starting " << claim[0];
    }
}

// ---------------------------------------------------------------- converters

class NKSConverters : public UniClientTest {
protected:
    std::string folder(const std::string& relative)
    {
        const std::string path = settings.path() + "/" + relative;
        fs::create_directories(path);
        return path;
    }
    // The order in which a folder is walked is unspecified. The tests here expect one file at
    // most; a comparison with more would have to sort first.
    std::vector<std::string> filesBelow(const std::string& path)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                found.push_back(entry.path().string());
        return found;
    }
    // Copies the state out, so that a later getChunk or a change of the plug-in can't alter the
    // bytes being compared.
    Bytes pluginState()
    {
        void* data = nullptr;
        const VstInt32 n = plugin->getChunk(&data);
        return Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + n);
    }
};

TEST_F(NKSConverters, NksToNksReloadsEachStateIntoItsFolderUnderTheOutput)
{
    const std::string source = folder("src/Bank");
    const std::string output = folder("out");
    folder("out/Bank");
    plugin->getSlot(0).allocNewFX(FX_LOOPER, false);
    Bytes state = pluginState();
    OTChunkNKS song(state.data(), static_cast<unsigned int>(state.size()), 1);
    song.name = "Song";
    song.vendor = "V";
    ASSERT_TRUE(song.writeNKS((source + "/Song.nksf").c_str()));
    OTChunkNKS empty(nullptr, 0, 1);
    ASSERT_TRUE(empty.writeNKS((source + "/Empty.nksf").c_str()));
    // The slot is changed after the state was saved. Finding the looper in it again below proves
    // that the converter loaded the state from the file.
    plugin->getSlot(0).allocNewFX(FX_REVERB, false);

    plugin->OTNKS2NKS((settings.path() + "/src").c_str(), output.c_str());
    // Empty.nksf has no state to load, so no output file is made for it.
    EXPECT_EQ(filesBelow(output), std::vector<std::string>{output + "/Bank/Song.nksf"});
    EXPECT_EQ(plugin->getSlot(0).getEffect()->type, static_cast<int>(FX_LOOPER));
    EXPECT_EQ(plugin->getCurrentPresetName(), "Song");

    OTChunkNKS result((output + "/Bank/Song.nksf").c_str(), 1);
    EXPECT_EQ(result.name, "Song");
    void* data = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(result.getChunk(&data, &length));
    // Song is the only file with a state, so after the run the plug-in still holds what was
    // written to the result.
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + length), pluginState());
    const Bytes pages = find(parse(readBytes(output + "/Bank/Song.nksf")), "NICA")->payload;
    // Byte 5 follows the map byte and the four bytes of the key; 0x92 is an array of two.
    EXPECT_EQ(pages[5], 0x92);  // the plug-in's two pages
}

TEST_F(NKSConverters, PresetsBecomeNksFilesAndMissingOnesAreListed)
{
    // The folder's name is part of the test: what follows "Presets By " is expected below as the
    // author and as the second entry of the bank chain.
    const std::string source = folder("presets/Presets By Quorrin");
    const std::string output = folder("out");
    folder("out/Presets By Quorrin");
    const std::string preset = source + "/Lead.otpg";
    plugin->save(preset.c_str(), -1, "otpg", "Plexima", nullptr);
    const Bytes presetBytes = readBytes(preset);
    ASSERT_GT(presetBytes.size(), 20u);

    plugin->OTChunk2OTChunkNKS((settings.path() + "/presets").c_str(), output.c_str());
    const std::string made = output + "/Presets By Quorrin/Lead.nksfx";
    EXPECT_EQ(filesBelow(output), std::vector<std::string>{made});
    OTChunkNKS result(made.c_str(), 1);
    EXPECT_EQ(result.author, "Quorrin");
    EXPECT_EQ(result.name, "Lead");
    EXPECT_EQ(result.vendor, "Orvik Tone");
    EXPECT_EQ(result.deviceType, "FX");
    EXPECT_EQ(result.bankchain, (std::vector<std::string>{"Plexima", "Quorrin"}));
    void* data = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(result.getChunk(&data, &length));
    // The state chunk holds the preset file byte for byte, as it was on disk.
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + length), presetBytes);

    // The list is shared by the whole program and outlives a test. It is cleared before the call
    // so that only this run's entries are compared, and again at the end for later tests.
    s_MissingNKS.clear();
    const std::string second = folder("out2");
    // The second folder is empty, so the preset has no NKS counterpart there: its full path goes
    // into the list and no file is written.
    plugin->OTChunk2OTChunkNKS2((settings.path() + "/presets").c_str(), folder("nks").c_str(), second.c_str());
    EXPECT_EQ(s_MissingNKS, std::vector<std::string>{preset});
    EXPECT_TRUE(filesBelow(second).empty());
    s_MissingNKS.clear();
}

// What reading an NKS file wrote to standard output and to standard error, each captured into a
// file of its own in the folder, and the name field it read.
namespace {

// While captured is false the file was not read, so callers must check it before they trust the
// other fields.
struct ReadOutput {
    bool captured = false;
    std::string name, out, err;
};

// Redirects descriptors 1 and 2 themselves, which catches output from C streams, C++ streams and
// direct writes alike. The files lie in the caller's folder and go away with it.
ReadOutput readCapturingOutput(const std::string& nks, const std::string& folder)
{
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
    // Text still buffered from before would otherwise be flushed into the capture files and be
    // taken for the reader's.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ReadOutput result;
    // dup2 returns the target descriptor on success. The chain stops at the first failure, so
    // nothing is redirected unless both copies and both files are there.
    result.captured = savedOut >= 0 && savedErr >= 0 && out >= 0 && err >= 0 && dup2(out, 1) == 1 &&
                      dup2(err, 2) == 2;
    if (result.captured) {
        OTChunkNKS read(nks.c_str(), 1);
        result.name = read.name;
        // Must happen before the descriptors are put back, or buffered output of the reader would
        // go to the real streams and be missing from the result.
        std::fflush(stdout);
        std::fflush(stderr);
    }
    // Outside the condition on purpose of order: standard output may already be redirected when
    // the second dup2 fails, and the test's own reports need it back.
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {savedOut, savedErr, out, err})
        close(fd);
    const Bytes outBytes = readBytes(outPath), errBytes = readBytes(errPath);
    result.out.assign(outBytes.begin(), outBytes.end());
    result.err.assign(errBytes.begin(), errBytes.end());
    return result;
}

} // namespace

// Reading a file prints its decoded metadata, the whole object, on one line of standard error
// (standard output stays a host's own).
TEST_F(NKSFiles, TheDecodedMetadataIsPrintedOnALineOfStandardError)
{
    ByteImage info;
    // A map of three pairs. The key x belongs to no field of the reader, yet it must appear on the
    // line, since the whole object is printed.
    info.raw({0x83}).str("name").str("Pad").str("types").raw({0x91, 0x92}).str("Keys").str("Soft");
    info.str("x").raw({0x07});
    writeFile(file("meta.nksf"), metadataOnlyFile(info.bytes));

    const ReadOutput read = readCapturingOutput(file("meta.nksf"), root);
    ASSERT_TRUE(read.captured);
    EXPECT_EQ(read.name, "Pad");
    EXPECT_EQ(read.err, "{\"name\"=>\"Pad\", \"types\"=>[[\"Keys\", \"Soft\"]], \"x\"=>7}\n");
    EXPECT_TRUE(read.out.empty());
}

// A file's strings may hold any byte. On the printed line a line break, a terminal's escape
// sequence, DEL and a byte of no UTF-8 character are written out as \xHH, so the line stays one
// line and nothing in it drives the terminal; plain text and UTF-8 letters stay as they are. The
// fields read keep the bytes as the file has them.
TEST_F(NKSFiles, StrayBytesOfTheMetadataAreWrittenOutOnItsLine)
{
    ByteImage info;
    info.raw({0x84}).str("name").str("Pad\nTwo").str("author").str("\x1b[31mRed\x7f");
    // C3 AB is one valid two-byte UTF-8 letter, while FF never occurs in UTF-8. A C++ hex escape
    // swallows all hex digits behind it, so no digit or letter from a to f may directly follow one
    // here.
    info.str("comment").str("Zo\xc3\xab \xff").str("k\ty").str("plain");
    writeFile(file("stray.nksf"), metadataOnlyFile(info.bytes));

    const ReadOutput read = readCapturingOutput(file("stray.nksf"), root);
    ASSERT_TRUE(read.captured);
    EXPECT_EQ(read.name, "Pad\nTwo");
    EXPECT_EQ(read.err, "{\"name\"=>\"Pad\\x0aTwo\", \"author\"=>\"\\x1b[31mRed\\x7f\", "
                        "\"comment\"=>\"Zo\xc3\xab \\xff\", \"k\\x09y\"=>\"plain\"}\n");
    // Fatal, because size() - 1 on an empty string would wrap round.
    ASSERT_FALSE(read.err.empty());
    // Takes off the closing line break, the one control byte allowed. The loop then reads unsigned
    // bytes, so the UTF-8 letter's C3 and AB count as large values and pass.
    const std::string line = read.err.substr(0, read.err.size() - 1);
    for (unsigned char c : line)
        EXPECT_TRUE(c >= 0x20 && c != 0x7f && c != 0xff) << "byte " << static_cast<int>(c) << " reached the line";
    EXPECT_TRUE(read.out.empty());
}
