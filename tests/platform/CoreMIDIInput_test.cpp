// A destination of one's own in the CoreMIDI stand-in, which other programs send to: the ALSA
// back-end's decoding of sequencer events into packets (without a device), and a real round trip
// from another sequencer client where the machine has a sequencer; without one, no client and no
// destination can be made.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "coremidi/CMIDIAlsaBackend.h"
#include "coremidi/CoreMIDI.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const MIDIPacket& packet)
{
    return Bytes(packet.data, packet.data + packet.length);
}

TEST(CoreMIDIInputAlsa, SequencerEventsBecomeOneMessageAPacket)
{
    snd_midi_event_t* encoder = nullptr;
    snd_midi_event_t* decoder = nullptr;
    ASSERT_GE(snd_midi_event_new(16, &encoder), 0);
    ASSERT_GE(snd_midi_event_new(16, &decoder), 0);
    // Each message keeps its status byte, also after one of the same status.
    const Bytes cases[] = {{0x90, 60, 100}, {0x90, 61, 0}, {0x85, 61, 30}, {0xB1, 7, 127}, {0xB1, 8, 0},
                           {0xC2, 5},       {0xD3, 90},    {0xE0, 0x00, 0x40}, {0xEF, 0x7F, 0x7F}};
    for (const Bytes& bytes : cases) {
        MIDIPacket in{};
        in.length = static_cast<std::uint16_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), in.data);
        snd_seq_event_t event;
        ASSERT_TRUE(CMIDIAlsaBackend::encode(encoder, in, event)) << int(bytes[0]);
        MIDIPacket out{};
        ASSERT_TRUE(CMIDIAlsaBackend::decode(decoder, event, out)) << int(bytes[0]);
        EXPECT_EQ(bytesOf(out), bytes);
    }
    // No MIDI message: a subscription notice; system exclusive is not carried.
    snd_seq_event_t notice;
    snd_seq_ev_clear(&notice);
    notice.type = SND_SEQ_EVENT_PORT_SUBSCRIBED;
    MIDIPacket out{};
    EXPECT_FALSE(CMIDIAlsaBackend::decode(decoder, notice, out));
    unsigned char sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    snd_seq_event_t exclusive;
    snd_seq_ev_clear(&exclusive);
    snd_seq_ev_set_sysex(&exclusive, sizeof(sysex), sysex);
    EXPECT_FALSE(CMIDIAlsaBackend::decode(decoder, exclusive, out));
    snd_midi_event_free(decoder);
    snd_midi_event_free(encoder);
}

struct Heard {
    std::mutex lock;
    std::vector<Bytes> messages;
    static void readProc(const MIDIPacketList* packets, void* self, void*)
    {
        auto* heard = static_cast<Heard*>(self);
        std::lock_guard<std::mutex> guard(heard->lock);
        const MIDIPacket* packet = &packets->packet[0];
        for (std::uint32_t k = 0; k < packets->numPackets; ++k, packet = MIDIPacketNext(packet))
            heard->messages.push_back(bytesOf(*packet));
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
};

TEST(CoreMIDIInputAlsa, AnotherClientSendsToOurDestination)
{
    MIDISetBackend(nullptr);
    CFStringRef name = CFStringCreateWithCString(nullptr, "PleximaTestEar", kCFStringEncodingASCII);
    CFStringRef portName = CFStringCreateWithCString(nullptr, "input", kCFStringEncodingASCII);
    CFStringRef markName = CFStringCreateWithCString(nullptr, "marker", kCFStringEncodingASCII);
    MIDIClientRef client = 0;
    const OSStatus made = MIDIClientCreate(name, nullptr, nullptr, &client);
    Heard heard, marks;
    MIDIEndpointRef destination = 0, marker = 0;
    if (access("/dev/snd/seq", F_OK) != 0) {
        // Without the device neither the client nor a destination can be made.
        EXPECT_NE(made, noErr);
        EXPECT_NE(MIDIDestinationCreate(client, portName, &Heard::readProc, &heard, &destination), noErr);
        EXPECT_EQ(destination, 0u);
        CFRelease(markName);
        CFRelease(portName);
        CFRelease(name);
        GTEST_SKIP() << "no ALSA sequencer on this machine (/dev/snd/seq)";
    }
    ASSERT_EQ(made, noErr);
    ASSERT_EQ(MIDIDestinationCreate(client, portName, &Heard::readProc, &heard, &destination), noErr);
    // A second destination of ours, which stays: what reaches it comes after all that reached
    // the first before it, through the one reading thread, in the order the sequencer queued it.
    ASSERT_EQ(MIDIDestinationCreate(client, markName, &Heard::readProc, &marks, &marker), noErr);
    CFRelease(markName);
    CFRelease(portName);
    CFRelease(name);

    // Another program, with an output port connected to ours as aconnect connects them.
    snd_seq_t* seq = nullptr;
    ASSERT_GE(snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    const int out = snd_seq_create_simple_port(seq, "Keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(out, 0);
    const auto clientOf = [](MIDIEndpointRef endpoint) { return static_cast<int>((endpoint - 1) >> 8) & 0xFF; };
    const auto portOf = [](MIDIEndpointRef endpoint) { return static_cast<int>(endpoint - 1) & 0xFF; };
    ASSERT_GE(snd_seq_connect_to(seq, out, clientOf(destination), portOf(destination)), 0);
    // A controller to the port's subscribers, or straight to one destination of ours.
    auto send = [&](int value, MIDIEndpointRef to = 0) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, out);
        if (to == 0)
            snd_seq_ev_set_subs(&event);
        else
            snd_seq_ev_set_dest(&event, clientOf(to), portOf(to));
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_controller(&event, 2, 20, value);
        return snd_seq_event_output_direct(seq, &event) >= 0;
    };
    // Waits until a destination has heard that many messages; the limit only catches a hang.
    const auto hears = [](Heard& ear, size_t count) {
        for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             ear.count() < count && std::chrono::steady_clock::now() < limit;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ear.count() >= count;
    };
    ASSERT_TRUE(send(64));
    ASSERT_TRUE(send(65));
    EXPECT_TRUE(hears(heard, 2));
    {
        std::lock_guard<std::mutex> guard(heard.lock);
        EXPECT_EQ(heard.messages, (std::vector<Bytes>{{0xB2, 20, 64}, {0xB2, 20, 65}}));
    }
    // Once disposed, the read proc hears nothing more: not what is sent to the port's
    // subscribers after the disposal (with no subscriber left that send may fail), which the
    // marker sent next to the other destination follows.
    EXPECT_EQ(MIDIEndpointDispose(destination), noErr);
    send(66);
    ASSERT_TRUE(send(67, marker));
    EXPECT_TRUE(hears(marks, 1));
    {
        std::lock_guard<std::mutex> guard(marks.lock);
        EXPECT_EQ(marks.messages, (std::vector<Bytes>{{0xB2, 20, 67}}));
    }
    EXPECT_EQ(heard.count(), 2u);
    EXPECT_EQ(MIDIEndpointDispose(marker), noErr);
    snd_seq_close(seq);
}

}  // namespace
