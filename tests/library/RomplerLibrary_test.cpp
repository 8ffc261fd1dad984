// The rompler library over a temporary library folder: listing, shared instruments with
// reference counts, exchange, the trash and rescans that keep instruments in use.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "OTLib/audiofile/OTRompler.h"
#include "OTLib/audiofile/OTRomplerLibrary.h"
#include "OTLib/base/OTRegistry.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

class RomplerLibraryTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        root = folder + "/lib";
        std::filesystem::create_directories(root + "/Pianos");
        writeRom(root + "/Pianos/Grand.otr", 5);
        writeRom(root + "/Organ.otr", 7);
        audiotest::writeBytes(root + "/x.tr", audiotest::Bytes(8, 0));
        audiotest::writeBytes(root + "/tr", audiotest::Bytes(8, 0));
        audiotest::writeBytes(root + "/notes.txt", audiotest::Bytes(8, 0));
        ASSERT_TRUE(setkeyvalue("RomplerPath", root.c_str()));
        library.settingsKey = "RomplerPath";
    }
    void TearDown() override
    {
        library.cleanup();
        for (auto& entry : library.entries)
            delete entry.rompler;
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }

    // A ROM file with one zone whose first frame tells the files apart.
    static void writeRom(const std::string& file, short mark)
    {
        OTRompler rom;
        OTSampleZone* zone = rom.addZone(60, 60, nullptr);
        short frames[2] = {mark, 0};
        zone->sample.load(frames, nullptr, 2, 44100.0f);
        ASSERT_TRUE(rom.saveOTRom(file.c_str()));
    }

    std::unique_ptr<ScopedEnvironment> config;
    std::string root;
    OTRomplerLibrary library;
};

TEST_F(RomplerLibraryTest, ListsSubFoldersFirstThenTheLibraryFolder)
{
    library.scanLibrary(false);
    EXPECT_EQ(library.rootFolder, root + "/");
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& e : library.entries)
        listed.emplace_back(e.name, e.folder);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], std::make_pair(std::string("Grand"), std::string("Pianos")));
    // The two top-level files come in listing order.
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed[1], std::make_pair(std::string("Organ"), std::string("none")));
    EXPECT_EQ(listed[2], std::make_pair(std::string("x"), std::string("none")));
    EXPECT_EQ(library.findRomplByName("Gran"), nullptr);
    EXPECT_EQ(library.findRomplByInstance(nullptr), nullptr);
}

TEST_F(RomplerLibraryTest, UsersShareOneInstrumentUntilTheLastLetsGo)
{
    library.scanLibrary(false);
    OTRompler* first = library.exchange(nullptr, "Grand", false);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->zones.size(), 1u);
    EXPECT_EQ(first->zones[0]->sample.left[0], 5);
    EXPECT_EQ(first->name, "Grand");
    OTRompler* second = library.exchange(nullptr, "Grand", false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(library.findRomplByName("Grand")->refCount, 2);
    EXPECT_EQ(library.exchange(first, "Grand", true), first);
    EXPECT_EQ(library.findRomplByName("Grand")->refCount, 2);

    library.removeRef(first);
    EXPECT_EQ(library.findRomplByName("Grand")->rompler, first);
    // The last user trades Grand for Organ: Grand waits in the trash until cleanup.
    OTRompler* organ = library.exchange(second, "Organ", false);
    ASSERT_NE(organ, nullptr);
    EXPECT_EQ(organ->zones[0]->sample.left[0], 7);
    EXPECT_EQ(library.findRomplByName("Grand")->rompler, nullptr);
    EXPECT_EQ(library.findRomplByName("Grand")->refCount, 0);
    ASSERT_EQ(library.trash.size(), 1u);
    EXPECT_EQ(library.trash.front(), first);
    library.cleanup();
    EXPECT_TRUE(library.trash.empty());

    // Trading for a name that is not listed, deleting at once, leaves nothing.
    EXPECT_EQ(library.exchange(organ, "Harp", true), nullptr);
    EXPECT_EQ(library.findRomplByName("Organ")->rompler, nullptr);
    EXPECT_TRUE(library.trash.empty());

    OTRompler* again = library.exchange(nullptr, "Organ", true);
    library.removeRef(again);
    EXPECT_EQ(library.findRomplByName("Organ")->rompler, nullptr);
    EXPECT_EQ(library.findRomplByName("Organ")->refCount, 0);

    // A listed name whose file is not a ROM still yields an empty instrument.
    RecordedNotices notices;
    OTRompler* broken = library.exchange(nullptr, "x", true);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->zones.empty());
    EXPECT_EQ(broken->name, "Default");
    EXPECT_FALSE(notices.requests.empty());
}

TEST_F(RomplerLibraryTest, RescansOnlyForANewFolderAndKeepInstrumentsInUse)
{
    library.scanLibrary(false);
    OTRompler* grand = library.exchange(nullptr, "Grand", true);
    library.entries.push_back({"marker", "none", nullptr, 0});
    library.scanLibrary(false);  // same folder: nothing changes
    EXPECT_EQ(library.entries.size(), 4u);
    library.scanLibrary(true);  // forced: listed anew, the instrument in use kept at the end
    EXPECT_EQ(library.findRomplByName("marker"), nullptr);
    EXPECT_EQ(library.entries.size(), 4u);
    EXPECT_EQ(library.entries.back().rompler, grand);

    const std::string other = folder + "/other";
    std::filesystem::create_directory(other);
    writeRom(other + "/Bells.otr", 9);
    // Any name of three characters or more ending in the extension's last two is listed.
    writeRom(other + "/str", 9);
    writeRom(other + "/tr", 9);
    ASSERT_TRUE(setkeyvalue("RomplerPath", other.c_str()));
    library.scanLibrary(false);
    ASSERT_EQ(library.entries.size(), 3u);
    std::set<std::string> fresh{library.entries.front().name, std::next(library.entries.begin())->name};
    EXPECT_EQ(fresh, (std::set<std::string>{"Bells", "str"}));
    library.entries.remove_if([](const auto& e) { return e.name == "str"; });
    EXPECT_EQ(library.entries.back().name, "Grand");
    EXPECT_EQ(library.entries.back().rompler, grand);
    EXPECT_EQ(library.entries.back().refCount, 1);
    EXPECT_EQ(library.findRomplByInstance(grand), &library.entries.back());
    library.scanLibrary(true);
    EXPECT_EQ(library.entries.size(), 3u);
    library.removeRef(grand);
    EXPECT_EQ(library.entries.back().rompler, nullptr);
}

}  // namespace
