// The audio road: sub-block cuts at events and quantised starts (with recording slots), the
// global dry/wet ramp, DC removal, mono buffers and blocked calls.

#include "UniClientFixture.h"

#include <algorithm>
#include <cmath>

#include "editor/OTUniClientEditor.h"
#include "support/AllocationGuard.h"

namespace {

using ProcessingTest = UniClientTest;

// True when some piece starts at position and none straddles it.
bool cutAt(const std::vector<RecordingEffect::Piece>& pieces, long position)
{
    bool starts = false;
    for (const auto& p : pieces) {
        if (p.start == position)
            starts = true;
        if (p.start < position && p.start + p.length > position)
            return false;
    }
    return starts;
}

long total(const std::vector<RecordingEffect::Piece>& pieces)
{
    long sum = 0;
    for (const auto& p : pieces)
        sum += p.length;
    return sum;
}

TEST_F(ProcessingTest, SubBlocksEndAtQueuedEvents)
{
    RecordingEffect* recorder = recordingSlot(0);
    ASSERT_NE(recorder, nullptr);
    plugin->getSlot(0).startQuantisation = 0;
    plugin->setParameter(0, 0.5f);
    VstMidiEvent events[2]{};
    for (auto& e : events) {
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.midiData[0] = static_cast<char>(0xB3);
        e.midiData[1] = 20;
    }
    events[0].deltaFrames = 10;
    events[1].deltaFrames = 100;
    struct {
        VstInt32 numEvents;
        VstInt32 pad;
        VstIntPtr reserved;
        VstEvent* list[2];
    } block{2, 0, 0, {reinterpret_cast<VstEvent*>(&events[0]), reinterpret_cast<VstEvent*>(&events[1])}};
    plugin->processEvents(reinterpret_cast<VstEvents*>(&block));
    std::vector<float> left(256, 0.25f), right(256, 0.25f);
    process(left, right);
    EXPECT_TRUE(cutAt(recorder->pieces, 10));
    EXPECT_TRUE(cutAt(recorder->pieces, 100));
    EXPECT_EQ(total(recorder->pieces), 256);
    for (const auto& p : recorder->pieces)
        EXPECT_LE(p.length, 64);
    EXPECT_TRUE(plugin->getMidiQueue().empty());
}

// Every slot's effect hears of a sample-rate change, also of one the timing context refuses.
TEST_F(ProcessingTest, EffectsAreToldOfEverySampleRateChange)
{
    RecordingEffect* effect = recordingSlot(2);
    ASSERT_TRUE(effect);
    plugin->setSampleRate(48000.0f);
    EXPECT_EQ(effect->rateChanges, 1);
    plugin->setSampleRate(8000.0f);
    EXPECT_EQ(effect->rateChanges, 2);
}

TEST_F(ProcessingTest, SubBlocksEndAtQuantisedStarts)
{
    RecordingEffect* first = recordingSlot(0);
    RecordingEffect* second = recordingSlot(1);
    ASSERT_TRUE(first && second);
    plugin->getSlot(0).startQuantisation = 0;
    plugin->getSlot(1).startQuantisation = 1;  // a quarter of a beat
    plugin->setParameter(0, 0.5f);
    plugin->setParameter(1, 0.5f);
    host.playAt(2.2);
    std::vector<float> left(2048, 0.1f), right(2048, 0.1f);
    process(left, right);
    // From beat 2.2 (2.2000000477 as the host's float) the next quarter beat, 2.25, is 0.05 beats
    // on: 0.05 x 22050 samples a beat at 120 BPM and 44100 Hz = 1102.5, the start at sample 1102.
    const long start = 1102;
    EXPECT_TRUE(cutAt(first->pieces, start));
    EXPECT_EQ(total(first->pieces), 2048);
    EXPECT_EQ(total(second->pieces), 2048 - start);
}

// A host position just over 0.5 quarter notes from the song position is jumped to first,
// not steered towards: a quantised start in that buffer counts from the host's position.
TEST_F(ProcessingTest, AQuantisedStartCountsFromAPositionJumpedTo)
{
    RecordingEffect* slot = recordingSlot(1);
    ASSERT_TRUE(slot);
    plugin->getSlot(1).startQuantisation = 1;  // a quarter of a beat
    host.playAt(10.0);
    std::vector<float> left(441, 0.0f), right(441, 0.0f);
    process(left, right);  // the song position runs to 10.02
    slot->pieces.clear();
    host.time.ppqPos = 10.53;  // 0.51 away
    plugin->setParameter(1, 0.5f);
    std::vector<float> longLeft(8192, 0.1f), longRight(8192, 0.1f);
    process(longLeft, longRight);
    // From 10.53 the next quarter of a beat is 10.75, 0.22 x 22050 samples in (steered from
    // 10.02 it would be 10.25, 5071 samples in).
    EXPECT_NEAR(static_cast<double>(total(slot->pieces)), 8192.0 - 0.22 * 22050.0, 2.0);
}

// Hands one controller change on MIDI channel 1 to the plug-in, due at the next buffer's start.
void sendController(OTUniClient& plugin, int controller, int value)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(0xB0);
    event.midiData[1] = static_cast<char>(controller);
    event.midiData[2] = static_cast<char>(value);
    struct {
        VstInt32 numEvents;
        VstInt32 pad;
        VstIntPtr reserved;
        VstEvent* list[2];
    } block{1, 0, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
    plugin.processEvents(reinterpret_cast<VstEvents*>(&block));
}

// The roads a knob moves on: host automation, the editor's knob (an automated set), a learnt
// MIDI controller, the Vedorave morph, and host automation of a slot whose start is quantised
// while the transport plays.
enum class KnobRoad { kAutomation, kEditor, kMidiLearn, kVedorave, kQuantisedStart };

class KnobReturn : public UniClientTest, public ::testing::WithParamInterface<KnobRoad> {
protected:
    void SetUp() override
    {
        UniClientTest::SetUp();
        plugin->getSlot(0).startQuantisation = GetParam() == KnobRoad::kQuantisedStart ? 1 : 0;
        if (GetParam() == KnobRoad::kQuantisedStart)
            host.playAt(2.2);
        if (GetParam() == KnobRoad::kMidiLearn) {
            plugin->setLearnTarget(0);
            sendController(*plugin, 20, 0);
            run(64);
        }
        if (GetParam() == KnobRoad::kVedorave) {
            // A lane that holds 0.6 over the whole fader: the Vedorave at 0.5 morphs the knob
            // to 0.6, at 0 (below the threshold) to 0.
            KeyFrameHandler& lane = plugin->getKeyFrames(0);
            for (int step : {0, 16}) {
                lane.steps[step].value = 0.6f;
                lane.steps[step].key = true;
            }
            lane.calculateValues();
        }
    }
    void knob(bool up)
    {
        switch (GetParam()) {
        case KnobRoad::kEditor:
            plugin->setParameterAutomated(0, up ? 0.6f : 0.0f);
            break;
        case KnobRoad::kMidiLearn:
            sendController(*plugin, 20, up ? 76 : 0);
            break;
        case KnobRoad::kVedorave:
            plugin->setParameter(OTUniClient::kVedorave, up ? 0.5f : 0.0f);
            break;
        default:
            plugin->setParameter(0, up ? 0.6f : 0.0f);
            break;
        }
    }
    void run(int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames), 0.1f), right(static_cast<size_t>(frames), 0.1f);
        process(left, right);
    }
};

// A knob that goes down and comes back one control block later, while its slot fades out,
// keeps the slot running; down again, it lets the slot go off.
TEST_P(KnobReturn, AKnobBackDuringTheFadeOutKeepsItsSlotRunning)
{
    KnobEngine& slot = plugin->getSlot(0);
    knob(true);
    run(4096);
    ASSERT_EQ(slot.runLevel.get(), 1.0f);
    ASSERT_EQ(slot.fadeLevel.get(), 1.0f);
    knob(false);
    run(64);
    ASSERT_LT(slot.fadeStep.get(), 0.0f);  // fading out
    knob(true);
    run(4096);
    EXPECT_GT(plugin->getParameter(0), 0.5f);
    EXPECT_EQ(slot.runLevel.get(), 1.0f);
    EXPECT_EQ(slot.fadeLevel.get(), 1.0f);
    EXPECT_EQ(slot.fadeStep.get(), 0.0f);
    knob(false);
    run(4096);
    EXPECT_EQ(plugin->getParameter(0), 0.0f);
    EXPECT_EQ(slot.runLevel.get(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Roads, KnobReturn,
                         ::testing::Values(KnobRoad::kAutomation, KnobRoad::kEditor, KnobRoad::kMidiLearn,
                                           KnobRoad::kVedorave, KnobRoad::kQuantisedStart));

// Starts that follow a knob move on a running slot whose start waits for the next bar (a start
// the running slot drops): with the start quantisation set to 0 and the knob down and up again,
// a state whose slot has no quantisation, the dynamic signal flow switched on; and, with the
// quantisation kept, the knob down and up again.
enum class StartAfterDrop { kQuantisationOff, kStateLoad, kDynamicFlow, kQuantisedAgain };

std::string startAfterDropName(const ::testing::TestParamInfo<StartAfterDrop>& info)
{
    static const char* const names[] = {"QuantisationOff", "StateLoad", "DynamicFlow", "QuantisedAgain"};
    return names[static_cast<int>(info.param)];
}

class StartAfterADroppedQuantisedStart : public UniClientTest, public ::testing::WithParamInterface<StartAfterDrop> {
protected:
    // Processes frames of a steady signal while the host's transport moves on with them.
    void run(int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames), 0.1f), right(static_cast<size_t>(frames), 0.1f);
        process(left, right);
        host.time.ppqPos += frames / 22050.0;  // 120 BPM at 44100 Hz
    }
};

TEST_P(StartAfterADroppedQuantisedStart, WaitsOnlyAsItsOwnQuantisationSays)
{
    KnobEngine& slot = plugin->getSlot(0);
    slot.startQuantisation = 0;
    plugin->setParameter(0, 0.6f);
    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data);
    std::vector<char> unquantised(static_cast<char*>(data), static_cast<char*>(data) + size);
    host.playAt(1.0);  // a quarter into a bar, at 120 beats per minute
    run(1024);
    ASSERT_NE(slot.runLevel.get(), 0.0f);
    slot.startQuantisation = 5;  // the next bar, as the editor's menu sets it
    plugin->setParameter(0, 0.7f);
    run(1024);
    ASSERT_NE(slot.runLevel.get(), 0.0f);

    switch (GetParam()) {
    case StartAfterDrop::kQuantisationOff:
    case StartAfterDrop::kQuantisedAgain:
        if (GetParam() == StartAfterDrop::kQuantisationOff)
            slot.startQuantisation = 0;
        plugin->setParameter(0, 0.0f);
        run(1024);
        ASSERT_EQ(slot.runLevel.get(), 0.0f);
        plugin->setParameter(0, 0.6f);
        break;
    case StartAfterDrop::kStateLoad:
        ASSERT_EQ(plugin->setChunk(unquantised.data(), size), 1);
        break;
    case StartAfterDrop::kDynamicFlow:
        plugin->setDynamicSignalFlow(true, true);
        break;
    }
    const double position = plugin->getTimingContext()->songPosition;
    run(1024);
    if (GetParam() != StartAfterDrop::kQuantisedAgain) {
        EXPECT_NE(slot.runLevel.get(), 0.0f);
        return;
    }
    // The quantised start waits for the next bar and comes with it.
    EXPECT_EQ(slot.runLevel.get(), 0.0f);
    const int toBar = static_cast<int>((4.0 - std::fmod(position, 4.0)) * 22050.0);
    ASSERT_GT(toBar, 1024 + 2 * 64);
    run(toBar - 1024 - 64);
    EXPECT_EQ(slot.runLevel.get(), 0.0f);
    run(2 * 64);
    EXPECT_NE(slot.runLevel.get(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Roads, StartAfterADroppedQuantisedStart,
                         ::testing::Values(StartAfterDrop::kQuantisationOff, StartAfterDrop::kStateLoad,
                                           StartAfterDrop::kDynamicFlow, StartAfterDrop::kQuantisedAgain),
                         startAfterDropName);

// The input signal from the output, undoing the DC filter from the state before the call.
std::vector<float> beforeDC(const std::vector<float>& out, float previousIn, float previousOut)
{
    std::vector<float> in(out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        in[k] = previousIn + out[k] - 0.998f * previousOut;
        previousIn = in[k];
        previousOut = out[k];
    }
    return in;
}

struct RampCase {
    float rate;
    int steps;
};

class GlobalDryWetRamp : public UniClientTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(GlobalDryWetRamp, RampLengthFollowsTheRate)
{
    const RampCase c = GetParam();
    plugin->setSampleRate(c.rate);
    plugin->options.globalwetmode = true;  // dry copy is silence: the output is wet x gain
    plugin->setParameter(12 + KnobEngine::kBypass, 1.0f);  // slot 1 passes its input
    plugin->setParameter(0, 0.5f);
    std::vector<float> left(512, 1.0f), right(512, 1.0f);
    process(left, right);  // slot on and settled, gain at 1
    plugin->setParameter(9, 0.0f);
    const float in0 = plugin->getDCState()[0], out0 = plugin->getDCState()[1];
    std::fill(left.begin(), left.end(), 1.0f);
    std::fill(right.begin(), right.end(), 1.0f);
    process(left, right);
    const std::vector<float> gain = beforeDC(left, in0, out0);
    EXPECT_NEAR(gain[0], 1.0f - 1.0f / c.steps, 1e-4);
    EXPECT_GT(gain[c.steps - 2], 0.5f / c.steps);
    for (size_t k = c.steps; k < gain.size(); ++k)
        ASSERT_NEAR(gain[k], 0.0f, 1e-4) << k;
    EXPECT_EQ(plugin->getGlobalDryWetGain(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, GlobalDryWetRamp,
                         ::testing::Values(RampCase{44100.0f, 64}, RampCase{48000.0f, 69}, RampCase{96000.0f, 139}));

TEST_F(ProcessingTest, ShortBuffersHalveTheDistance)
{
    plugin->options.globalwetmode = true;
    plugin->setParameter(12 + KnobEngine::kBypass, 1.0f);
    plugin->setParameter(0, 0.5f);
    std::vector<float> left(512, 1.0f), right(512, 1.0f);
    process(left, right);
    plugin->setParameter(9, 0.0f);
    std::vector<float> shortLeft(32, 1.0f), shortRight(32, 1.0f);
    process(shortLeft, shortRight);
    EXPECT_NEAR(plugin->getGlobalDryWetGain(), 0.5f, 1e-5);
    process(shortLeft, shortRight);
    EXPECT_NEAR(plugin->getGlobalDryWetGain(), 0.25f, 1e-5);
}

TEST_F(ProcessingTest, GlobalWetModeWithNoSlotRunningIsSilentFromItsFirstSample)
{
    plugin->options.globalwetmode = true;
    for (int block = 0; block < 3; ++block) {
        std::vector<float> left(100, 1.0f), right(100, 1.0f);
        process(left, right);
        EXPECT_EQ(left, std::vector<float>(100, 0.0f)) << block;
        EXPECT_EQ(right, std::vector<float>(100, 0.0f)) << block;
    }
}

TEST_F(ProcessingTest, DCRemovalOfAStep)
{
    std::vector<float> left(8, 0.0f), right(8, 0.0f);
    for (int k = 4; k < 8; ++k)
        left[k] = right[k] = 1.0f;
    process(left, right);
    const float expected[8] = {0, 0, 0, 0, 1.0f, 0.998f, 0.996004f, 0.994011992f};
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(left[k], expected[k], 1e-6) << k;
        EXPECT_NEAR(right[k], expected[k], 1e-6) << k;
    }
}

TEST_F(ProcessingTest, MonoBuffersAreProcessedOnce)
{
    for (bool nullRight : {false, true}) {
        IsolatedSettings local;
        auto* mono = new OTUniClient(TestHost::callback, false);
        std::vector<float> samples(8, 0.0f);
        for (int k = 4; k < 8; ++k)
            samples[k] = 1.0f;
        float* io[2] = {samples.data(), nullRight ? nullptr : samples.data()};
        mono->processReplacing(io, io, 8);
        EXPECT_NEAR(samples[4], 1.0f, 1e-6);
        EXPECT_NEAR(samples[5], 0.998f, 1e-6);  // filtered once, not twice
        EXPECT_NEAR(samples[7], 0.994011992f, 1e-6);
        delete mono;
    }
}

TEST_F(ProcessingTest, BlockedCallsPassInputThrough)
{
    std::vector<float> in(64), outLeft(64, -9.0f), outRight(64, -9.0f);
    for (int k = 0; k < 64; ++k)
        in[k] = static_cast<float>(k) * 0.01f;
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    plugin->setAudioBlocked(true);
    plugin->processReplacing(inputs, outputs, 64);
    EXPECT_EQ(outLeft, in);
    EXPECT_EQ(outRight, in);
    EXPECT_FALSE(plugin->isProcessing());
    plugin->setAudioBlocked(false);
}

TEST_F(ProcessingTest, ZeroFramesAndLongBuffers)
{
    // A zero-frame call and a call without buffers touch nothing, not even the plug-in's state:
    // afterwards it processes exactly as an instance that never had them.
    float* none[2] = {nullptr, nullptr};
    std::vector<float> untouched(4, 0.25f);
    float* io[2] = {untouched.data(), untouched.data()};
    plugin->processReplacing(io, io, 0);
    plugin->processReplacing(none, none, 16);
    EXPECT_EQ(untouched, std::vector<float>(4, 0.25f));

    // A buffer larger than every announced block is processed in pieces, seamlessly: the same
    // as a fresh instance given it in 64-frame calls.
    std::vector<float> sine(5000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 44100.0));
    std::vector<float> left = sine, right = sine;
    process(left, right);
    EXPECT_EQ(plugin->getScratchCapacity(), 1024u);

    OTUniClient reference(TestHost::callback, false);
    std::vector<float> refLeft = sine, refRight = sine;
    for (size_t at = 0; at < sine.size(); at += 64) {
        const VstInt32 n = static_cast<VstInt32>(std::min<size_t>(64, sine.size() - at));
        float* pieces[2] = {refLeft.data() + at, refRight.data() + at};
        reference.processReplacing(pieces, pieces, n);
    }
    EXPECT_EQ(left, refLeft);
    EXPECT_EQ(right, refRight);
    // Empty slots pass the sine: every sample stays close to the input (the DC filter only).
    for (size_t i = 0; i < sine.size(); ++i)
        ASSERT_NEAR(left[i], sine[i], 0.02f) << i;
}

TEST_F(ProcessingTest, IdleSlotsAllocateNothing)
{
    std::vector<float> left(512, 0.1f), right(512, 0.1f);
    process(left, right);
    alloc_guard::reset();
    {
        alloc_guard::Scope scope;
        process(left, right);
    }
    EXPECT_EQ(alloc_guard::count(), 0u);
}

TEST_F(ProcessingTest, HostStopResetsKnobsWithSyncedHostStop)
{
    plugin->options.syncedhoststop = true;
    plugin->setParameter(3, 0.6f);
    host.playAt(1.0);
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    process(left, right);
    EXPECT_EQ(plugin->getTimingContext()->transportRunning, 1.0f);
    host.time.flags = 0;
    process(left, right);
    EXPECT_EQ(plugin->getParameter(3), 0.0f);
    EXPECT_EQ(plugin->getTimingContext()->transportRunning, 0.0f);
    EXPECT_FALSE(plugin->options.vedoraveLock);
}

// The host's tempo is followed from 45 (anything slower is taken as 45) up to, not including, 500
// (a faster one leaves the stored tempo as it was).
TEST_F(ProcessingTest, TempoBounds)
{
    struct Step {
        double host, stored;
    };
    const Step steps[] = {{30.0, 45.0}, {44.9, 45.0}, {45.5, 45.5}, {40.0, 45.0},
                          {600.0, 45.0}, {500.0, 45.0}, {499.5, 499.5}};
    host.playAt(0.0, 120.0);
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    for (const Step& s : steps) {
        host.time.tempo = s.host;
        process(left, right);
        EXPECT_DOUBLE_EQ(plugin->getTimingContext()->tempo, s.stored) << s.host;
    }
}

// The song position on a scripted transport at 120 bpm: 441 samples are 0.02 quarter notes.
TEST_F(ProcessingTest, SongPositionIsSteeredJumpsAndFollowsTheLoop)
{
    std::vector<float> left(441, 0.0f), right(441, 0.0f);
    const float& song = plugin->getTimingContext()->songPosition;
    host.playAt(10.0);
    process(left, right);  // more than 0.5 away: jumps, then runs with the host
    EXPECT_NEAR(song, 10.02f, 1e-4f);
    host.time.ppqPos = 10.32;  // 0.3 away: steered to meet the host at the buffer's end
    process(left, right);
    EXPECT_NEAR(song, 10.34f, 1e-4f);
    host.time.ppqPos = 11.0;  // 0.66 away: jumps first
    process(left, right);
    EXPECT_NEAR(song, 11.02f, 1e-4f);

    // A loop from 4 to 8: the buffer that crosses 8 continues at 4 from the sub-block that
    // reached it (the fourth, at 256 samples; 185 samples follow).
    host.time.flags = kVstTransportPlaying | kVstTransportCycleActive | kVstCyclePosValid;
    host.time.cycleStartPos = 4.0;
    host.time.cycleEndPos = 8.0;
    host.time.ppqPos = 7.99;
    process(left, right);
    EXPECT_NEAR(song, 4.0f + 185.0f * 0.02f / 441.0f, 1e-4f);
    // The host, just past its loop end, has only just wrapped: no jump, no steering.
    host.time.ppqPos = 8.01;
    process(left, right);
    EXPECT_NEAR(song, 4.0f + 626.0f * 0.02f / 441.0f, 1e-4f);
    // The same position outside a loop is followed again.
    host.time.flags = kVstTransportPlaying;
    process(left, right);
    EXPECT_NEAR(song, 8.03f, 1e-4f);
}

// How far past the loop end a host position still counts as the wrap the song position has
// just made itself: under 0.15 quarter notes it runs on from the loop start; from there on the
// host's position is taken (it lies more than 0.5 away, so the song position jumps to it).
TEST_F(ProcessingTest, OnlyAPositionJustPastTheLoopEndCountsAsTheWrap)
{
    std::vector<float> left(441, 0.0f), right(441, 0.0f);  // 0.02 quarter notes at 120 bpm
    const float& song = plugin->getTimingContext()->songPosition;
    host.playAt(7.99);
    host.time.flags |= kVstTransportCycleActive | kVstCyclePosValid;
    host.time.cycleStartPos = 4.0;
    host.time.cycleEndPos = 8.0;
    struct Case {
        double past;
        bool wrapped;
    };
    for (const Case c : {Case{0.01, true}, Case{0.14, true}, Case{0.16, false}, Case{0.2, false}, Case{0.24, false}}) {
        SCOPED_TRACE(c.past);
        host.time.ppqPos = 2.0;  // far from the loop end and the last case's position
        process(left, right);
        host.time.ppqPos = 7.99;
        process(left, right);
        const float wrappedTo = song;
        ASSERT_NEAR(wrappedTo, 4.0f + 185.0f * 0.02f / 441.0f, 1e-4f);
        host.time.ppqPos = 8.0 + c.past;
        process(left, right);
        EXPECT_NEAR(song, c.wrapped ? wrappedTo + 0.02f : static_cast<float>(8.0 + c.past) + 0.02f, 1e-4f);
    }
}

// Effects that log the order in which the slots process them.
struct OrderEffect : RecordingEffect {
    using RecordingEffect::RecordingEffect;
    void blockprocessWet(float* l, float* r, int n) override
    {
        log.push_back(id);
        RecordingEffect::blockprocessWet(l, r, n);
    }
    static OTEffect* make(OTSystemInfo& info, FXType type) { return new OrderEffect(info, static_cast<int>(type)); }
    static inline std::vector<int> log;
    int id = -1;
};

class DynamicFlowTest : public UniClientTest {
protected:
    OrderEffect* orderSlot(int s)
    {
        plugin->getSlot(s).setEffectFactory(&OrderEffect::make);
        plugin->getSlot(s).allocNewFX(1, false);
        auto* effect = static_cast<OrderEffect*>(plugin->getSlot(s).getEffect());
        effect->id = s;
        return effect;
    }
    void run(int samples)
    {
        std::vector<float> left(static_cast<size_t>(samples), 0.1f), right = left;
        process(left, right);
    }
    std::vector<int> table() const
    {
        const int* t = plugin->getDynamicOrderTable();
        return std::vector<int>(t, t + OTUniClient::kNumSlots);
    }
};

TEST_F(DynamicFlowTest, StartOrderEndsAndRestart)
{
    plugin->setDynamicSignalFlow(true, false);
    OrderEffect* five = orderSlot(5);
    OrderEffect* two = orderSlot(2);
    plugin->setParameter(5, 0.8f);
    run(64);
    plugin->setParameter(2, 0.8f);
    run(64);
    EXPECT_EQ(table(), (std::vector<int>{5, 2, -1, -1, -1, -1, -1, -1}));
    OrderEffect::log.clear();
    run(64);
    EXPECT_EQ(OrderEffect::log, (std::vector<int>{5, 2}));  // started first, processed first

    // Slot 5 fades out and ends inside a sub-block: slot 2 moves up and is still processed in
    // that sub-block, so it misses no sample.
    const long twoBefore = two->position;
    long processed = 0;
    plugin->setParameter(5, 0.0f);
    for (int block = 0; block < 2000 && plugin->getSlot(5).runLevel.get() != 0.0f; ++block) {
        run(37);
        processed += 37;
    }
    ASSERT_EQ(plugin->getSlot(5).runLevel.get(), 0.0f);
    EXPECT_EQ(two->position - twoBefore, processed);
    EXPECT_GT(five->position, 0);
    EXPECT_EQ(table(), (std::vector<int>{2, -1, -1, -1, -1, -1, -1, -1}));

    // Switching the flow on again restarts the running slots in slot index order.
    plugin->setParameter(5, 0.8f);
    run(64);
    EXPECT_EQ(table(), (std::vector<int>{2, 5, -1, -1, -1, -1, -1, -1}));
    orderSlot(3);
    plugin->setParameter(3, 0.8f);
    run(64);
    EXPECT_EQ(table(), (std::vector<int>{2, 5, 3, -1, -1, -1, -1, -1}));
    plugin->setDynamicSignalFlow(true, false);
    EXPECT_EQ(table(), std::vector<int>(8, -1));
    run(64);
    EXPECT_EQ(table(), (std::vector<int>{2, 3, 5, -1, -1, -1, -1, -1}));
    OrderEffect::log.clear();
    run(64);
    EXPECT_EQ(OrderEffect::log, (std::vector<int>{2, 3, 5}));
}

TEST_F(DynamicFlowTest, TurnOffEngineClosesTheGap)
{
    plugin->setDynamicSignalFlow(true, false);
    int* t = plugin->getDynamicOrderTable();
    const int filled[8] = {4, 1, 6, 0, 2, 3, 5, 7};
    std::copy(filled, filled + 8, t);
    plugin->turnOffEngine(6);
    EXPECT_EQ(table(), (std::vector<int>{4, 1, 0, 2, 3, 5, 7, -1}));
    plugin->turnOffEngine(7);  // only in the last entry
    EXPECT_EQ(table(), (std::vector<int>{4, 1, 0, 2, 3, 5, -1, -1}));
    plugin->turnOffEngine(6);  // not there: nothing changes
    EXPECT_EQ(table(), (std::vector<int>{4, 1, 0, 2, 3, 5, -1, -1}));
    plugin->setDynamicSignalFlow(false, false);
    std::copy(filled, filled + 8, t);
    plugin->turnOffEngine(4);  // the flow is off: the table is left alone
    EXPECT_EQ(table(), std::vector<int>(filled, filled + 8));
}

}  // namespace
