// plexima-host content-folders with a private HOME, as the README's first command runs it on a
// fresh machine: every folder the plug-in looks in is made, what was there stays as it was, and
// presets saved where the chooser then opens are found again by the bank scan and the effect
// page's preset list, and Vedorave presets land in the panel's folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/effects/FXType.h"
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/OTUniClient.h"
#include "host/HostProgramTest.h"
#include "uniclient/UniClientFixture.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"

namespace {

namespace fs = std::filesystem;

class HostContentFolders : public hosttest::HostProgramTest {
protected:
    std::string content() const { return root + "/home/Documents/Orvik Tone/Plexima/"; }
    static std::string slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// This process's HOME and settings are the host runs' while it lives.
class SameHomeAsTheHost {
public:
    explicit SameHomeAsTheHost(const std::string& root)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/home/config").c_str(), 1);
    }
    ~SameHomeAsTheHost()
    {
        for (const Saved& s : saved) {
            if (s.had)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
};

TEST_F(HostContentFolders, MakesEveryFolderThePlugInLooksInAndLeavesWhatIsThere)
{
    // A map and a bank of the user's from before.
    fs::create_directories(content() + "Midi Maps");
    fs::create_directories(content() + "Global Presets/Mine");
    write("home/Documents/Orvik Tone/Plexima/Midi Maps/Default.otm", "the user's map");
    write("home/Documents/Orvik Tone/Plexima/Global Presets/Mine/a.otpg", "the user's preset");

    const hosttest::Outcome first = run({"content-folders"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    std::vector<std::string> expected = {"", "Global Presets/", "Global Presets/User/", "Vedorave Presets/", "Midi Maps/"};
    for (unsigned int position = 0; position < kNumMenuEffects; ++position)
        expected.push_back(std::string("Effect Presets/") + fxinfo[GUILIST[position]].name + "/");
    for (const std::string& folder : expected)
        EXPECT_TRUE(fs::is_directory(content() + folder)) << folder;
    size_t effectFolders = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(content() + "Effect Presets")) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++effectFolders;
    }
    EXPECT_EQ(effectFolders, kNumMenuEffects);
    // Only what was missing is named as made.
    EXPECT_NE(first.out.find("made " + content() + "Global Presets/User/\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("Midi Maps"), std::string::npos) << first.out;
    EXPECT_EQ(slurp(content() + "Midi Maps/Default.otm"), "the user's map");
    EXPECT_EQ(slurp(content() + "Global Presets/Mine/a.otpg"), "the user's preset");

    const hosttest::Outcome again = run({"content-folders"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");

    // A file where a folder belongs is named, and the rest is still made.
    fs::remove_all(content() + "Vedorave Presets");
    fs::remove_all(content() + "Effect Presets/Reverb");
    write("home/Documents/Orvik Tone/Plexima/Vedorave Presets", "a file");
    const hosttest::Outcome blocked = run({"content-folders"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err.rfind("plexima-host content-folders: cannot make '" + content() + "Vedorave Presets/': ", 0), 0u)
        << blocked.err;
    EXPECT_EQ(std::count(blocked.err.begin(), blocked.err.end(), '\n'), 1) << blocked.err;
    EXPECT_TRUE(fs::is_directory(content() + "Effect Presets/Reverb"));
    EXPECT_EQ(slurp(content() + "Vedorave Presets"), "a file");
}

TEST_F(HostContentFolders, PresetsSavedWhereTheChooserOpensAreFoundAgain)
{
    ASSERT_EQ(run({"content-folders"}).status, 0);
    SameHomeAsTheHost home(root);
    VSTGUI::CScriptedFileSelector chooser;
    VSTGUI::CNewFileSelector::setBackend(&chooser);
    TestHost host;
    OTLIB::setApplicationName("Plexima");  // as the plug-in's entry names it
    OTUniClient* plugin = new OTUniClient(TestHost::callback, false);

    // Save Preset: the chooser opens in the user bank, and the saved preset is in the bank list.
    const std::string user = content() + "Global Presets/User/";
    chooser.pushAnswer(user + "Mine.otpg");
    plugin->save(nullptr, -1, "otpg", nullptr, nullptr);
    EXPECT_EQ(chooser.lastRequest().initialDirectory, user);
    OTChunkBankManager* banks = plugin->getBankManager();
    const int bank = banks->getBankIndex("User");
    ASSERT_GE(bank, 0);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < banks->getEntryCount(static_cast<unsigned long>(bank)); ++i)
        names.push_back(banks->getChunkEntry(static_cast<unsigned long>(bank), i)->entryName);
    EXPECT_EQ(names, std::vector<std::string>{"Mine"});

    // The effect page's Save: the slot's effect folder, listed again by the effect page.
    const OTEffect* effect = plugin->getSlot(0).getEffect();
    ASSERT_NE(effect, nullptr);
    const std::string effectFolder = content() + "Effect Presets/" + fxinfo[effect->type].name + "/";
    chooser.pushAnswer(effectFolder + "Mine.otp");
    plugin->save(nullptr, 0, "otp", nullptr, nullptr);
    EXPECT_EQ(chooser.lastRequest().initialDirectory, effectFolder);
    names.clear();
    EXPECT_TRUE(plugin->getSubPresetNames(0, names));
    EXPECT_EQ(names, std::vector<std::string>{"Mine.otp"});

    // The Vedorave panel's Save: its folder, which the panel lists.
    const std::string vedorave = content() + "Vedorave Presets/";
    chooser.pushAnswer(vedorave + "Mine.dic");
    plugin->saveVedorave(nullptr, nullptr);
    EXPECT_EQ(chooser.lastRequest().initialDirectory, vedorave);
    EXPECT_TRUE(fs::is_regular_file(vedorave + "Mine.dic"));

    delete plugin;
    VSTGUI::CNewFileSelector::setBackend(nullptr);
}

}  // namespace
