// The process procedures, MIDI through the nodes, the transport record and the host callback.

#include <cstring>

#include "aax/AAXFixture.h"

namespace {

// The vectors stand before in and out because members are built in declaration order and the
// pointers come from data(). Those pointers lead into this object's own vectors, so a copy would
// still point at the original's samples. Both outputs start as n zeros.
struct Buffers {
    std::vector<float> inLeft, inRight, outLeft, outRight;
    float* in[2];
    float* out[2];
    explicit Buffers(int n)
        : inLeft(testSignal(n, 0)), inRight(testSignal(n, 1)), outLeft(static_cast<size_t>(n)), outRight(static_cast<size_t>(n)),
          in{inLeft.data(), inRight.data()}, out{outLeft.data(), outRight.data()}
    {
    }
};

// Switches slot 0 to the Vowel Filter and turns its knob up, the same way on any plug-in object.
void audibleSetting(OTUniClient& plugin)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(plugin.setCustomVariableInt(0, FX_VOWEL_FILTER));
    plugin.setParameter(0, 0.7f);
}

// The time is a sample offset inside the block, which the tests expect back as deltaFrames. The
// bytes go in unchecked, so a test can build a message with a data byte above 0x7F.
AAX_CMidiPacket packet(uint32_t time, unsigned char status, unsigned char d1, unsigned char d2)
{
    AAX_CMidiPacket p;
    p.mTimestamp = time;
    p.mLength = 3;
    p.mData[0] = status;
    p.mData[1] = d1;
    p.mData[2] = d2;
    return p;
}

}  // namespace

// Runs two plug-in objects side by side, one behind the adapter and one called directly, with the
// same setting. Forty blocks of 256 samples let state carried from block to block show up as a
// difference too.
TEST_F(AAXTest, StereoRenderEqualsProcessReplacingCalledDirectly)
{
    auto instance = makeInstance();
    OTUniClient* hosted = adapterOf(*instance)->getPlugin();
    audibleSetting(*hosted);

    auto* direct = new OTUniClient(nullptr, false);
    // No host gives the direct object its rate, so it is set by hand to the 44100 that a default
    // instance reports in its transport record.
    direct->setSampleRate(44100.0f);
    direct->setBlockSize(4096);
    audibleSetting(*direct);

    constexpr int kBlock = 256;
    double difference = 0.0;
    bool identical = true;
    for (int b = 0; b < 40; ++b) {
        Buffers host(kBlock), plain(kBlock);
        instance->process(host.in, host.out, kBlock);
        direct->processReplacing(plain.in, plain.out, kBlock);
        identical = identical && host.outLeft == plain.outLeft && host.outRight == plain.outRight;
        // Two plug-ins that merely passed the input through would be equal as well. Summing |out -
        // in| over 40 x 256 = 10240 left samples rules that out.
        for (int i = 0; i < kBlock; ++i)
            difference += std::fabs(host.outLeft[static_cast<size_t>(i)] - host.inLeft[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(identical);
    EXPECT_GT(difference, 1.0);  // the setting is audible
    delete direct;
}

TEST_F(AAXTest, BypassedRenderIsBitIdenticalAndSkipsThePlugin)
{
    auto instance = makeInstance();
    audibleSetting(*adapterOf(*instance)->getPlugin());
    instance->setBypass(true);
    RecordInterceptor spy(adapterOf(*instance)->getAeffect(), true);
    for (int b = 0; b < 8; ++b) {
        // With an uneven length, a copy that worked in groups and dropped the remainder would
        // leave zeros at the end.
        Buffers buffers(333);
        instance->process(buffers.in, buffers.out, 333);
        EXPECT_EQ(buffers.outLeft, buffers.inLeft);
        EXPECT_EQ(buffers.outRight, buffers.inRight);
    }
    // Equal buffers could hide a plug-in call whose result was thrown away; the empty list shows
    // that none was made.
    EXPECT_TRUE(spy.processCalls.empty());
}

TEST_F(AAXTest, MonoRenderEqualsLeftOfStereoRender)
{
    auto stereoInstance = makeInstance();
    auto monoInstance = makeInstance(true);
    audibleSetting(*adapterOf(*stereoInstance)->getPlugin());
    audibleSetting(*adapterOf(*monoInstance)->getPlugin());
    for (int b = 0; b < 30; ++b) {
        Buffers s(500), m(500);
        s.inRight = s.inLeft;
        // The mono instance feeds its one input to both plug-in inputs, so the stereo side needs
        // equal channels to compare. The pointer is taken again because assigning a vector may
        // move its storage.
        s.in[1] = s.inRight.data();
        stereoInstance->process(s.in, s.out, 500);
        monoInstance->process(m.in, m.out, 500);
        ASSERT_EQ(m.outLeft, s.outLeft) << b;
    }
}

// Compares addresses, not samples: on a mono track both plug-in inputs are in[0] and both outputs
// are out[0]. The second channel of the buffers must stay unused.
TEST_F(AAXTest, MonoTrackHandsTheSameBuffersTwice)
{
    auto instance = makeInstance(true);
    RecordInterceptor spy(adapterOf(*instance)->getAeffect());
    Buffers buffers(64);
    instance->process(buffers.in, buffers.out, 64);
    ASSERT_EQ(spy.processCalls.size(), 1u);
    EXPECT_EQ(spy.processCalls[0].inputs[0], buffers.in[0]);
    EXPECT_EQ(spy.processCalls[0].inputs[1], buffers.in[0]);
    EXPECT_EQ(spy.processCalls[0].outputs[0], buffers.out[0]);
    EXPECT_EQ(spy.processCalls[0].outputs[1], buffers.out[0]);
    EXPECT_EQ(spy.processCalls[0].samples, 64);
}

// The first 256 of the 300 packets arrive in order in a single call, and the last 44 do not reach
// the plug-in. Packet 130, for example, has deltaFrames 130 and the data byte 130 % 128 = 2.
TEST_F(AAXTest, MidiInputIsCappedAtOneBlockWithTimestamps)
{
    auto instance = makeInstance();
    RecordInterceptor spy(adapterOf(*instance)->getAeffect());
    std::vector<AAX_CMidiPacket> packets;
    for (uint32_t i = 0; i < 300; ++i)
        packets.push_back(packet(i, 0xB0, static_cast<unsigned char>(i % 128), 64));
    instance->midiIn().set(packets.data(), 300);
    Buffers buffers(512);
    instance->process(buffers.in, buffers.out, 512);
    ASSERT_EQ(spy.events.calls, 1);
    ASSERT_EQ(spy.events.list.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(spy.events.list[static_cast<size_t>(i)].deltaFrames, i);
        EXPECT_EQ(spy.events.list[static_cast<size_t>(i)].type, kVstMidiType);
        EXPECT_EQ(static_cast<unsigned char>(spy.events.list[static_cast<size_t>(i)].midiData[1]), i % 128);
    }
}

// A data byte above 0x7F in either position drops its packet: 0x80 in the first, 0xFF in the
// second. Packets 0 and 3 remain and keep their own timestamps.
TEST_F(AAXTest, MidiInputDropsBadDataBytesAndIsHeldBackWhileBypassed)
{
    auto instance = makeInstance();
    RecordInterceptor spy(adapterOf(*instance)->getAeffect());
    const AAX_CMidiPacket list[] = {packet(0, 0x90, 60, 100), packet(1, 0x90, 0x80, 100), packet(2, 0x90, 61, 0xFF),
                                    packet(3, 0x80, 60, 0)};
    instance->midiIn().set(list, 4);
    Buffers buffers(64);
    instance->process(buffers.in, buffers.out, 64);
    ASSERT_EQ(spy.events.list.size(), 2u);
    EXPECT_EQ(spy.events.list[0].deltaFrames, 0);
    EXPECT_EQ(spy.events.list[1].deltaFrames, 3);

    instance->setBypass(true);
    instance->midiIn().set(list, 4);
    instance->process(buffers.in, buffers.out, 64);
    EXPECT_EQ(spy.events.list.size(), 2u);
}

TEST_F(AAXTest, PluginMidiIsPostedAtTheEndOfTheSameCall)
{
    auto instance = makeInstance();
    RecordInterceptor spy(adapterOf(*instance)->getAeffect());
    int call = 0;
    // The hook runs inside process(), like a plug-in that sends MIDI while it renders. It captures
    // call by reference, so each round sends a different offset and value.
    spy.duringProcess = [&call](AEffect* record) {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(event);
        event.deltaFrames = 10 + call;
        event.midiData[0] = static_cast<char>(0xB0);
        event.midiData[1] = 1;
        event.midiData[2] = static_cast<char>(20 + call);
        // Mirrors the event list the callback reads through its void pointer: the count first, the
        // event pointers last.
        struct {
            VstInt32 numEvents;
            VstInt32 pad;
            VstIntPtr reserved;
            VstEvent* events[2];
        } list{1, 0, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        EXPECT_EQ(OTAAXWrapperParameters::UniClientCallback(record, audioMasterProcessEvents, 0, 0, &list, 0.0f), 1);
    };
    Buffers buffers(128);
    for (call = 0; call < 3; ++call) {
        // Emptied before each block so that the size of 1 counts this call's event alone.
        instance->midiOut().clear();
        instance->process(buffers.in, buffers.out, 128);
        ASSERT_EQ(instance->midiOut().size(), 1u) << call;
        const AAX_CMidiPacket& posted = instance->midiOut().at(0);
        EXPECT_EQ(posted.mTimestamp, static_cast<uint32_t>(10 + call));
        EXPECT_EQ(posted.mLength, 4u);
        EXPECT_EQ(posted.mData[0], 0xB0);
        EXPECT_EQ(posted.mData[2], 20 + call);
        EXPECT_FALSE(posted.mIsImmediate);
    }
}

// A context whose adapter pointer leads to null gets its input copied to its output, and the loop
// then goes on to the next context. The single recorded call belongs to served.
TEST_F(AAXTest, ContextWithoutAdapterIsSkippedOnItsOwn)
{
    auto instance = makeInstance();
    RecordInterceptor spy(adapterOf(*instance)->getAeffect());
    Buffers orphan(100), served(100);
    OTAAXWrapperParameters* none = nullptr;
    const int32_t length = 100;
    const int32_t off = 0;
    OTAAXWrapper_Alg_Context lonely{&off, orphan.in, orphan.out, &length, nullptr, nullptr, &none};
    void* contexts[2] = {&lonely, instance->prepare(served.in, served.out, 100)};
    OTAAXWrapper_ProcessFunction<2, 2>(contexts, contexts + 2);
    EXPECT_EQ(orphan.outLeft, orphan.inLeft);
    EXPECT_EQ(orphan.outRight, orphan.inRight);
    EXPECT_EQ(spy.processCalls.size(), 1u);
}

// The cycle positions are marked valid in every record, from a new instance's first one on, with
// or without a loop.
TEST_F(AAXTest, TransportRecordMarksTheCyclePositionsValidFromTheFirstRecord)
{
    // A new instance in each round makes the checked record its first. 0x1000 is the cycle-valid
    // bit and 0x2 the playing bit, hence 0x1002 while playing.
    for (const bool playing : {false, true}) {
        auto instance = makeInstance();
        transport.setPlaying(playing);
        transport.setLoop(false, 0, 0);
        EXPECT_EQ(adapterOf(*instance)->getTimeInfo()->flags, playing ? 0x1002 : 0x1000) << playing;
    }
}

TEST_F(AAXTest, TransportRecordFollowsTheHost)
{
    auto instance = makeInstance();
    OTAAXWrapperParameters* adapter = adapterOf(*instance);
    transport.setPlaying(true);
    // Loop ends arrive in units of 960000 per quarter note, so 3840000 becomes 4.0. That scale
    // does not follow setTicksPerQuarter, whereas the position does: 2400 / 960 = 2.5.
    transport.setLoop(true, 0, 3840000);
    transport.setTempo(97.5);
    transport.setMeter(7, 8);
    transport.setTicksPerQuarter(960);
    transport.setTickPosition(2400);
    const VstTimeInfo* time = adapter->getTimeInfo();
    EXPECT_DOUBLE_EQ(time->cycleStartPos, 0.0);
    EXPECT_DOUBLE_EQ(time->cycleEndPos, 4.0);
    EXPECT_EQ(time->flags, 0x1006);
    EXPECT_DOUBLE_EQ(time->tempo, 97.5);
    EXPECT_EQ(time->timeSigNumerator, 7);
    EXPECT_EQ(time->timeSigDenominator, 8);
    EXPECT_DOUBLE_EQ(time->ppqPos, 2.5);
    EXPECT_DOUBLE_EQ(time->sampleRate, 44100.0);

    transport.setPlaying(false);
    transport.setLoop(false, 0, 0);
    EXPECT_EQ(adapter->getTimeInfo()->flags, 0x1000);
    for (int64_t tick : {0LL, -5LL}) {
        transport.setTickPosition(tick);
        EXPECT_DOUBLE_EQ(adapter->getTimeInfo()->ppqPos, 0.0);
    }
    transport.setTickPosition(100);
    // A resolution of 0 cannot be divided by, so the beat falls to 0 although the tick is 100.
    transport.setTicksPerQuarter(0);
    EXPECT_DOUBLE_EQ(adapter->getTimeInfo()->ppqPos, 0.0);

    // A loop start of 960000 would read as 1.0 if it were still used. With the queries failing,
    // 120 and 4/4 also replace the earlier 97.5 and 7/8.
    transport.setLoop(true, 960000, 3840000);
    transport.setFailures(AAXHostTransport::kAll);
    time = adapter->getTimeInfo();
    EXPECT_DOUBLE_EQ(time->cycleStartPos, 0.0);  // no loop known: both ends at 0
    EXPECT_DOUBLE_EQ(time->cycleEndPos, 0.0);
    EXPECT_DOUBLE_EQ(time->tempo, 120.0);
    EXPECT_EQ(time->timeSigNumerator, 4);
    EXPECT_EQ(time->timeSigDenominator, 4);
    EXPECT_DOUBLE_EQ(time->ppqPos, 0.0);
    EXPECT_EQ(time->flags, 0x1000);
}

TEST_F(AAXTest, HostCallbackAnswers)
{
    auto instance = makeInstance(false, 48000.0f);
    AEffect* record = adapterOf(*instance)->getAeffect();
    auto call = [record](VstInt32 opcode, void* ptr = nullptr) {
        return OTAAXWrapperParameters::UniClientCallback(record, opcode, 0, 0, ptr, 0.0f);
    };
    EXPECT_EQ(call(audioMasterVersion), 2);
    EXPECT_EQ(call(audioMasterAutomate), 0);
    EXPECT_EQ(call(audioMasterVendorSpecific), 0);
    EXPECT_EQ(call(1234567), 0);
    EXPECT_EQ(call(-1), 0);
    EXPECT_EQ(call(audioMasterCanDo, const_cast<char*>("sizeWindow")), 1);
    EXPECT_EQ(call(audioMasterCanDo, const_cast<char*>("sendVstMidiEvent")), 1);
    EXPECT_EQ(call(audioMasterCanDo, const_cast<char*>("receiveVstTimeInfo")), 0);
    EXPECT_EQ(call(audioMasterCanDo, const_cast<char*>("SizeWindow")), 0);
    char text[64] = {};
    EXPECT_EQ(call(audioMasterGetVendorString, text), 1);
    EXPECT_STREQ(text, "OTAAX");
    EXPECT_EQ(call(audioMasterGetProductString, text), 1);
    EXPECT_STREQ(text, "OTAAX");
    EXPECT_EQ(call(audioMasterGetSampleRate), 48000);
    instance->controller().setSampleRateFails(true);
    EXPECT_EQ(call(audioMasterGetSampleRate), 48000);  // the rate stored at initialisation
    // The plug-in receives the address of the adapter's own record, not a copy, so the adapter
    // keeps ownership of it.
    EXPECT_EQ(call(audioMasterGetTime), reinterpret_cast<VstIntPtr>(&adapterOf(*instance)->getTimeRecord()));
    EXPECT_FALSE(adapterOf(*instance)->isParameterUpdatePending());
    // The answer is 0 although the request is taken; the pending flag is what shows it.
    EXPECT_EQ(call(audioMasterUpdateDisplay), 0);
    EXPECT_TRUE(adapterOf(*instance)->isParameterUpdatePending());

    // Nothing links this zeroed record to an adapter, so even the version request, answered with 2
    // above, gives 0.
    AEffect stranger{};
    EXPECT_EQ(OTAAXWrapperParameters::UniClientCallback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(AAXTest, InitialisationFallsBackWhenTheHostCannotTell)
{
    // Built by hand because the failures have to be in place before initialize() asks for the
    // values. The 96000 given here must not show up in the results.
    auto instance = std::make_unique<AAXHostInstance>(*effect, *stereo, &transport, 96000.0f, 512);
    instance->controller().setSampleRateFails(true);
    instance->controller().setMaxBufferFails(true);
    transport.setFailures(AAXHostTransport::kTempo);
    ASSERT_EQ(instance->initialize(), AAX_SUCCESS);
    OTAAXWrapperParameters* adapter = adapterOf(*instance);
    EXPECT_DOUBLE_EQ(adapter->getTimeRecord().sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(adapter->getTimeRecord().tempo, 120.0);
    EXPECT_FLOAT_EQ(adapter->getPlugin()->getSampleRate(), 44100.0f);
    EXPECT_GE(adapter->getPlugin()->getScratchCapacity(), 4096u);  // the largest buffer taken when none is named
}
