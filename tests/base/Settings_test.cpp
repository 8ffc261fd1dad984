// The settings store: value kinds, absent keys, long texts, the recent list, explicit
// domains, writes from several threads, corrupt files and a missing HOME.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTRegistry.h"
#include "base/ChunkTestSupport.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFHomeDirectory.h"
#include "corefoundation/CFPreferencesStore.h"

namespace {

// Drives the settings store through its three entrances, the free functions, OTRegistry and
// CFPreferencesStore, and checks that they agree on what is stored. Each fixture test has a
// temporary folder of its own as XDG_CONFIG_HOME, so the application's values land in one prefs
// file inside it. Several tests go around the store and read, overwrite, remove or stat that file
// to see what a call did to it. SetUp sets the identity that the expected domain
// com.orviktone.Plexima rests on. The last two tests do without the fixture, because they need
// XDG_CONFIG_HOME to be absent.
class SettingsTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so XDG_CONFIG_HOME already names the temporary
    // folder at this point.
    void SetUp() override { useApplicationIdentity(); }

    // Spelled out here rather than asked of the store, so a store that picks another folder, name
    // or suffix fails the tests that open this path.
    std::string domainFile() const { return folder.path + "/com.orviktone.Plexima.prefs"; }

    // Must stay declared before config, whose initializer reads folder.path. Members are destroyed
    // in reverse order, so config also goes before the folder it points to.
    TemporaryFolder folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", folder.path.c_str()};
};

TEST_F(SettingsTest, DomainIsTheMakerIdentifierAndTheApplicationName)
{
    EXPECT_EQ(OTRegistry::applicationDomain(), "com.orviktone.Plexima");
    // The file has to come from a write; the existence check below then ties the domain name to
    // the file name.
    ASSERT_TRUE(setkeyvalue("Threshhold", 1));
    EXPECT_TRUE(std::filesystem::exists(domainFile()));
}

TEST_F(SettingsTest, IntegersAreStoredAsDecimalText)
{
    ASSERT_TRUE(setkeyvalue("Threshhold", 42));
    char text[512] = "";
    ASSERT_TRUE(getkeyvalue("Threshhold", text));
    EXPECT_STREQ(text, "42");
    // The other direction: a number stored as text is readable through both integer forms.
    ASSERT_TRUE(setkeyvalue("syncedhoststop", "17"));
    int value = 0;
    ASSERT_TRUE(getkeyvalue("syncedhoststop", &value));
    EXPECT_EQ(value, 17);
    EXPECT_EQ(getkeyvalue("syncedhoststop"), 17);
    // The smallest 32-bit int, written as a subtraction because 2147483648 is no int literal that
    // could be negated.
    ASSERT_TRUE(setkeyvalue("negative", -2147483647 - 1));
    EXPECT_EQ(getkeyvalue("negative"), -2147483647 - 1);
}

TEST_F(SettingsTest, AbsentAndNonNumericKeysLeaveOutputsUntouched)
{
    int value = 99;
    // The pointer form reports absence by its result and leaves the output alone, so callers can
    // preload a default. The form that returns the value has only 0 to say it with, which a stored
    // 0 gives as well.
    EXPECT_FALSE(getkeyvalue("absent", &value));
    EXPECT_EQ(value, 99);
    EXPECT_EQ(getkeyvalue("absent"), 0);
    char text[512] = "default";
    EXPECT_FALSE(getkeyvalue("absent", text));
    EXPECT_STREQ(text, "default");
    // No digits, digits with letters after them, nothing at all, and a number above 2147483647: a
    // text counts as an integer only if the whole of it is one that fits an int. The value stays
    // 99 through all four rounds.
    for (const char* stored : {"abc", "17abc", "", "99999999999"}) {
        ASSERT_TRUE(setkeyvalue("notnumber", stored));
        EXPECT_FALSE(getkeyvalue("notnumber", &value)) << stored;
        EXPECT_EQ(value, 99);
        EXPECT_EQ(getkeyvalue("notnumber"), 0);
    }
    // This call has no separate failure result: a missing key comes back as the text "error".
    EXPECT_EQ(regkeyToPath("absent"), "error");
    ASSERT_TRUE(setkeyvalue("contentpath", "/home/user/Documents/"));
    EXPECT_EQ(regkeyToPath("contentpath"), "/home/user/Documents/");
}

TEST_F(SettingsTest, TextsUpTo511CharactersFit)
{
    // 511 characters and the terminator fill the 512 bytes exactly; 512 characters would need 513.
    const std::string fits(511, 'a');
    const std::string tooLong(512, 'b');
    char text[512];
    ASSERT_TRUE(setkeyvalue("fits", fits.c_str()));
    ASSERT_TRUE(getkeyvalue("fits", text));
    EXPECT_EQ(text, fits);
    // Storing the longer text succeeds. The limit belongs to reading, which refuses the value
    // whole instead of handing back a cut one.
    ASSERT_TRUE(setkeyvalue("long", tooLong.c_str()));
    std::strcpy(text, "kept");
    EXPECT_FALSE(getkeyvalue("long", text));
    EXPECT_STREQ(text, "kept");
}

TEST_F(SettingsTest, TextsKeepEveryByte)
{
    // Tab and newline separate the fields and lines of the file and a backslash starts an escape,
    // so each would break the entry if it were written raw. The control bytes, the two-byte
    // character and the trailing space must survive too.
    const char* awkward = "tab\there\nnew line \\ back\x01\x7F \xC3\xA4 end ";
    // The key is escaped like the value, since it stands on the same line of the file.
    ASSERT_TRUE(setkeyvalue("key with\ttab\nand line", awkward));
    char text[512];
    ASSERT_TRUE(getkeyvalue("key with\ttab\nand line", text));
    EXPECT_STREQ(text, awkward);
}

TEST_F(SettingsTest, ByteBlocksRoundTrip)
{
    OTRegistry registry("Plexima", "unused");
    // A 0 would end a C string, and 10 and 9 are the newline and tab that structure the file, so
    // the length has to come from the argument and not from the content.
    const unsigned char bytes[4] = {0, 255, 10, 9};
    ASSERT_TRUE(registry.setkeyvalue("block", bytes, 4));
    unsigned char* data = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(registry.getkeyvalue("block", &data, &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    // The block was allocated by the read and belongs to the caller, who releases it with
    // delete[].
    delete[] data;

    ASSERT_TRUE(setkeyvalue("emptyblock", bytes, 0));
    unsigned char marker = 0;
    // A pointer to a local shows whether the read replaces it. An empty block succeeds with length
    // 0 and leaves the pointer as it was, so there is nothing to release.
    data = &marker;
    length = 77;
    ASSERT_TRUE(registry.getkeyvalue("emptyblock", &data, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(data, &marker);

    EXPECT_FALSE(registry.getkeyvalue("absentblock", &data, &length));
    EXPECT_EQ(length, 0u);
    // a block is not a text, nor a text a block
    char text[512];
    EXPECT_FALSE(registry.getkeyvalue("block", text));
    ASSERT_TRUE(registry.setkeyvalue("text", "abc"));
    EXPECT_FALSE(registry.getkeyvalue("text", &data, &length));
}

TEST_F(SettingsTest, RegistryAndFreeFunctionsShareTheDomain)
{
    // The second argument has no effect on the domain: null here, "unused" and "" in other tests
    // all reach the same file.
    OTRegistry registry("Plexima", nullptr);
    ASSERT_TRUE(registry.setkeyvalue("dynamicsigflow", 1));
    EXPECT_EQ(getkeyvalue("dynamicsigflow"), 1);

    ASSERT_TRUE(OTRegistry::setkeyvalue("com.orviktone.Other", "presetuserpath100", "/x/"));
    char text[512];
    ASSERT_TRUE(OTRegistry::getkeyvalue("com.orviktone.Other", "presetuserpath100", text));
    EXPECT_STREQ(text, "/x/");
    // The key exists only in the other domain, and the application's own domain does not fall back
    // to it.
    EXPECT_FALSE(getkeyvalue("presetuserpath100", text));
    ASSERT_TRUE(OTRegistry::setkeyvalue(OTRegistry::applicationDomain().c_str(), "vedoravesavepath", "/v/"));
    ASSERT_TRUE(getkeyvalue("vedoravesavepath", text));
    EXPECT_STREQ(text, "/v/");
}

TEST_F(SettingsTest, DomainsThatCannotNameAFileAreRefused)
{
    char text[512];
    // An empty name, one that climbs out of the folder, one that needs a subfolder and one that
    // begins with a dot. Reading refuses them just as writing does.
    for (const char* domain : {"", "../escape", "a/b", ".hidden"}) {
        EXPECT_FALSE(OTRegistry::setkeyvalue(domain, "key", "value")) << domain;
        EXPECT_FALSE(OTRegistry::getkeyvalue(domain, "key", text)) << domain;
    }
    EXPECT_FALSE(OTRegistry::setkeyvalue(nullptr, "key", "value"));
    EXPECT_FALSE(setkeyvalue(nullptr, "value"));
    // The cast selects the overload that takes a text.
    EXPECT_FALSE(setkeyvalue("key", static_cast<const char*>(nullptr)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    // The folder must be wholly empty: no refused call may leave a file behind, under whatever
    // name.
    EXPECT_TRUE(names.empty());
}

// Reads up to count keys, recent0 onwards, into a fresh list. The call is expected to succeed even
// when nothing is found or count is not positive.
std::vector<std::string> recentList(int count)
{
    std::vector<std::string> list;
    EXPECT_TRUE(getOTRecentList("recent", &list, count));
    return list;
}

TEST_F(SettingsTest, RecentEntriesMoveToTheFront)
{
    struct Case
    {
        const char* entry;
        std::vector<std::string> expected;
    };
    // With a, b, c stored: a known entry moves to the front and the others close the gap, a new
    // one pushes the last out, and the entry already in front changes nothing.
    for (const Case& c : {Case{"b", {"b", "a", "c"}}, Case{"d", {"d", "a", "b"}}, Case{"a", {"a", "b", "c"}},
                          Case{"c", {"c", "a", "b"}}}) {
        // Each case needs the starting order again, because the one before has rearranged the
        // keys.
        setkeyvalue("recent0", "a");
        setkeyvalue("recent1", "b");
        setkeyvalue("recent2", "c");
        std::string entry = c.entry;
        // The last argument is the highest index and not a count: 2 covers recent0 to recent2, the
        // three entries that recentList(3) reads back.
        setRecentEntry("recent", entry.data(), 2);
        EXPECT_EQ(recentList(3), c.expected) << c.entry;
    }
}

TEST_F(SettingsTest, RecentListSkipsMissingKeys)
{
    EXPECT_TRUE(recentList(0).empty());
    EXPECT_TRUE(recentList(-3).empty());
    char entry[] = "first";
    // Even with a highest index below 0 the entry is stored, under recent0.
    setRecentEntry("recent", entry, -1);
    EXPECT_EQ(recentList(4), std::vector<std::string>{"first"});
    // Leaves recent1 missing, so the list has a hole between its two entries.
    setkeyvalue("recent2", "third");
    // Found entries are appended to what the list already holds, and the missing recent1 adds no
    // empty item.
    std::vector<std::string> list{"kept"};
    getOTRecentList("recent", &list, 4);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "first", "third"}));
    EXPECT_EQ(recentList(2), std::vector<std::string>{"first"}); // the count ends the reading before key 2
    // A null entry changes nothing: the two stored entries keep their places.
    setRecentEntry("recent", nullptr, 3);
    EXPECT_EQ(recentList(4), (std::vector<std::string>{"first", "third"}));
}

TEST_F(SettingsTest, WritesFromSeveralThreadsAllArrive)
{
    constexpr int kKeys = 20;
    auto writer = [](int thread) {
        OTRegistry registry("Plexima", "");
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "t" + std::to_string(thread) + "k" + std::to_string(i);
            // Odd threads write through a registry and even ones through the free functions, so
            // the two paths compete for the same file and must exclude each other. A write based
            // on an outdated state would drop another thread's key.
            if (thread % 2)
                registry.setkeyvalue(key.c_str(), i);
            else
                setkeyvalue(key.c_str(), i);
            setkeyvalue("shared", thread);
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    std::thread third(writer, 2);
    first.join();
    second.join();
    third.join();
    for (int thread = 0; thread < 3; ++thread) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "t" + std::to_string(thread) + "k" + std::to_string(i);
            EXPECT_EQ(getkeyvalue(key.c_str()), i) << key;
        }
    }
    // Which thread writes last is not determined, so only the range of possible values can be
    // checked.
    const int last = getkeyvalue("shared");
    EXPECT_TRUE(last >= 0 && last <= 2);
}

TEST_F(SettingsTest, CorruptFileReadsAsEmptyAndIsKeptAside)
{
    // Five ways to be unreadable: no header, an unknown kind letter, a last line without its
    // newline, an integer with a letter behind it and an unknown escape. The length 10 is needed
    // because the first text starts with a zero byte, where a plain C string would end.
    for (const std::string& garbage : {std::string("\x00\x01\x02garbage", 10), std::string("CFPreferencesStore 1\nkey\tz\tv\n"),
                                       std::string("CFPreferencesStore 1\nkey\ts\tcut"),
                                       std::string("CFPreferencesStore 1\nkey\ti\t12x\n"),
                                       std::string("CFPreferencesStore 1\nkey\ts\tbad\\q\n")}) {
        // Clears the copy of the round before, so the comparison at the end can only match a file
        // set aside in this round.
        std::filesystem::remove(domainFile() + ".corrupt");
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the store reads it.
        std::ofstream(domainFile(), std::ios::binary | std::ios::trunc) << garbage;
        char text[512] = "default";
        EXPECT_FALSE(getkeyvalue("key", text));
        EXPECT_STREQ(text, "default");
        EXPECT_EQ(getkeyvalue("key"), 0);
        ASSERT_TRUE(setkeyvalue("fresh", "value"));
        ASSERT_TRUE(getkeyvalue("fresh", text));
        EXPECT_STREQ(text, "value");
        // The broken file must survive byte for byte beside the new one, so that its settings are
        // not lost to the first write.
        std::ifstream kept(domainFile() + ".corrupt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), garbage);
    }
}

TEST_F(SettingsTest, StoreFormatRoundTripsEveryKind)
{
    using Value = CFPreferencesStore::Value;
    const std::vector<std::pair<std::string, Value>> entries = {
        {"text", Value::ofText("a\tb\\c\n")},
        {"number", Value::ofInteger(-12345678901LL)},
        {"bytes", Value::ofBytes(reinterpret_cast<const unsigned char*>("\x00\xFF"), 2)},
        {"nothing", Value::ofBytes(nullptr, 0)}};
    const std::string text = CFPreferencesStore::format(entries);
    // A header line, then key, kind letter and value separated by tabs. Bytes are written as two
    // lowercase hex digits each, so 0 and 255 give 00ff, and an empty block leaves nothing after
    // the last tab.
    EXPECT_EQ(text, "CFPreferencesStore 1\ntext\ts\ta\\tb\\\\c\\n\nnumber\ti\t-12345678901\nbytes\tb\t00ff\nnothing\tb\t\n");
    std::vector<std::pair<std::string, Value>> parsed;
    ASSERT_TRUE(CFPreferencesStore::parse(text, parsed));
    // Comparing the vectors checks the order of the entries as well as their keys, kinds and
    // values.
    EXPECT_EQ(parsed, entries);
}

TEST_F(SettingsTest, IntegerValuesOfTheStoreReadAsIntegers)
{
    ASSERT_TRUE(CFPreferencesStore::setAppValue("native", CFPreferencesStore::Value::ofInteger(5),
                                                "com.orviktone.Plexima"));
    EXPECT_EQ(getkeyvalue("native"), 5);
    // 2 to the power of 40 fits the store's integer but not an int. Its low 32 bits are all 0, so
    // a plain cast would yield 0 and pass for a real setting; the read fails instead.
    ASSERT_TRUE(CFPreferencesStore::setAppValue("huge", CFPreferencesStore::Value::ofInteger(1LL << 40),
                                                "com.orviktone.Plexima"));
    int value = 3;
    EXPECT_FALSE(getkeyvalue("huge", &value));
    EXPECT_EQ(value, 3);
}

// A plug-in writes every option when it closes; options that did not change cost no write.
TEST_F(SettingsTest, StoringTheValueAlreadyThereLeavesTheFileAlone)
{
    using Value = CFPreferencesStore::Value;
    const char* domain = "com.orviktone.Plexima";
    ASSERT_TRUE(CFPreferencesStore::setAppValue("zoom", Value::ofInteger(3), domain));
    struct stat first{};
    ASSERT_EQ(::stat(domainFile().c_str(), &first), 0);
    ASSERT_TRUE(CFPreferencesStore::setAppValue("zoom", Value::ofInteger(3), domain));
    struct stat same{};
    ASSERT_EQ(::stat(domainFile().c_str(), &same), 0);
    // A write replaces the file by a new one with another inode, as the changed value below shows,
    // so an equal inode means that nothing was written.
    EXPECT_EQ(same.st_ino, first.st_ino) << "an unchanged value rewrote the file";
    ASSERT_TRUE(CFPreferencesStore::setAppValue("zoom", Value::ofInteger(4), domain));
    struct stat changed{};
    ASSERT_EQ(::stat(domainFile().c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, first.st_ino) << "a changed value must reach the file";
    Value read;
    ASSERT_TRUE(CFPreferencesStore::copyAppValue("zoom", domain, read));
    EXPECT_TRUE(read == Value::ofInteger(4));
}

// Several values go to the file in one write: keys already there keep their place, new ones
// follow in the order given, and a set the file already holds leaves it alone.
TEST_F(SettingsTest, SeveralValuesAreWrittenAtOnce)
{
    using Value = CFPreferencesStore::Value;
    const char* domain = "com.orviktone.Plexima";
    ASSERT_TRUE(CFPreferencesStore::setAppValue("b", Value::ofText("old"), domain));
    const std::vector<std::pair<std::string, Value>> values = {
        {"a", Value::ofText("first")}, {"b", Value::ofText("new")}, {"c", Value::ofInteger(3)}};
    ASSERT_TRUE(CFPreferencesStore::setAppValues(values, domain));
    std::ifstream in(domainFile(), std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // b was there first and keeps its place with the new value; a and c follow in the order given,
    // hence the indices 1, 0, 2.
    EXPECT_EQ(contents, CFPreferencesStore::format({values[1], values[0], values[2]}));
    struct stat before{};
    ASSERT_EQ(::stat(domainFile().c_str(), &before), 0);
    ASSERT_TRUE(CFPreferencesStore::setAppValues(values, domain));
    struct stat after{};
    ASSERT_EQ(::stat(domainFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged set rewrote the file";
}

// The store keeps what it last parsed: a file rewritten behind it in place, with the same length
// and within the same instant, still reads as its new content, and a removed one as empty.
TEST_F(SettingsTest, AFileChangedBehindTheStoreReadsAsItsNewContent)
{
    ASSERT_TRUE(setkeyvalue("colour", "red"));
    ASSERT_TRUE(setkeyvalue("shape", "round"));
    char text[512] = "";
    // This read leaves the store holding parsed content, which the change below must make
    // outdated.
    ASSERT_TRUE(getkeyvalue("colour", text));
    EXPECT_STREQ(text, "red");
    {
        // Opened for reading and writing without truncation, so the inode and the rest of the
        // content stay; "tan" is as long as "red", so the size stays too.
        std::fstream file(domainFile(), std::ios::in | std::ios::out | std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t at = contents.find("red");
        ASSERT_NE(at, std::string::npos);
        // Besides finding the place, a seek is required when a file stream changes from reading to
        // writing.
        file.seekp(static_cast<std::streamoff>(at));
        file << "tan";
    }
    ASSERT_TRUE(getkeyvalue("colour", text));
    EXPECT_STREQ(text, "tan");
    ASSERT_TRUE(getkeyvalue("shape", text));
    EXPECT_STREQ(text, "round");
    std::filesystem::remove(domainFile());
    std::strcpy(text, "none");
    EXPECT_FALSE(getkeyvalue("colour", text));
    EXPECT_STREQ(text, "none");
}

TEST(SettingsFolderTest, WithoutHomeThePasswordDatabaseNamesTheFolder)
{
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment noHome("HOME", nullptr);
    // With both variables absent, this is the path every later expectation is built on.
    const std::string home = CFHomeDirectory::path();
    EXPECT_FALSE(home.empty());
    EXPECT_EQ(CFPreferencesStore::folder(), home + "/.config");
    // The XDG convention accepts only absolute paths here, so a relative one is ignored and the
    // default under the home folder applies.
    ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(CFPreferencesStore::folder(), home + "/.config");
}

// A relative HOME would put the settings wherever the program was started: none are stored, and
// the reason says so rather than an error of the disk's.
TEST(SettingsFolderTest, ARelativeHomeStoresNothingAndSaysWhy)
{
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment relative("HOME", ".");
    // The empty text stands for having no folder at all.
    EXPECT_EQ(CFPreferencesStore::folder(), "");
    EXPECT_FALSE(CFPreferencesStore::setAppValue("shape", CFPreferencesStore::Value::ofText("round"), "com.example.Relative"));
    // The refusal is made by the store, but its reason is fetched from CFAtomicFile, the same
    // place that reports failed writes.
    EXPECT_STREQ(CFAtomicFile::failureReason(), "HOME is a relative path");
}

} // namespace
