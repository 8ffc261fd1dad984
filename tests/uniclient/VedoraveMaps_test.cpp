// Vedorave files and blocks, MIDI controller map files (with the default map kept across
// instances), effect-preset browsing, the program snapshot and the engine base.

#include "StateFixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/plugin/OTUniEngine.h"
#include "engine/KnobEngine.h"
#include "support/FileNotices.h"

namespace fs = std::filesystem;

namespace {

// A folder's files in the order the directory yields them, names starting with "." left out, as
// the system lists them.
std::vector<std::string> directoryOrder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

using VedoraveMapTest = StateTest;

TEST_F(VedoraveMapTest, VedoraveFileWordsAndRoundTrip)
{
    const std::string folder = settings.path() + "/v/";
    fs::create_directories(folder);
    plugin->saveVedorave((folder + "none.dic").c_str(), nullptr);
    Words empty = readWords(folder + "none.dic");
    Words expected = headerWords();
    for (int s = 0; s < 8; ++s)
        expected.push_back(intWord(-23));
    expected.push_back(intWord(-4));
    appendString(expected, "Default");
    EXPECT_EQ(empty, finish(expected));
    EXPECT_EQ(plugin->getVedoraveName(), "none");

    plugin->getKeyFrames(1).recordKey(0, 0.3f);  // one key gains a partner at step 1
    plugin->getKeyFrames(6).recordKey(16, 0.9f);
    plugin->saveVedorave((folder + "two.dic").c_str(), nullptr);
    const Words two = readWords(folder + "two.dic");
    EXPECT_EQ(Words(two.begin() + 5, two.begin() + 12),
              (Words{intWord(-23), 0, floatWord(0.3f), 1, floatWord(0.5f), intWord(-23), intWord(-23)}));

    for (int s = 0; s < 8; ++s)
        plugin->getKeyFrames(s).clear();
    EXPECT_TRUE(plugin->loadVedorave((folder + "two.dic").c_str(), nullptr));
    EXPECT_TRUE(plugin->getKeyFrames(1).steps[1].key);
    EXPECT_FLOAT_EQ(plugin->getKeyFrames(6).steps[16].value, 0.9f);
    EXPECT_EQ(plugin->getVedoraveName(), "two");

    // Into a chunk: twice the same words; a chunk without -4 keeps the name; an empty name.
    OTChunk chunk;
    plugin->saveVedorave(nullptr, &chunk);
    const Words first(chunk.getBuffer(), chunk.getBuffer() + chunk.getBufferWords());
    plugin->saveVedorave(nullptr, &chunk);
    EXPECT_EQ(Words(chunk.getBuffer(), chunk.getBuffer() + chunk.getBufferWords()), first);
    Words named = headerWords();
    for (int s = 0; s < 8; ++s)
        named.push_back(intWord(-23));
    named.insert(named.end(), {intWord(-4), 0});
    OTChunk source(finish(named).data(), static_cast<unsigned int>(named.size()), true);
    source.size = static_cast<unsigned int>(named.size());
    EXPECT_TRUE(plugin->loadVedorave(nullptr, &source));
    EXPECT_EQ(plugin->getVedoraveName(), "");
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_TRUE(plugin->loadVedorave(nullptr, &chunk));  // the name a chunk holds comes back
    EXPECT_EQ(plugin->getVedoraveName(), "two");
    EXPECT_TRUE(plugin->loadVedorave(nullptr, &source));
    named[named.size() - 2] = 7;  // no -4: the name stays
    plugin->saveVedorave((folder + "kept.dic").c_str(), nullptr);
    EXPECT_TRUE(plugin->loadVedorave(nullptr, &source));
    EXPECT_EQ(plugin->getVedoraveName(), "kept");

    OTFileChooser::setPanel([](const OTFilePanelRequest&, std::string&) { return false; });
    EXPECT_TRUE(plugin->loadVedorave(nullptr, nullptr));
    OTFileChooser::setPanel({});
}

// The header of a Vedorave file carries the tempo and sample rate it was saved at, not the
// chunk's defaults of 120 and 44100.
TEST_F(VedoraveMapTest, VedoraveFileHeaderHoldsTheCurrentTempoAndSampleRate)
{
    const std::string folder = settings.path() + "/v/";
    fs::create_directories(folder);
    plugin->setSampleRate(48000.0f);
    host.playAt(0.0, 132.0);
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    process(left, right);
    plugin->saveVedorave((folder + "timed.dic").c_str(), nullptr);
    const Words words = readWords(folder + "timed.dic");
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[2], floatWord(132.0f));
    EXPECT_EQ(words[3], floatWord(48000.0f));
}

TEST_F(VedoraveMapTest, RefusedVedoraveKeepsKeyFrames)
{
    const std::string folder = settings.path() + "/v/";
    fs::create_directories(folder);
    plugin->getKeyFrames(2).recordKey(5, 0.4f);
    struct Case {
        Words words;
        std::string notice;
    };
    const std::string bad = folder + "bad.dic";
    Words badStep = headerWords();
    badStep.insert(badStep.end(), {17, floatWord(0.5f)});
    Words truncated = headerWords();
    truncated.insert(truncated.end(), {intWord(-23), intWord(-23), 3});
    Words newer = headerWords(OTChunk::kTypePlain, 17);
    Words foreign = headerWords(77);
    const Case cases[] = {{finish(badStep), file_notices::noValidFormat(bad)},
                          {finish(truncated), file_notices::noValidFormat(bad)},
                          {finish(newer), file_notices::newerVersion("preset", bad)},
                          {finish(foreign), file_notices::noValidFormat(bad)}};
    for (const Case& c : cases) {
        writeWords(folder + "bad.dic", c.words);
        notices.clear();
        EXPECT_FALSE(plugin->loadVedorave((folder + "bad.dic").c_str(), nullptr));
        EXPECT_EQ(notices, std::vector<std::string>{c.notice});
        EXPECT_TRUE(plugin->getKeyFrames(2).steps[5].key);
    }
    EXPECT_FALSE(plugin->loadVedorave((folder + "missing.dic").c_str(), nullptr));
}

// A Vedorave preset's name that holds no file (a folder, a device) is never read: it is said as
// what it is, and the key frames stay.
TEST_F(VedoraveMapTest, AVedoraveNameThatHoldsNoFileIsSaid)
{
    const std::string folder = settings.path() + "/v/";
    fs::create_directories(folder + "folder.dic");
    ASSERT_EQ(::symlink("/dev/zero", (folder + "zero.dic").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder + "null.dic").c_str()), 0);
    plugin->getKeyFrames(2).recordKey(5, 0.4f);
    const std::pair<std::string, std::string> cases[] = {
        {"folder.dic", "a folder"}, {"zero.dic", "a device"}, {"null.dic", "a device"}};
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        notices.clear();
        EXPECT_FALSE(plugin->loadVedorave((folder + name).c_str(), nullptr));
        EXPECT_EQ(notices, std::vector<std::string>{file_notices::quoted(folder + name) + " was not loaded: it is " + kind +
                                                    ", not a file. Choose another file, or move this one out of that "
                                                    "folder."});
        EXPECT_TRUE(plugin->getKeyFrames(2).steps[5].key);
    }
}

TEST_F(VedoraveMapTest, MapFilesAndTheDefaultMap)
{
    const std::string maps = plugin->getContentFolder() + "Midi Maps/";
    fs::create_directories(maps);
    plugin->exportMidiCCMap((maps + "empty.otm").c_str(), false);
    Words expected = headerWords();
    expected.insert(expected.end(), {102, 18467});
    expected.resize(263, 0);
    EXPECT_EQ(readWords(maps + "empty.otm"), finish(expected));

    learnController(9, 7);
    learnController(3, 7);
    plugin->setLearnTarget(0);
    sendMidi(0x90, 60, 100);
    plugin->setLearnTarget(1);
    sendMidi(0x90, 60, 100);
    plugin->exportMidiCCMap((maps + "two.otm").c_str(), false);
    const Words two = readWords(maps + "two.otm");
    ASSERT_EQ(two.size(), 263u + 2 + 2);
    EXPECT_EQ(Words(two.begin() + 7 + 14, two.begin() + 7 + 18), (Words{2, 9, 3, 0})); // in list order
    EXPECT_EQ(Words(two.begin() + 7 + 120 + 2, two.begin() + 7 + 120 + 2 + 4), (Words{0, 2, 0, 1}));

    // The default map: written when an instance goes, read by the next one, the same bytes.
    delete plugin;
    plugin = new OTUniClient(TestHost::callback, false);
    ASSERT_EQ(plugin->getNoteLearnList(60).size(), 2);
    EXPECT_EQ(plugin->getNoteLearnList(60)[1], 1);
    EXPECT_EQ(plugin->getControllerLearnList(7)[0], 9);
    EXPECT_EQ(plugin->getControllerLearnList(7)[1], 3);
    const Words defaultMap = readWords(maps + "Default.otm");
    delete plugin;
    plugin = new OTUniClient(TestHost::callback, false);
    EXPECT_EQ(readWords(maps + "Default.otm"), defaultMap);

    // Refusals: a newer library, a newer map version (silent), a map running past its file.
    Words newer = two;
    newer[1] = 17;
    writeWords(maps + "newer.otm", newer);
    Words later = two;
    later[5] = 103;
    writeWords(maps + "later.otm", later);
    Words cut = two;
    cut.resize(100);
    writeWords(maps + "cut.otm", cut);
    Words described = two;
    described[4] = OTChunk::kTypeWithDescription;
    writeWords(maps + "described.otm", described);
    learnController(11, 3);
    notices.clear();
    plugin->importMidiCCMap((maps + "newer.otm").c_str());
    plugin->importMidiCCMap((maps + "later.otm").c_str());
    plugin->importMidiCCMap((maps + "cut.otm").c_str());
    EXPECT_EQ(notices, (std::vector<std::string>{file_notices::newerVersion("midi map", maps + "newer.otm"),
                                                 file_notices::noValidFormat(maps + "cut.otm")}));
    EXPECT_EQ(plugin->getControllerLearnList(3).size(), 1);
    plugin->importMidiCCMap((maps + "described.otm").c_str());
    EXPECT_EQ(plugin->getControllerLearnList(3).size(), 0);
    EXPECT_EQ(plugin->getControllerLearnList(7)[0], 9);
}

TEST_F(VedoraveMapTest, EffectPresetBrowsing)
{
    const std::string folder = settings.path() + "/b/";
    fs::create_directories(folder);
    for (const char* name : {"a.otp", "b.otp", "c.otp"})
        writeWords(folder + name, {});
    const struct {
        const char* name;
        bool next;
        const char* target;
    } cases[] = {{"b", true, "c.otp"}, {"b", false, "a.otp"}, {"c", true, "a.otp"},
                 {"a", false, "c.otp"}, {"zz", true, "a.otp"}, {"zz", false, "c.otp"}};
    for (const auto& c : cases) {
        char path[1024];
        std::snprintf(path, sizeof(path), "%s", folder.c_str());
        EXPECT_TRUE(loadPrevNext(path, c.name, c.next));
        EXPECT_EQ(std::string(path), folder + c.target) << c.name << c.next;
    }
    char none[1024] = "/no/such/folder";
    EXPECT_FALSE(loadPrevNext(none, "a", true));

    // Sub-presets of a slot: names and indices from the same list.
    const OTEffect* effect = plugin->getSlot(2).getEffect();
    const std::string fx = plugin->getContentFolder() + "Effect Presets/" + fxinfo[effect->type].name + "/";
    fs::create_directories(fx);
    plugin->save((fx + "One.otp").c_str(), 2, "otp", nullptr, nullptr);
    writeWords(fx + "notes.txt", {});
    std::vector<std::string> names;
    EXPECT_TRUE(plugin->getSubPresetNames(2, names));
    EXPECT_EQ(names, std::vector<std::string>{"One.otp"});
    EXPECT_FALSE(plugin->getSubPresetNames(2, names));  // the list must come empty
    std::vector<std::string> fresh;
    EXPECT_FALSE(plugin->getSubPresetNames(8, fresh));
    EXPECT_TRUE(plugin->setSubPreset(2, 0));
    EXPECT_FALSE(plugin->setSubPreset(2, 1));

    std::vector<int> dependencies;
    plugin->getMetaDependencies(9, dependencies);
    EXPECT_TRUE(dependencies.empty());
    plugin->getMetaDependencies(8, dependencies);
    EXPECT_EQ(dependencies, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // The program snapshot only measures: loading it gives back the name it kept and nothing else.
    plugin->setCurrentPresetName("Snapshot");
    plugin->saveProgramChunk();
    plugin->setCurrentPresetName("Later");
    plugin->setParameter(2, 0.5f);
    const Words before = state();
    plugin->loadProgramChunk();
    EXPECT_EQ(plugin->getCurrentPresetName(), "Snapshot");
    plugin->setCurrentPresetName("Later");
    EXPECT_EQ(state(), before);
}

TEST_F(VedoraveMapTest, SubPresetNamesLookAtTheFirst128ListedFiles)
{
    // 200 effect presets among 100 text files, made in turns so that any directory order mixes
    // them: only the presets among the first 128 entries listed are named.
    const OTEffect* effect = plugin->getSlot(2).getEffect();
    const std::string fx = plugin->getContentFolder() + "Effect Presets/" + fxinfo[effect->type].name + "/";
    fs::create_directories(fx);
    for (int i = 0; i < 100; ++i) {
        char name[32];
        for (int k = 0; k < 2; ++k) {
            std::snprintf(name, sizeof(name), "p%03d.otp", 2 * i + k);
            writeWords(fx + name, {});
        }
        std::snprintf(name, sizeof(name), "n%03d.txt", i);
        writeWords(fx + name, {});
    }
    const std::vector<std::string> listed = directoryOrder(fx);
    ASSERT_EQ(listed.size(), 300u);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 128; ++i)
        if (listed[i].size() > 4 && listed[i].compare(listed[i].size() - 4, 4, ".otp") == 0)
            expected.push_back(listed[i]);
    ASSERT_LT(expected.size(), 128u);
    std::vector<std::string> names;
    EXPECT_TRUE(plugin->getSubPresetNames(2, names));
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_EQ(names, expected);
}

// The arrows step through the first 128 names in file-name order, whatever else the folder
// holds; a name of three letters ending like an effect preset counts as one, a shorter one not.
TEST_F(VedoraveMapTest, EffectPresetArrowsStayWithinTheFirst128SortedNames)
{
    const std::string folder = settings.path() + "/many/";
    fs::create_directories(folder);
    for (int i = 0; i < 130; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "p%03d.otp", i);
        writeWords(folder + name, {});
    }
    const struct {
        const char* name;
        bool next;
        const char* target;
    } cases[] = {{"p127", true, "p000.otp"},   // the last of the 128: next wraps to the first
                 {"p000", false, "p127.otp"},  // the first: previous wraps to the 128th
                 {"p128", true, "p000.otp"},   // beyond the cut: not found
                 {"p128", false, "p127.otp"},
                 {"p126", true, "p127.otp"}};
    for (const auto& c : cases) {
        char path[1024];
        std::snprintf(path, sizeof(path), "%s", folder.c_str());
        EXPECT_TRUE(loadPrevNext(path, c.name, c.next));
        EXPECT_EQ(std::string(path), folder + c.target) << c.name << c.next;
    }

    // A preset a, a text file b and a three-letter name ending in "tp": sorted a.otp, b.txt,
    // qtp, tp. From a, next is the text file: the target indexes the whole list. qtp (no
    // extension, so its name is qtp) is found; the two-letter tp is never a preset, so previous
    // from an unknown name lands on it as the last of the list.
    const std::string mixed = settings.path() + "/mixed";
    fs::create_directories(mixed);
    for (const char* name : {"a.otp", "b.txt", "qtp", "tp"})
        writeWords(mixed + "/" + name, {});
    const struct {
        const char* name;
        bool next;
        const char* target;
    } mixedCases[] = {{"a", true, "b.txt"}, {"qtp", true, "tp"}, {"qtp", false, "b.txt"},
                      {"tp", true, "a.otp"}, {"tp", false, "tp"}};
    for (const auto& c : mixedCases) {
        char path[1024];
        std::snprintf(path, sizeof(path), "%s", mixed.c_str());  // no "/": it is added
        EXPECT_TRUE(loadPrevNext(path, c.name, c.next));
        EXPECT_EQ(std::string(path), mixed + "/" + c.target) << c.name << c.next;
    }
}

// Folder n is the value stored under "presetpath" and n; for -1 a stored content folder wins.
TEST_F(VedoraveMapTest, PresetFolderOfANumber)
{
    OTRegistry store = IsolatedSettings::store();
    ASSERT_TRUE(store.setkeyvalue("presetpath5", "/five/"));
    ASSERT_TRUE(store.setkeyvalue("presetpath-1", "/minus-one/"));
    char folder[1024] = "untouched";
    plugin->getPresetDir(folder, 5);
    EXPECT_STREQ(folder, "/five/");
    std::snprintf(folder, sizeof(folder), "untouched");
    plugin->getPresetDir(folder, 6);  // absent: the buffer stays as it was
    EXPECT_STREQ(folder, "untouched");
    ASSERT_TRUE(store.setkeyvalue("contentpath", "/content/"));
    plugin->getPresetDir(folder, -1);
    EXPECT_STREQ(folder, "/content/");
}

TEST_F(VedoraveMapTest, PresetSteppingWrapsAroundTheFolder)
{
    // Three effect presets of slot 3 in the folder of preset number 3, told apart by a value.
    const std::string folder = settings.path() + "/step/";
    fs::create_directories(folder);
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("presetpath3", folder.c_str()));
    const int tag = OTUniClient::kSlotParamBase + 3 * KnobEngine::kNumSlotParams + KnobEngine::kParam1KnobAmt;
    const std::pair<const char*, float> presets[] = {{"a", 0.125f}, {"b", 0.25f}, {"c", 0.375f}};
    for (const auto& [name, value] : presets) {
        plugin->setParameter(tag, value);
        plugin->save((folder + name + ".otp").c_str(), 3, "otp", nullptr, nullptr);
    }
    const std::vector<std::string> listed = directoryOrder(folder);  // the order stepping follows
    ASSERT_EQ(listed.size(), 3u);
    const auto valueOf = [&](const std::string& file) {
        for (const auto& [name, value] : presets)
            if (file == std::string(name) + ".otp")
                return value;
        return -1.0f;
    };
    const auto shown = [&](size_t i) { return listed[i].substr(0, listed[i].size() - 4); };
    struct Case {
        std::string current;
        bool next;
        size_t loaded;  // index in the listing
    };
    const Case cases[] = {{shown(0), true, 1}, {shown(2), true, 0}, {"zz", true, 0},
                          {shown(1), false, 0}, {shown(0), false, 2}, {"zz", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current + (c.next ? " next" : " previous"));
        plugin->setParameter(tag, 0.5f);
        plugin->setCurrentPresetName(c.current);
        if (c.next)
            plugin->nextPreset(3);
        else
            plugin->prevPreset(3);
        EXPECT_EQ(plugin->getParameter(tag), valueOf(listed[c.loaded]));
    }
}

TEST(UniEngine, DefaultsAndRateChangesReachInit)
{
    struct Counting : OTUniEngine {
        int inits = 0;
        void init() override { ++inits; }
    } engine;
    engine.onSRateChanged();
    engine.onBPMChanged();
    EXPECT_EQ(engine.inits, 2);
    char text[8] = "keep";
    engine.getParameterName(3, text);
    engine.getParameterDisplay(3, text);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(engine.getParameter(7), 0.0f);
}

}  // namespace
