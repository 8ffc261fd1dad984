// The host state: round trip, golden words of the fixed tail, the older content versions, the
// option twins, learn and Vedorave locks, refusals that change nothing, concurrent saves, and
// parameter sets from another thread that arrive while a state loads.

#include "StateFixture.h"

#include <functional>
#include <string>
#include <thread>

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/effects/createFX.h"

namespace {

using StateChunkTest = StateTest;

// A slot factory that, the next time a load replaces the slot's effect, runs an action on
// another thread (and waits for it) in the middle of that load.
struct MidLoadAction {
    static inline std::function<void()> action;
    static OTEffect* make(OTSystemInfo& info, FXType type)
    {
        if (action) {
            std::thread other(action);
            other.join();
            action = nullptr;
        }
        return createFX(info, type);
    }
};

TEST_F(StateChunkTest, FreshStateRoundTripsByteForByte)
{
    const Words first = state();
    ASSERT_GT(first.size(), 48u);
    EXPECT_EQ(first, state());  // nothing changed, nothing differs
    EXPECT_EQ(first[0], first.size());
    const Words header = {static_cast<uint32_t>(first.size()), 16, 0x42F00000, 0x472C4400, 0x018E48D9, 5, 1, 16, 0x4823};
    EXPECT_EQ(Words(first.begin(), first.begin() + 9), header);

    OTUniClient other(TestHost::callback, false);
    Words copy = first;
    EXPECT_EQ(other.setChunk(copy.data(), static_cast<VstInt32>(copy.size() * 4)), 1);
    EXPECT_EQ(state(&other), first);
}

TEST_F(StateChunkTest, TailGoldenWords)
{
    // Controller 7 drives parameter 9, note 60 parameters 0 and 1; knob 2 at 0.5.
    Words map = headerWords();
    map.insert(map.end(), {102, 18467});
    for (int i = 0; i < 128; ++i) {
        if (i == 7)
            map.insert(map.end(), {1, 9, 0});
        else if (i == 60)
            map.insert(map.end(), {0, 2, 0, 1});
        else
            map.insert(map.end(), {0, 0});
    }
    OTChunk chunk(finish(map).data(), static_cast<unsigned int>(map.size()), true);
    chunk.position = 5;
    ASSERT_TRUE(plugin->importMidiCCMap(chunk));
    plugin->setParameter(2, 0.5f);

    const Words s = state();
    const Words expected = {
        1, 0, 0, 1, 0x3C23D70A, 0, 0,                                         // options
        7, 9, intWord(-2),                                                     // controller list
        60, 0, 60, 1, intWord(-2),                                             // note list
        intWord(-23), intWord(-23), intWord(-23), intWord(-23), intWord(-23), intWord(-23), intWord(-23),
        intWord(-23),                                                          // key lists
        7, 0x61666544, 0x00746C75,                                             // "Default"
        intWord(-3), 0, 0x3F800000, 0, 0, 0x3F000000, 0, 0, 0, 0, 0, intWord(-4),
        13, 0x626F6C47, 0x50206C61, 0x65736572, 0x00000074,                    // "Global Preset"
        0, 0};                                                                 // program, bank
    ASSERT_GE(s.size(), expected.size());
    EXPECT_EQ(Words(s.end() - static_cast<long>(expected.size()), s.end()), expected);
}

TEST_F(StateChunkTest, OlderContentVersionsReadOnlyTheirFields)
{
    const Words records = slotRecords();
    plugin->setParameter(3, 0.4f);
    const std::string name = plugin->getCurrentPresetName();

    // Version 5: slot records and the controller list, nothing else.
    Words v5 = bodyStart(5);
    v5.insert(v5.end(), records.begin(), records.end());
    v5.insert(v5.end(), {7, 9, intWord(-2)});
    ASSERT_EQ(restore(finish(v5)), 1);
    EXPECT_EQ(plugin->getControllerLearnList(7).size(), 1);
    EXPECT_FLOAT_EQ(plugin->getParameter(3), 0.4f);
    EXPECT_EQ(plugin->getCurrentPresetName(), name);

    // Version 6: an older Vedorave section skipped up to its -3, then the global values.
    Words v6 = bodyStart(6);
    v6.insert(v6.end(), records.begin(), records.end());
    v6.insert(v6.end(), {intWord(-2), 11, 22, 33, intWord(-3), floatWord(0.7f), floatWord(0.3f)});
    for (int k = 0; k < 8; ++k)
        v6.push_back(floatWord(0.1f * static_cast<float>(k)));
    v6.push_back(intWord(-4));
    ASSERT_EQ(restore(finish(v6)), 1);
    EXPECT_FLOAT_EQ(plugin->getParameter(OTUniClient::kVedorave), 0.7f);
    EXPECT_FLOAT_EQ(plugin->getParameter(9), 1.0f);  // below version 10 Dry/Wet is 1.0
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.5f);
    EXPECT_EQ(plugin->getControllerLearnList(7).size(), 0);
    EXPECT_EQ(plugin->getCurrentPresetName(), name);

    // Key lists without a name (one key in slot 0), the global values, the preset name.
    auto appendKeysAndName = [](Words& w, uint32_t step, float value, const char* preset) {
        w.insert(w.end(), {step, floatWord(value), intWord(-23)});
        for (int s = 1; s < 8; ++s)
            w.push_back(intWord(-23));
        w.insert(w.end(), {intWord(-3), floatWord(0.2f), floatWord(0.3f)});
        for (int k = 0; k < 8; ++k)
            w.push_back(floatWord(0.0f));
        w.push_back(intWord(-4));
        appendString(w, preset);
    };

    // Version 9: five option words, then the key lists.
    Words v9 = bodyStart(9);
    v9.insert(v9.end(), records.begin(), records.end());
    v9.insert(v9.end(), {1, 0, 0, 1, floatWord(0.01f), intWord(-2)});
    appendKeysAndName(v9, 4, 0.25f, "Old One");
    ASSERT_EQ(restore(finish(v9)), 1);
    EXPECT_FLOAT_EQ(plugin->getParameter(9), 1.0f);
    EXPECT_EQ(plugin->getCurrentPresetName(), "Old One");
    EXPECT_EQ(plugin->getVedoraveName(), "Default");
    EXPECT_TRUE(plugin->getKeyFrames(0).steps[4].key);
    EXPECT_FLOAT_EQ(plugin->getKeyFrames(0).steps[4].value, 0.25f);

    // Version 8, the first with key lists: as 9 without the option words.
    Words v8 = bodyStart(8);
    v8.insert(v8.end(), records.begin(), records.end());
    v8.push_back(intWord(-2));
    appendKeysAndName(v8, 6, 0.5f, "Older One");
    ASSERT_EQ(restore(finish(v8)), 1);
    EXPECT_EQ(plugin->getCurrentPresetName(), "Older One");
    EXPECT_FALSE(plugin->getKeyFrames(0).steps[4].key);
    EXPECT_TRUE(plugin->getKeyFrames(0).steps[6].key);
    EXPECT_FLOAT_EQ(plugin->getKeyFrames(0).steps[6].value, 0.5f);
}

TEST_F(StateChunkTest, LearnTablesFollowRecallLockAndForceLearn)
{
    plugin->options.CCRecallLock = true;
    Words saved = state();
    learnController(9, 7);
    ASSERT_EQ(plugin->getControllerLearnList(7).size(), 1);
    // A preset load (no force) keeps the current tables under the lock.
    OTChunk preset(saved.data(), static_cast<unsigned int>(saved.size()), true);
    preset.measureOnly = false;
    EXPECT_TRUE(plugin->load(preset, -1, false, false, false));
    EXPECT_EQ(plugin->getControllerLearnList(7).size(), 1);
    // The host state restores them even under the lock.
    EXPECT_EQ(restore(saved), 1);
    EXPECT_EQ(plugin->getControllerLearnList(7).size(), 0);
}

TEST_F(StateChunkTest, ResetAfterLoadAndTwinKeys)
{
    plugin->options.resetafterload = true;
    plugin->options.offontop = true;
    plugin->setParameter(OTUniClient::kVedorave, 0.4f);  // the Vedorave moves the knobs, so it goes first
    plugin->setParameter(2, 0.6f);
    Words saved = state();
    plugin->options.resetafterload = false;
    plugin->options.offontop = false;

    // Without the twins the stored options stay out.
    ASSERT_EQ(restore(saved), 1);
    EXPECT_FALSE(plugin->options.resetafterload);
    EXPECT_FALSE(plugin->options.offontop);
    EXPECT_FLOAT_EQ(plugin->getParameter(2), 0.6f);

    plugin->options.resetafterloadPP = true;
    ASSERT_EQ(restore(saved), 1);
    EXPECT_TRUE(plugin->options.resetafterload);
    EXPECT_FALSE(plugin->options.offontop);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(plugin->getParameter(k), 0.0f);
    EXPECT_EQ(plugin->getParameter(OTUniClient::kVedorave), 0.0f);
}

TEST_F(StateChunkTest, VedoraveLockKeepsKeyFrames)
{
    plugin->getKeyFrames(2).recordKey(3, 0.75f);
    Words withKey = state();
    plugin->getKeyFrames(2).clear();
    plugin->options.vedoraveLock = true;
    ASSERT_EQ(restore(withKey), 1);
    EXPECT_FALSE(plugin->getKeyFrames(2).hasKeys());
    EXPECT_TRUE(plugin->options.vedoraveLock);
    plugin->options.vedoraveLock = false;
    ASSERT_EQ(restore(withKey), 1);
    EXPECT_TRUE(plugin->getKeyFrames(2).steps[3].key);
    EXPECT_FALSE(plugin->options.vedoraveLock);
}

TEST_F(StateChunkTest, OneSlotLoadTakesTheFirstRecord)
{
    const unsigned int type = GUILIST[3];
    ASSERT_TRUE(plugin->getSlot(0).allocNewFX(type));
    Words all = state();
    ASSERT_TRUE(plugin->getSlot(0).allocNewFX(GUILIST[5]));
    const int before1 = plugin->getSlot(1).getEffect()->type;
    OTChunk chunk(all.data(), static_cast<unsigned int>(all.size()), true);
    chunk.measureOnly = false;
    EXPECT_TRUE(plugin->load(chunk, 3, false, false, false));
    EXPECT_EQ(plugin->getSlot(3).getEffect()->type, static_cast<int>(type));
    EXPECT_EQ(plugin->getSlot(0).getEffect()->type, static_cast<int>(GUILIST[5]));
    EXPECT_EQ(plugin->getSlot(1).getEffect()->type, before1);
}

TEST_F(StateChunkTest, SlotRecordOfATypeWithoutEngineIsNamedAndTheRestLoads)
{
    ASSERT_TRUE(plugin->getSlot(1).allocNewFX(GUILIST[4]));
    Words all = state();
    ASSERT_EQ(all[9], 4307u);  // the first slot record: version, then the effect type
    all[10] = FX_SPECTRAL_LOOPER;  // a type the factory has no engine for
    const int slot0Type = plugin->getSlot(0).getEffect()->type;
    ASSERT_TRUE(plugin->getSlot(1).allocNewFX(GUILIST[7]));
    notices.clear();
    EXPECT_EQ(restore(all), 1);
    EXPECT_EQ(plugin->getSlot(0).getEffect()->type, slot0Type);
    EXPECT_EQ(plugin->getSlot(1).getEffect()->type, static_cast<int>(GUILIST[4]));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "The effect of slot 1 is not available in this version of Plexima; the slot keeps its effect.");

    notices.clear();
    EXPECT_EQ(restore(state()), 1);  // a state of known types loads without a word
    EXPECT_TRUE(notices.empty());
}

struct Refusal {
    const char* name;
    int cut;          // words removed from the end
    int cv, tag, format;
    int patchIndex;   // from the end (1 = last word), 0 none
    uint32_t patchValue;
    const char* notice;  // nullptr: silent
};

class StateRefusalTest : public StateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(StateRefusalTest, RefusedStateChangesNothing)
{
    const Refusal& r = GetParam();
    const Words records = slotRecords();
    Words body = bodyStart(r.cv, r.tag, r.format);
    body.insert(body.end(), records.begin(), records.end());
    const Words fresh = state();
    const Words tail(fresh.end() - 39, fresh.end());
    body.insert(body.end(), tail.begin(), tail.end());
    finish(body);
    if (r.patchIndex > 0)
        body[body.size() - static_cast<size_t>(r.patchIndex)] = r.patchValue;
    body.resize(body.size() - static_cast<size_t>(r.cut));

    plugin->setParameter(4, 0.33f);
    const Words before = state();
    notices.clear();
    EXPECT_EQ(restore(body), 0) << r.name;
    EXPECT_EQ(state(), before) << r.name;
    if (r.notice) {
        ASSERT_EQ(notices.size(), 1u) << r.name;
        EXPECT_EQ(notices[0], r.notice) << r.name;
    } else {
        EXPECT_TRUE(notices.empty()) << r.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateRefusalTest,
    ::testing::Values(
        Refusal{"wrong tag", 0, 16, 1234, 1, 0, 0, "This is not a Plexima file"},
        Refusal{"wrong format", 0, 16, 18467, 2, 0, 0, "wrong plugin version"},
        Refusal{"newer version", 0, 17, 18467, 1, 0, 0,
                "This Preset was written with a newer version, please update Plexima."},
        Refusal{"truncated body", 1, 16, 18467, 1, 0, 0, "This is not a Plexima file"},
        Refusal{"cut in the records", 200, 16, 18467, 1, 0, 0, "This is not a Plexima file"},
        // The controller list end mark (39 - 7 from the end) turned into a controller 200 pair.
        Refusal{"controller out of range", 0, 16, 18467, 1, 32, 200, "This is not a Plexima file"},
        // The first key list end turned into step 17.
        Refusal{"key step out of range", 0, 16, 18467, 1, 30, 17, "This is not a Plexima file"},
        // The Vedorave value not a number.
        Refusal{"value not a number", 0, 16, 18467, 1, 18, 0x7FC00000, "This is not a Plexima file"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

TEST_F(StateChunkTest, HeaderRefusalsAndQuiet)
{
    Words small = bodyStart(16);
    small.resize(9);
    small[0] = 9;  // below ten words: silently ignored
    notices.clear();
    EXPECT_EQ(restore(small), 0);
    EXPECT_TRUE(notices.empty());

    Words newer = bodyStart(17);
    newer.push_back(0);
    finish(newer);
    OTChunk chunk(newer.data(), static_cast<unsigned int>(newer.size()), true);
    chunk.measureOnly = false;
    EXPECT_FALSE(plugin->load(chunk, -1, false, true, false));
    ASSERT_EQ(notices.size(), 1u);  // shown even when quiet

    Words foreign = {10, 16, 0, 0, 12345, 0, 0, 0, 0, 0};
    notices.clear();
    EXPECT_EQ(restore(foreign), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "This is no valid Plexima format!");
    EXPECT_EQ(plugin->setChunk(nullptr, 0), 0);
}

TEST_F(StateChunkTest, ConcurrentSavesKeepTheirOwnBytes)
{
    const Words reference = state();
    std::atomic<int> mismatches{0};
    auto worker = [&] {
        for (int i = 0; i < 200; ++i) {
            void* data = nullptr;
            const VstInt32 bytes = plugin->getChunk(&data);
            Words copy(static_cast<size_t>(bytes) / 4);
            std::memcpy(copy.data(), data, static_cast<size_t>(bytes));
            if (copy != reference)
                ++mismatches;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace

namespace {

// A set from another thread lands after the load, as if it had come just after it: neither
// overwritten by the state nor acting on lanes or slots the load is replacing. A knob that an
// undo gives back (a Vedorave move's) takes the same road.
TEST_F(StateChunkTest, ParameterSetFromAnotherThreadDuringALoadLandsAfterIt)
{
    const int lfoRate2 = OTUniClient::kSlotParamBase + 2 * KnobEngine::kNumSlotParams + KnobEngine::kLfoRate;
    struct Case {
        const char* what;
        VstInt32 index;
        float value;
        bool byUndo;
    };
    const Case cases[] = {
        {"knob 4", 3, 0.7f, false},
        {"knob 4 given back by undo", 3, 0.7f, true},
        {"Vedorave over slot 2's lane", OTUniClient::kVedorave, 0.5f, false},
        {"LFO rate of the stopped slot 3", lfoRate2, 0.9f, false},
    };
    // A knob turned with the Vedorave panel shown and the Vedorave above the threshold records a
    // key on its lane; undo giving a knob back records none.
    plugin->setVedoravePanelShown(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plugin->getSlot(0).allocNewFX(GUILIST[3]));
        plugin->getKeyFrames(1).clear();
        plugin->getKeyFrames(1).recordKey(2, 0.2f);
        plugin->getKeyFrames(1).recordKey(14, 0.8f);
        plugin->setParameter(3, 0.2f);
        plugin->setParameter(OTUniClient::kVedorave, 0.3f);
        plugin->setParameter(lfoRate2, 0.1f);
        plugin->getKeyFrames(3).clear();
        const Words saved = state();
        // The load must replace slot 0's effect, which is when the other thread sets.
        ASSERT_TRUE(plugin->getSlot(0).allocNewFX(GUILIST[5]));
        plugin->getKeyFrames(1).clear();
        plugin->getSlot(0).setEffectFactory(&MidLoadAction::make);
        MidLoadAction::action = [&] {
            if (c.byUndo)
                plugin->restoreKnob(c.index, c.value);
            else
                plugin->setParameter(c.index, c.value);
        };
        ASSERT_EQ(restore(saved), 1);
        plugin->getSlot(0).setEffectFactory(nullptr);
        EXPECT_FALSE(MidLoadAction::action);

        EXPECT_EQ(plugin->getParameter(c.index), c.value);
        EXPECT_EQ(plugin->getKeyFrames(3).hasKeys(), c.index == 3 && !c.byUndo);
        // The morph ran over the loaded lane.
        float fraction = 0.0f;
        const int segment = KeyFrameHandler::morphSegment(plugin->getParameter(OTUniClient::kVedorave), fraction);
        if (c.index == OTUniClient::kVedorave) {
            EXPECT_FLOAT_EQ(plugin->getParameter(1), plugin->getKeyFrames(1).morphValue(segment, fraction, 1.0f));
        }
        // The stopped slot was recomputed from the value that landed.
        KnobEngine& slot2 = plugin->getSlot(2);
        const float rate = slot2.lfo1Rate.get();
        slot2.calcAndSetModulaterInputParameter();
        EXPECT_EQ(rate, slot2.lfo1Rate.get());
    }
}

// Content versions 10 to 15, each a body holding exactly what its version stores: Dry/Wet from
// 10, the program index from 11, the bank word from 12, the option "MIDI out" from 13,
// "syncedhoststop" from 14 and the note learn list from 15; the Vedorave name stays "Default".
TEST_F(StateChunkTest, ContentVersionsTenToFifteenReadTheirOwnSections)
{
    const Words records = slotRecords();
    plugin->options.midiOutPP = true;
    plugin->options.syncedhoststopPP = true;
    const Words fresh = state();
    for (int cv = 10; cv <= 15; ++cv) {
        SCOPED_TRACE("content version " + std::to_string(cv));
        ASSERT_EQ(restore(fresh), 1);
        ASSERT_FALSE(plugin->options.midiOut);
        ASSERT_EQ(plugin->getProgram(), 0);

        Words body = bodyStart(cv);
        body.insert(body.end(), records.begin(), records.end());
        body.insert(body.end(), {0, 0, 0, 0, floatWord(0.01f)});  // dynamicsigflow .. Threshhold
        if (cv >= 13)
            body.push_back(1);  // MIDI out
        if (cv >= 14)
            body.push_back(1);  // syncedhoststop
        body.insert(body.end(), {7, 9, intWord(-2)});  // controller 7 drives Dry/Wet
        if (cv >= 15)
            body.insert(body.end(), {60, 2, intWord(-2)});  // note 60 drives knob 2
        body.insert(body.end(), {4, floatWord(0.25f)});  // slot 0's key at step 4
        for (int s = 0; s < 8; ++s)
            body.push_back(intWord(-23));
        body.insert(body.end(), {intWord(-3), floatWord(0.2f), floatWord(0.3f)});  // Vedorave, Dry/Wet
        for (int k = 0; k < 8; ++k)
            body.push_back(floatWord(k == 5 ? 0.5f : 0.0f));
        body.push_back(intWord(-4));
        appendString(body, "Mid One");
        if (cv >= 11)
            body.push_back(3);  // program index
        if (cv >= 12)
            body.push_back(6);  // bank index, not applied

        ASSERT_EQ(restore(finish(body)), 1);
        EXPECT_FLOAT_EQ(plugin->getParameter(OTUniClient::kDryWet), 0.3f);
        EXPECT_FLOAT_EQ(plugin->getParameter(OTUniClient::kVedorave), 0.2f);
        EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.5f);
        EXPECT_EQ(plugin->getProgram(), cv >= 11 ? 3 : 0);
        EXPECT_EQ(plugin->options.midiOut.load(), cv >= 13);
        EXPECT_EQ(plugin->options.syncedhoststop.load(), cv >= 14);
        ASSERT_EQ(plugin->getControllerLearnList(7).size(), 1);
        EXPECT_EQ(plugin->getControllerLearnList(7)[0], 9);
        EXPECT_EQ(plugin->getNoteLearnList(60).size(), cv >= 15 ? 1 : 0);
        EXPECT_TRUE(plugin->getKeyFrames(0).steps[4].key);
        EXPECT_FLOAT_EQ(plugin->getKeyFrames(0).steps[4].value, 0.25f);
        EXPECT_EQ(plugin->getCurrentPresetName(), "Mid One");
        EXPECT_EQ(plugin->getVedoraveName(), "Default");
    }
}

}  // namespace
