// Parameter names, display texts, properties, switching requests, gestures on a recording host.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "UniClientFixture.h"

#include "OTLib/base/OTMessageBox.h"
#include "corefoundation/CFNotice.h"
#include "editor/OTUniClientEditor.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandParameter.h"
#include "engine/UndoManager.h"

namespace {

using ParametersTest = UniClientTest;

// The indexes sit on the borders of the layout: 0 to 7 are the knobs, then come four global
// parameters, then 29 parameters for each of the eight slots from 12 on, then the eight gains from
// 244. So 41 = 12 + 29 opens the second slot, 243 = 12 + 8 * 29 - 1 closes the last one, and 252
// and -1 lie outside and must give an empty text.
TEST_F(ParametersTest, Names)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Control 1"},           {7, "Control 8"},         {8, "Vedorave"},          {9, "Dry/Wet"},
        {10, "Randomize"},          {11, "Reserved3"},        {12, "FX1 Parameter 1"}, {27, "FX1 EF Relese"},
        {40, "FX1 Lfo2 Amount KA"}, {41, "FX2 Parameter 1"}, {242, "FX8 Lfo2 Phase KA"}, {243, "FX8 Lfo2 Amount KA"},
        {244, "FX1 FX Gain"},       {251, "FX8 FX Gain"},     {252, ""},                {-1, ""},
        {18, "FX1 Param1 Knob Amt"}, {22, "FX1 DryWet Knob Amt"}, {224, "FX8 Param4 Knob Amt"}};
    for (const auto& [index, name] : cases) {
        char text[32];
        // Filling the buffer first means that a name without its end mark, or an empty name that
        // is not written at all, fails the comparison.
        std::memset(text, 'x', sizeof(text));
        plugin->getParameterName(index, text);
        EXPECT_STREQ(text, name) << index;
        plugin->getParameterLabel(index, text);
        EXPECT_STREQ(text, name) << index;
    }
}

TEST_F(ParametersTest, ButtonsAndProperties)
{
    for (unsigned int i = 0; i < 252; ++i) {
        // Bypass stands at offset 5 of each slot's 29 parameters: 12 + 5 = 17, then 46, and so on
        // up to 220.
        const bool bypass = i == 17 || i == 46 || i == 75 || i == 104 || i == 133 || i == 162 || i == 191 || i == 220;
        EXPECT_EQ(OTUniClient::isButton(i), bypass) << i;
        VstParameterProperties p{};
        // The call answers false and still fills the structure, so the fields are checked in spite
        // of the answer.
        EXPECT_FALSE(plugin->getParameterProperties(static_cast<VstInt32>(i), &p));
        EXPECT_EQ(p.flags, bypass ? 1 : 0);
        EXPECT_EQ(p.reserved, i == 8 ? 3 : 0);
    }
    VstParameterProperties p{};
    plugin->getParameterProperties(17, &p);
    EXPECT_STREQ(p.label, "FX1 Bypass");
    VstParameterProperties untouched{};
    // 77 is a marker: index 252 is one past the last named parameter, and the call has to leave
    // the caller's structure as it was.
    untouched.flags = 77;
    plugin->getParameterProperties(252, &untouched);
    EXPECT_EQ(untouched.flags, 77);
}

TEST_F(ParametersTest, DisplayTexts)
{
    char text[32];
    plugin->setParameter(0, 0.5f);
    plugin->getParameterDisplay(0, text);
    EXPECT_STREQ(text, "50.00 ");
    plugin->getParameterDisplay(300, text);
    EXPECT_STREQ(text, "");
    // The by-value form formats whatever index it is given, so 400 still reads as a percentage,
    // where getParameterDisplay gives an empty text for 300.
    plugin->getParameterDisplayByValue(400, 0.25f, text);
    EXPECT_STREQ(text, "25.00 ");
    // As a percentage with two decimals this value would need more than 30 digits, too long for
    // the 32 characters of the buffer.
    plugin->setParameter(11, 1e30f);  // out of the value range: still bounded
    plugin->getParameterDisplay(11, text);
    EXPECT_LT(std::strlen(text), 20u);
    // Without an NKS host the knobs and Dry/Wet read as every other parameter does.
    EXPECT_TRUE(plugin->getParameterDisplayNKS(0, text, 0.5f));
    EXPECT_STREQ(text, "50.00 ");
    EXPECT_TRUE(plugin->getParameterDisplayNKS(9, text, 0.3f));
    EXPECT_STREQ(text, "30.00 ");
    EXPECT_FALSE(plugin->getParameterDisplayNKS(OTUniClient::kVedorave, text, 0.3f));
    EXPECT_STREQ(text, "30.00 ");
}

// This test builds its own plug-in, because the host's NKS flag is set before the constructor
// runs.
TEST(ParametersNKS, DisplayFollowsTheNKSHost)
{
    IsolatedSettings settings;
    TestHost host;
    host.nks = true;
    auto* plugin = new OTUniClient(TestHost::callback, false);
    ASSERT_TRUE(plugin->hasNKSHost());
    char text[32];
    plugin->setParameter(0, 0.5f);
    plugin->getParameterDisplay(0, text);
    // The text fits a scale of 0 to 127: 0.5 * 127 = 63.5, with the fraction dropped.
    EXPECT_STREQ(text, "63");
    plugin->setParameter(9, 0.3f);
    plugin->getParameterDisplay(9, text);
    // The dry share comes first: a value of 0.3 is 30 wet and 70 dry.
    EXPECT_STREQ(text, "70/30");
    plugin->getParameterDisplay(12, text);
    EXPECT_STREQ(text, "0.00 ");
    EXPECT_TRUE(plugin->getParameterDisplayNKS(0, text, 0.5f));
    EXPECT_STREQ(text, "63");
    EXPECT_TRUE(plugin->getParameterDisplayNKS(9, text, 0.3f));
    EXPECT_STREQ(text, "70/30");
    // A slot parameter has no NKS text of its own. The false answer goes with the plain percentage
    // that getParameterDisplay gave for the same index above.
    EXPECT_FALSE(plugin->getParameterDisplayNKS(12, text, 0.3f));
    delete plugin;
}

TEST_F(ParametersTest, ValuesLandWhereTheyBelong)
{
    // The pairs lie on two straight lines that meet at 0.5: below it the gain is 0.5 + value (0.25
    // gives 0.75), above it 2 * value (0.75 gives 1.5). The middle of the fader is therefore unity
    // gain.
    const std::pair<float, float> gains[] = {{0.25f, 0.75f}, {0.5f, 1.0f}, {0.75f, 1.5f}, {0.0f, 0.5f}, {1.0f, 2.0f}};
    for (const auto& [value, gain] : gains) {
        plugin->setParameter(245, value);
        EXPECT_FLOAT_EQ(plugin->getSlot(1).effectGain.get(), gain);
    }
    // The knob amount is bipolar, 2 * value - 1: 0.75 gives 0.5, and the middle position 0.5 gives
    // 0, no influence of the knob.
    plugin->setParameter(12 + 20, 0.75f);  // FX1 Lfo Rate KA
    EXPECT_FLOAT_EQ(plugin->getSlot(0).modKnobFactor[0].get(), 0.5f);
    plugin->setParameter(12 + 20, 0.5f);
    EXPECT_FLOAT_EQ(plugin->getSlot(0).modKnobFactor[0].get(), 0.0f);
    // Modulation amounts take 15 indexes per slot from 261 on: 261 + 14 = 275 is the first slot's
    // last amount, and 261 + 7 * 15 + 14 = 380 the last slot's.
    plugin->setParameter(261, 0.3f);
    plugin->setParameter(275, 0.4f);
    plugin->setParameter(380, 0.6f);
    EXPECT_FLOAT_EQ(plugin->getSlot(0).getModulationAmounts()[0], 0.3f);
    EXPECT_FLOAT_EQ(plugin->getSlot(0).getModulationAmounts()[14], 0.4f);
    EXPECT_FLOAT_EQ(plugin->getSlot(7).getModulationAmounts()[14], 0.6f);
    // 381 is one past the last amount and 255 lies in the gap between the gains and the amounts.
    // Setting either must change nothing, and reading 255 gives 0.
    plugin->setParameter(381, 0.9f);
    plugin->setParameter(255, 0.9f);
    EXPECT_FLOAT_EQ(plugin->getSlot(7).getModulationAmounts()[14], 0.6f);
    EXPECT_EQ(plugin->getParameter(255), 0.0f);
    EXPECT_EQ(plugin->getParameter(-4), 0.0f);
    EXPECT_EQ(plugin->getParameter(9), 1.0f);
}

TEST_F(ParametersTest, AStoppedSlotsModulatorKnobAmountActsAtOnce)
{
    KnobEngine& slot = plugin->getSlot(0);
    plugin->setParameter(0, 0.8f);  // no processing: the slot stays off
    ASSERT_EQ(slot.runLevel.get(), 0.0f);
    int behavior = 0;
    // Looks for a behavior that turns the knob at 0.8 into a value clearly above 0, as otherwise
    // the knob amount would have nothing to scale and the last check could not see its effect. If
    // none is found the loop ends at kNumBehaviors and the assertion stops the test before that
    // index is used.
    while (behavior < KnobEngine::kNumBehaviors && !(slot.behaviorValue[behavior].get() > 0.1f))
        ++behavior;
    ASSERT_LT(behavior, KnobEngine::kNumBehaviors);
    slot.modulatorBehavior[0] = behavior;
    plugin->setParameter(OTUniClient::kSlotParamBase + KnobEngine::kLfoRate, 0.3f);
    // The knob amount has not been touched yet, so the rate is the bare parameter value.
    EXPECT_FLOAT_EQ(slot.lfo1Rate.get(), 0.3f);
    plugin->setParameter(OTUniClient::kSlotParamBase + KnobEngine::kLfoRateKA, 0.75f);
    // An amount of 0.75 is a factor of 0.5, so half of the knob's behavior value is added to 0.3,
    // and the sum is held at 1.
    EXPECT_FLOAT_EQ(slot.lfo1Rate.get(), std::min(1.0f, 0.3f + 0.5f * slot.behaviorValue[behavior].get()));
}

// What a stopped slot's page shows follows a modulation amount at once, as with its other settings.
TEST_F(ParametersTest, AStoppedSlotsModulationAmountActsAtOnce)
{
    KnobEngine& slot = plugin->getSlot(0);
    ASSERT_EQ(slot.runLevel.get(), 0.0f);
    plugin->setParameter(OTUniClient::kSlotParamBase, 0.3f);
    slot.lfo1Output = 0.25f;  // where LFO 1 stood when the slot stopped
    plugin->setParameter(OTUniClient::kModAmountBase, 1.0f);
    // The destination is its own setting plus amount times LFO output: 0.3 + 1.0 * 0.25 = 0.55. No
    // audio is processed, so setParameter itself has to bring the value up to date.
    EXPECT_FLOAT_EQ(slot.finalValue[0].get(), 0.55f);
    plugin->setParameter(OTUniClient::kModAmountBase, 0.0f);
    EXPECT_FLOAT_EQ(slot.finalValue[0].get(), 0.3f);
}

// A modulation amount set back to 0 gives its destination back, whichever road sets it: the
// Levelizer's pan under the envelope follower, and the level of a sine through the left side,
// return to what they were before the follower came on.
TEST_F(ParametersTest, AModulationAmountBackAtZeroGivesItsDestinationBackByEveryRoad)
{
    // A slot's 15 amounts lie in rows of five: 15 skips the first slot, 5 skips the LFO 1 row and
    // 1 picks Pan. That makes it entry 6 of the second slot's amounts, the one the loop checks.
    constexpr int kFollowerOnPan = OTUniClient::kModAmountBase + 15 + 5 + 1;  // second slot, follower, Pan
    constexpr unsigned char kController = 20;
    UndoManager& undo = plugin->getUndoManager();
    // Declared outside the table because the state road fills it in one call and reads it in
    // another.
    std::vector<char> state;
    struct Road {
        const char* what;
        // Each road starts with the amount at 0, must leave it at 1 after "on", and must itself
        // bring it back to 0 in "off".
        std::function<void()> on, off;
    };
    const Road roads[] = {
        {"host", [&] { plugin->setParameter(kFollowerOnPan, 1.0f); },
         [&] { plugin->setParameter(kFollowerOnPan, 0.0f); }},
        {"undo",
         [&] {
             // The command carries the index, the old value and the new one. The parameter is set
             // separately, so that undo has a real change to take back.
             undo.addCommand(new OTCommandParameter(kFollowerOnPan, 0.0f, 1.0f));
             plugin->setParameter(kFollowerOnPan, 1.0f);
         },
         [&] { undo.undo(plugin); }},
        {"redo",
         [&] {
             // Here the values are swapped: undoing the command sets the amount to 1, which leaves
             // the way back to 0 to redo.
             undo.addCommand(new OTCommandParameter(kFollowerOnPan, 1.0f, 0.0f));
             undo.undo(plugin);
         },
         [&] { undo.redo(plugin); }},
        {"state",
         [&] {
             void* data = nullptr;
             const VstInt32 size = plugin->getChunk(&data);
             // The bytes are copied because the chunk belongs to the plug-in, and before the
             // amount is raised, so that the stored state holds 0.
             state.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
             plugin->setParameter(kFollowerOnPan, 1.0f);
         },
         [&] { plugin->setChunk(state.data(), static_cast<VstInt32>(state.size())); }},
        {"MIDI controller",
         [&] {
             // The next controller message is bound to this parameter, so 127 both teaches the
             // controller and sets the amount to 1. The later 0 arrives through the finished
             // binding.
             plugin->setLearnTarget(kFollowerOnPan);
             sendMidiMessage(plugin, 0xB0, kController, 127);
         },
         [&] { sendMidiMessage(plugin, 0xB0, kController, 0); }},
    };
    KnobEngine& slot = plugin->getSlot(1);
    SineThrough sine(plugin);
    const double level = sine.startLevelizer(1);
    ASSERT_GT(level, 0.0);
    // Taken before any road is used, as the value that each of them has to lead back to.
    const float pan = slot.finalValue[1].get();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        road.on();
        ASSERT_FLOAT_EQ(slot.getModulationAmounts()[6], 1.0f);
        // A full second gives the follower time to act. Without this drop in level the check after
        // "off" would prove nothing.
        ASSERT_LT(sine.play(1.0), 0.8 * level) << "the follower pans away from the left";
        road.off();
        ASSERT_EQ(slot.getModulationAmounts()[6], 0.0f);
        // Within 0.1 dB: the knob's sample hold alone moves a tenth of a second's level by 0.2 %.
        EXPECT_NEAR(sine.play(0.3), level, 0.01 * level);
        EXPECT_FLOAT_EQ(slot.finalValue[1].get(), pan);
    }
}

TEST_F(ParametersTest, KnobThresholdRequests)
{
    KnobEngine& slot = plugin->getSlot(2);
    slot.startQuantisation = 0;
    // The slot starts strictly above the threshold: 0.011 asks for a start, while 0.01 asks a
    // running slot to stop.
    plugin->setParameter(2, 0.011f);
    EXPECT_EQ(slot.activationRequest.get(), KnobEngine::kRequestStart);
    // Set by hand, as no audio is processed here that could carry out the start request.
    slot.runLevel = 1.0f;
    plugin->setParameter(2, 0.01f);
    EXPECT_EQ(slot.activationRequest.get(), KnobEngine::kRequestStop);
    plugin->setParameter(2, 1.0f);
    EXPECT_EQ(slot.activationRequest.get(), KnobEngine::kRequestStart);  // without offontop: stays on
    plugin->options.offontop = true;
    // With offontop the upper end switches off as well: 0.99 is 1 less the threshold of 0.01.
    plugin->setParameter(2, 0.99f);
    EXPECT_EQ(slot.activationRequest.get(), KnobEngine::kRequestStop);
    slot.runLevel = 0.0f;
    slot.startQuantisation = 3;
    // A leftover count that the quantised start request has to clear; the last check would see it
    // if it survived.
    slot.quantiseCountdown = 55;
    plugin->setParameter(2, 0.5f);
    EXPECT_EQ(slot.activationRequest.get(), KnobEngine::kRequestQuantisedStart);
    EXPECT_EQ(slot.quantiseCountdown.get(), 0);
}

// With "offontop" and the threshold of the "5%" row (0.04) the knob's top is 1 - 0.04 in
// double precision: a knob at 0.96f lies just below it and keeps its slot on, the next float
// above switches the slot off; for the host's knob and for the Vedorave's morph alike.
TEST_F(ParametersTest, TheKnobTopIsOneLessTheThresholdInDoublePrecision)
{
    // As floats, 0.04 is about 0.0399999991 and 0.96 about 0.9599999785. In double precision the
    // top is 0.9600000009, just above the knob. In single precision it would round to 0.96f itself
    // and no longer lie above it.
    plugin->setKnobThreshold(0.04f);
    plugin->options.offontop = true;
    KnobEngine& slot = plugin->getSlot(0);
    slot.startQuantisation = 0;
    // A parameter change only leaves a request; processing a block lets the slot carry it out, so
    // runLevel is read after this has run.
    auto run = [&] {
        std::vector<float> left(2048, 0.1f), right(2048, 0.1f);
        process(left, right);
    };
    const struct {
        float knob;
        bool on;
    } cases[] = {{0.96f, true}, {std::nextafter(0.96f, 1.0f), false}};
    for (const bool vedorave : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (vedorave ? "Vedorave " : "knob ") << c.knob);
            // The Vedorave goes first, because setting it writes the knobs too and would overwrite
            // the 0.5 that starts the slot.
            plugin->setParameter(OTUniClient::kVedorave, 0.0f);
            plugin->setParameter(0, 0.5f);
            run();
            ASSERT_NE(slot.runLevel.get(), 0.0f);
            if (vedorave) {
                // A lane that holds the value over the whole fader.
                KeyFrameHandler& lane = plugin->getKeyFrames(0);
                for (int step : {0, 16}) {
                    lane.steps[step].value = c.knob;
                    lane.steps[step].key = true;
                }
                lane.calculateValues();
                plugin->setParameter(OTUniClient::kVedorave, 0.5f);
            } else {
                plugin->setParameter(0, c.knob);
            }
            // Exact equality is needed, since the two cases are neighboring floats and any
            // rounding on the way would turn one into the other.
            ASSERT_EQ(plugin->getParameter(0), c.knob);
            run();
            EXPECT_EQ(slot.runLevel.get() != 0.0f, c.on);
        }
    }
}

TEST_F(ParametersTest, RandomizeOnRisingEdgeOnly)
{
    plugin->setParameter(OTUniClient::kRandomize, 0.5f);  // the edge is taken at 0.5 itself
    EXPECT_TRUE(plugin->isRandomizePending());
    EXPECT_TRUE(plugin->getUniEditor()->isRandomizeRequested());  // no slot was running

    // The deferred duty randomizes, clears both flags and sends the knobs again.
    plugin->getUniEditor()->runDeferredDuties();
    EXPECT_FALSE(plugin->isRandomizePending());
    EXPECT_FALSE(plugin->getUniEditor()->isRandomizeRequested());

    plugin->setParameter(OTUniClient::kRandomize, 0.6f);  // 0.6 after 0.5: nothing
    EXPECT_FALSE(plugin->isRandomizePending());
    plugin->setParameter(OTUniClient::kRandomize, 0.6f);  // 0.6 after 0.6: nothing
    EXPECT_FALSE(plugin->isRandomizePending());
    // Falling below 0.5 arms the trigger again, so the next 0.6 counts as a new edge.
    plugin->setParameter(OTUniClient::kRandomize, 0.4f);
    plugin->getSlot(3).runLevel = 1.0f;
    plugin->setParameter(OTUniClient::kRandomize, 0.6f);
    EXPECT_TRUE(plugin->isRandomizePending());
    EXPECT_FALSE(plugin->getUniEditor()->isRandomizeRequested());  // waits for the fade-out
    // The step is negative, about -0.145: the running slot is sent into its fade-out before
    // anything is randomized.
    EXPECT_FLOAT_EQ(plugin->getSlot(3).fadeStep.get(), -100.0f * 64.0f / 44100.0f);
    EXPECT_EQ(plugin->checkEngineActivation(0), OTUniClient::kNoStartPending);
}

TEST_F(ParametersTest, DeferredDutiesRunFromThePluginsTimer)
{
    FakeRunLoopClock clock;
    // The clock is in place before the plug-in is built, so its timer lives on fake time from the
    // start.
    CFRunLoopSetClock(&clock);
    {
        IsolatedSettings local;
        auto* timed = new OTUniClient(TestHost::callback, false);
        timed->setParameter(OTUniClient::kRandomize, 0.7f);
        ASSERT_TRUE(timed->isRandomizePending());
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
        EXPECT_FALSE(timed->isRandomizePending());
        delete timed;
    }
    // The run loop holds a pointer to a local clock, so it is taken away before the clock goes out
    // of scope, and after the plug-in is deleted.
    CFRunLoopSetClock(nullptr);
}

TEST_F(ParametersTest, TheDutiesTellWhileATickHasWorkWaiting)
{
    FakeRunLoopClock clock;
    CFRunLoopSetClock(&clock);
    int shown = 0;
    // The sink answers each notice in place of a user and counts it. It refers to a local
    // variable, which is why it is removed at the end of the test.
    CFNotice::setSink([&shown](const CFNoticeRequest&) {
        ++shown;
        return CFNoticeAnswer::OK;
    });
    {
        IsolatedSettings local;
        auto* timed = new OTUniClient(TestHost::callback, false);
        // With this option on, the program change among the raises below would be ignored and
        // leave no work waiting.
        timed->options.ignorePrgChange = false;
        OTNoticePost poster;
        const std::function<void()> raises[] = {
            // no slot runs: the randomize is asked for at once
            [&] { timed->setParameter(OTUniClient::kRandomize, 0.7f); },
            [&] { sendMidiMessage(timed, 0xC0, 3, 0); },
            [&] { poster.post("a notice raised on the audio thread"); },
        };
        EXPECT_FALSE(timed->hasDeferredDuties());
        // Each kind of work is raised alone and must be gone after one short run, so that the next
        // one starts from an idle state.
        for (const std::function<void()>& raise : raises) {
            raise();
            EXPECT_TRUE(timed->hasDeferredDuties());
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.03, false);
            EXPECT_FALSE(timed->hasDeferredDuties());
        }
        // Only the posted notice reaches the sink; the randomize and the program change are
        // carried out silently.
        EXPECT_EQ(shown, 1);
        delete timed;
    }
    CFNotice::setSink(nullptr);
    CFRunLoopSetClock(nullptr);
}

TEST_F(ParametersTest, GestureReportsAndOrder)
{
    plugin->beginEdit(5);
    plugin->setParameterAutomated(5, 0.2f);
    plugin->setParameterAutomated(5, 0.7f);
    plugin->setParameterAutomated(OTUniClient::vedoraveLaneTrigger(0), 0.7f);  // pseudo-index: not reported
    plugin->endEdit(5);
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(host.calls[0].index, 5);
    EXPECT_EQ(host.calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[1].opt, 0.2f);
    EXPECT_EQ(host.calls[2].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[2].opt, 0.7f);
    EXPECT_EQ(host.calls[3].opcode, audioMasterEndEdit);
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.7f);
    EXPECT_TRUE(plugin->beginEdit(6));
    // 300 is a modulation amount: setParameter takes it, but the host is not told of gestures on
    // it.
    EXPECT_FALSE(plugin->beginEdit(300));  // not a host parameter
}

// The morph drives the knobs only while the Vedorave lies above the knob threshold: at the
// threshold itself every morphed knob is 0.
TEST_F(ParametersTest, VedoraveAtTheThresholdSetsTheKnobsToZero)
{
    plugin->setKnobThreshold(0.02f);
    KeyFrameHandler& lane = plugin->getKeyFrames(0);
    for (int step : {0, 16}) {  // 0.6 over the whole fader
        lane.steps[step].value = 0.6f;
        lane.steps[step].key = true;
    }
    lane.calculateValues();
    // The two Vedorave values are neighboring floats, which pins the comparison as strictly above
    // the threshold.
    const struct {
        float vedorave, knob;
    } cases[] = {{0.02f, 0.0f}, {std::nextafter(0.02f, 1.0f), 0.6f}};
    for (const auto& c : cases) {
        plugin->setParameter(OTUniClient::kVedorave, 0.5f);
        // A knob value that is neither 0 nor 0.6 shows that the last Vedorave setting really wrote
        // the knob.
        plugin->setParameter(0, 0.3f);
        plugin->setParameter(OTUniClient::kVedorave, c.vedorave);
        EXPECT_NEAR(plugin->getParameter(0), c.knob, 1e-6f) << c.vedorave;
    }
}

TEST_F(ParametersTest, VedoraveMorphAndRecording)
{
    plugin->getSlot(0).startQuantisation = 0;
    KeyFrameHandler& lane = plugin->getKeyFrames(0);
    lane.steps[3].value = 0.2f;
    lane.steps[3].key = true;
    lane.steps[7].value = 0.6f;
    lane.steps[7].key = true;
    lane.calculateValues();
    plugin->setParameter(OTUniClient::kVedorave, 0.25f);
    // On 16 steps 0.25 lies at step 4, a quarter of the way from key 3 to key 7: 0.2 + 0.4 / 4 =
    // 0.3, and the lane's value comes out a trace below it.
    EXPECT_NEAR(plugin->getParameter(0), 0.29998f, 1e-4);
    EXPECT_EQ(plugin->getCurrentVedoraveSegment(), 3);
    EXPECT_EQ(plugin->getSlot(0).activationRequest.get(), KnobEngine::kRequestStart);
    EXPECT_EQ(plugin->getParameter(1), 0.0f);  // an empty lane sets its knob to 0

    // Every pseudo-index from the first trigger up runs the morph again, with the key frames as
    // they are now; those past the nine buttons randomize nothing.
    lane.steps[7].value = 1.0f;
    lane.calculateValues();
    for (const int index : {2000009, 2000500}) {
        // Clearing the knob first makes sure that the value read afterwards comes from the morph
        // run by the pseudo-index. With key 7 now at 1.0 that is 0.2 + 0.8 / 4, about 0.4.
        plugin->setParameter(0, 0.0f);
        plugin->setParameter(index, 1.0f);
        EXPECT_NEAR(plugin->getParameter(0), 0.39998f, 1e-4) << index;
        EXPECT_FLOAT_EQ(lane.steps[7].value, 1.0f) << index;
    }

    // While the panel is shown, moving a knob records its value as a key frame in that knob's
    // lane, at the step given by the Vedorave's position. At 0.95 that is the last step, 16.
    plugin->setVedoravePanelShown(true);
    plugin->setParameter(OTUniClient::kVedorave, 0.95f);
    plugin->setParameter(1, 0.4f);
    EXPECT_TRUE(plugin->getKeyFrames(1).steps[16].key);
    EXPECT_FLOAT_EQ(plugin->getKeyFrames(1).steps[16].value, 0.4f);
}

}  // namespace
