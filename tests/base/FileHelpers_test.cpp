// Folder listings, name orderings, file-name helpers and OTFileio.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFileio.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTStreamableFile.h"
#include "base/ChunkTestSupport.h"

namespace {

// Directory order is not specified, so listings are sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // root: a.otp, b.wav, .hidden, sub/ (c.otp, deep/ (d.otp)), other/, link -> sub
        writeFileBytes(folder.file("a.otp"), {1});
        writeFileBytes(folder.file("b.wav"), {1, 2});
        writeFileBytes(folder.file(".hidden"), {});
        mkdir(folder.file("sub").c_str(), 0755);
        mkdir(folder.file("sub/deep").c_str(), 0755);
        mkdir(folder.file("other").c_str(), 0755);
        writeFileBytes(folder.file("sub/c.otp"), {});
        writeFileBytes(folder.file("sub/deep/d.otp"), {});
        // The target is relative to the link's own folder, so it resolves wherever the temporary
        // folder lies. If the link cannot be made, the fatal failure keeps the test body from
        // running.
        ASSERT_EQ(symlink("sub", folder.file("link").c_str()), 0);
    }
    TemporaryFolder folder;
};

// The link to sub is listed as a file, not as a folder, so a caller that opens each listed file
// can meet a link to a directory.
TEST_F(FolderTest, ScanListsKindsWithoutDotNames)
{
    struct Case
    {
        OTFolderTypes kind;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{kOTFolderTypeFiles, {"a.otp", "b.wav", "link"}},
                          Case{kOTFolderTypeFolders, {"other", "sub"}},
                          Case{kOTFolderTypeBoth, {"a.otp", "b.wav", "link", "other", "sub"}}}) {
        // The entry put in first shows that the scan appends; a caller that wants a fresh list
        // must clear it.
        std::vector<std::string> names{"kept"};
        OT_ScanFolder(folder.path.c_str(), names, c.kind);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], "kept");
        names.erase(names.begin());
        EXPECT_EQ(sorted(names), c.expected) << c.kind;
    }
}

TEST_F(FolderTest, ScanRecordsCarryTheFolderWithSeparator)
{
    std::vector<OTDirHelper> records;
    OT_ScanFolder(folder.path.c_str(), records, kOTFolderTypeFolders);
    ASSERT_EQ(records.size(), 2u);
    for (const OTDirHelper& record : records) {
        // The folder ends in a separator although the path passed in had none, so folder + name is
        // a usable path.
        EXPECT_EQ(record.folder, folder.path + "/");
        EXPECT_TRUE(record.isFolder);
        EXPECT_FALSE(record.flag);
    }
    std::vector<OTDirHelper> none;
    // An empty, null or missing folder adds no records and needs no check by the caller.
    OT_ScanFolder("", none, kOTFolderTypeBoth);
    OT_ScanFolder(nullptr, none, kOTFolderTypeBoth);
    OT_ScanFolder(folder.file("missing").c_str(), none, kOTFolderTypeBoth);
    EXPECT_TRUE(none.empty());
}

TEST_F(FolderTest, EntryCountTakesRegularFilesAndOptionallyFolders)
{
    // Stricter than the scan: the link is not counted, so only a.otp and b.wav make 2. With
    // folders, sub and other bring it to 4, and a trailing separator on the path changes nothing.
    EXPECT_EQ(getNumEntriesInFolder(folder.path.c_str(), false), 2);
    EXPECT_EQ(getNumEntriesInFolder((folder.path + "/").c_str(), true), 4);
    EXPECT_EQ(getNumEntriesInFolder(folder.file("missing").c_str(), true), 0);
}

// Callback for the folder walk. The walk hands data through untyped, so it must be the address of
// a vector of strings.
void collect(const char* path, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(path);
}

TEST_F(FolderTest, WalkReachesAsDeepAsTheMode)
{
    // The separator at the end lets the root serve as the prefix that is tested and cut off below.
    const std::string root = folder.path + "/";
    struct Case
    {
        OTFolderWalkMode mode;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{kOTWalkThisFolder, {"a.otp", "b.wav", "link"}},
                          Case{kOTWalkOneLevel, {"a.otp", "b.wav", "link", "sub/c.otp"}},
                          Case{kOTWalkAllLevels, {"a.otp", "b.wav", "link", "sub/c.otp", "sub/deep/d.otp"}}}) {
        std::vector<std::string> paths;
        // No mode enters the link: its target's files would otherwise show up a second time under
        // link/.
        OTFileio::walkthroughFolder(root.c_str(), collect, &paths, c.mode);
        // files of sub-folders come before the folder's own files
        if (c.mode != kOTWalkThisFolder) {
            // rfind with start 0 can match only at the beginning, so this asks whether the path
            // starts with the sub-folder.
            EXPECT_EQ(paths.front().rfind(root + "sub/", 0), 0u);
        }
        for (std::string& path : paths)
            path = path.substr(root.size());
        EXPECT_EQ(sorted(paths), c.expected) << c.mode;
    }
}

// Leading numbers compare by value, so 2 comes before 10 and 007 before 8. Equal values leave the
// decision to the text after them, as with "1 Acid" and "01 Bass". Each pair is tried both ways,
// since std::sort needs an order in which two names cannot each precede the other.
TEST(NameOrderTest, BasenameComparator)
{
    struct Case
    {
        const char* before;
        const char* after;
    };
    for (const Case& c : {Case{"2 Bass", "10 Bass"}, Case{"abc", "ABD"}, Case{"ab", "abc"}, Case{"10a", "10b"},
                          Case{"10A", "10b"}, Case{"Zed", "zzz"}, Case{"1", "a"}, Case{"007 x", "8 x"},
                          Case{"1 Acid", "01 Bass"}}) {
        EXPECT_TRUE(OT_basenameCompareUp(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(OT_basenameCompareUp(c.after, c.before)) << c.after << " < " << c.before;
    }
    // Names that differ only in case are equal to the comparator: neither comes before the other.
    EXPECT_FALSE(OT_basenameCompareUp("abc", "ABC"));
    EXPECT_FALSE(OT_basenameCompareUp("ABC", "abc"));
    // Twenty nines do not fit in 64 bits. The numbers must still count as equal, so that the
    // letters decide.
    EXPECT_TRUE(OT_basenameCompareUp("99999999999999999999 a", "99999999999999999999 b"));
}

// A folder with the separate word "Orvik" anywhere in its name goes before the others; "Orvikx"
// does not qualify. Within each group the order ignores case.
TEST(NameOrderTest, MakerFoldersComeFirst)
{
    EXPECT_TRUE(OT_FolderCompareUp(OTDirHelper{"/", "Zed Orvik Presets"}, OTDirHelper{"/", "Alpha"}));
    EXPECT_FALSE(OT_FolderCompareUp(OTDirHelper{"/", "Alpha"}, OTDirHelper{"/", "Zed Orvik Presets"}));
    EXPECT_TRUE(OT_FolderCompareUpString("alpha", "Beta"));
    // Compared as plain characters, '1' comes before '2', so 10 precedes 2 here, unlike in the
    // file-name order.
    EXPECT_TRUE(OT_FolderCompareUpString("10 x", "2 x")); // no digit rule for folders
    EXPECT_FALSE(OT_FolderCompareUpString("Orvikx", "Alpha"));

    std::vector<OTDirHelper> records{{"/", "beta"}, {"/", "Orvik Tone"}, {"/", "alpha"}, {"/", "A Orvik Set"}};
    sortCaseInsensitiveFolders(records);
    std::vector<std::string> names;
    for (const OTDirHelper& record : records)
        names.push_back(record.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A Orvik Set", "Orvik Tone", "alpha", "beta"}));

    std::vector<std::string> texts{"10 b", "2 c", "a", "1 a"};
    sortCaseInsensitive(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 a", "2 c", "10 b", "a"}));
    // The same four texts under the folder rule: "10 b" now moves ahead of "2 c".
    sortCaseInsensitiveFoldersString(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 a", "10 b", "2 c", "a"}));

    // The array form sorts the pointers in place, and the count includes null entries. Those go to
    // the front, so a caller has to skip them before using the names.
    char first[] = "b", second[] = "A", third[] = "3";
    char* array[] = {first, second, nullptr, third};
    sortCaseInsensitive(array, 4);
    EXPECT_EQ(array[0], nullptr);
    EXPECT_STREQ(array[1], "3");
    EXPECT_STREQ(array[2], "A");
    sortCaseInsensitive(nullptr, 4);
}

TEST(FileNameTest, StringHelpers)
{
    struct Case
    {
        const char* path;
        const char* withExtension;
        const char* withoutExtension;
        const char* folder;
        const char* extension;
    };
    // The helpers treat odd paths differently. getFileExtension() takes the last dot of the whole
    // path, so "/a/b.c/name" gives ".c/name", while the name helpers look only after the last
    // separator. A path without a separator is its own folder name, and a backslash separates too.
    const Case cases[] = {
        {"/x/y/file.txt", "file.txt", "file", "y", ".txt"},
        {"file.txt", "file.txt", "file", "file.txt", ".txt"},
        {"/a/b.c/name", "name", "name", "b.c", ".c/name"},
        {"/a/name.b.otp", "name.b.otp", "name.b", "a", ".otp"},
        {"a/b/", "", "", "b", ""},
        {"c:\\presets\\x.otp", "x.otp", "x", "presets", ".otp"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFileNameWithExtension(c.path), c.withExtension) << c.path;
        EXPECT_EQ(getFileNameWithoutExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(getFolderName(c.path), c.folder) << c.path;
        EXPECT_EQ(getFileExtension(c.path), c.extension) << c.path;
    }
}

TEST(FileNameTest, BufferHelpers)
{
    struct Case
    {
        const char* input;
        // The returned text only gives the lambdas one common type. The loop drops it and compares
        // the buffer alone.
        std::function<std::string(char*)> apply;
        const char* output;
    };
    // Wraps helpers with different result types, such as bool and int, into the one signature that
    // the table needs.
    auto text = [](auto f) { return [f](char* b) { return std::to_string(f(b)); }; };
    // A dot at index 1 does not start an extension, so "a.b" becomes "a.b.otp" while "ab.c"
    // becomes "ab.otp". A dot in a folder name is left alone. oneDirUp() on "/a/b/" removes just
    // the trailing separator, and getextension() keeps at most 15 characters, the dot included.
    const Case cases[] = {
        {"dir/name.b.otp", [](char* b) { stripAndRepairExtension(b, "otp"); return std::string(); }, "dir/name.otp"},
        {"dir/name", [](char* b) { stripAndRepairExtension(b, ".dic"); return std::string(); }, "dir/name.dic"},
        {"a.x/name", [](char* b) { stripAndRepairExtension(b, "otm"); return std::string(); }, "a.x/name.otm"},
        {"a.b", [](char* b) { stripAndRepairExtension(b, "otp"); return std::string(); }, "a.b.otp"},
        {"ab.c", [](char* b) { stripAndRepairExtension(b, "otp"); return std::string(); }, "ab.otp"},
        {"/a", text(catseperatorifnotthere), "/a/"},
        {"/a/", text(catseperatorifnotthere), "/a/"},
        {"", text(catseperatorifnotthere), ""},
        {"/a/", text(killseperatorifhere), "/a"},
        {"/a", text(killseperatorifhere), "/a"},
        {"file", [](char* b) { return std::to_string(catextensionifnotthere(b, "otp")); }, "file.otp"},
        {"file.otp", [](char* b) { return std::to_string(catextensionifnotthere(b, "otp")); }, "file.otp"},
        {"file", [](char* b) { return std::to_string(catextensionifnotthere(b, "")); }, "file"},
        {"/a/b/", text(oneDirUp), "/a/b"},
        {"/a/b", text(oneDirUp), "/a"},
        {"/a", text(oneDirUp), "/a"},
        {"/a/b.c/name.wav", [](char* b) { getfilename(b); return std::string(); }, "name"},
        {"/a/.name.x", [](char* b) { getfilename(b); return std::string(); }, ".name"},
        {"/a/b/", [](char* b) { getfilename(b); return std::string(); }, ""},
        {"/a/n.", [](char* b) { getfilename(b); return std::string(); }, "n"},
        {"a.wav", [](char* b) { getextension(b); return std::string(); }, ".wav"},
        {"a.verylongextension1", [](char* b) { getextension(b); return std::string(); }, ".verylongextens"},
        {"noext", [](char* b) { getextension(b); return std::string(); }, "noext"},
        {"/a/b", text(getpathfromfilepath), "/a/"},
        {"name", text(getpathfromfilepath), ""},
        {"/name", text(getpathfromfilepath), ""},
    };
    for (const Case& c : cases) {
        // The helpers edit in place and are not told the size, so the text is copied out of the
        // literal into a buffer with room for what they append.
        char buffer[64];
        std::strcpy(buffer, c.input);
        c.apply(buffer);
        EXPECT_STREQ(buffer, c.output) << c.input;
    }
    // Both calls return 2, the index of the last separator. For getpathfromfilepath() this is not
    // the length of the result, because "/a/" has three characters.
    char path[16] = "/a/b";
    EXPECT_EQ(oneDirUp(path), 2);
    std::strcpy(path, "/a/b");
    EXPECT_EQ(getpathfromfilepath(path), 2);
    std::strcpy(path, "/a");
    // The result tells whether the text was changed, so the second call finds the separator in
    // place and returns false.
    EXPECT_TRUE(catseperatorifnotthere(path));
    EXPECT_FALSE(catseperatorifnotthere(path));
    EXPECT_TRUE(killseperatorifhere(path));
    EXPECT_FALSE(killseperatorifhere(nullptr));
    EXPECT_FALSE(catseperatorifnotthere(nullptr));
}

TEST(FileNameTest, ExtensionTests)
{
    EXPECT_TRUE(compareextension("file.wav", ".wav"));
    // The first character of the extension is not compared, so "xwav" matches like ".wav". An
    // empty extension matches as well, while a name shorter than the extension does not.
    EXPECT_TRUE(compareextension("file.wav", "xwav"));
    EXPECT_TRUE(compareextension("file.wav", ""));
    EXPECT_FALSE(compareextension("av", ".wav"));
    EXPECT_FALSE(compareextension("file.aif", ".wav"));
    EXPECT_FALSE(compareextension(nullptr, ".wav"));

    // Null asks for any extension. The index of the dot counts from the start of the path, not of
    // the name: "dir/x.otp" has one, "a.b" has none. An empty extension matches nothing here,
    // unlike in compareextension().
    EXPECT_TRUE(hasExtension("dir/x.otp", nullptr));
    EXPECT_TRUE(hasExtension("dir/x.otp", ".otp"));
    EXPECT_FALSE(hasExtension("dir/x.otp", ".wav"));
    EXPECT_FALSE(hasExtension("d.r/x", nullptr));
    EXPECT_FALSE(hasExtension(".a", nullptr));
    EXPECT_FALSE(hasExtension("a.b", nullptr));  // a dot at index 1 is no extension
    EXPECT_TRUE(hasExtension("ab.c", nullptr));
    EXPECT_FALSE(hasExtension("x", nullptr));
    EXPECT_FALSE(hasExtension("dir/x.otp", ""));
}

TEST(FileioTest, WholeFileReadsAndWrites)
{
    TemporaryFolder folder;
    const std::string path = folder.file("data.bin");
    char data[6] = "hello";
    // Six bytes include the terminator, so the bytes read back can be compared as a string.
    ASSERT_TRUE(OTFileio::writetopath(path.c_str(), data, 6));
    EXPECT_EQ(OTFileio::getFileSizeInBytes(path.c_str()), 6u);
    char back[6] = {};
    EXPECT_TRUE(OTFileio::readfrompath(path.c_str(), back, 6));
    EXPECT_STREQ(back, "hello");
    char more[10] = {};
    EXPECT_FALSE(OTFileio::readfrompath(path.c_str(), more, 10)); // the file is shorter
    EXPECT_FALSE(OTFileio::readfrompath("x", back, 1));
    EXPECT_FALSE(OTFileio::readfrompath(path.c_str(), nullptr, 1));
    EXPECT_TRUE(OTFileio::testFileForOpenRead(path.c_str()));
    EXPECT_FALSE(OTFileio::testFileForOpenRead(folder.file("missing").c_str()));
    EXPECT_FALSE(OTFileio::testFileForOpenRead(nullptr));
    // A folder reports size 0, the same as an empty file, so the size alone does not tell whether
    // a path is a file.
    EXPECT_EQ(OTFileio::getFileSizeInBytes(folder.path.c_str()), 0u);
    EXPECT_FALSE(OTFileio::writetopath(folder.file("missing/data.bin").c_str(), data, 6));
    EXPECT_EQ(readFileBytes(path).size(), 6u);
}

TEST(FileioTest, StreamableFileClosesWhatItWroteAndRead)
{
    TemporaryFolder folder;
    const std::string path = folder.file("stream.bin");
    // One object serves both directions, so the first close has to leave it ready to be opened
    // again.
    OTStreamableFile file;
    ASSERT_TRUE(file.openForWrite(path.c_str()));
    EXPECT_TRUE(file.write("abcd", 4));
    EXPECT_TRUE(file.close());
    ASSERT_TRUE(file.openForRead(path.c_str()));
    char back[4] = {};
    EXPECT_TRUE(file.read(back, 4));
    EXPECT_TRUE(file.close());
    // Compared as raw memory, because the four bytes have no terminator.
    EXPECT_EQ(std::memcmp(back, "abcd", 4), 0);
}

TEST(FileioTest, FoldersAndTypes)
{
    {
        // The inner block ends its life, so HOME is restored before the next case starts.
        ScopedEnvironment home("HOME", "/home/tester");
        EXPECT_STREQ(OTFileio::getPersonalPath(), "/home/tester");
        EXPECT_STREQ(OTFileio::getDesktopPath(), "/home/tester/Desktop");
    }
    {
        ScopedEnvironment noHome("HOME", nullptr);
        // Without HOME the path must come from somewhere else and not be empty. It is copied at
        // once, so the comparison does not rest on how long the returned pointer stays good.
        const std::string personal = OTFileio::getPersonalPath();
        EXPECT_FALSE(personal.empty());
        EXPECT_EQ(std::string(OTFileio::getDesktopPath()), personal + "/Desktop");
    }
    EXPECT_STREQ(OTFileio::getTmpPath(), "/tmp/");
    EXPECT_STREQ(OTFileio::getFilterStr(0), "NO");
    EXPECT_STREQ(OTFileio::getFilterStr(3), "aiff");
    EXPECT_STREQ(OTFileio::getFilterStr(7), "");
    for (const char* path : {"a.wav", "B.WAV", "x/y.Mp3"})
        EXPECT_TRUE(OTFileio::isSupportedAudioFormat(path)) << path;
    // Only the last extension counts, and it needs its dot. "a.aif" is refused although the filter
    // list above has an entry for aiff.
    for (const char* path : {"a.aif", "wav", "a.wav.txt", ""})
        EXPECT_FALSE(OTFileio::isSupportedAudioFormat(path)) << path;
    EXPECT_FALSE(OTFileio::isSupportedAudioFormat(nullptr));
}

TEST(FileioTest, FolderKindsCount)
{
    OTFileio io;
    io.count = 4;
    // countFolder() counts nonzero entries among the first n: 1, 0, 1 gives 2. Asking for 100 is
    // held to the count of 4 and gives 3.
    io.kinds = new unsigned char[4]{1, 0, 1, 1};
    // The braces make the four pointers null. The test does not delete the arrays itself; it
    // leaves the clean-up to deallocfilenames().
    io.filenames = new char*[4]{};
    EXPECT_EQ(io.countFolder(3), 2u);
    EXPECT_EQ(io.countFolder(100), 3u);
    io.deallocfilenames();
    EXPECT_EQ(io.count, 0u);
    // With count at 0 the request for 4 is held to nothing, so no entry is looked at.
    EXPECT_EQ(io.countFolder(4), 0u);
}

} // namespace
