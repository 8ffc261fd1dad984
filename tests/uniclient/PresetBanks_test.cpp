// Preset files of both kinds, the preset description, the bank scan, program selection and
// names, and MIDI program changes carried out by the deferred duties.

#include "StateFixture.h"

#include <filesystem>
#include <functional>

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "support/FileNotices.h"
#include "support/FolderSyncFails.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/plugin/OTPresetDescription.h"
#include "UniClient/OTChunkBankManager.h"
#include "corefoundation/CFRunLoop.h"

namespace fs = std::filesystem;

namespace {

class PresetBankTest : public StateTest {
protected:
    std::string root() const { return IsolatedSettings::readText("presetpath0"); }

    // A small acceptable preset: header and a body header of content version 1.
    static Words minimalPreset(int size = 10, int tag = 18467, int cv = 1)
    {
        Words w = headerWords();
        w.insert(w.end(), {5, 1, intWord(cv), intWord(tag), 0});
        w[0] = static_cast<uint32_t>(size);
        return w;
    }
    void file(const std::string& path, const Words& words)
    {
        fs::create_directories(fs::path(path).parent_path());
        writeWords(path, words);
    }
    std::vector<std::string> entryNames(unsigned long bank)
    {
        std::vector<std::string> names;
        OTChunkBankManager* m = plugin->getBankManager();
        for (unsigned int i = 0; i < m->getEntryCount(bank); ++i)
            names.push_back(m->getChunkEntry(bank, i)->entryName);
        return names;
    }
    std::string programName()
    {
        char text[128] = {};
        plugin->getProgramName(text);
        return text;
    }
};

TEST_F(PresetBankTest, WholePresetSaveMakesItsBankCurrent)
{
    file(root() + "Alpha/a.otpg", state());
    file(root() + "Beta/b.otpg", state());
    plugin->rescanBankManager();
    ASSERT_EQ(plugin->getBankManager()->getBankCount(), 2u);

    const std::string path = root() + "Beta/New One.otpg";
    plugin->save(path.c_str(), -1, "otpg", nullptr, nullptr);
    const Words saved = readWords(path);
    ASSERT_GT(saved.size(), 20u);
    EXPECT_EQ(saved[0], saved.size());
    EXPECT_EQ(saved[4], 26101977u);
    EXPECT_EQ(saved[5], 5u);
    Words name;
    appendString(name, "New One");
    EXPECT_TRUE(std::search(saved.begin(), saved.end(), name.begin(), name.end()) != saved.end());
    EXPECT_EQ(plugin->getCurrentBank(), 1u);
    EXPECT_EQ(entryNames(1), (std::vector<std::string>{"b", "New One"}));
    EXPECT_EQ(plugin->getCurrentPresetName(), "New One");

    fs::create_directories(root() + "Gamma");  // a new folder, made in the save panel
    plugin->save((root() + "Gamma/c.otpg").c_str(), -1, "otpg", nullptr, nullptr);
    EXPECT_EQ(plugin->getBankManager()->getBankIndex("Gamma"), 2);
    EXPECT_EQ(plugin->getCurrentBank(), 2u);
    fs::create_directories(settings.path() + "/elsewhere");
    plugin->save((settings.path() + "/elsewhere/d.otpg").c_str(), -1, "otpg", nullptr, nullptr);
    EXPECT_EQ(plugin->getCurrentBank(), 0u);

    // Loading a preset of a bank finds bank and program by folder and name.
    EXPECT_TRUE(plugin->load(path.c_str(), -1, nullptr, nullptr));
    EXPECT_EQ(plugin->getCurrentBank(), 1u);
    EXPECT_EQ(plugin->getProgram(), 1);
    EXPECT_EQ(plugin->getCurrentPresetName(), "New One");
}

TEST_F(PresetBankTest, EffectPresetMovesBetweenSlots)
{
    const unsigned int type = GUILIST[2];
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(type));
    plugin->setParameter(12 + 29 * 3 + 1, 0.77f);
    const std::string path = settings.path() + "/fx/Sharp.otp";
    fs::create_directories(settings.path() + "/fx");
    plugin->save(path.c_str(), 3, "otp", nullptr, nullptr);
    EXPECT_EQ(plugin->getSlotPresetNameText(3), "Sharp");
    EXPECT_TRUE(plugin->load(path.c_str(), 5, nullptr, nullptr));
    EXPECT_EQ(plugin->getSlot(5).getEffect()->type, static_cast<int>(type));
    EXPECT_FLOAT_EQ(plugin->getParameter(12 + 29 * 5 + 1), 0.77f);
    EXPECT_EQ(plugin->getSlotPresetNameText(5), "Sharp");
}

TEST_F(PresetBankTest, RefusedPresetsChangeNothing)
{
    const std::string folder = settings.path() + "/p/";
    fs::create_directories(folder);
    Words newer = state();
    newer[1] = 17;
    writeWords(folder + "newer.otpg", newer);
    Words cut = state();
    cut.resize(cut.size() - 3);
    writeWords(folder + "cut.otpg", cut);
    plugin->setParameter(9, 0.25f);
    const Words before = state();

    notices.clear();
    EXPECT_FALSE(plugin->load((folder + "newer.otpg").c_str(), -1, nullptr, nullptr));
    EXPECT_FALSE(plugin->load((folder + "cut.otpg").c_str(), -1, nullptr, nullptr));
    EXPECT_FALSE(plugin->load((folder + "missing.otpg").c_str(), -1, nullptr, nullptr));
    EXPECT_EQ(notices, (std::vector<std::string>{file_notices::newerVersion("preset", folder + "newer.otpg"),
                                                 file_notices::notPlexima(folder + "cut.otpg")}));
    EXPECT_EQ(state(), before);

    // Each save that fails says why.
    const std::string failing = settings.path() + "/no/such/folder/x";
    plugin->save((failing + ".otpg").c_str(), -1, "otpg", nullptr, nullptr);
    EXPECT_EQ(notices.back(), "saving preset to " + failing + ".otpg failed: No such file or directory");
    EXPECT_EQ(plugin->getCurrentPresetName(), "Global Preset");
    plugin->saveVedorave((failing + ".dic").c_str(), nullptr);
    EXPECT_EQ(notices.back(), "saving preset to " + failing + ".dic failed: No such file or directory");
    plugin->exportMidiCCMap((failing + ".otm").c_str(), false);
    EXPECT_EQ(notices.back(), "saving cc map to " + failing + ".otm failed: No such file or directory");
    const std::size_t told = notices.size();
    plugin->exportMidiCCMap((failing + ".otm").c_str(), true);  // as the instance's last export does
    EXPECT_EQ(notices.size(), told) << "a quiet export says nothing";

    // A cancelled panel loads nothing and reports success.
    OTFileChooser::setPanel([](const OTFilePanelRequest&, std::string&) { return false; });
    EXPECT_TRUE(plugin->load(nullptr, -1, "otpg", nullptr));
    OTFileChooser::setPanel({});
    EXPECT_EQ(state(), before);
}

TEST_F(PresetBankTest, AFileSavedOverAnOldOneWhoseFolderCannotBeSyncedIsSaidWrittenUnderItsNewName)
{
    // Saved through the panel over an old file: the new file has its name once the folder's sync
    // fails, so it is kept and said written, with the name it was saved as.
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(GUILIST[2]));
    const std::string folder = root() + "Bank/";
    fs::create_directories(folder);
    struct Case {
        const char* file;
        const char* what;
        std::function<void()> save;
        std::function<std::string()> name;  // the name the plug-in shows for it afterwards
    };
    const std::vector<Case> cases = {
        {"Kept.otpg", "the preset ", [&] { plugin->save(nullptr, -1, "otpg", nullptr, nullptr); },
         [&] { return plugin->getCurrentPresetName(); }},
        {"Kept.otp", "the preset ", [&] { plugin->save(nullptr, 3, "otp", nullptr, nullptr); },
         [&] { return plugin->getSlotPresetNameText(3); }},
        {"Kept.dic", "the preset ", [&] { plugin->saveVedorave(nullptr, nullptr); },
         [&] { return plugin->getVedoraveName(); }},
        {"Kept.otm", "the cc map ", [&] { plugin->exportMidiCCMap(nullptr, false); }, [] { return std::string("Kept"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder + c.file;
        const Words old = {7, 7, 7};
        writeWords(path, old);
        OTFileChooser::setPanel([&path](const OTFilePanelRequest&, std::string& chosen) {
            chosen = path;
            return true;
        });
        notices.clear();
        testsupport::failFolderSyncs = true;
        c.save();
        testsupport::failFolderSyncs = false;
        OTFileChooser::setPanel({});
        // After the panel's question whether to replace the old file.
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back(), c.what + path +
                                      " was written, but its folder could not be synced: a power loss may bring back the "
                                      "old file (Input/output error)");
        EXPECT_NE(readWords(path), old);
        EXPECT_EQ(c.name(), "Kept");
    }
    EXPECT_EQ(plugin->getCurrentBank(), static_cast<uint64_t>(plugin->getBankManager()->getBankIndex("Bank")));
}

TEST_F(PresetBankTest, DescriptionBlocks)
{
    Words block = {11000};
    for (const char* text : {"stored", "auth or", "text one 1", "two", "three"})
        appendString(block, text);
    block.push_back(4);
    OTChunk old(block.data(), static_cast<unsigned int>(block.size()), true);
    OTPresetDescription d;
    d.getFromChunk(old, false);
    EXPECT_EQ(d.name, "stored");
    EXPECT_EQ(d.author, "AUTH OR");
    EXPECT_EQ(d.tag1, "TEXT ONE 1");
    EXPECT_EQ(d.tag4, "UNTAGGED");  // set before the upper-casing
    EXPECT_EQ(d.rating, 4u);
    EXPECT_FALSE(old.hasOverrun());

    OTPresetDescription written;
    written.author = "Me";
    written.tag4 = "soft";
    written.folder = "Pads";
    written.rating = 3;
    OTDynamicWriteChunk chunk;
    written.addToChunk(chunk);
    chunk.position = 0;
    OTPresetDescription read;
    read.getFromChunk(chunk, true);
    EXPECT_EQ(read.author, "Me");
    EXPECT_EQ(read.tag4, "soft");
    EXPECT_EQ(read.folder, "Pads");
    EXPECT_EQ(read.rating, 3u);

    // A whole preset with a description block loads and is listed.
    Words preset = headerWords(OTChunk::kTypeWithDescription);
    preset.insert(preset.end(), chunk.getBuffer(), chunk.getBuffer() + chunk.position);
    const Words s = state();
    preset.insert(preset.end(), s.begin() + 5, s.end());
    file(root() + "Described/with.otpg", finish(preset));
    plugin->rescanBankManager();
    EXPECT_EQ(entryNames(0), std::vector<std::string>{"with"});
    EXPECT_TRUE(plugin->load((root() + "Described/with.otpg").c_str(), -1, nullptr, nullptr));

    char path[OTPresetDescription::kPathCapacity] = {};
    read.fileName = "Lead.otpg";
    read.folder = "Pads";
    read.getFinalPath(path, "otpg");
    EXPECT_EQ(std::string(path), root() + "Pads/Lead.otpg");
    path[0] = 0;
    read.getFinalPath(path, "otp");
    EXPECT_EQ(std::string(path), root() + "Pads/Lead.otpg.otp");
}

TEST_F(PresetBankTest, ScanOrderAndAcceptance)
{
    const std::string b = root() + "Bank/";
    file(b + "10 ten.otpg", minimalPreset());
    file(b + "2 two.otpg", minimalPreset());
    file(b + "b.otpg", minimalPreset(10, 999, 16));     // another plug-in's tag: left out
    file(b + "c.otpg", minimalPreset(10, 999, 1));      // content version 1: no tag check
    file(b + "c1.otpg", minimalPreset(10, 999, 2));     // content version 2 has the tag: left out
    Words cut = minimalPreset();
    cut[0] = 14;                                         // four words short of its size
    file(b + "c2.otpg", cut);
    file(b + "d.txt", minimalPreset());                 // other extension
    file(b + "e.otpg", minimalPreset(9));               // size 9 ends the folder's scan
    file(b + "f.otpg", minimalPreset());
    file(root() + "Midi programs/x.otpg", minimalPreset());
    notices.clear();
    plugin->rescanBankManager();
    OTChunkBankManager* m = plugin->getBankManager();
    ASSERT_EQ(m->getBankCount(), 2u);
    EXPECT_EQ(entryNames(0), (std::vector<std::string>{"2 two", "10 ten", "c"}));
    EXPECT_EQ(notices, (std::vector<std::string>{"Presets shorter than their headers say were left out of Bank: c2.otpg"}));
    EXPECT_EQ(m->getMidiProgramBank(), 1);
}

TEST_F(PresetBankTest, ScanCaps)
{
    for (int i = 0; i < 130; ++i)
        fs::create_directories(root() + "F" + std::to_string(1000 + i));
    for (int i = 0; i < 200; ++i)
        file(root() + "F1000/" + std::to_string(i) + ".otpg", minimalPreset());
    plugin->rescanBankManager();
    OTChunkBankManager* m = plugin->getBankManager();
    ASSERT_EQ(m->getBankCount(), 128u);
    EXPECT_EQ(m->getEntryCount(0), 128u);
    EXPECT_EQ(m->getChunkEntry(0, 127)->entryName, "127");
    EXPECT_EQ(m->getBankIndex("F1127"), 127);
    EXPECT_EQ(m->getBankIndex("F1128"), -1);
}

TEST_F(PresetBankTest, ProgramSteppingAndNames)
{
    const Words s = state();
    const std::string longName(80, 'x');
    for (const char* bank : {"A", "B", "C"})
        for (const std::string& name : {std::string("p1"), std::string("p2"), std::string(bank) + "3"})
            file(root() + bank + "/" + name + ".otpg", s);
    file(root() + "C/" + longName + ".otpg", s);
    plugin->rescanBankManager();

    plugin->setProgram(1);  // direct hit in bank 0: "A3", "p1", "p2" in name order
    EXPECT_EQ(plugin->getCurrentPresetName(), "p1");
    EXPECT_EQ(programName(), "p1");
    plugin->setProgram(-1);  // back from bank 0: the last entry of bank 2
    EXPECT_EQ(plugin->getCurrentBank(), 2u);
    EXPECT_EQ(plugin->getProgram(), 3);
    EXPECT_EQ(plugin->getCurrentPresetName(), longName);
    EXPECT_EQ(programName(), std::string(64, 'x'));
    plugin->setProgram(4);  // past the last bank's end: bank 0, first entry
    EXPECT_EQ(plugin->getCurrentBank(), 0u);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(plugin->getCurrentPresetName(), "A3");  // "A3" sorts before "p1"

    const Words now = state();
    plugin->setProgram(0);  // the current number: nothing loads
    EXPECT_EQ(state(), now);
    EXPECT_EQ(programName(), "A3");  // program 0 answers the current preset name

    char text[128];
    EXPECT_TRUE(plugin->getProgramNameIndexed(0, 5, text));
    EXPECT_STREQ(text, "empty");
    EXPECT_TRUE(plugin->getProgramNameIndexed(0, -1, text));
    EXPECT_STREQ(text, "A3");
    EXPECT_TRUE(plugin->getProgramNameIndexed(0, 2, nullptr));
    EXPECT_EQ(plugin->getNumPresets(), 3);

    // The current preset's own name, as program 0 answers it, is cut to 64 characters too.
    const std::string outside = root() + "../Elsewhere/" + std::string(80, 'y') + ".otpg";
    file(outside, s);
    ASSERT_TRUE(plugin->load(outside.c_str(), -1, nullptr, nullptr));
    EXPECT_EQ(programName(), std::string(64, 'y'));
}

// A new instance loads "default.otpg" of preset folder 0, else "Default.otpg"; in the maker's own
// host neither.
TEST_F(PresetBankTest, ANewInstanceLoadsTheLowerCaseDefaultFirst)
{
    plugin->setParameter(OTUniClient::kDryWet, 0.25f);
    const Words lower = state();
    plugin->setParameter(OTUniClient::kDryWet, 0.75f);
    const Words upper = state();
    const struct {
        bool lowerFile, upperFile;
        const char* vendor;
        float dryWet;
    } cases[] = {{true, true, "Another", 0.25f}, {false, true, "Another", 0.75f}, {true, true, "Orvik Tone", 1.0f}};
    for (const auto& c : cases) {
        fs::remove(root() + "default.otpg");
        fs::remove(root() + "Default.otpg");
        if (c.lowerFile)
            file(root() + "default.otpg", lower);
        if (c.upperFile)
            file(root() + "Default.otpg", upper);
        host.vendor = c.vendor;
        delete plugin;
        plugin = new OTUniClient(TestHost::callback, false);
        EXPECT_EQ(plugin->getParameter(OTUniClient::kDryWet), c.dryWet) << c.lowerFile << c.upperFile << c.vendor;
    }
}

TEST_F(PresetBankTest, SteppingPastABanksEndEntersANextBankOfOneEntry)
{
    const Words s = state();
    for (const char* path : {"A/a1", "A/a2", "B/b1", "C/c1", "C/c2"})
        file(root() + path + ".otpg", s);
    plugin->rescanBankManager();
    plugin->setProgram(1);
    ASSERT_EQ(plugin->getCurrentPresetName(), "a2");
    plugin->setProgram(2);  // past bank A's end: bank B, whose only entry is its first
    EXPECT_EQ(plugin->getCurrentBank(), 1u);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(plugin->getCurrentPresetName(), "b1");
    plugin->setProgram(1);  // past bank B's end: bank C
    EXPECT_EQ(plugin->getCurrentBank(), 2u);
    EXPECT_EQ(plugin->getCurrentPresetName(), "c1");
    plugin->setProgram(-1);  // back from bank C: the last entry of the bank just before it
    EXPECT_EQ(plugin->getCurrentBank(), 1u);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(plugin->getCurrentPresetName(), "b1");
}

// A folder without presets is still a bank; stepping past the end of the bank before it goes
// back to bank 0, not into it and not past it.
TEST_F(PresetBankTest, SteppingPastABanksEndIntoAnEmptyBankLeadsBackToBankZero)
{
    const Words s = state();
    for (const char* path : {"A/a1", "B/b1", "B/b2", "D/d1"})
        file(root() + path + ".otpg", s);
    fs::create_directories(root() + "C");
    plugin->rescanBankManager();
    ASSERT_EQ(plugin->getBankManager()->getBankCount(), 4u);
    ASSERT_EQ(plugin->getBankManager()->getEntryCount(2), 0u);
    plugin->setProgram(-1);  // back from bank 0: bank D
    ASSERT_EQ(plugin->getCurrentBank(), 3u);
    plugin->setProgram(1);  // past D's end: no bank after it
    ASSERT_EQ(plugin->getCurrentPresetName(), "a1");
    plugin->setProgram(1);  // past A's end: into B
    plugin->setProgram(1);
    ASSERT_EQ(plugin->getCurrentPresetName(), "b2");
    plugin->setProgram(2);  // past B's end: C is empty
    EXPECT_EQ(plugin->getCurrentBank(), 0u);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(plugin->getCurrentPresetName(), "a1");
}

TEST_F(PresetBankTest, NoBanks)
{
    plugin->setProgram(-1);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(plugin->getNumPresets(), 0);
    EXPECT_EQ(programName(), "Global Preset");
}

TEST_F(PresetBankTest, MidiProgramChangeLoadsThroughTheDuties)
{
    const Words s = state();
    file(root() + "A/a.otpg", s);
    for (const char* name : {"m0", "m1"})
        file(root() + "midi PROGRAMS/" + name + ".otpg", s);
    plugin->rescanBankManager();
    plugin->options.ignorePrgChange = false;

    sendMidi(0xC0, 1, 0);
    EXPECT_TRUE(plugin->isMidiProgramChangePending());
    for (int i = 0; i < 10 && plugin->isMidiProgramChangePending(); ++i)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.03, false);
    EXPECT_EQ(plugin->getCurrentPresetName(), "m1");
    EXPECT_EQ(plugin->getCurrentBank(), 0u);
    OTUniClient::ProgramChangeOutcome change = plugin->lastProgramChange();
    EXPECT_EQ(change.taken, 1u);
    EXPECT_EQ(change.program, 1);
    EXPECT_TRUE(change.loaded);

    sendMidi(0xC0, 9, 0);  // beyond the bank's entries: ignored
    for (int i = 0; i < 10 && plugin->isMidiProgramChangePending(); ++i)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.03, false);
    EXPECT_EQ(plugin->getCurrentPresetName(), "m1");
    change = plugin->lastProgramChange();
    EXPECT_EQ(change.taken, 2u) << "a change that loads nothing is still one taken";
    EXPECT_EQ(change.program, 9);
    EXPECT_FALSE(change.loaded);
}

}  // namespace

namespace {

// Randomize passes over hidden files in the effect-preset folders.
TEST_F(PresetBankTest, RandomizeSkipsHiddenPresets)
{
    const int knobOne = OTUniClient::kSlotParamBase + KnobEngine::kParam1KnobAmt;
    for (unsigned int position = 0; position < kNumMenuEffects; ++position) {
        const unsigned int type = GUILIST[position];
        plugin->getSlot(0).allocNewFX(type, false);
        plugin->setParameter(knobOne, 0.125f);
        const std::string folder = plugin->getContentFolder() + "Effect Presets/" + fxinfo[type].name + "/";
        fs::create_directories(folder);
        plugin->save((folder + ".hidden.otp").c_str(), 0, "otp", nullptr, nullptr);
    }
    plugin->setParameter(knobOne, 0.5f);
    // Such a file loads when asked for by name.
    const std::string reverb = plugin->getContentFolder() + "Effect Presets/" + fxinfo[FX_REVERB].name + "/.hidden.otp";
    ASSERT_TRUE(plugin->load(reverb.c_str(), 0, "otp", nullptr));
    ASSERT_EQ(plugin->getParameter(knobOne), 0.125f);
    plugin->setParameter(knobOne, 0.5f);

    OTLIB::randStart = 4711;
    plugin->bigRandom();
    for (int s = 0; s < OTUniClient::kNumSlots; ++s)
        EXPECT_NE(plugin->getParameter(knobOne + KnobEngine::kNumSlotParams * s), 0.125f) << s;
}

} // namespace

namespace {

// Each slot takes two steps of the library generator, the first choosing its effect: from seed
// 4711 the effect menu positions 12, 7, 11, 18, 19, 7, 13, 16 (Looper, FreezeVerb, Guitar Amp,
// Stutter, Vinylizer, FreezeVerb, Pitch Looper, Slicearranger), leaving the generator 16 steps on.
TEST_F(PresetBankTest, RandomizeTakesTwoGeneratorStepsPerSlot)
{
    const int types[OTUniClient::kNumSlots] = {1, 26, 23, 9, 16, 26, 2, 17};
    OTLIB::randStart = 4711;
    plugin->bigRandom();
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        ASSERT_NE(plugin->getSlot(s).getEffect(), nullptr) << s;
        EXPECT_EQ(plugin->getSlot(s).getEffect()->type, types[s]) << s;
    }
    EXPECT_EQ(OTLIB::randStart.load(), -745534745);
}

} // namespace
