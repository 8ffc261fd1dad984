// Command undo: the list, the snapshot commands on the plug-in object, gestures, attributes,
// step values, Vedorave and MIDI assignments.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/plugin/OTCommandPrepare.h"
#include "StateFixture.h"
#include "engine/OTCommandAttribute.h"
#include "engine/OTCommandParameter.h"
#include "engine/OTCommandRememberAssignmentChunk.h"
#include "engine/OTCommandRememberChunk.h"
#include "engine/OTCommandRememberVedoraveChunk.h"
#include "engine/OTCommandStepSeq.h"
#include "engine/OTLfo.h"
#include "engine/UndoManager.h"

namespace {

// A command that logs what happens to it.
struct LoggedCommand : OTCommandBase {
    // The log is held by reference and the destructor still writes to it, so the log must outlive
    // the manager that owns the commands. The tests declare it first for that reason.
    LoggedCommand(int id, std::vector<std::string>& log) : id(id), log(log) {}
    ~LoggedCommand() override { log.push_back("delete " + std::to_string(id)); }
    void undo(OTUniClient*) override { log.push_back("undo " + std::to_string(id)); }
    void redo(OTUniClient*) override { log.push_back("redo " + std::to_string(id)); }
    const char* getName() const override { return "Logged"; }
    int id;
    std::vector<std::string>& log;
};

// Counts the calls of the owner's hook instead of doing any work; the first list test expects one
// call for each of its three added commands.
struct CountingPrepare : OTCommandPrepare {
    void prepareCommand(OTCommandBase*) override { ++count; }
    int count = 0;
};

} // namespace

TEST(UndoList, StepsAtTheEndsDoNothingAndANewCommandDropsTheRedoTail)
{
    // Log and counter stand outside the inner block, so the manager is destroyed at the closing
    // brace and its last deletions are in the log before the comparison.
    std::vector<std::string> log;
    CountingPrepare prepare;
    {
        UndoManager manager;
        manager.setOwner(&prepare);
        EXPECT_FALSE(manager.undo(nullptr));
        EXPECT_FALSE(manager.redo(nullptr));
        for (int i = 1; i <= 3; ++i)
            manager.addCommand(new LoggedCommand(i, log));
        EXPECT_EQ(prepare.count, 3);
        EXPECT_FALSE(manager.redo(nullptr));
        // From position 3 two undos lead to position 1: command 1 counts as done, while 2 and 3
        // wait for a redo.
        EXPECT_TRUE(manager.undo(nullptr));
        EXPECT_TRUE(manager.undo(nullptr));
        EXPECT_EQ(manager.getPosition(), 1u);

        // Adding at position 1 first deletes the undone commands 3 and 2, then appends 4. That
        // leaves 1 and 4 in the list with the position at the end, 2.
        manager.addCommand(new LoggedCommand(4, log));
        EXPECT_EQ(manager.getCount(), 2u);
        EXPECT_EQ(manager.getPosition(), 2u);
        EXPECT_EQ(static_cast<LoggedCommand*>(manager.getCommand(0))->id, 1);
        EXPECT_EQ(static_cast<LoggedCommand*>(manager.getCommand(1))->id, 4);

        EXPECT_TRUE(manager.undo(nullptr));
        EXPECT_TRUE(manager.redo(nullptr));
        // A null command is ignored: it neither takes an entry nor shifts the position.
        manager.addCommand(nullptr);
        EXPECT_EQ(manager.getCount(), 2u);
    }
    // Deletions run from the newest entry back, both for the dropped redo tail (3, then 2) and for
    // the manager's destructor (4, then 1).
    const std::vector<std::string> expected{"undo 3", "undo 2", "delete 3", "delete 2", "undo 4",
                                            "redo 4", "delete 4", "delete 1"};
    EXPECT_EQ(log, expected);
}

// Clearing drops the done and the undone commands alike: neither an undo nor a redo is left.
TEST(UndoList, ClearingLeavesNothingToUndoOrRedo)
{
    std::vector<std::string> log;
    UndoManager manager;
    for (int i = 1; i <= 3; ++i)
        manager.addCommand(new LoggedCommand(i, log));
    // One undo first, so that the list holds two done commands and an undone one when it is
    // cleared.
    ASSERT_TRUE(manager.undo(nullptr));
    manager.clear();
    EXPECT_EQ(manager.getCount(), 0u);
    EXPECT_EQ(manager.getPosition(), 0u);
    EXPECT_FALSE(manager.undo(nullptr));
    EXPECT_FALSE(manager.redo(nullptr));
    // The manager is still alive here, so these deletions come from clear() and not from its
    // destructor. Command 3 is deleted without a redo, and 2 and 1 without an undo.
    EXPECT_EQ(log, (std::vector<std::string>{"undo 3", "delete 3", "delete 2", "delete 1"}));
}

class CommandUndo : public StateTest {};

// The parameter is the slot handed to the snapshot command; -1 stands for a snapshot of all slots.
class EffectChange : public CommandUndo, public ::testing::WithParamInterface<int> {};

TEST_P(EffectChange, UndoAndRedoRestoreTheStateByteForByte)
{
    const int slot = GetParam();
    const Words before = state();
    // The command must be built before the edit, because its constructor takes the state that undo
    // brings back. The state for redo cannot exist yet at this point; it is picked up later, once
    // the edit is made.
    auto* command = new OTCommandRememberChunk(slot, plugin);
    EXPECT_STREQ(command->getName(), "Change Effect");
    EXPECT_TRUE(command->needReInit());

    // With -1 there is no single slot to edit, so slot 5 stands in. The plug-in's own dry/wet is
    // changed as well, which a snapshot of one slot would not need to cover.
    const int changed = slot < 0 ? 5 : slot;
    plugin->getSlot(changed).allocNewFX(FX_VOCODIZER, false);
    plugin->setParameter(OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * changed + KnobEngine::kParam2,
                         0.8125f);
    if (slot < 0)
        plugin->setParameter(OTUniClient::kDryWet, 0.25f);
    const Words after = state();
    // Without a real difference between the two states, the comparisons below would pass even if
    // undo and redo did nothing.
    ASSERT_NE(after, before);
    plugin->getUndoManager().addCommand(command);

    // The second undo shows that a redo leaves the stored earlier state intact, so the command can
    // be stepped over repeatedly.
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(state(), before);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_EQ(state(), after);
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(OneSlotAndAllSlots, EffectChange, ::testing::Values(2, -1));

TEST_F(CommandUndo, RandomizeRecordsASnapshotOfAllSlots)
{
    const Words before = state();
    // bigRandom() adds its own undo command, so the test adds none and finds exactly one in the
    // list.
    plugin->bigRandom();
    ASSERT_EQ(plugin->getUndoManager().getCount(), 1u);
    auto* command = dynamic_cast<OTCommandRememberChunk*>(plugin->getUndoManager().getCommand(0));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getSlot(), -1);
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(state(), before);
}

// Another parameter's automation and its end-edit during a gesture leave that gesture alone.
TEST_F(CommandUndo, AGestureTakesOnlyItsOwnParametersValues)
{
    UndoManager& undo = plugin->getUndoManager();
    const size_t before = undo.getCount();
    // The gesture on parameter 5 stays open across the value and the end-edit of parameter 6. Only
    // endEdit(5) closes it and adds a command, whose last value is 0.3 and not the 0.8 sent to
    // parameter 6.
    plugin->beginEdit(5);
    plugin->setParameterAutomated(5, 0.3f);
    plugin->setParameterAutomated(6, 0.8f);
    plugin->endEdit(6);
    EXPECT_EQ(undo.getCount(), before);
    plugin->endEdit(5);
    ASSERT_EQ(undo.getCount(), before + 1);
    auto* command = dynamic_cast<OTCommandParameter*>(undo.getCommand(before));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getIndex(), 5);
    EXPECT_FLOAT_EQ(command->getBefore(), 0.0f);
    EXPECT_FLOAT_EQ(command->getAfter(), 0.3f);
}

TEST_F(CommandUndo, GesturesRecordTheValueBeforeThemAndTheirLastValue)
{
    // One begin-edit, its values and the end-edit. A gesture records a command if its last value
    // differs from the value at its start: 0.2, 0.7 from 0 does, while 0.9, 0.4 from 0.4 does not.
    // An empty gesture records nothing, and neither does the one that ends on 1.5, outside the
    // range 0 to 1.
    struct Gesture {
        std::vector<float> values;
        bool records;
        float before;  // of the recorded command
    };
    // Parameter 5 starts at 0.
    const std::vector<Gesture> gestures{{{0.2f, 0.7f}, true, 0.0f},  {{}, false, 0.0f},
                                        {{0.4f}, true, 0.7f},        {{0.9f, 0.4f}, false, 0.0f},
                                        {{0.6f, 0.6f}, true, 0.4f}, {{0.3f, 1.5f}, false, 0.0f}};
    UndoManager& undo = plugin->getUndoManager();
    // Number of commands recorded so far, which is also the index of the next one. It moves on
    // only for gestures that record.
    size_t expected = 0;
    for (const Gesture& g : gestures) {
        // Read from the plug-in and not from the table, so the recorded value is checked against
        // both. Each gesture starts where the previous one left the parameter.
        const float start = plugin->getParameter(5);
        plugin->beginEdit(5);
        for (float v : g.values)
            plugin->setParameterAutomated(5, v);
        plugin->endEdit(5);
        SCOPED_TRACE(expected);
        ASSERT_EQ(undo.getCount(), expected + (g.records ? 1 : 0));
        if (!g.records)
            continue;
        auto* command = dynamic_cast<OTCommandParameter*>(undo.getCommand(expected++));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->getIndex(), 5);
        EXPECT_FLOAT_EQ(command->getBefore(), g.before);
        EXPECT_FLOAT_EQ(command->getBefore(), start);
        EXPECT_FLOAT_EQ(command->getAfter(), g.values.back());
        EXPECT_STREQ(command->getName(), "Parameter Change");
    }

    // Undo lands on the value before the gesture, redo on its last value.
    ASSERT_TRUE(undo.undo(plugin));
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.4f);
    ASSERT_TRUE(undo.redo(plugin));
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.6f);
    // The three recorded gestures are taken back one by one: 0.6 to 0.4, 0.4 to 0.7, 0.7 to 0.
    ASSERT_TRUE(undo.undo(plugin));
    ASSERT_TRUE(undo.undo(plugin));
    ASSERT_TRUE(undo.undo(plugin));
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.0f);

    // A modulation amount's gesture starts from the amount it had; an index that holds no value
    // records nothing.
    plugin->setParameter(300, 0.25f);
    plugin->beginEdit(300);
    plugin->setParameterAutomated(300, 0.5f);
    plugin->setParameterAutomated(300, 0.75f);
    plugin->endEdit(300);
    // The three undone commands are dropped when this gesture is recorded, so the newest entry is
    // found from the current count; the index used in the loop no longer fits.
    auto* amount = dynamic_cast<OTCommandParameter*>(undo.getCommand(undo.getCount() - 1));
    ASSERT_NE(amount, nullptr);
    EXPECT_FLOAT_EQ(amount->getBefore(), 0.25f);
    const size_t count = undo.getCount();
    plugin->beginEdit(255);
    plugin->setParameterAutomated(255, 0.5f);
    plugin->endEdit(255);
    EXPECT_EQ(undo.getCount(), count);
}

namespace {

// One row of the attribute table. Undo has to write the before value and redo the after value;
// where the slot, id, sub-index or value is refused, both expected results are the 0 that the test
// sets beforehand.
struct AttributeCase {
    const char* what;
    int slot, id, before, after, sub;
    // Reads the attribute back; the expected values after undo and after redo.
    float (*read)(OTUniClient* p);
    float afterUndo, afterRedo;
};

// The readers turn integers, floats and flags into float so that one function pointer type fits
// every row. Those that read a slot look at slot 1 whatever slot the row names, so the row with
// slot 8 checks that slot 1 was left alone.
float lfo1Shape(OTUniClient* p) { return static_cast<float>(p->getSlot(1).getLfo1()->shape.get()); }
float lfo2Quantise(OTUniClient* p) { return static_cast<float>(p->getSlot(1).getLfo2()->quantise.get()); }
float lfo1Multiplier(OTUniClient* p) { return p->getSlot(1).getLfo1()->rateMultiplier.get(); }
float lfo2RateMode(OTUniClient* p) { return static_cast<float>(p->getSlot(1).getLfo2()->getAttribute(0)); }
float destination3(OTUniClient* p) { return static_cast<float>(p->getSlot(1).destinationBehavior[3].get()); }
float lfo2Amount(OTUniClient* p) { return static_cast<float>(p->getSlot(1).modulatorBehavior[8].get()); }
float mixMode(OTUniClient* p) { return static_cast<float>(p->getSlot(1).mixMode.get()); }
float startQuantisation(OTUniClient* p) { return static_cast<float>(p->getSlot(1).startQuantisation.get()); }
float lock(OTUniClient* p) { return p->options.vedoraveLock.load() ? 1.0f : 0.0f; }
float effectAttribute0(OTUniClient* p) { return static_cast<float>(p->getSlot(1).getEffect()->getAttribute(0)); }

// Several rows sit on the edges of a range: shape 13 is taken but 14 and -1 are not, curve 19 but
// not 20, mix mode 4 but not 5. The multiplier value is a choice that is converted, so choice 3
// reads back as 1.0 and choice 1 as 0.33670032. The Vedorave lock belongs to the plug-in and goes
// with slot -1.
const AttributeCase kAttributeCases[] = {
    {"shape", 1, 253, 3, 13, 0, lfo1Shape, 3, 13},
    {"shape out of range", 1, 253, 14, -1, 0, lfo1Shape, 0, 0},
    {"quantise", 1, 257, 0, 127, 0, lfo2Quantise, 0, 127},
    {"multiplier choice 3 caps at 1", 1, 259, 3, 1, 0, lfo1Multiplier, 1.0f, 0.33670032f},
    {"multiplier out of range", 1, 259, 4, -1, 0, lfo1Multiplier, 0, 0},
    {"rate mode", 1, 10027, 2, 1, 0, lfo2RateMode, 2, 1},
    {"destination curve", 1, 10065, 19, 7, 3, destination3, 19, 7},
    {"destination sub-index out of range", 1, 10065, 7, 8, 5, destination3, 0, 0},
    {"LFO 2 amount curve", 1, 13660, 12, 4, 2, lfo2Amount, 12, 4},
    {"curve out of range", 1, 10001, 20, 20, 2, lfo2Amount, 0, 0},
    {"mix mode", 1, 10030, 4, 0, 0, mixMode, 4, 0},
    {"mix mode out of range", 1, 10030, 5, -1, 0, mixMode, 0, 0},
    {"start quantisation", 1, 10028, 5, 2, 0, startQuantisation, 5, 2},
    {"slot out of range", 8, 10028, 5, 2, 0, startQuantisation, 0, 0},
    {"Vedorave lock", -1, 8819, 1, 0, 0, lock, 1, 0},
    {"unknown id", 1, 4242, 1, 2, 0, mixMode, 0, 0},
    {"the engine's first attribute", 1, 10010, 1, 2, 0, effectAttribute0, 1, 2},
};

} // namespace

TEST_F(CommandUndo, AttributeTable)
{
    for (const AttributeCase& c : kAttributeCases) {
        SCOPED_TRACE(c.what);
        // Everything the readers look at goes back to 0 before each row. Otherwise the first row
        // would leave shape 13 behind, and the next one, which expects a refused write to leave 0,
        // would fail.
        KnobEngine& slot = plugin->getSlot(1);
        slot.getLfo1()->shape = 0;
        slot.getLfo1()->rateMultiplier = 0.0f;
        slot.getLfo2()->quantise = 0;
        slot.getLfo2()->setAttribute(0, 0);
        slot.destinationBehavior[3] = 0;
        slot.modulatorBehavior[8] = 0;
        slot.mixMode = 0;
        slot.startQuantisation = 0;
        slot.getEffect()->setAttribute(0, 0);
        plugin->options.vedoraveLock.store(false);

        // The command lives on the stack and runs directly, without the undo manager. No edit
        // comes before it, so undo must write the value it was given and not one read from the
        // plug-in.
        OTCommandAttribute command(c.slot, c.id, c.before, c.after, c.sub);
        command.undo(plugin);
        EXPECT_FLOAT_EQ(c.read(plugin), c.afterUndo);
        command.redo(plugin);
        EXPECT_FLOAT_EQ(c.read(plugin), c.afterRedo);
    }
}

TEST_F(CommandUndo, StepValuesGoToTheNamedLfoOnly)
{
    float before[16], after[16];
    // Two opposite ramps: step 5 is 0.3125 before and 0.6875 after. Only step 8 is 0.5 in both,
    // the same as the preset value, so a write to the wrong LFO shows on the other steps.
    for (int i = 0; i < 16; ++i) {
        before[i] = static_cast<float>(i) / 16.0f;
        after[i] = 1.0f - before[i];
    }
    OTLfo* lfo1 = plugin->getSlot(3).getLfo1();
    OTLfo* lfo2 = plugin->getSlot(3).getLfo2();
    for (int i = 0; i < 16; ++i)
        lfo1->steps[i] = lfo2->steps[i] = 0.5f;

    // This id writes to neither LFO: both keep 0.5 and each pair adds up to 1.0. Had one LFO taken
    // the before ramp, step 0 would give 0.5.
    OTCommandStepSeq(3, 17598, before, after).undo(plugin);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(lfo1->steps[i].get() + lfo2->steps[i].get(), 1.0f);

    // This id selects LFO 2. LFO 1 has to keep its preset 0.5 through both the undo and the redo.
    OTCommandStepSeq second(3, 17597, before, after);
    lfo2->randomSegment = 5;  // the field behind the steps: the sixteen steps are all they write
    second.undo(plugin);
    EXPECT_FLOAT_EQ(lfo2->steps[5].get(), before[5]);
    EXPECT_EQ(lfo2->randomSegment.get(), 5);
    second.redo(plugin);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(lfo2->steps[i].get(), after[i]);
        EXPECT_FLOAT_EQ(lfo1->steps[i].get(), 0.5f);
    }
    EXPECT_EQ(lfo2->randomSegment.get(), 5);

    OTCommandStepSeq(0, 17597, before, after).redo(plugin);  // the first slot as any other
    EXPECT_FLOAT_EQ(plugin->getSlot(0).getLfo2()->steps[1].get(), after[1]);
}

namespace {

// Saves the Vedorave data into a chunk and copies the words up to its write position, so two
// states can be compared word for word.
Words vedoraveWords(OTUniClient* p)
{
    OTChunk chunk;
    p->saveVedorave(nullptr, &chunk);
    return Words(chunk.getBuffer(), chunk.getBuffer() + chunk.position);
}

} // namespace

TEST_F(CommandUndo, VedoraveEditRoundTrips)
{
    const Words before = vedoraveWords(plugin);
    // As with the effect snapshot, the command is built before the edit and added after it; the
    // key frames of all slots change in between.
    auto* command = new OTCommandRememberVedoraveChunk(plugin);
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        plugin->getKeyFrames(s).randomizeAll();
        plugin->getKeyFrames(s).calculateValues();
    }
    const Words after = vedoraveWords(plugin);
    ASSERT_NE(after, before);
    plugin->getUndoManager().addCommand(command);

    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(vedoraveWords(plugin), before);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_EQ(vedoraveWords(plugin), after);
}

TEST_F(CommandUndo, VedoraveFaderGestureUndoesTheFaderAndTheKnobsItMoved)
{
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        plugin->getKeyFrames(s).randomizeAll();
        plugin->getKeyFrames(s).calculateValues();
    }
    // The first kNumSlots parameters are the slots' knobs, which the fader moves through the key
    // frames.
    auto knobs = [&] {
        std::vector<float> v;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            v.push_back(plugin->getParameter(s));
        return v;
    };
    // Knobs turned by hand since the fader last moved: undo gives them back as they were.
    for (int s = 0; s < OTUniClient::kNumSlots; ++s)
        plugin->setParameter(s, 0.45f);
    const float faderBefore = plugin->getParameter(OTUniClient::kVedorave);
    const std::vector<float> before = knobs();
    ASSERT_EQ(before, std::vector<float>(OTUniClient::kNumSlots, 0.45f));
    // Two fader values in one gesture make a single command, and the knob moves they cause add
    // none of their own. The knobs set by hand above were outside a gesture, so the count is
    // exactly 1.
    plugin->beginEdit(OTUniClient::kVedorave);
    plugin->setParameterAutomated(OTUniClient::kVedorave, 0.3f);
    plugin->setParameterAutomated(OTUniClient::kVedorave, 0.7f);
    plugin->endEdit(OTUniClient::kVedorave);
    const std::vector<float> after = knobs();
    ASSERT_NE(after, before);
    ASSERT_EQ(plugin->getUndoManager().getCount(), 1u);

    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_FLOAT_EQ(plugin->getParameter(OTUniClient::kVedorave), faderBefore);
    // Compared exactly: 0.45 was set by hand and does not follow from the fader position, so undo
    // has to put back stored knob values after the fader.
    EXPECT_EQ(knobs(), before);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_FLOAT_EQ(plugin->getParameter(OTUniClient::kVedorave), 0.7f);
    EXPECT_EQ(knobs(), after);
}

TEST_F(CommandUndo, AssignmentSnapshotRoundTrips)
{
    OTCommandRememberAssignmentChunk command(plugin);
    EXPECT_EQ(command.getBefore().getWord(4), OTChunk::kTypePlain);
    // Size of an empty map in words: five up to and including the type at index 4, two that open
    // the block, and two for each of the 128 controllers, 263 in all.
    EXPECT_EQ(command.getBefore().getWord(0), 5u + 2u + 256u);

    // Parameter 9 on controller 7.
    Words block{102, 18467};
    // Each controller is written as a count, that many parameter indices and a closing 0. An empty
    // one takes two words, and controller 7 with parameter 9 takes three.
    for (int i = 0; i < 128; ++i) {
        if (i == 7)
            block.insert(block.end(), {1, 9, 0});
        else
            block.insert(block.end(), {0, 0});
    }
    OTChunk map(block.data(), static_cast<unsigned int>(block.size()), true);
    map.measureOnly = false;
    ASSERT_TRUE(plugin->importMidiCCMap(map));
    ASSERT_EQ(plugin->getControllerLearnList(7).size(), 1);

    // The command was built while the map was still empty, so undo clears controller 7. It is also
    // the only call on the command between the import and the redo, so it has to keep the imported
    // map before it overwrites it.
    command.undo(plugin);
    EXPECT_EQ(plugin->getControllerLearnList(7).size(), 0);
    command.redo(plugin);
    ASSERT_EQ(plugin->getControllerLearnList(7).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(7)[0], 9);
}
