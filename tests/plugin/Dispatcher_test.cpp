// The dispatcher's opcode table: which operation each opcode reaches and what it answers.

#include <gtest/gtest.h>

#include "PluginTestDoubles.h"

namespace {

// One dispatcher call per row, with the single operation it may reach and the value it must
// return. The pointer argument is limited to null or a text buffer, so opcodes that need a real
// object behind the pointer, such as an editor rectangle, get their own test below.
struct OpcodeCase {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    bool withText;  // pass a text buffer as ptr
    // Written exactly as RecordingEffect logs it, name first and then the arguments, because the
    // two strings are compared whole. A wrong argument or swapped order therefore fails just like
    // a wrong operation.
    const char* expectedCall;  // empty: nothing may be called
    VstIntPtr expectedResult;
};

class DispatcherTable : public ::testing::TestWithParam<OpcodeCase> {};

TEST_P(DispatcherTable, ReachesTheOperationAndAnswers)
{
    const OpcodeCase& c = GetParam();
    RecordingEffect effect;
    // The content matters for effCanDo alone, whose log entry includes the text it was given. The
    // other operations taking this buffer log only their name and numbers.
    char text[256] = "receiveVstMidiEvent";
    const VstIntPtr result = effect.dispatcher(c.opcode, c.index, c.value, c.withText ? text : nullptr, c.opt);
    EXPECT_EQ(result, c.expectedResult);
    // A named call must be the only log entry, so an opcode that reaches two logged operations
    // fails. The size check is an ASSERT because the next line indexes the log. An empty name
    // means that no operation overridden by RecordingEffect ran; effGetProgram, for example, may
    // still use a base method that is not logged.
    if (*c.expectedCall) {
        ASSERT_EQ(effect.log.size(), 1u);
        EXPECT_EQ(effect.log[0], c.expectedCall);
    } else {
        EXPECT_TRUE(effect.log.empty());
    }
}

// Rows with unusual results, such as 1234, 1700, -2 or 1 << 40, show that the effect's own answer
// is handed back with its sign and full width. Others are answered without a logged call:
// effGetVstVersion gives 2400 and effSetTotalSampleToProcess echoes its value, 4410. Argument
// order matters too: index 9 with value 3 must log "getProgramNameIndexed 3 9", since value is
// passed first, and index 1 selects the preset chunk where 0 selects the bank.
INSTANTIATE_TEST_SUITE_P(
    Opcodes, DispatcherTable,
    ::testing::Values(
        OpcodeCase{effOpen, 0, 0, 0, false, "open", 0}, OpcodeCase{effClose, 0, 0, 0, false, "close", 0},
        OpcodeCase{effSetProgram, 0, 15, 0, false, "setProgram 15", 0},
        OpcodeCase{effSetProgram, 0, 16, 0, false, "", 0},  // numPrograms is 16
        OpcodeCase{effGetProgram, 0, 0, 0, false, "", 0},
        OpcodeCase{effSetProgramName, 0, 0, 0, true, "setProgramName", 0},
        OpcodeCase{effGetProgramName, 0, 0, 0, true, "getProgramName", 0},
        OpcodeCase{effGetParamLabel, 3, 0, 0, true, "getParameterLabel 3", 0},
        OpcodeCase{effGetParamDisplay, 4, 0, 0, true, "getParameterDisplay 4", 0},
        OpcodeCase{effGetParamName, 5, 0, 0, true, "getParameterName 5", 0},
        OpcodeCase{effSetSampleRate, 0, 0, 48000.0f, false, "setSampleRate 48000", 0},
        OpcodeCase{effSetBlockSize, 0, 512, 0, false, "setBlockSize 512", 0},
        OpcodeCase{effMainsChanged, 0, 1, 0, false, "resume", 0},
        OpcodeCase{effMainsChanged, 0, 0, 0, false, "suspend", 0},
        OpcodeCase{effIdentify, 0, 0, 0, false, "", 0x4E764566},
        OpcodeCase{effGetChunk, 1, 0, 0, true, "getChunk preset", 1234},
        OpcodeCase{effGetChunk, 0, 0, 0, true, "getChunk bank", 1234},
        OpcodeCase{effSetChunk, 0, 77, 0, true, "setChunk 77 bank", 3},
        OpcodeCase{9, 0, 0, 0, false, "", 0}, OpcodeCase{20, 0, 0, 0, false, "", 0},
        OpcodeCase{21, 0, 0, 0, false, "", 0}, OpcodeCase{28, 0, 0, 0, false, "", 0},
        OpcodeCase{30, 0, 0, 0, false, "", 0}, OpcodeCase{43, 0, 0, 0, false, "", 0},
        OpcodeCase{57, 0, 0, 0, false, "", 0}, OpcodeCase{80, 0, 0, 0, false, "", 0},
        OpcodeCase{-1, 0, 0, 0, false, "", 0},
        OpcodeCase{effProcessEvents, 0, 0, 0, true, "processEvents", 1},
        OpcodeCase{effCanBeAutomated, 7, 0, 0, false, "canParameterBeAutomated 7", 1},
        OpcodeCase{effString2Parameter, 2, 0, 0, true, "string2parameter 2", 1},
        OpcodeCase{effGetProgramNameIndexed, 9, 3, 0, true, "getProgramNameIndexed 3 9", 1},
        OpcodeCase{effGetPlugCategory, 0, 0, 0, false, "getPlugCategory", 1},
        OpcodeCase{effSetBypass, 0, 1, 0, false, "setBypass on", 1},
        OpcodeCase{effGetEffectName, 0, 0, 0, true, "getEffectName", 1},
        OpcodeCase{effGetVendorVersion, 0, 0, 0, false, "getVendorVersion", 1700},
        OpcodeCase{effVendorSpecific, 4, 5, 0, false, "vendorSpecific 4 5", VstIntPtr(1) << 40},
        OpcodeCase{effCanDo, 0, 0, 0, true, "canDo receiveVstMidiEvent", -1},
        OpcodeCase{effGetTailSize, 0, 0, 0, false, "getGetTailSize", 0},
        OpcodeCase{effGetParameterProperties, 6, 0, 0, true, "getParameterProperties 6", 1},
        OpcodeCase{effGetVstVersion, 0, 0, 0, false, "", 2400},
        OpcodeCase{effGetSpeakerArrangement, 0, 0, 0, false, "", 0},
        OpcodeCase{effGetMidiProgramName, 2, 0, 0, false, "getMidiProgramName 2", -2},
        OpcodeCase{effGetCurrentMidiProgram, 0, 0, 0, false, "", -1},
        OpcodeCase{effStartProcess, 0, 0, 0, false, "startProcess", 1},
        OpcodeCase{effSetTotalSampleToProcess, 0, 4410, 0, false, "", 4410},
        OpcodeCase{effGetNumMidiInputChannels, 0, 0, 0, false, "getNumMidiInputChannels", 1},
        OpcodeCase{effGetNumMidiOutputChannels, 0, 0, 0, false, "getNumMidiOutputChannels", 16},
        // Editor opcodes without an editor answer 0 and call nothing.
        OpcodeCase{effEditGetRect, 0, 0, 0, true, "", 0}, OpcodeCase{effEditOpen, 0, 0, 0, false, "", 0},
        OpcodeCase{effEditKeyDown, 65, 3, 2.0f, false, "", 0},
        OpcodeCase{effSetEditKnobMode, 0, 2, 0, false, "", 0}));

TEST(Dispatcher, EditorOpcodesReachTheEditor)
{
    RecordingEffect effect;
    std::vector<std::string> log;
    effect.setEditor(new RecordingEditor(log));
    // Starts as null so that a non-null pointer afterwards can only have come from the editor
    // through the dispatcher.
    ERect* rect = nullptr;
    EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 739);
    // The log must read "open" and not "open(second)", which proves that the editor's second
    // argument arrives as null.
    EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, nullptr, 0), 1);
    // Idle, draw and close return nothing in the editor, so the dispatcher answers 0 for them even
    // though the call was made.
    EXPECT_EQ(effect.dispatcher(effEditIdle, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(effect.dispatcher(effEditDraw, 0, 0, nullptr, 0), 0);
    // Index becomes x and value becomes y. The 7 here and the 5 for the key below are
    // RecordingEditor's fixed answers, so they show that the result is passed on and not reduced
    // to 0 or 1.
    EXPECT_EQ(effect.dispatcher(effEditMouse, 3, 4, nullptr, 0), 7);
    EXPECT_EQ(effect.dispatcher(effEditKey, 0, 9, nullptr, 0), 5);
    // Key code: character = index, virtual key and modifier = low bytes of value and opt.
    EXPECT_EQ(effect.dispatcher(effEditKeyDown, 65, 0x10B, nullptr, 258.0f), 1);
    // Both numbers fit in one byte, so 12 and 3 arrive unchanged, unlike those of the key-down
    // call above.
    EXPECT_EQ(effect.dispatcher(effEditKeyUp, 66, 12, nullptr, 3.0f), 1);
    EXPECT_EQ(effect.dispatcher(effSetEditKnobMode, 0, 2, nullptr, 0), 1);
    EXPECT_EQ(effect.dispatcher(effEditClose, 0, 0, nullptr, 0), 0);
    // For key-down, 0x10B keeps its low byte 0x0B, which is 11, and 258.0 becomes 0x102 with low
    // byte 2. Comparing the whole list also checks the order and rules out extra calls.
    const std::vector<std::string> expected{"getRect", "open", "idle", "draw", "mouse 3 4", "key 9",
                                            "keyDown 65 11 2", "keyUp 66 12 3", "knobMode 2", "close"};
    EXPECT_EQ(log, expected);
}

TEST(Dispatcher, EditorFlagFollowsSetEditor)
{
    RecordingEffect effect;
    std::vector<std::string> log;
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    auto* editor = new RecordingEditor(log);
    effect.setEditor(editor);
    // Compared with the mask itself, so the check does not depend on which bit the flag occupies.
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
    effect.setEditor(nullptr);
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    // The editor was detached first, so the effect holds no pointer to it when it is deleted here.
    delete editor;
}

// Closing through the function pointer in the AEffect record differs from calling the member: it
// also destroys the object and answers 1, where the table above expects 0 for effClose. That is
// why the effect is created with new and the test has no delete.
TEST(Dispatcher, RecordEntryCloseDeletesTheObject)
{
    // Static because a local class cannot use its function's automatic variables, and because the
    // count must be readable after the object is gone.
    static int destroyed = 0;
    struct Dying : RecordingEffect {
        ~Dying() override { ++destroyed; }
    };
    auto* effect = new Dying;
    AEffect* record = effect->getAeffect();
    // Neither effect nor record may be used after this call.
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(Dispatcher, ResumeAsksForMidiWhenTheEffectReceivesIt)
{
    struct MidiEffect : RecordingEffect {
        using RecordingEffect::RecordingEffect;
        VstInt32 canDo(char* t) override { return std::string(t) == "receiveVstMidiEvent" ? 1 : -1; }
        // RecordingEffect's resume only writes a log entry, so this override skips it and runs the
        // library's resume, the code that queries canDo and calls the host.
        void resume() override { AudioEffectX::resume(); }
    };
    // Must exist before the effect calls out, because the callback writes into the current
    // RecordingHost.
    RecordingHost host;
    MidiEffect effect(RecordingHost::callback);
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0);
    // Exactly one host call also shows that constructing the effect sends nothing.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, 6);
    EXPECT_EQ(host.calls[0].value, 1);
}

}  // namespace
