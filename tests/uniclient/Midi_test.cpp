// MIDI input of every message kind, queue order across buffers, learn rules and the knob
// values sent out as controllers.

#include "UniClientFixture.h"

#include <cstdint>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "editor/OTUniClientEditor.h"

namespace {

class MidiTest : public UniClientTest {
protected:
    struct Message {
        int delta;
        unsigned char status, data1, data2;
        int type = kVstMidiType;
    };

    void send(std::vector<Message> messages)
    {
        std::vector<VstMidiEvent> events(messages.size());
        std::vector<char> block(offsetof(VstEvents, events) + sizeof(VstEvent*) * (messages.size() + 1));
        auto* list = reinterpret_cast<VstEvents*>(block.data());
        list->numEvents = static_cast<VstInt32>(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            events[i].type = messages[i].type;
            events[i].byteSize = sizeof(VstMidiEvent);
            events[i].deltaFrames = messages[i].delta;
            events[i].midiData[0] = static_cast<char>(messages[i].status);
            events[i].midiData[1] = static_cast<char>(messages[i].data1);
            events[i].midiData[2] = static_cast<char>(messages[i].data2);
            eventPointers(list)[i] = reinterpret_cast<VstEvent*>(&events[i]);
        }
        EXPECT_EQ(plugin->processEvents(list), 1);
    }
    void run(int frames = 64)
    {
        std::vector<float> left(static_cast<size_t>(frames), 0.0f), right(static_cast<size_t>(frames), 0.0f);
        process(left, right);
    }
    void learnController(int parameter, int controller)
    {
        plugin->setLearnTarget(parameter);
        send({{0, 0xB0, static_cast<unsigned char>(controller), 0}});
        run();
    }
};

TEST_F(MidiTest, NotesDriveLearntParameters)
{
    plugin->setLearnTarget(11);  // not learnable from a note: stays waiting
    send({{0, 0x90, 60, 100}});
    run();
    EXPECT_EQ(plugin->getLearnTarget(), 11);
    plugin->setLearnTarget(3);
    send({{0, 0x90, 60, 127}});
    run();
    EXPECT_EQ(plugin->getLearnTarget(), -1);
    EXPECT_FLOAT_EQ(plugin->getParameter(3), 0.9921875f);
    EXPECT_EQ(plugin->getParameter(0), 0.0f);  // only what is bound moves
    send({{0, 0x90, 60, 0}});  // velocity 0 is a note off
    run();
    EXPECT_EQ(plugin->getParameter(3), 0.0f);
    send({{0, 0x90, 60, 64}, {5, 0x80, 60, 30}});
    run();
    EXPECT_EQ(plugin->getParameter(3), 0.0f);
}

TEST_F(MidiTest, ControllersPitchBendProgramAndPressure)
{
    learnController(11, 7);
    send({{0, 0xB5, 7, 127}});
    run();
    EXPECT_EQ(plugin->getParameter(11), 1.0f);
    // Controller 123 on channel 1 is "all notes off"; on another channel an ordinary controller.
    learnController(9, 123);
    send({{0, 0xB0, 123, 0}});
    run();
    EXPECT_EQ(plugin->getParameter(9), 1.0f);
    send({{0, 0xB1, 123, 0}});
    run();
    EXPECT_EQ(plugin->getParameter(9), 0.0f);

    const std::pair<int, float> bends[] = {{0, -1.0f}, {64, 0.0f}, {127, 1.0f}};
    for (const auto& [msb, value] : bends) {
        send({{0, 0xE0, 0, static_cast<unsigned char>(msb)}});
        run();
        EXPECT_FLOAT_EQ(plugin->getTimingContext()->pitchBend, value);
    }

    send({{0, 0xC0, 5, 0}});  // ignored while ignorePrgChange is on
    run();
    EXPECT_FALSE(plugin->getUniEditor()->isProgramChangeNoticed());
    plugin->options.ignorePrgChange = false;
    send({{0, 0xC3, 5, 0}});
    run();
    EXPECT_EQ(plugin->getTimingContext()->programNumber, 5.0f);
    EXPECT_TRUE(plugin->getUniEditor()->isProgramChangeNoticed());

    plugin->setLearnTarget(2);
    send({{0, 0xD0, 64, 0}});
    run();
    plugin->setLearnTarget(2);
    send({{0, 0xD0, 127, 0}});
    run();
    EXPECT_EQ(plugin->getAftertouchLearnList().size(), 2);  // repeated learns repeat entries
    EXPECT_FLOAT_EQ(plugin->getParameter(2), 1.0f);
    send({{0, 0xD0, 64, 0}});
    run();
    EXPECT_FLOAT_EQ(plugin->getParameter(2), 64 * 0.007874016f);  // pressure / 127

    // The first knob is learnt from a controller as any other parameter.
    learnController(0, 14);
    EXPECT_EQ(plugin->getLearnTarget(), -1);
    send({{0, 0xB0, 14, 32}});
    run();
    EXPECT_FLOAT_EQ(plugin->getParameter(0), 32 * 0.007874016f);
}

TEST_F(MidiTest, InvalidMessagesAreDropped)
{
    learnController(11, 7);
    send({{0, 0xA0, 7, 100},                        // polyphonic pressure
          {0, 0xF8, 7, 100},                        // system message
          {0, 0xB0, 7, 0x90},                       // data byte out of range
          {0, 0xB0, 0x80, 100},                     // the first value beyond 7 bits
          {0, 0xB0, 7, 0x80},
          {0, 0x30, 7, 100},                        // running-status data, no status
          {0, 0xB0, 7, 100, 2}});                   // not a MIDI event
    EXPECT_TRUE(plugin->getMidiQueue().empty());
    send({{0, 0x90, 0xFF, 100}});
    EXPECT_TRUE(plugin->getMidiQueue().empty());
}

TEST_F(MidiTest, QueueOrderWithinAndAcrossBuffers)
{
    learnController(11, 7);
    send({{20, 0xB0, 7, 10}, {5, 0xB0, 7, 20}});
    run();
    EXPECT_FLOAT_EQ(plugin->getParameter(11), 10 * 0.007874016f);  // delta 20 came last
    send({{7, 0xB0, 7, 30}, {7, 0xB0, 7, 40}});
    run();
    EXPECT_FLOAT_EQ(plugin->getParameter(11), 40 * 0.007874016f);  // arrival order
    send({{100, 0xB0, 7, 50}});
    run(64);
    EXPECT_FLOAT_EQ(plugin->getParameter(11), 40 * 0.007874016f);
    ASSERT_EQ(plugin->getMidiQueue().size(), 1u);
    EXPECT_EQ(plugin->getMidiQueue().front().time, 36);
    const OTUserEvent& waiting = plugin->getMidiQueue().front();  // the queued record as built
    EXPECT_EQ(waiting.eventClass, 100);
    EXPECT_EQ(waiting.second, 1);
    EXPECT_EQ(waiting.kind, 203);
    EXPECT_EQ(waiting.data1, 7);
    EXPECT_EQ(waiting.data2, 50);
    run(64);
    EXPECT_FLOAT_EQ(plugin->getParameter(11), 50 * 0.007874016f);
    // Due at the first sample after this buffer: taken at its end, nothing left queued.
    send({{64, 0xB0, 7, 60}});
    run(64);
    EXPECT_FLOAT_EQ(plugin->getParameter(11), 60 * 0.007874016f);
    EXPECT_TRUE(plugin->getMidiQueue().empty());
}

TEST_F(MidiTest, LearnRules)
{
    learnController(3, 7);
    learnController(3, 20);
    EXPECT_TRUE(plugin->getControllerLearnList(7).empty());
    ASSERT_EQ(plugin->getControllerLearnList(20).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(20)[0], 3);

    plugin->setLearnTarget(3);
    send({{0, 0x90, 40, 1}});
    run();
    plugin->setLearnTarget(5);
    send({{0, 0x90, 40, 1}});
    run();
    plugin->setLearnTarget(3);
    send({{0, 0x90, 60, 1}});
    run();
    ASSERT_EQ(plugin->getNoteLearnList(40).size(), 1);
    EXPECT_EQ(plugin->getNoteLearnList(40)[0], 5);
    EXPECT_EQ(plugin->getNoteLearnList(60)[0], 3);

    // While the target is Dry/Wet, notes keep driving their bindings and the target waits.
    plugin->setLearnTarget(9);
    send({{0, 0x90, 60, 64}});
    run();
    EXPECT_EQ(plugin->getLearnTarget(), 9);
    EXPECT_FLOAT_EQ(plugin->getParameter(3), 0.5f);
    send({{0, 0xB0, 21, 0}});
    run();
    EXPECT_EQ(plugin->getLearnTarget(), -1);
    EXPECT_EQ(plugin->getControllerLearnList(21)[0], 9);

    EXPECT_TRUE(plugin->clearRemote(3));
    EXPECT_TRUE(plugin->getNoteLearnList(60).empty());
    EXPECT_TRUE(plugin->getControllerLearnList(20).empty());
    EXPECT_FALSE(plugin->isAudioBlocked());
    send({{0, 0xB0, 21, 127}});  // the other bindings still answer
    run();
    EXPECT_EQ(plugin->getParameter(9), 1.0f);

    // The Vedorave, the last of the knobs, is learnt from a note as they are.
    plugin->setLearnTarget(OTUniClient::kVedorave);
    send({{0, 0x90, 62, 1}});
    run();
    EXPECT_EQ(plugin->getLearnTarget(), -1);
    ASSERT_EQ(plugin->getNoteLearnList(62).size(), 1);
    EXPECT_EQ(plugin->getNoteLearnList(62)[0], OTUniClient::kVedorave);
}

TEST_F(MidiTest, NoteLearnAndClearTakeOnlyTheFirstNoteAndPressureBinding)
{
    // Parameter 3 bound to notes 40 and 50 by a map, to channel pressure twice around parameter 5.
    std::vector<uint32_t> map{102, 18467};
    for (int i = 0; i < 128; ++i) {
        map.push_back(0);  // no controller
        if (i == 40 || i == 50)
            map.insert(map.end(), {1, 3});
        else
            map.push_back(0);
    }
    const auto bindings = [&] {
        std::vector<int> notes;
        for (int n : {40, 50, 60})
            for (int i = 0; i < plugin->getNoteLearnList(n).size(); ++i)
                notes.push_back(n * 100 + plugin->getNoteLearnList(n)[i]);
        return notes;
    };
    struct Case {
        const char* what;
        bool learnNote60;  // else clearRemote(3)
        std::vector<int> notes;  // note x 100 + parameter
    };
    const Case cases[] = {{"learning note 60", true, {5003, 6003}}, {"clearing", false, {5003}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OTChunk chunk(map.data(), static_cast<unsigned int>(map.size()), true);
        chunk.measureOnly = false;
        ASSERT_TRUE(plugin->importMidiCCMap(chunk));
        if (c.learnNote60) {
            plugin->setLearnTarget(3);
            send({{0, 0x90, 60, 1}});
            run();
        } else {
            for (int parameter : {3, 5, 3}) {
                plugin->setLearnTarget(parameter);
                send({{0, 0xD0, 10, 0}});
                run();
            }
            EXPECT_TRUE(plugin->clearRemote(3));
            const OTLearnList& pressure = plugin->getAftertouchLearnList();
            ASSERT_EQ(pressure.size(), 2);
            EXPECT_EQ(pressure[0], 5);
            EXPECT_EQ(pressure[1], 3);
        }
        EXPECT_EQ(bindings(), c.notes);
    }
}

// Learning a controller takes the parameter out of every controller list, each occurrence of it,
// even where a map had listed it twice.
TEST_F(MidiTest, LearningAControllerRemovesEveryOtherBinding)
{
    std::vector<uint32_t> map{102, 18467};
    for (int i = 0; i < 128; ++i) {
        if (i == 7)
            map.insert(map.end(), {3, 3, 5, 3});
        else if (i == 9)
            map.insert(map.end(), {1, 3});
        else
            map.push_back(0);
        map.push_back(0);  // no note
    }
    OTChunk chunk(map.data(), static_cast<unsigned int>(map.size()), true);
    chunk.measureOnly = false;
    ASSERT_TRUE(plugin->importMidiCCMap(chunk));
    ASSERT_EQ(plugin->getControllerLearnList(7).size(), 3);
    learnController(3, 20);
    ASSERT_EQ(plugin->getControllerLearnList(7).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(7)[0], 5);
    EXPECT_TRUE(plugin->getControllerLearnList(9).empty());
    ASSERT_EQ(plugin->getControllerLearnList(20).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(20)[0], 3);
}

TEST_F(MidiTest, ClearRemoteWhileAudioRuns)
{
    learnController(4, 9);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) {
            float left[64] = {}, right[64] = {};
            float* io[2] = {left, right};
            plugin->processReplacing(io, io, 64);
        }
    });
    // The real audio thread returns at once while blocked, so this must succeed in time.
    EXPECT_TRUE(plugin->clearRemote(4));
    stop = true;
    audio.join();
    EXPECT_TRUE(plugin->getControllerLearnList(9).empty());
}

TEST_F(MidiTest, ControllerOutputBytes)
{
    plugin->options.midiOut = true;
    run();
    EXPECT_TRUE(host.callsWith(audioMasterProcessEvents).empty());  // nothing changed
    plugin->setParameter(3, 0.5f);
    run();
    auto sent = host.callsWith(audioMasterProcessEvents);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].midi, (std::vector<unsigned char>{0xB0, 0x04, 0x3F}));
    run();
    EXPECT_EQ(host.callsWith(audioMasterProcessEvents).size(), 1u);
    plugin->options.midiOut = false;
    plugin->setParameter(0, 1.0f);
    run();
    EXPECT_EQ(host.callsWith(audioMasterProcessEvents).size(), 1u);
}

}  // namespace
