// The preset database: database files against golden words worked out from the file table
// (and an independent python reader), the folder scan over a temporary preset tree, the tag
// and author lists, the comparators and the rewriting of a preset's description.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/resource.h>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "PresetDbTestSupport.h"
#include "support/FolderSyncFails.h"

namespace {

using namespace presetdbtest;
namespace fs = std::filesystem;

// A description block of the given version: the name only up to 11001, the fourth tag from
// 11001, the folder from 11003.
Words block(int version, const std::string& name, const std::string& author, const std::vector<std::string>& tags,
            unsigned int rating)
{
    Words w = {static_cast<unsigned int>(version)};
    if (version <= 11001)
        text(w, name);
    text(w, author);
    for (std::size_t k = 0; k < 3; ++k)
        text(w, tags[k]);
    if (version >= 11001)
        text(w, tags[3]);
    w.push_back(rating);
    if (version >= 11003)
        text(w, "Elsewhere");
    return w;
}

class PresetStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useApplicationIdentity();
        root = folder.path + "/presets/";
        fs::create_directories(root);
        ASSERT_TRUE(setkeyvalue("presetpath0", root.c_str()));
    }

    void preset(const std::string& relative, const Words& words)
    {
        fs::create_directories(fs::path(root + relative).parent_path());
        writeWords(root + relative, words);
    }

    // The standard tree: two banks, presets with and without description, a foreign file, a
    // file of another extension, a hidden file and a file outside the banks.
    void standardTree()
    {
        preset("Pads/Bright Pad.otpg", presetFile({1, 2, 3}));
        preset("Pads/Warm.otpg", presetFile({4}, block(11003, "", "Ann", {"soft", "warm", "soft", "dark"}, 3)));
        preset("Pads/notes.txt", presetFile({5}));
        preset("Pads/junk.otpg", {6, 16, 0, 0, 12345, 0});
        preset("Pads/.hidden.otpg", presetFile({7}));
        preset("Leads/old.otpg", presetFile({8}, block(11000, "Old Lead", "bob", {"a", "b", "c", ""}, 2)));
        preset("Leads/rom.otpg", {5, 16, 0, 0, OTChunk::kTypeAccepted3});
        preset("loose.otpg", presetFile({9}));
    }

    std::map<std::string, const OTPresetDescription*> byFileName(const OTPresetStorage& s)
    {
        std::map<std::string, const OTPresetDescription*> m;
        for (std::uint32_t k = 0; k < s.descriptionCount; ++k)
            m[s.descriptions[k].fileName] = &s.descriptions[k];
        return m;
    }

    static std::map<std::string, std::vector<std::uint32_t>> entries(const std::vector<OTTagListEntry>& list,
                                                                     std::uint32_t count)
    {
        std::map<std::string, std::vector<std::uint32_t>> m;
        for (std::uint32_t k = 0; k < count; ++k)
            m[list[k].name] = list[k].presets;
        return m;
    }

    TemporaryFolder folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", (folder.path + "/config").c_str()};
    RecordedNotices notices;
    std::string root;
};

TEST_F(PresetStorageTest, DatabaseFilesMatchTheirGoldenWords)
{
    // The text layout itself, from the examples: Pad is 3 and P, a, d, one pad byte.
    Words pad;
    text(pad, "Pad");
    text(pad, "Warm");
    text(pad, "");
    EXPECT_EQ(pad, (Words{3, 0x00646150, 4, 0x6D726157, 0}));

    OTPresetStorage empty;
    ASSERT_TRUE(empty.createDatabaseFile());
    const std::string db = root + "db.ot";
    EXPECT_EQ(readWords(db), (Words{7, 16, kTempo120, kRate44100, 26101977, 1, 646464353}));

    preset("Pads/Pad.otpg", presetFile({1, 2}));
    OTLIB::randStart = 100000;  // one step: 1680700000, r = 0.8913, 2.94 picks the third word
    ASSERT_TRUE(empty.createDatabaseFile());
    Words expected = header(0);
    expected.push_back(1);
    expected.push_back(54398725);
    for (const char* t : {"Pad.otpg", "Pads", "Orvik Tone", "Pads", "", "Komisch", ""})
        text(expected, t);
    expected.push_back(0);
    expected.push_back(646464353);
    expected[0] = static_cast<unsigned int>(expected.size());
    EXPECT_EQ(readWords(db), expected);
    EXPECT_EQ(OTLIB::randStart.load(), 1680700000);
    EXPECT_EQ(pythonRead(folder.path, "db", db),
              (std::vector<std::string>{"header 25 16 120 44100 26101977 bytes 100", "first 1",
                                        "record 54398725 Pad.otpg|Pads|Orvik Tone|Pads||Komisch| 0", "end",
                                        "rest 0"}));

    OTPresetStorage s;
    s.readDatabaseFile();
    ASSERT_EQ(s.descriptionCount, 1u);
    const OTPresetDescription& d = s.descriptions[0];
    EXPECT_EQ(d.name, "Pad.otpg");
    EXPECT_EQ(d.folder, "Pads");
    EXPECT_EQ(d.author, "Orvik Tone");
    EXPECT_EQ(d.tag3, "Komisch");
    EXPECT_EQ(d.fileName, "Pad");  // not stored: the name without the extension, as the scan names it
    EXPECT_EQ(d.info, "info");
    EXPECT_TRUE(s.updatePreset(&s.descriptions[0]));
    EXPECT_EQ(entries(s.tagList, s.tagCount),
              (std::map<std::string, std::vector<std::uint32_t>>{{"Pads", {0}}, {"", {0}}, {"Komisch", {0}}}));
    EXPECT_TRUE(s.resultIndices.empty());
}

// The placeholder tag of a preset without a description: one step of the generator from the
// seed (x 16807), r = state / 2^32 + 0.5 and r x 3.3 truncated picks Grob, Nice, Komisch or
// Fett; each word begins at r = 0, 1 / 3.3, 2 / 3.3 and 3 / 3.3 (0.303, 0.606, 0.909).
TEST_F(PresetStorageTest, PlaceholderTagsSplitTheGeneratorsRangeInFour)
{
    struct Case {
        std::int32_t seed;
        const char* tag;
    };
    const Case cases[] = {
        {-53665, "Grob"},     // r = 0.2900
        {-48554, "Nice"},     // r = 0.3100
        {25555, "Nice"},      // r = 0.6000
        {30666, "Komisch"},   // r = 0.6200
        {102219, "Komisch"},  // r = 0.9000
        {107329, "Fett"},     // r = 0.9200
    };
    preset("Pads/Pad.otpg", presetFile({1, 2}));
    for (const Case& c : cases) {
        OTLIB::randStart = c.seed;
        OTPresetStorage writer;
        ASSERT_TRUE(writer.createDatabaseFile());
        OTPresetStorage s;
        s.readDatabaseFile();
        ASSERT_EQ(s.descriptionCount, 1u) << c.seed;
        EXPECT_EQ(s.descriptions[0].tag3, c.tag) << c.seed;
    }
}

TEST_F(PresetStorageTest, DatabaseReaderTakesAWholeFileOrNothing)
{
    auto record = [](const std::vector<std::string>& texts, unsigned int rating) {
        Words w = {54398725};
        for (const std::string& t : texts)
            text(w, t);
        w.push_back(rating);
        return w;
    };
    Words base = header(0);
    base.push_back(1);
    const Words first = record({"A", "F", "Me", "t1", "t2", "t3", "t4"}, 4);
    const Words second = record({"B", "F", "You", "t1", "", "x", "t4"}, 1);
    base.insert(base.end(), first.begin(), first.end());
    Words whole = base;
    whole.insert(whole.end(), second.begin(), second.end());
    whole.push_back(646464353);

    struct Case {
        const char* what;
        Words words;
        std::uint32_t records;
    };
    Words negative = base;
    negative.insert(negative.end(), {54398725, static_cast<unsigned int>(-4), 0});
    Words beyond = base;
    beyond.insert(beyond.end(), {54398725, 4000, 0});
    Words cut(whole.begin(), whole.end() - 3);
    Words noEnd(whole.begin(), whole.end() - 1);
    const Words foreign = {6, 16, 0, 0, 999, 1};
    const Case cases[] = {{"whole", whole, 2}, {"negative length", negative, 0}, {"length past the end", beyond, 0},
                          {"cut inside a record", cut, 0}, {"no end marker", noEnd, 0}};
    for (const Case& c : cases) {
        writeWords(root + "db.ot", c.words);
        OTPresetStorage s;
        s.readDatabaseFile();
        ASSERT_EQ(s.descriptionCount, c.records) << c.what;
        EXPECT_EQ(s.authorCount, c.records) << c.what;
        if (c.records == 2) {
            EXPECT_EQ(s.descriptions[0].rating, 4u) << c.what;
            EXPECT_EQ(s.descriptions[1].tag2, "") << c.what;  // whatever the record before held
            EXPECT_EQ(s.descriptions[1].index, 1u);
        }
    }

    // A foreign database is refused with the chunk's message.
    writeWords(root + "db.ot", foreign);
    OTPresetStorage s;
    s.readDatabaseFile();
    EXPECT_EQ(s.descriptionCount, 0u);
    ASSERT_EQ(notices.requests.size(), 1u);

    // A filled storage keeps its records and both lists through a missing, foreign or damaged
    // file: nothing is entered a second time.
    writeWords(root + "db.ot", whole);
    OTPresetStorage filled;
    filled.readDatabaseFile();
    using Lists = std::map<std::string, std::vector<std::uint32_t>>;
    const Lists authors = {{"Me", {0}}, {"You", {1}}};
    const Lists tags = {{"t1", {0, 1}}, {"t2", {0}}, {"t3", {0}}, {"t4", {0, 1}}, {"", {1}}, {"x", {1}}};
    ASSERT_EQ(entries(filled.authorList, filled.authorCount), authors);
    ASSERT_EQ(entries(filled.tagList, filled.tagCount), tags);
    const Case bad[] = {{"missing", {}, 0},           {"foreign", foreign, 0}, {"negative length", negative, 0},
                        {"length past the end", beyond, 0}, {"cut inside a record", cut, 0}, {"no end marker", noEnd, 0}};
    for (const Case& c : bad) {
        if (c.words.empty())
            fs::remove(root + "db.ot");
        else
            writeWords(root + "db.ot", c.words);
        filled.readDatabaseFile();
        EXPECT_EQ(filled.descriptionCount, 2u) << c.what;
        EXPECT_EQ(entries(filled.authorList, filled.authorCount), authors) << c.what;
        EXPECT_EQ(entries(filled.tagList, filled.tagCount), tags) << c.what;
    }
}

TEST_F(PresetStorageTest, FolderScanAndDatabaseWriterOverATree)
{
    standardTree();
    OTPresetStorage s;
    s.readDirect();
    EXPECT_TRUE(notices.requests.empty());
    ASSERT_EQ(s.descriptionCount, 5u);
    auto d = byFileName(s);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d["Bright Pad"]->name, "BRIGHT PAD");
    EXPECT_EQ(d["Bright Pad"]->author, "NOAUTHOR");
    EXPECT_EQ(d["Bright Pad"]->tag4, "UNTAGGED");
    EXPECT_EQ(d["Bright Pad"]->folder, "Pads");
    EXPECT_EQ(d["Warm"]->name, "WARM");
    EXPECT_EQ(d["Warm"]->author, "ANN");
    EXPECT_EQ(d["Warm"]->tag2, "WARM");
    EXPECT_EQ(d["Warm"]->rating, 3u);
    EXPECT_EQ(d["Warm"]->folder, "Pads");  // the bank, not the block's folder
    EXPECT_EQ(d["old"]->name, "OLD");
    EXPECT_EQ(d["old"]->tag4, "UNTAGGED");
    EXPECT_EQ(d["junk"]->author, "author");  // unknown type: the defaults
    EXPECT_EQ(d["rom"]->tag1, "");
    for (std::uint32_t k = 0; k < s.descriptionCount; ++k)
        EXPECT_EQ(s.descriptions[k].index, k);

    auto ids = [&](std::initializer_list<const char*> names) {
        std::vector<std::uint32_t> v;
        for (const char* n : names)
            v.push_back(d[n]->index);
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto tags = entries(s.tagList, s.tagCount);
    EXPECT_EQ(tags.size(), 8u);
    EXPECT_EQ(tags.at("UNTAGGED"), ids({"Bright Pad", "old"}));
    EXPECT_EQ(tags.at("SOFT"), ids({"Warm"}));  // two of its tags, entered once
    EXPECT_EQ(tags.at(""), ids({"junk", "rom"}));
    EXPECT_EQ(tags.at("C"), ids({"old"}));
    const auto authors = entries(s.authorList, s.authorCount);
    EXPECT_EQ(authors.size(), 4u);
    EXPECT_EQ(authors.at("author").size(), 2u);
    EXPECT_EQ(authors.at("BOB"), ids({"old"}));

    std::vector<std::string> shown;
    for (std::uint32_t k : s.resultIndices)
        shown.push_back(s.descriptions[k].name);
    EXPECT_EQ(shown, (std::vector<std::string>{"BRIGHT PAD", "JUNK", "OLD", "ROM", "WARM"}));
    EXPECT_EQ(g__storage, &s);

    OTPresetStorage kept;
    kept.keepCase = true;
    kept.readDirect();
    d = byFileName(kept);
    EXPECT_EQ(d["Bright Pad"]->name, "Bright Pad");
    EXPECT_EQ(d["Warm"]->tag1, "soft");
    EXPECT_EQ(d["Warm"]->author, "Ann");

    // The database writer takes every file of a bank; a foreign one is refused with a message,
    // the read-only types silently.
    OTLIB::randStart = 1;
    ASSERT_TRUE(s.createDatabaseFile());
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text.rfind("This is no valid Plexima format: \"junk.otpg\" in \"", 0), 0u)
        << notices.requests[0].text;
    OTPresetStorage fromDb;
    fromDb.readDatabaseFile();
    ASSERT_EQ(fromDb.descriptionCount, 4u);
    std::map<std::string, const OTPresetDescription*> byName;
    for (std::uint32_t k = 0; k < fromDb.descriptionCount; ++k)
        byName[fromDb.descriptions[k].name] = &fromDb.descriptions[k];
    ASSERT_EQ(byName.count("Bright Pad.otpg"), 1u);
    EXPECT_EQ(byName["Bright Pad.otpg"]->tag3, "Nice");  // seeded: r = 0.5000039 and 0.5658 pick the second
    EXPECT_EQ(byName["Bright Pad.otpg"]->fileName, "Bright Pad");
    EXPECT_EQ(byName["notes.txt"]->tag3, "Nice");
    EXPECT_EQ(byName["notes.txt"]->author, "Orvik Tone");
    EXPECT_EQ(byName["notes.txt"]->fileName, "");  // no preset file: no file to rewrite
    ASSERT_EQ(byName.count("Warm.otpg"), 1u);  // a block without a name: the file's name
    EXPECT_EQ(byName["Warm.otpg"]->author, "ANN");
    EXPECT_EQ(byName["Warm.otpg"]->folder, "Pads");
    ASSERT_EQ(byName.count("Old Lead"), 1u);  // the name an old block stored
    EXPECT_EQ(byName["Old Lead"]->folder, "Leads");
    EXPECT_EQ(byName["Old Lead"]->rating, 2u);
    EXPECT_EQ(byName["Old Lead"]->fileName, "");
    OTPresetDescription old = *byName["Old Lead"];
    EXPECT_FALSE(fromDb.updatePreset(&old));

    // Filling again appends the same presets a second time.
    s.readDirect();
    EXPECT_EQ(s.descriptionCount, 10u);
    EXPECT_EQ(s.resultIndices.size(), 10u);
}

TEST_F(PresetStorageTest, MissingRootOrDatabaseYieldsNothing)
{
    ASSERT_TRUE(setkeyvalue("presetpath0", (root + "absent").c_str()));
    OTPresetStorage s;
    s.readDirect();
    s.readDatabaseFile();
    EXPECT_EQ(s.descriptionCount, 0u);
    EXPECT_FALSE(s.createDatabaseFile());  // its folder is missing: nothing written
    EXPECT_EQ(s.currentPreset, &s.emptyDescription);
    EXPECT_EQ(OTPresetStorage::databasePath(), root + "absent/db.ot");
}

TEST_F(PresetStorageTest, TagAndAuthorLists)
{
    OTPresetStorage s;
    OTPresetDescription d;
    d.tag1 = "A";
    d.tag2 = "A";
    d.tag3 = "B";
    d.tag4 = "A";
    d.author = "Me";
    s.appendDescription(d);
    s.buildTagLists();
    EXPECT_EQ(entries(s.tagList, s.tagCount), (std::map<std::string, std::vector<std::uint32_t>>{{"A", {0}}, {"B", {0}}}));
    s.buildTagLists();  // the author is entered once per fill, tags only once
    EXPECT_EQ(s.tagList[0].presets.size(), 1u);
    EXPECT_EQ(s.authorList[0].presets, (std::vector<std::uint32_t>{0, 0}));

    EXPECT_TRUE(s.addTagToList(7, "C", false));
    EXPECT_FALSE(s.addTagToList(3, "A", true));
    EXPECT_FALSE(s.addTagToList(3, "A", true));
    EXPECT_EQ(s.tagList[0].presets, (std::vector<std::uint32_t>{0, 3}));
    // Removing the only preset of the entry at position 0 of three moves the third there.
    OTPresetDescription seven;
    seven.index = 7;
    OTTagListEntry& first = s.tagList[0];
    first.presets = {7};
    EXPECT_TRUE(s.removeTagPreset(&seven, "A"));
    ASSERT_EQ(s.tagCount, 2u);
    EXPECT_EQ(s.tagList[0].name, "C");
    EXPECT_EQ(s.tagList[1].name, "B");
    EXPECT_FALSE(s.removeTagPreset(&seven, "nothing"));
    s.addTagToList(9, "C", true);
    EXPECT_FALSE(s.removeTagPreset(&seven, "C"));  // other presets stay: the entry stays
    EXPECT_EQ(s.tagList[0].presets, (std::vector<std::uint32_t>{9}));

    // Authors grow by eight spare entries.
    EXPECT_EQ(s.authorCapacity, 9u);
    for (int k = 0; k < 9; ++k)
        s.addTagToAuthorList(k, "author " + std::to_string(k));
    EXPECT_EQ(s.authorCount, 10u);
    EXPECT_EQ(s.authorCapacity, 18u);
    EXPECT_EQ(s.authorList[12].name, "empty");
    OTPresetDescription byMe;
    byMe.author = "Me";
    EXPECT_FALSE(s.removeAuthorPreset(&byMe));  // two indices: they go, the entry stays
    EXPECT_TRUE(s.authorList[0].presets.empty());
    byMe.author = "author 3";
    byMe.index = 3;
    EXPECT_TRUE(s.removeAuthorPreset(&byMe));
    EXPECT_EQ(s.authorCount, 9u);
    EXPECT_EQ(s.authorList[4].name, "author 8");

    std::vector<std::uint32_t> both = {99};
    resultInBoth({1, 3, 5, 7}, {3, 4, 5}, both);
    EXPECT_EQ(both, (std::vector<std::uint32_t>{99, 3, 5}));
    resultInBoth({}, {3}, both);
    EXPECT_EQ(both.size(), 3u);

    std::vector<OTTagInfo> infos(3);
    infos[0].name = "A";
    infos[1].name = "B";
    infos[2].name = "C";
    raiseCount(infos, "A", "A", "C", "A");
    EXPECT_EQ(infos[0].count, 1u);
    EXPECT_EQ(infos[1].count, 0u);
    EXPECT_EQ(infos[2].count, 1u);
    EXPECT_TRUE(MyTagDataSortalpha(infos[0], infos[1]));
    EXPECT_FALSE(MyTagDataSortalpha(infos[1], infos[0]));

    // Growing the descriptions doubles from 128 and keeps the records.
    OTPresetStorage many;
    for (int k = 0; k < 129; ++k) {
        OTPresetDescription p;
        p.name = std::to_string(k);
        many.appendDescription(p);
    }
    EXPECT_EQ(many.descriptionCapacity, 256u);
    EXPECT_EQ(many.descriptions[100].name, "100");
    EXPECT_EQ(many.descriptions[128].index, 128u);
}

TEST_F(PresetStorageTest, ComparatorsInBothDirections)
{
    OTPresetStorage s;
    struct Row {
        const char* name;
        const char* author;
        std::uint32_t rating;
    };
    const Row rows[] = {{"Pads", "bo", 4}, {"Pad", "Al", 0}, {"a", "Bo", 2}, {"B", "al", 1}};
    for (const Row& r : rows) {
        OTPresetDescription d;
        d.name = r.name;
        d.author = r.author;
        d.rating = r.rating;
        s.appendDescription(d);
    }
    g_presetStorage = &s;
    g__storage = &s;
    using Less = bool (*)(std::uint32_t, std::uint32_t);
    const std::pair<Less, std::vector<std::uint32_t>> cases[] = {
        {sortAlphaUp, {3, 1, 0, 2}},   {sortAlphaDown, {2, 0, 1, 3}},  {sortAuthorUp, {1, 2, 3, 0}},
        {sortAuthorDown, {0, 3, 2, 1}}, {sortRatingUp, {1, 3, 2, 0}},  {sortRatingDown, {0, 2, 3, 1}},
        {sortAlphaUp_, {3, 1, 0, 2}}};
    for (const auto& [less, order] : cases) {
        std::vector<std::uint32_t> v = {0, 1, 2, 3};
        std::sort(v.begin(), v.end(), less);
        EXPECT_EQ(v, order);
    }
    EXPECT_FALSE(sortAlphaUp(0, 17));  // an index outside the storage compares as equal
    g_presetStorage = nullptr;
    EXPECT_FALSE(sortAlphaUp(1, 0));

    EXPECT_TRUE(alphasortupper("b", "A"));
    EXPECT_FALSE(alphasortupper("A", "b"));
    EXPECT_FALSE(alphasortupper("pad", "PAD"));
    const std::string longer(700, 'z');
    EXPECT_TRUE(alphasortupper(longer, std::string(600, 'Z')));
}

TEST_F(PresetStorageTest, UpdatePresetRewritesTheBlockAndKeepsThePayload)
{
    const Words payload = {10, 20, 30, 0xDEADBEEF};
    preset("Pads/Plain.otpg", presetFile(payload));
    preset("Pads/Told.otpg", presetFile(payload, block(11001, "Told", "x", {"1", "2", "3", "4"}, 1)));

    OTPresetStorage s;
    OTPresetDescription d;
    d.fileName = "Plain";
    d.folder = "Pads";
    d.author = "Me";
    d.tag1 = "soft";
    d.rating = 4;
    Words expectedBlock = {11003};
    for (const char* t : {"Me", "soft", "", "", ""})
        text(expectedBlock, t);
    expectedBlock.push_back(4);
    text(expectedBlock, "Pads");
    const Words expected = presetFile(payload, expectedBlock);

    for (const char* name : {"Plain", "Told"}) {
        d.fileName = name;
        ASSERT_TRUE(s.updatePreset(&d)) << name;
        EXPECT_EQ(readWords(root + "Pads/" + name + ".otpg"), expected) << name;
    }

    // A payload shorter than the header announces is taken as far as the file goes.
    Words cut = presetFile(payload);
    cut[0] = 100;
    preset("Pads/Cut.otpg", cut);
    d.fileName = "Cut";
    ASSERT_TRUE(s.updatePreset(&d));
    EXPECT_EQ(readWords(root + "Pads/Cut.otpg"), expected);

    d.fileName = "Missing";
    EXPECT_FALSE(s.updatePreset(&d));
    EXPECT_TRUE(notices.requests.empty());

    // A write that fails (the file size limit) leaves the preset as it was, and says so.
    preset("Pads/Big.otpg", presetFile(Words(64, 7)));
    const auto before = readFileBytes(root + "Pads/Big.otpg");
    d.fileName = "Big";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = s.updatePreset(&d);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFileBytes(root + "Pads/Big.otpg"), before);
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "saving preset to " + root + "Pads/Big.otpg failed: File too large");

    // One whose folder cannot be synced once it took the old file's place holds the new
    // description: it is said written, and counts as updated.
    notices.requests.clear();
    d.fileName = "Plain";
    d.author = "Unsynced";
    testsupport::failFolderSyncs = true;
    const bool unsynced = s.updatePreset(&d);
    testsupport::failFolderSyncs = false;
    EXPECT_TRUE(unsynced);
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "the preset " + root +
                                            "Pads/Plain.otpg was written, but its folder could not be synced: a power "
                                            "loss may bring back the old file (Input/output error)");
    const Words now = readWords(root + "Pads/Plain.otpg");
    Words author;
    text(author, "Unsynced");
    EXPECT_TRUE(std::search(now.begin(), now.end(), author.begin(), author.end()) != now.end());
}

}  // namespace
