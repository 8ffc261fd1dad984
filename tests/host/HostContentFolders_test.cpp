// plexima-host content-folders with a private HOME, as the README's first command runs it on a
// fresh machine: every folder the plug-in looks in is made, what was there stays as it was, and
// presets saved where the chooser then opens are found again by the bank scan and the effect
// page's preset list, and Vedorave presets land in the panel's folder. A first use stopped
// part-way is completed by the next run, and a home that takes no folder is said.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/effects/FXType.h"
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/OTUniClient.h"
#include "corefoundation/CFPreferencesStore.h"
#include "host/HostProgramTest.h"
#include "uniclient/UniClientFixture.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"

namespace {

namespace fs = std::filesystem;

class HostContentFolders : public hosttest::HostProgramTest {
protected:
    // The effect menu's 24 effects in menu order, each with a preset folder and two folder keys.
    static constexpr const char* kMenuEffects[] = {
        "Pattern Delay", "Reverse Delay", "Pitch Delay", "Flanger",      "Phaser",        "Tonalizer",
        "Reverb",        "FreezeVerb",    "Ringmodulator", "Vocodizer", "Levelizer",     "Guitar Amp",
        "Looper",        "Pitch Looper",  "Pan Looper",  "Reactor",      "Slicearranger", "Granulizer",
        "Stutter",       "Vinylizer",     "Filter",      "Filter Pattern", "Vowel Filter", "Spectralizer"};
    std::string content() const { return root + "/home/Documents/Orvik Tone/Plexima/"; }
    std::string settingsFile() const { return root + "/home/config/com.orviktone.Plexima.prefs"; }
    // Every folder the plug-in looks in, below the content folder.
    static std::vector<std::string> pluginFolders()
    {
        std::vector<std::string> folders = {"", "Global Presets/", "Global Presets/User/", "Vedorave Presets/", "Midi Maps/",
                                            "Effect Presets/"};
        for (const char* effect : kMenuEffects)
            folders.push_back(std::string("Effect Presets/") + effect + "/");
        return folders;
    }
    // The settings a whole first use leaves: the install folder, the mark and every folder key.
    void expectWholeFirstUse(const std::string& settings) const
    {
        std::vector<std::pair<std::string, CFPreferencesStore::Value>> entries;
        ASSERT_TRUE(CFPreferencesStore::parse(settings, entries)) << settings;
        EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 55) << settings;
        std::vector<std::string> keys = {"installpath", "firstuse", "contentpath", "presetpath0", "presetsavepath0",
                                         "vedoravesavepath"};
        for (const char* effect : kMenuEffects)
            for (const char* prefix : {"presetpath", "presetsavepath"})
                keys.push_back(prefix + std::string(effect));
        for (const std::string& key : keys)
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; }))
                << key;
    }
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
    for (const std::string& folder : pluginFolders())
        EXPECT_TRUE(fs::is_directory(content() + folder)) << folder;
    size_t effectFolders = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(content() + "Effect Presets")) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++effectFolders;
    }
    EXPECT_EQ(effectFolders, std::size(kMenuEffects));
    // Only what was missing is named as made.
    for (const char* made : {"Global Presets/User/", "Effect Presets/", "Effect Presets/Reverb/"})
        EXPECT_NE(first.out.find("made " + content() + made + "\n"), std::string::npos) << made << first.out;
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

// A first use cut short at any moment of its settings writes (here: the settings file may grow
// no further than a limit, past which its write fails) leaves none of them or all, and the next
// run completes the settings and the folders. A store a stopped first use of an older version
// left, marked done but short of keys, is completed too.
TEST_F(HostContentFolders, AFirstUseStoppedPartWayIsCompletedByTheNextRun)
{
    for (const char* limit : {"120", "600", "1500", "3000"}) {
        SCOPED_TRACE(std::string("settings stopped at ") + limit + " bytes");
        fs::remove_all(root + "/home");
        fs::create_directories(root + "/home/config");
        launcher = {"/usr/bin/prlimit", std::string("--fsize=") + limit, "--"};
        const hosttest::Outcome stopped = run({"content-folders"});
        launcher.clear();
        EXPECT_EQ(stopped.status, 1) << stopped.err;
        const hosttest::Outcome next = run({"content-folders"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.err, "");
        expectWholeFirstUse(slurp(settingsFile()));
        for (const std::string& folder : pluginFolders())
            EXPECT_TRUE(fs::is_directory(content() + folder)) << folder;
    }

    fs::remove_all(root + "/home");
    fs::create_directories(root + "/home/config");
    std::vector<std::pair<std::string, CFPreferencesStore::Value>> older = {
        {"installpath", CFPreferencesStore::Value::ofText("/Applications/Orvik Tone/Plexima/")},
        {"firstuse", CFPreferencesStore::Value::ofText("1")},
        {"contentpath", CFPreferencesStore::Value::ofText(content())}};
    for (unsigned int position = 0; position < 17; ++position)
        for (const char* prefix : {"presetpath", "presetsavepath"})
            older.push_back({prefix + std::string(kMenuEffects[position]),
                             CFPreferencesStore::Value::ofText(content() + "Effect Presets/" + kMenuEffects[position] + "/")});
    write("home/config/com.orviktone.Plexima.prefs", CFPreferencesStore::format(older));
    const hosttest::Outcome completed = run({"content-folders"});
    EXPECT_EQ(completed.status, 0) << completed.err;
    expectWholeFirstUse(slurp(settingsFile()));
    for (const std::string& folder : pluginFolders())
        EXPECT_TRUE(fs::is_directory(content() + folder)) << folder;
}

// A home that takes no folder: the first folder that cannot be made is named once with the
// system's reason (the folders below it are not), and the run fails.
TEST_F(HostContentFolders, AFolderThatCannotBeMadeIsNamedOnceWithItsReason)
{
    const std::string home = root + "/home";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name in the home, its target
        std::string reason;
    };
    const Case cases[] = {
        {"a dangling link where the documents folder belongs", {{"Documents", home + "/gone"}},
         "it is a link to '" + home + "/gone', which does not exist"},
        {"a chain of links that ends nowhere", {{"Documents", "second"}, {"second", home + "/third"}, {"third", "gone"}},
         "it is a link to 'second', which leads to '" + home + "/gone', which does not exist"},
        {"a loop of links", {{"Documents", "other"}, {"other", "Documents"}}, "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, target] : c.links) {
            fs::remove(home + "/" + name);
            ASSERT_EQ(::symlink(target.c_str(), (home + "/" + name).c_str()), 0);
        }
        const hosttest::Outcome outcome = run({"content-folders"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "plexima-host content-folders: cannot make '" + home + "/Documents/': " + c.reason + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(home + "/gone"));
        for (const auto& link : c.links)
            fs::remove(home + "/" + link.first);
    }
}

TEST_F(HostContentFolders, AReadOnlyHomeIsSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the host as another user and mounts a disk, which needs root";
    const std::string home = root + "/home";
    struct Case {
        const char* name;
        bool settingsFolder;  // the settings folder there
        bool readOnlyDisk;    // the home a read-only disk, the host run as root; else as nobody
        std::string reason;
    };
    const Case cases[] = {
        {"a home the user may not write, the settings folder there", true, false, "Permission denied"},
        {"a home the user may not write, the settings folder not made yet", false, false, "Permission denied"},
        {"a home on a read-only disk", false, true, "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.settingsFolder)
            fs::remove_all(home + "/config");
        launcher.clear();
        struct Unmount {
            std::string at;
            ~Unmount()
            {
                if (!at.empty())
                    ::umount2(at.c_str(), MNT_DETACH);
            }
        } unmount;
        if (c.readOnlyDisk) {
            if (::mount("tmpfs", home.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=1m") != 0)
                GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
            unmount.at = home;
        } else {
            // The host runs as nobody in a home it may read but not write.
            launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        }
        const hosttest::Outcome outcome = run({"content-folders"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "plexima-host content-folders: cannot store the settings in '" + settingsFile() + "': " +
                                   c.reason + "\n"
                                   "plexima-host content-folders: cannot make '" + home + "/Documents/': " + c.reason + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(home + "/Documents"));
    }
}

// Root run with another user's HOME (sudo -E) makes nothing in it: no folder of root's the user
// could not save a preset or a map in, no settings; nor does a relative HOME where the command
// starts. Why is said in one line, and the run fails.
TEST_F(HostContentFolders, AnotherUsersHomeOrARelativeOneGetsNothingMadeAndOneLineSayingWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives the home to another user, which needs root";
    constexpr uid_t kOther = 65534;
    const std::string theirs = root + "/theirs", started = root + "/started";
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::vector<std::string> there;  // what the folder (theirs, or where it starts) holds first
        std::string said;
    };
    const std::string another = "'" + theirs + "' is another user's (run content-folders as that user)";
    const Case cases[] = {
        {"another user's empty home", {"HOME=" + theirs, "--unset=XDG_CONFIG_HOME"}, {}, another},
        {"another user's home with its settings folder and documents",
         {"HOME=" + theirs, "--unset=XDG_CONFIG_HOME"}, {".config", "Documents"},
         "'" + theirs + "/Documents' and '" + theirs + "/.config' are other users' (run content-folders as each of them)"},
        {"their settings folder named too", {"HOME=" + theirs, "XDG_CONFIG_HOME=" + theirs + "/.config"}, {".config"}, another},
        {"a relative home", {"HOME=.", "--unset=XDG_CONFIG_HOME"}, {}, "HOME is a relative path"},
        {"a relative home, the settings elsewhere", {"HOME=.", "XDG_CONFIG_HOME=" + root + "/home/config"}, {},
         "HOME is a relative path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool relative = c.env[0] == "HOME=.";
        const std::string folder = relative ? started : theirs;
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const std::string& inner : c.there)
            fs::create_directories(folder + "/" + inner);
        for (const std::string& inner : std::vector<std::string>{"", "/.config", "/Documents"}) {
            if (!relative && fs::exists(folder + inner)) {
                ASSERT_EQ(::chown((folder + inner).c_str(), kOther, kOther), 0);
            }
        }
        fs::create_directories(started);
        // The options first, as env takes them.
        launcher = {"/usr/bin/env", "--chdir=" + started};
        for (const bool options : {true, false})
            for (const std::string& entry : c.env)
                if ((entry[0] == '-') == options)
                    launcher.push_back(entry);
        const hosttest::Outcome outcome = run({"content-folders"});
        launcher.clear();
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "plexima-host content-folders: made nothing: " + c.said + "\n");
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            found.push_back(entry.path().lexically_relative(folder).string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.there);
        EXPECT_FALSE(fs::exists(settingsFile()));
    }
}

// Settings that cannot be kept are said, and the folders are still made where a first use puts
// them; a later run with room for the settings completes the first use.
TEST_F(HostContentFolders, SettingsThatCannotBeStoredAreSaidAndTheFoldersStillMade)
{
    const std::string config = root + "/home/config";
    fs::remove_all(config);
    write("home/config", "a file where the settings folder belongs");
    const hosttest::Outcome outcome = run({"content-folders"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host content-folders: cannot store the settings in '" + settingsFile() +
                               "': Not a directory\n");
    for (const std::string& folder : pluginFolders())
        EXPECT_TRUE(fs::is_directory(content() + folder)) << folder;
    EXPECT_EQ(slurp(config), "a file where the settings folder belongs");

    fs::remove(config);
    fs::create_directories(config);
    const hosttest::Outcome again = run({"content-folders"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    expectWholeFirstUse(slurp(settingsFile()));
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
    plugin->getSlot(0).allocNewFX(FX_REVERB, false);
    const std::string effectFolder = content() + "Effect Presets/Reverb/";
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
