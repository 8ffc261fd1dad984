// The Vedorave's randomize triggers learned on a controller: kept in the state, the map block,
// the default map file and the assignment undo, word for word, and read back by each so that the
// controller randomizes the lanes again; indices nothing binds refused as before. Channel
// pressure, whose list keeps 16-bit indices, does not take them. A default map that is there
// but refused at the start is said and left as it is on disk.

#include "StateFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/OTCommandRememberAssignmentChunk.h"
#include "support/FileNotices.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTriggerController = 21;
constexpr uint32_t kAllLanesWord = 0x001E8480;  // 2000000
// Where a state's controller list starts, counted from its end, with one learned pair and every
// lane empty: the pair and its -2, the note list's -2, eight -23, "Default", -3, ten values, -4,
// "Global Preset", the program and the bank.
constexpr long kControllerListFromEnd = 2 + 1 + 1 + 8 + 3 + 1 + 10 + 1 + 5 + 2;

class LearnedTriggerTest : public StateTest {
protected:
    // The key flags and values of all eight lanes.
    static std::vector<float> lanes(OTUniClient* p)
    {
        std::vector<float> v;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            for (const KeyFrameStep& step : p->getKeyFrames(s).steps) {
                v.push_back(step.key ? 1.0f : 0.0f);
                v.push_back(step.value);
            }
        return v;
    }
    // Whether controller 21 moved from 0 to 64 changes the lanes the trigger names: all of
    // them, or one lane and no other. Each lane first holds a key a random lane does not hold
    // (an empty lane may well stay empty).
    static bool controllerRandomizes(OTUniClient* p, int trigger)
    {
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            p->getKeyFrames(s).recordKey(5, 0.4f);
        sendMidiMessage(p, 0xB0, kTriggerController, 0);
        const std::vector<float> before = lanes(p);
        sendMidiMessage(p, 0xB0, kTriggerController, 64);
        const std::vector<float> after = lanes(p);
        const size_t laneWords = after.size() / OTUniClient::kNumSlots;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
            const bool named = trigger == OTUniClient::kVedoraveTriggerBase || trigger == OTUniClient::vedoraveLaneTrigger(s);
            const auto from = static_cast<long>(laneWords * static_cast<size_t>(s));
            const bool changed = !std::equal(before.begin() + from, before.begin() + from + static_cast<long>(laneWords),
                                             after.begin() + from);
            if (changed != named)
                return false;
        }
        return true;
    }
    // The map block with one controller entry holding the parameter.
    static Words mapBlock(int controller, int parameter)
    {
        Words block{102, 18467};
        for (int i = 0; i < 128; ++i) {
            if (i == controller)
                block.insert(block.end(), {1, intWord(parameter), 0});
            else
                block.insert(block.end(), {0, 0});
        }
        return block;
    }
    std::string mapFolder() const { return plugin->getContentFolder() + "Midi Maps/"; }
};

// The state's controller list holds the trigger as the pair (21, 2000000); a fresh instance
// takes the state, and controller 21 randomizes what the trigger names.
TEST_F(LearnedTriggerTest, AStateWithALearnedTriggerIsReadBackAndTheControllerRandomizes)
{
    for (const int trigger : {OTUniClient::kVedoraveTriggerBase, OTUniClient::vedoraveLaneTrigger(0),
                              OTUniClient::vedoraveLaneTrigger(7)}) {
        SCOPED_TRACE(trigger);
        OTUniClient saving(TestHost::callback, false);
        saving.setLearnTarget(trigger);
        sendMidiMessage(&saving, 0xB0, kTriggerController, 0);
        ASSERT_EQ(saving.getLearnTarget(), -1);
        Words words = state(&saving);
        saving.keepDefaultMapFile();
        const auto list = words.end() - kControllerListFromEnd;
        EXPECT_EQ(Words(list, list + 4), (Words{21, intWord(trigger), intWord(-2), intWord(-2)}));
        if (trigger == OTUniClient::kVedoraveTriggerBase) {
            EXPECT_EQ(*(list + 1), kAllLanesWord);
        }

        OTUniClient fresh(TestHost::callback, false);
        fresh.keepDefaultMapFile();
        ASSERT_EQ(fresh.setChunk(words.data(), static_cast<VstInt32>(words.size() * 4)), 1);
        ASSERT_EQ(fresh.getControllerLearnList(kTriggerController).size(), 1);
        EXPECT_EQ(fresh.getControllerLearnList(kTriggerController)[0], trigger);
        EXPECT_TRUE(controllerRandomizes(&fresh, trigger));
    }
}

// Indices nothing binds are refused by each reader as before, and change nothing; the ends of
// the two ranges are taken.
TEST_F(LearnedTriggerTest, EachReaderTakesTheBoundIndicesAndRefusesTheRest)
{
    learnController(3, 5);
    const Words saved = state();
    const auto pair = saved.end() - kControllerListFromEnd;
    ASSERT_EQ(Words(pair, pair + 2), (Words{5, 3}));
    const struct {
        int parameter;
        bool taken;
    } cases[] = {{0, true},        {251, true},       {2000000, true}, {2000008, true},
                 {252, false},     {1999999, false},  {2000009, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        // The state.
        Words words = saved;
        words[static_cast<size_t>(pair - saved.begin()) + 1] = intWord(c.parameter);
        notices.clear();
        EXPECT_EQ(restore(words), c.taken ? 1 : 0);
        ASSERT_EQ(plugin->getControllerLearnList(5).size(), 1);
        EXPECT_EQ(plugin->getControllerLearnList(5)[0], c.taken ? c.parameter : 3);
        EXPECT_EQ(restore(saved), 1);

        // The map block.
        Words block = mapBlock(kTriggerController, c.parameter);
        OTChunk chunk(block.data(), static_cast<unsigned int>(block.size()), true);
        chunk.measureOnly = false;
        EXPECT_EQ(plugin->importMidiCCMap(chunk), c.taken);
        EXPECT_EQ(plugin->getControllerLearnList(kTriggerController).size(), c.taken ? 1 : 0);
        EXPECT_EQ(plugin->getControllerLearnList(5).size(), c.taken ? 0 : 1);
        EXPECT_EQ(restore(saved), 1);
    }
}

// The assignment undo keeps a learned trigger: the learn undone and redone binds it again.
TEST_F(LearnedTriggerTest, TheAssignmentUndoGivesBackALearnedTrigger)
{
    learnController(OTUniClient::kVedoraveTriggerBase, kTriggerController);
    OTCommandRememberAssignmentChunk command(plugin);
    ASSERT_TRUE(plugin->clearRemote(OTUniClient::kVedoraveTriggerBase));
    ASSERT_EQ(plugin->getControllerLearnList(kTriggerController).size(), 0);
    command.undo(plugin);
    ASSERT_EQ(plugin->getControllerLearnList(kTriggerController).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(kTriggerController)[0], OTUniClient::kVedoraveTriggerBase);
    EXPECT_TRUE(controllerRandomizes(plugin, OTUniClient::kVedoraveTriggerBase));
    command.redo(plugin);
    EXPECT_EQ(plugin->getControllerLearnList(kTriggerController).size(), 0);
}

// The default map written as an instance goes holds the trigger as controller 21's entry
// (1, 2000000, 0); the next instance reads it, the other bindings with it, and the controller
// randomizes the lanes.
TEST_F(LearnedTriggerTest, TheDefaultMapKeepsALearnedTriggerAndTheOtherBindings)
{
    fs::create_directories(mapFolder());
    const std::string map = mapFolder() + "Default.otm";
    learnController(OTUniClient::kVedoraveTriggerBase, kTriggerController);
    learnController(9, 7);
    plugin->setLearnTarget(0);
    sendMidi(0x90, 60, 100);
    delete plugin;
    plugin = nullptr;
    const Words words = readWords(map);
    ASSERT_EQ(words.size(), 263u + 3);
    EXPECT_EQ(Words(words.begin() + 7 + 2 * 7, words.begin() + 7 + 2 * 7 + 3), (Words{1, 9, 0}));
    EXPECT_EQ(Words(words.begin() + 7 + 2 * 21 + 1, words.begin() + 7 + 2 * 21 + 1 + 3), (Words{1, kAllLanesWord, 0}));

    notices.clear();
    plugin = new OTUniClient(TestHost::callback, false);
    EXPECT_TRUE(notices.empty());
    ASSERT_EQ(plugin->getControllerLearnList(kTriggerController).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(kTriggerController)[0], OTUniClient::kVedoraveTriggerBase);
    ASSERT_EQ(plugin->getControllerLearnList(7).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(7)[0], 9);
    ASSERT_EQ(plugin->getNoteLearnList(60).size(), 1);
    EXPECT_EQ(plugin->getNoteLearnList(60)[0], 0);
    EXPECT_TRUE(controllerRandomizes(plugin, OTUniClient::kVedoraveTriggerBase));
}

// A default map that is there and refused at the start is said, naming the file and why, and
// stays byte for byte as it was: neither the instance's end nor a host's save writes over it,
// whatever was learned meanwhile.
TEST_F(LearnedTriggerTest, ARefusedDefaultMapIsSaidAndLeftAsItIs)
{
    fs::create_directories(mapFolder());
    const std::string map = mapFolder() + "Default.otm";
    const std::string damaged = "it is not a map Plexima saved, or it is damaged";
    Words unbound = headerWords();
    for (uint32_t w : mapBlock(kTriggerController, 2000009))
        unbound.push_back(w);
    Words newerLibrary = unbound;
    newerLibrary[5 + 2 + 2 * kTriggerController + 1] = kAllLanesWord;
    newerLibrary[1] = 17;
    Words newerMap = newerLibrary;
    newerMap[1] = 16;
    newerMap[5] = 103;
    Words cut = newerMap;
    cut[5] = 102;
    cut.resize(100);
    Words foreign = newerMap;
    foreign[5] = 102;
    foreign[4] = 77;
    const struct {
        const char* what;
        Words words;
        std::string why;
    } cases[] = {{"an index nothing binds", finish(unbound), damaged},
                 {"a newer library", finish(newerLibrary), "it was written with a newer version of Plexima"},
                 {"a newer map version", finish(newerMap), "its map version is newer than this Plexima reads"},
                 {"a map running past its file", finish(cut), damaged},
                 {"another chunk type", finish(foreign), damaged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeWords(map, c.words);
        delete plugin;
        plugin = nullptr;
        notices.clear();
        plugin = new OTUniClient(TestHost::callback, false);
        EXPECT_EQ(notices, std::vector<std::string>{"The MIDI map " + file_notices::quoted(map) + " was not loaded: " +
                                                    c.why +
                                                    ". It is kept as it is and not saved over: what is learned now is "
                                                    "not kept in it. Move it out of that folder to start a new map."});
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(plugin->getControllerLearnList(i).size(), 0) << i;
        learnController(3, 5);
        ASSERT_TRUE(plugin->midiMapChanged());
        delete plugin;
        plugin = nullptr;
        EXPECT_EQ(readWords(map), c.words);
        plugin = new OTUniClient(TestHost::callback, false);
        learnController(3, 5);
        EXPECT_FALSE(plugin->saveDefaultMap());
        EXPECT_EQ(readWords(map), c.words);
    }
    // The same map chosen in a dialog is refused as damaged, and the lists stay.
    const std::string chosen = mapFolder() + "chosen.otm";
    writeWords(chosen, cases[0].words);
    learnController(3, 5);
    notices.clear();
    plugin->importMidiCCMap(chosen.c_str());
    EXPECT_EQ(notices, std::vector<std::string>{file_notices::noValidFormat(chosen)});
    EXPECT_EQ(plugin->getControllerLearnList(5).size(), 1);

    // A missing map is nothing to say, and the instance's end writes one.
    fs::remove(map);
    delete plugin;
    notices.clear();
    plugin = new OTUniClient(TestHost::callback, false);
    EXPECT_TRUE(notices.empty());
    learnController(3, 5);
    delete plugin;
    plugin = new OTUniClient(TestHost::callback, false);
    ASSERT_EQ(plugin->getControllerLearnList(5).size(), 1);
}

// Channel pressure keeps 16-bit indices: a trigger waiting to be learned is not bound to it
// (it would drive another index) and waits on for a controller; a parameter is bound as before.
TEST_F(LearnedTriggerTest, ChannelPressureLeavesATriggerWaitingForAController)
{
    plugin->setLearnTarget(OTUniClient::kVedoraveTriggerBase);
    sendMidi(0xD0, 100, 0);
    EXPECT_EQ(plugin->getAftertouchLearnList().size(), 0);
    EXPECT_EQ(plugin->getLearnTarget(), OTUniClient::kVedoraveTriggerBase);
    sendMidi(0xB0, kTriggerController, 0);
    EXPECT_EQ(plugin->getLearnTarget(), -1);
    ASSERT_EQ(plugin->getControllerLearnList(kTriggerController).size(), 1);
    plugin->setLearnTarget(OTUniClient::kDryWet);
    sendMidi(0xD0, 100, 0);
    ASSERT_EQ(plugin->getAftertouchLearnList().size(), 1);
    EXPECT_EQ(plugin->getAftertouchLearnList()[0], OTUniClient::kDryWet);
}

}  // namespace
