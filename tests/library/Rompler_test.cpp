// Romplers: ROM files round trip and damaged files, zone lists in chunks, lookups and the
// key-by-velocity map, zones from files named after their root keys, gap filling and the
// all-zone sample operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "OTLib/audiofile/OTRompler.h"
#include "OTLib/base/OTStreamChunk.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

// Builds small romplers in memory, sends them through ROM files, chunk words and WAV folders, and
// compares what comes back zone by zone. Each test owns its OTRompler objects and works on the
// OTSampleZone pointers that addZone hands out, so a zone can be edited after it has joined the
// list. Helpers create zones with known frames and compare two zone lists, which lets the round
// trip, damage and chunk tests use the same two-zone fixture. The later tests need no ROM file:
// they check key and velocity lookups, range edits and operations that run over the whole zone
// list. Files go below the temporary folder of the base fixture.
class RomplerTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
    }
};

// An empty r makes the zone mono, because load then gets a null right channel. For stereo, r must
// hold at least as many frames as l, since the length passed is that of l alone. The returned
// pointer is the entry in the rompler's own list.
OTSampleZone* addMemoryZone(OTRompler& rom, int low, int high, std::vector<short> l, std::vector<short> r,
                            const char* name)
{
    OTSampleZone* zone = rom.addZone(low, high, nullptr);
    zone->sample.load(l.data(), r.empty() ? nullptr : r.data(), int(l.size()), 22050.0f);
    zone->sample.name = name;
    return zone;
}

// Two zones: a stereo one with every field set, and a mono one.
void fillTwoZones(OTRompler& rom)
{
    // Values differ from field to field, so two fields swapped on the way through a file show up
    // in the comparison. The tune of -0.25 is exact in binary and can be compared without a
    // tolerance.
    OTSampleZone* a = addMemoryZone(rom, 36, 59, {1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}, "low");
    a->lowVelocity = 10;
    a->highVelocity = 90;
    a->rootKey = 48;
    a->spare = 77;
    a->tune = -0.25f;
    a->sample.loopStart = 1;
    a->sample.loopEnd = 4;
    a->sample.loopOn = true;
    a->sample.embedded = true;
    addMemoryZone(rom, 60, 96, {100, -100, 200}, {}, "high");
}

// Compares key and velocity bounds, tuning, loop, rate, name and every frame, but neither the
// sample's path nor its embedded flag. The ASSERT on the zone count returns from this helper
// before b.zones could be indexed past its end; the calling test still runs on.
void expectSameZones(const OTRompler& a, const OTRompler& b)
{
    ASSERT_EQ(a.zones.size(), b.zones.size());
    for (size_t i = 0; i < a.zones.size(); ++i) {
        const OTSampleZone& x = *a.zones[i];
        const OTSampleZone& y = *b.zones[i];
        EXPECT_EQ(x.lowKey, y.lowKey);
        EXPECT_EQ(x.highKey, y.highKey);
        EXPECT_EQ(x.lowVelocity, y.lowVelocity);
        EXPECT_EQ(x.highVelocity, y.highVelocity);
        EXPECT_EQ(x.rootKey, y.rootKey);
        EXPECT_EQ(x.spare, y.spare);
        EXPECT_EQ(x.tune, y.tune);
        EXPECT_EQ(x.sample.loopStart, y.sample.loopStart);
        EXPECT_EQ(x.sample.loopEnd, y.sample.loopEnd);
        EXPECT_EQ(x.sample.loopOn, y.sample.loopOn);
        EXPECT_EQ(x.sample.sampleRate, y.sample.sampleRate);
        EXPECT_EQ(x.sample.name, y.sample.name);
        // This has to stop the helper on a mismatch, because the frame loop below runs to x's
        // length and reads y at the same index.
        ASSERT_EQ(x.sample.length, y.sample.length);
        EXPECT_EQ(x.sample.right == nullptr, y.sample.right == nullptr);
        for (int f = 0; f < x.sample.length; ++f) {
            EXPECT_EQ(x.sample.left[f], y.sample.left[f]);
            // The check above does not stop on a mono and stereo mismatch, so both channels are
            // tested before either is read.
            if (x.sample.right && y.sample.right) {
                EXPECT_EQ(x.sample.right[f], y.sample.right[f]);
            }
        }
    }
}

// Reads the word at a word index, not a byte offset, in the machine's own byte order. The caller
// must make sure the file holds at least 4 * index + 4 bytes. Copying avoids an unaligned or
// wrongly typed read.
uint32_t fileWord(const audiotest::Bytes& bytes, size_t index)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + 4 * index, 4);
    return w;
}

TEST_F(RomplerTest, RomFileRoundTripKeepsZonesAndTheOwnersEmbeddedFlags)
{
    OTRompler rom;
    fillTwoZones(rom);
    rom.romFlag = 1;
    const std::string file = path("Strings.otr");
    ASSERT_TRUE(rom.saveOTRom(file.c_str()));
    // The owner's choices survive the save: zone 0 embeds its sample, zone 1 does not.
    EXPECT_TRUE(rom.zones[0]->sample.embedded);
    EXPECT_FALSE(rom.zones[1]->sample.embedded);

    const audiotest::Bytes bytes = audiotest::readBytes(file);
    ASSERT_EQ(bytes.size() % 4, 0u);
    // Word 0 counts the whole file in words, itself included. The zone count stands in word 5 and
    // the first zone begins at word 6 with its low key, offsets that the damaged-file test relies
    // on.
    EXPECT_EQ(fileWord(bytes, 0), bytes.size() / 4);
    EXPECT_EQ(fileWord(bytes, 2), floatWord(1.0f));
    EXPECT_EQ(fileWord(bytes, 3), floatWord(44100.0f));
    EXPECT_EQ(fileWord(bytes, 4), 26101977u);
    EXPECT_EQ(fileWord(bytes, 5), 2u);
    EXPECT_EQ(fileWord(bytes, 6), 36u);
    // The mono zone is written with its samples too.
    const Words zone1Start = {60, 96, 0, 127, 60, 0, floatWord(0.0f), 0xE6D0324A, 1, 3, 1};
    // Searching for the pattern spares working out where zone 1 starts, which depends on how many
    // words zone 0's name and frames take up.
    auto it = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(zone1Start.data()),
                          reinterpret_cast<const uint8_t*>(zone1Start.data() + zone1Start.size()));
    EXPECT_NE(it, bytes.end());

    OTRompler back;
    ASSERT_TRUE(back.loadOTRom(file.c_str()));
    EXPECT_EQ(back.name, "Strings");
    EXPECT_EQ(back.romFlag, 1);
    expectSameZones(rom, back);
    EXPECT_EQ(back.zones[0]->sample.right != nullptr, true);
    EXPECT_EQ(back.zones[1]->sample.right, nullptr);
}

TEST_F(RomplerTest, DamagedRomFilesAreRefusedAndLoseNothing)
{
    OTRompler source;
    fillTwoZones(source);
    const std::string file = path("good.otr");
    ASSERT_TRUE(source.saveOTRom(file.c_str()));
    const audiotest::Bytes good = audiotest::readBytes(file);

    struct Case {
        const char* what;
        audiotest::Bytes bytes;
    };
    std::vector<Case> cases;
    audiotest::Bytes wrongType = good;
    wrongType[16] ^= 0x01;
    cases.push_back({"type word", wrongType});
    // The second zone is the last thing in the file, so dropping 12 bytes takes three words from
    // its end while the header and first zone stay whole.
    cases.push_back({"cut inside the second zone", audiotest::Bytes(good.begin(), good.end() - 12)});
    // Twenty bytes are words 0 to 4: the type word is still there, but the zone count in word 5 is
    // gone.
    cases.push_back({"header only", audiotest::Bytes(good.begin(), good.begin() + 20)});
    audiotest::Bytes huge = good;
    // The offset is 24 bytes of header, 28 of zone fields and 8 to the sample's third word, so
    // byte 60. On a little-endian machine the count of 5 becomes 0x7F0000FF, huge but still
    // positive as a signed int.
    huge[6 * 4 + 7 * 4 + 8] = 0xFF;  // first zone's frame count
    huge[6 * 4 + 7 * 4 + 11] = 0x7F;
    cases.push_back({"frame count beyond the file", huge});

    for (const Case& c : cases) {
        const std::string damaged = path("damaged.otr");
        audiotest::writeBytes(damaged, c.bytes);
        OTRompler rom;
        // The rompler starts with a zone and a name of its own, so a load that fails halfway would
        // be caught if it had already cleared or replaced either.
        addMemoryZone(rom, 1, 2, {9, 9}, {}, "kept");
        rom.name = "Mine";
        RecordedNotices notices;
        EXPECT_FALSE(rom.loadOTRom(damaged.c_str())) << c.what;
        const auto texts = noticeTexts(notices);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "loading ROM file from " + damaged + " failed"), texts.end())
            << c.what;
        ASSERT_EQ(rom.zones.size(), 1u) << c.what;
        EXPECT_EQ(rom.zones[0]->sample.name, "kept");
        EXPECT_EQ(rom.name, "Mine");
    }

    // A zone count that runs past the file ends the list where the file ends.
    audiotest::Bytes longCount = good;
    // Byte 20 is the low byte of the zone count, which now claims 9 zones where 2 follow.
    longCount[20] = 9;
    audiotest::writeBytes(path("count.otr"), longCount);
    OTRompler rom;
    EXPECT_TRUE(rom.loadOTRom(path("count.otr").c_str()));
    expectSameZones(source, rom);

    RecordedNotices notices;
    EXPECT_FALSE(rom.loadOTRom(path("absent.otr").c_str()));
    EXPECT_EQ(noticeTexts(notices), std::vector<std::string>{"loading ROM file from " + path("absent.otr") + " failed"});
    EXPECT_EQ(rom.zones.size(), 2u);
    EXPECT_FALSE(rom.saveOTRom((folder + "/missing/x.otr").c_str()));
}

TEST_F(RomplerTest, ZoneListsInChunksAndMissingFiles)
{
    OTRompler rom;
    fillTwoZones(rom);
    // The second zone is not marked embedded and has no file behind it. Its frames must travel in
    // the words for the comparison below to succeed.
    rom.setZonesToChunkSave(true);
    const Words words = blockWords(rom);
    EXPECT_EQ(words[0], 2u);

    OTRompler back;
    addMemoryZone(back, 0, 0, {1}, {}, "replaced");
    // Set to 1 beforehand so that the 0 found after reading is known to come from the read.
    back.romFlag = 1;
    EXPECT_EQ(readWords(back, words, false).result, 1);
    EXPECT_EQ(back.romFlag, 0);  // a memory chunk's tempo is 120
    expectSameZones(rom, back);

    OTRompler skipper;
    addMemoryZone(skipper, 0, 0, {1}, {}, "stays");
    // Skipping must consume exactly as many words as a real read, or whatever follows the zone
    // list in a chunk would be read from the wrong place. The reader's own zone stays.
    const ReadResult skipped = readWords(skipper, words, true);
    EXPECT_EQ(skipped.consumed, words.size());
    ASSERT_EQ(skipper.zones.size(), 1u);

    // A zone whose file is gone stays with an empty sample, reported once.
    ASSERT_TRUE(writeWav16(path("gone.wav"), 1, {1, 2, 3}));
    OTRompler byPath;
    std::string file = path("gone.wav");
    byPath.addZone(40, 41, file.data());
    // Without setZonesToChunkSave the words carry the sample's path, so the reader needs the file,
    // which is removed only after the block is written.
    const Words pathWords = blockWords(byPath);
    std::filesystem::remove(file);
    OTRompler reader;
    RecordedNotices notices;
    readWords(reader, pathWords, false);
    EXPECT_EQ(noticeTexts(notices), std::vector<std::string>{"TODO CHUNK ERROR"});
    ASSERT_EQ(reader.zones.size(), 1u);
    EXPECT_EQ(reader.zones[0]->lowKey, 40);
    EXPECT_EQ(reader.zones[0]->sample.length, 0);
    EXPECT_EQ(reader.zones[0]->sample.path, file);

    OTRompler none;
    // A negative zone count reads as an empty list and still reports success.
    EXPECT_EQ(readWords(none, Words{uint32_t(-3)}, false).result, 1);
    EXPECT_TRUE(none.zones.empty());
}

// Two velocity layers over keys 40 to 60, soft 0 to 63 and loud 64 to 100: every bound belongs to
// its zone, in the lookup and in the map alike.
TEST_F(RomplerTest, AZonesKeyAndVelocityBoundsAreItsOwn)
{
    OTRompler rom;
    OTSampleZone* soft = rom.addZone(40, 60, nullptr);
    soft->lowVelocity = 0;
    soft->highVelocity = 63;
    OTSampleZone* loud = rom.addZone(40, 60, nullptr);
    loud->lowVelocity = 64;
    loud->highVelocity = 100;
    // Static because 128 * 128 pointers are a lot for a stack frame. It therefore outlives the
    // test body, and the fill clears pointers left by an earlier run, as with a repeated test.
    static OTSampleZone* map[128][128];
    std::fill(&map[0][0], &map[0][0] + 128 * 128, nullptr);
    rom.createMap(map);
    struct Case {
        int key, velocity;
        OTSampleZone* zone;
    };
    const Case cases[] = {{40, 0, soft},    {60, 63, soft},   {50, 63, soft},    {50, 64, loud},
                          {50, 100, loud},  {60, 100, loud},  {50, 101, nullptr}, {39, 63, nullptr},
                          {61, 64, nullptr}, {40, 100, loud}};
    for (const Case& c : cases) {
        EXPECT_EQ(rom.getZoneByKey(c.key, c.velocity), c.zone) << c.key << "/" << c.velocity;
        EXPECT_EQ(map[c.key][c.velocity], c.zone) << c.key << "/" << c.velocity;
    }
}

// Where zones overlap, the lookup returns the first match in list order, while in the map a later
// zone overwrites an earlier one. At key 60 and velocity 100 both zones match, so the lookup gives
// first and the map second. Without a velocity argument the lookup goes by key alone: key 75 finds
// second, although velocity 10 there finds nothing.
TEST_F(RomplerTest, LookupsAndTheMapDisagreeOnOverlapsAsDesigned)
{
    OTRompler rom;
    OTSampleZone* first = rom.addZone(50, 70, nullptr);
    OTSampleZone* second = rom.addZone(60, 80, nullptr);
    second->lowVelocity = 64;
    EXPECT_EQ(rom.getZoneByKey(60, 100), first);
    EXPECT_EQ(rom.getZoneByKey(75, 100), second);
    EXPECT_EQ(rom.getZoneByKey(75, 10), nullptr);
    EXPECT_EQ(rom.getZoneByKey(75), second);
    EXPECT_EQ(rom.getZoneByKey(90), nullptr);

    static OTSampleZone* map[128][128];
    std::fill(&map[0][0], &map[0][0] + 128 * 128, nullptr);
    second->highKey = 200;  // outside 0..127 is left out
    rom.createMap(map);
    EXPECT_EQ(map[60][100], second);
    EXPECT_EQ(map[60][10], first);
    EXPECT_EQ(map[127][127], second);
    EXPECT_EQ(map[49][0], nullptr);

    rom.delZone(first);
    OTSampleZone stranger;
    // A zone that is not in the list is ignored. This one lives on the stack, so deleting it would
    // be an error.
    rom.delZone(&stranger);
    EXPECT_EQ(rom.zones.size(), 1u);
    // Moves both bounds and the root key: low 60 to 58, high 200 to 198, root 60 to 58. Nothing is
    // clamped to 127 here.
    rom.moveZones(-2);
    EXPECT_EQ(second->lowKey, 58);
    EXPECT_EQ(second->rootKey, 58);
    rom.moveRootNotes(5);
    EXPECT_EQ(second->rootKey, 63);
    // The sign picks the edge that grows: -1 lowers the low key from 58 to 57, and 1 raises the
    // high key from 198 to 199.
    rom.addZoneRange(-1);
    rom.addZoneRange(1);
    EXPECT_EQ(second->lowKey, 57);
    EXPECT_EQ(second->highKey, 199);
}

TEST_F(RomplerTest, ImportTakesRootKeysFromFileNames)
{
    const std::string in = folder + "/in/";
    std::filesystem::create_directory(in);
    const struct {
        // The key is 12 * (octave + 1) plus the note's step, in either letter case. So c3 is 12 *
        // 4 = 48, a-1 is 0 + 9 = 9, h4 is 60 + 11 = 71 with h as the German name for B, and g9 is
        // 120 + 7 = 127.
        const char* file;
        int key;
    } named[] = {{"Piano_c3.wav", 48}, {"x_a-1.WAV", 9}, {"x_C3.wav", 36 + 12}, {"c#3.wav", 49},
                 {"Bass_h4.wav", 71}, {"g9.wav", 127}};
    for (const auto& n : named)
        ASSERT_TRUE(writeWav16(in + n.file, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(writeWav16(in + "loop.aif", 1, {1, 2}));
    audiotest::writeBytes(in + "broken_d3.wav", audiotest::Bytes(30, 7));

    OTRompler rom;
    rom.importByRootkeyName(in.c_str());
    // Six named files and the broken one make seven; the .aif file gets no zone.
    ASSERT_EQ(rom.zones.size(), 7u);
    for (const auto& n : named) {
        const std::string stem = std::string(n.file).substr(0, std::string(n.file).find('.'));
        auto it = std::find_if(rom.zones.begin(), rom.zones.end(),
                               [&](OTSampleZone* z) { return z->sample.name == stem; });
        ASSERT_NE(it, rom.zones.end()) << n.file;
        EXPECT_EQ((*it)->lowKey, n.key) << n.file;
        EXPECT_EQ((*it)->highKey, n.key) << n.file;
        EXPECT_EQ((*it)->rootKey, n.key) << n.file;
        EXPECT_EQ((*it)->sample.length, 4) << n.file;
    }
    // A file that does not load still gets its zone.
    auto broken = std::find_if(rom.zones.begin(), rom.zones.end(), [](OTSampleZone* z) { return z->lowKey == 50; });
    ASSERT_NE(broken, rom.zones.end());
    EXPECT_EQ((*broken)->sample.length, 0);

    // Filling the gaps: the ranges do not depend on the order the folder listed the files in,
    // except which of the two zones on key 48 comes first and takes the gap below.
    rom.mapDown();
    std::vector<int> lowsOn48;
    for (OTSampleZone* zone : rom.zones) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(zone) % 32, 0u);
        const int key = zone->rootKey;
        EXPECT_EQ(zone->highKey, key) << key;
        if (key == 48) {
            lowsOn48.push_back(zone->lowKey);
            continue;
        }
        // Each zone keeps its root as high key and reaches down to just above the next lower root.
        // Over roots 9, 48, 48, 49, 50, 71 and 127, the zone on 9 goes down to 0, the one on 71 to
        // 51 and the one on 127 to 72, while 49 and 50 have no gap to take.
        EXPECT_EQ(zone->lowKey, key == 9 ? 0 : key == 71 ? 51 : key == 127 ? 72 : key) << key;
    }
    std::sort(lowsOn48.begin(), lowsOn48.end());
    EXPECT_EQ(lowsOn48, (std::vector<int>{10, 48}));
}

TEST_F(RomplerTest, GapFillingIsTheSameWhateverTheZoneOrder)
{
    // Both zones start as 10 to 20 and 30 to 40. mapDown gives the gap to the upper zone, mapUp to
    // the lower one, and mapEqual splits it. All three stretch the top zone to 127, but mapUp
    // leaves the lowest key at 10.
    struct Case {
        const char* what;
        void (OTRompler::*op)();
        int low1, high1, low2, high2;
    } cases[] = {{"mapDown", &OTRompler::mapDown, 0, 20, 21, 127},
                 {"mapUp", &OTRompler::mapUp, 10, 29, 30, 127},
                 {"mapEqual", &OTRompler::mapEqual, 0, 25, 26, 127}};
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            OTRompler rom;
            OTSampleZone* a = nullptr;
            OTSampleZone* b = nullptr;
            if (reversed) {
                b = rom.addZone(30, 40, nullptr);
                a = rom.addZone(10, 20, nullptr);
            } else {
                a = rom.addZone(10, 20, nullptr);
                b = rom.addZone(30, 40, nullptr);
            }
            (rom.*c.op)();
            EXPECT_EQ(a->lowKey, c.low1) << c.what << reversed;
            EXPECT_EQ(a->highKey, c.high1) << c.what << reversed;
            EXPECT_EQ(b->lowKey, c.low2) << c.what << reversed;
            EXPECT_EQ(b->highKey, c.high2) << c.what << reversed;
        }
    }
    // An odd gap of 9 keys: 5 to the lower zone, 4 to the upper one.
    OTRompler rom;
    OTSampleZone* low = rom.addZone(50, 50, nullptr);
    OTSampleZone* high = rom.addZone(60, 60, nullptr);
    rom.mapEqual();
    EXPECT_EQ(low->highKey, 55);
    EXPECT_EQ(high->lowKey, 56);
}

TEST_F(RomplerTest, AllZoneSampleOperations)
{
    OTRompler rom;
    OTSampleZone* a = addMemoryZone(rom, 0, 10, {8000, -4000, 0, 0, 0, 0}, {}, "Piano soft");
    OTSampleZone* b = addMemoryZone(rom, 11, 20, {-16000, 2000, 0, 0}, {16000, 0, 0, 0}, "Piano loud");
    rom.multiNormalize();
    // One factor serves all zones, taken from the loudest frame in any zone or channel, here
    // 16000. Zone a peaks at 8000 and ends at 16219, half of full level, so the balance between
    // zones is kept.
    const float factor = 32439.33f / 16000.0f;  // about 2.03
    EXPECT_EQ(a->sample.left[0], short(8000 * factor));
    EXPECT_EQ(b->sample.left[0], short(-16000 * factor));
    EXPECT_EQ(b->sample.right[0], short(16000 * factor));

    rom.selectByText("loud");
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(b->selected);
    // Applies to the whole list whatever the selection: zone a was just left unselected and is
    // tuned all the same.
    rom.setTuneAll(0.5f);
    rom.setLoop(true);
    EXPECT_EQ(a->tune, 0.5f);
    EXPECT_TRUE(b->sample.loopOn);

    a->sample.loopEnd = 6;
    b->sample.loopEnd = 2;
    // Cuts each zone at its own loop end, so a keeps its 6 frames and b drops from 4 to 2. The
    // cuts that follow take one frame per zone from either end, and b may shrink to nothing.
    rom.crop();
    EXPECT_EQ(a->sample.length, 6);
    EXPECT_EQ(b->sample.length, 2);
    rom.cutEnd(1);
    EXPECT_EQ(a->sample.length, 5);
    EXPECT_EQ(b->sample.length, 1);
    rom.cutStart(1);
    EXPECT_EQ(a->sample.length, 4);
    EXPECT_EQ(a->sample.left[0], short(-4000 * factor));
    EXPECT_EQ(b->sample.length, 0);

    RecordedNotices notices;
    rom.xfade(2, 0);  // neither loop is long enough
    EXPECT_EQ(notices.requests.size(), 2u);

    // Loops snap to each zone's own crossings.
    OTRompler loops;
    OTSampleZone* ref = addMemoryZone(loops, 0, 0, {-1, 1, -1, 1, -1, 1}, {}, "ref");
    // The signal rises through zero at frame 3, from -1 to 1, and at frame 6, from -2 to 3. Those
    // are the next such crossings above the reference's loop points 1 and 4, and the loop lands on
    // them.
    OTSampleZone* other = addMemoryZone(loops, 1, 1, {1, 1, -1, 1, 1, -2, 3, 1}, {}, "other");
    ref->sample.loopStart = 1;
    ref->sample.loopEnd = 4;
    other->sample.loopEnd = 8;
    loops.setLoopAll(ref);
    EXPECT_EQ(other->sample.loopStart, 3);
    EXPECT_EQ(other->sample.loopEnd, 6);
    EXPECT_EQ(ref->sample.loopStart, 1);

    // Extract and reload: a zone whose file is missing is listed and keeps its data.
    const std::string out = folder + "/out";
    std::filesystem::create_directory(out);
    loops.extractFiles(out.c_str());
    EXPECT_TRUE(std::filesystem::exists(out + "/ref.wav"));
    std::filesystem::remove(out + "/other.wav");
    // Changes the frame in memory after the extraction, so getting -1 back proves that the data
    // was read from the file.
    ref->sample.left[0] = 5;
    std::string missing;
    loops.reaload(out.c_str(), missing);
    // The list holds the full path with the extension in capitals and a line break after the name.
    EXPECT_EQ(missing, out + "/other.WAV\n");
    EXPECT_EQ(ref->sample.left[0], -1);
    EXPECT_EQ(other->sample.length, 8);
}

}  // namespace
