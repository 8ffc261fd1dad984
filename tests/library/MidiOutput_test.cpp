// MIDI device output: the output list and the driver on the in-memory CoreMIDI back-end, the
// ALSA back-end's packet encoding without a device, and a real round trip through the ALSA
// sequencer where the machine has one.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "OTLib/midi/OTDeviceContainer.h"
#include "OTLib/midi/OTMIDIOutputDriver.h"
#include "OTLib/plugin/OTMidiOutBlock.h"
#include "coremidi/CMIDIAlsaBackend.h"
#include "coremidi/CMIDIMemoryBackend.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every test gets its own in-memory back-end, but the back-end pointer and the bundle identifier
// are global, so SetUp installs both and TearDown clears both.
class MidiOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A driver built without an identifier stops early and has no list, so one must be set
        // before a test constructs its driver.
        CFBundleSetMainBundleIdentifier("com.example.studio");
        MIDISetBackend(&memory);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed.
        MIDISetBackend(nullptr);
        CFBundleSetMainBundleIdentifier(nullptr);
    }

    static std::vector<std::string> names(const MIDIOutputList& list)
    {
        std::vector<std::string> n;
        for (const OTMidiOutputEntry& e : list.outputEntries)
            n.push_back(e.name);
        return n;
    }

    CMIDIMemoryBackend memory;
};

TEST_F(MidiOutputTest, ListNamesDevicesByModelAndName)
{
    {
        MIDIOutputList list;
        EXPECT_EQ(names(list), std::vector<std::string>{"Host"});
        EXPECT_EQ(list.outputEntries[0].isHost, 1u);
    }
    const std::string longName(200, 'n');
    // Each pair is name, then model. The entry reads model first, so {"Out", "Box"} becomes "Box
    // Out", and a missing or unreadable model leaves the name alone.
    memory.devices = {{"Out", "Box"},
                      {"Out", std::nullopt},
                      {std::nullopt, "Box"},        // no readable name: left out
                      {"\xff\xfe", "Box"},          // a name with no plain text
                      {"Synth", "\xc3"},            // a model with no plain text
                      {longName, std::nullopt},
                      {"Last", "Unit"}};
    MIDIOutputList list;
    // Seven devices give six entries after Host. An undecodable name becomes "unknown" without its
    // model, and the 200-character name is cut to 127.
    EXPECT_EQ(names(list), (std::vector<std::string>{"Host", "Box Out", "Out", "unknown", "Synth",
                                                     std::string(127, 'n'), "Unit Last"}));
    std::vector<ItemCount> destinations;
    for (const OTMidiOutputEntry& e : list.outputEntries)
        if (!e.isHost)
            destinations.push_back(e.destinationIndex);
    // The index counts devices, not entries. The device left out at position 2 still uses up its
    // number, so the sequence jumps from 1 to 3.
    EXPECT_EQ(destinations, (std::vector<ItemCount>{0, 1, 3, 4, 5, 6}));

    memory.devices.pop_back();
    // Rebuilding replaces the entries: Host plus the five remaining usable devices makes 6, where
    // appending to the old seven would give 13.
    list.BuildList();
    EXPECT_EQ(list.outputEntries.size(), 6u);
}

TEST_F(MidiOutputTest, DriverSelectsDevicesAndDisposesThePortBefore)
{
    // The nameless first device gets no entry, which sets entry numbers and destinations apart:
    // "Box In" is entry 2 but device index 2, whose endpoint is 3.
    memory.devices = {{std::nullopt, "Ghost"}, {"Out", "Box"}, {"In", "Box"}};
    OTMIDIOutputDriver driver;
    EXPECT_EQ(memory.clients, std::vector<std::string>{"OTMidiClient"});
    EXPECT_STREQ(driver.getDriverName(), "Host");
    EXPECT_FALSE(driver.portOpen);

    driver.loadByString("Box In");
    ASSERT_TRUE(driver.portOpen);
    EXPECT_STREQ(driver.getDriverName(), "Box In");
    EXPECT_EQ(driver.currentEntry, 2.0f);
    EXPECT_EQ(driver.destination, 3u);  // the third destination, though the second entry after Host
    EXPECT_EQ(memory.portNames, std::vector<std::string>{"OT2Box In"});

    driver.loadByString("Box In");  // already selected: nothing happens
    EXPECT_EQ(memory.portNames.size(), 1u);

    driver.loadByString("Box Out");
    EXPECT_EQ(driver.destination, 2u);
    // Port references count up from 1, so 1 is the port opened for "Box In" and 2 its replacement.
    // Exactly one port stays open after a switch.
    EXPECT_EQ(memory.disposedPorts, std::vector<MIDIPortRef>{1});
    EXPECT_EQ(memory.openPorts, std::vector<MIDIPortRef>{2});

    driver.loadByString("Host");
    EXPECT_FALSE(driver.portOpen);
    EXPECT_STREQ(driver.getDriverName(), "Host");
    EXPECT_EQ(driver.currentEntry, 0.0f);
    EXPECT_TRUE(memory.openPorts.empty());

    driver.loadByString("Nowhere");
    EXPECT_STREQ(driver.getDriverName(), "Host");
    driver.loadByString(nullptr);
    // When the back-end refuses the port, the driver must go on reporting Host rather than a
    // device it has no port to.
    memory.failPortCreation = true;
    driver.loadByString("Box Out");
    EXPECT_FALSE(driver.portOpen);
    EXPECT_STREQ(driver.getDriverName(), "Host");
}

TEST_F(MidiOutputTest, EveryEventIsOneSendWhileAPortIsOpen)
{
    memory.devices = {{"Out", "Box"}};
    OTMIDIOutputDriver driver;
    OTMidiOutBlock block;
    block.add(0, 0x90, 60, 100);
    block.add(5, 0xC3, 7, 99);
    block.add(9, 0xB0, 1, 64);
    block.handOver();

    driver.sendMidi(&block);  // Host selected: nothing goes out
    EXPECT_EQ(memory.sendCalls, 0);

    driver.loadByString("Box Out");
    // The block offered while Host was selected still holds its three events, so they go out now.
    // The null block adds no call.
    driver.sendMidi(&block);
    driver.sendMidi(nullptr);
    ASSERT_EQ(memory.sendCalls, 3);
    ASSERT_EQ(memory.sent.size(), 3u);
    EXPECT_EQ(memory.sent[0].bytes, (Bytes{0x90, 60, 100}));
    // All three bytes are passed on even for a program change, which has only one data byte in
    // MIDI. Dropping the extra 99 is left to the back-end.
    EXPECT_EQ(memory.sent[1].bytes, (Bytes{0xC3, 7, 99}));
    EXPECT_EQ(memory.sent[2].bytes, (Bytes{0xB0, 1, 64}));
    for (const auto& s : memory.sent) {
        EXPECT_EQ(s.port, driver.port);
        EXPECT_EQ(s.destination, 1u);
    }
    // Times must not run backwards, and the last one may not lie after a clock reading taken once
    // sending is over, so no event is scheduled ahead.
    EXPECT_LE(memory.sent[0].time, memory.sent[2].time);
    EXPECT_LE(memory.sent[2].time, mach_absolute_time());

    // Disconnecting closes the port but keeps the selected name, unlike choosing Host. The send
    // below therefore has to depend on the open port, not on the name.
    driver.disconnectCurrentDriver();
    EXPECT_FALSE(driver.portOpen);
    EXPECT_STREQ(driver.getDriverName(), "Box Out");
    EXPECT_TRUE(memory.openPorts.empty());
    driver.sendMidi(&block);
    EXPECT_EQ(memory.sendCalls, 3);
}

TEST_F(MidiOutputTest, HostsThatSwitchOutputOff)
{
    memory.devices = {{"Out", "Box"}};
    // The identifier is set before the driver is constructed because the constructor already
    // decides whether output is off. The capitals check that the match ignores case.
    CFBundleSetMainBundleIdentifier("com.FXPANSION.playhost");
    OTMIDIOutputDriver driver;
    EXPECT_TRUE(driver.outputOff);
    EXPECT_TRUE(driver.driverOff);
    EXPECT_TRUE(driver.outputEntries.empty());
    EXPECT_TRUE(memory.clients.empty());
    EXPECT_STREQ(driver.getDriverName(), "Host");
    driver.loadByString("Box Out");
    EXPECT_TRUE(memory.portNames.empty());

    // Without a bundle identifier both stop early: no list, no client, no name.
    CFBundleSetMainBundleIdentifier(nullptr);
    OTMIDIOutputDriver unknown;
    EXPECT_FALSE(unknown.outputOff);
    EXPECT_TRUE(unknown.outputEntries.empty());
    // Both drivers share this back-end, so an empty list here means that neither of them created a
    // client.
    EXPECT_TRUE(memory.clients.empty());
    EXPECT_STREQ(unknown.getDriverName(), "");

    // The containers record a virtual device count but open nothing: three are reported, yet
    // open(0) returns 0 and device 0 stays closed.
    OTMidiOutDeviceContainer out;
    out.setNumVirtualDevice(3);
    EXPECT_EQ(out.getNumVirtualDevices(), 3u);
    EXPECT_EQ(out.getNumRealDevices(), 0u);
    EXPECT_EQ(out.open(0), 0);
    EXPECT_FALSE(out.isVirtualOpen(0));
    OTMidiInDeviceContainer in;
    EXPECT_EQ(in.restoreByRegistry(), 0);
    EXPECT_EQ(getNumMidiOutDevices(), 0);
}

TEST(MidiOutputStrings, FindAndPlainText)
{
    CFStringRef id = CFStringCreateWithCString(nullptr, "com.fxPansion.x", kCFStringEncodingUTF8);
    CFStringRef what = CFStringCreateWithCString(nullptr, "FXpansion", kCFStringEncodingASCII);
    // Locations count from 0, so the match starts at 4, right after "com.".
    EXPECT_EQ(CFStringFind(id, what, kCFCompareCaseInsensitive).location, 4);
    EXPECT_EQ(CFStringFind(id, what, 0).location, kCFNotFound);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "caf\xc3\xa9", kCFStringEncodingASCII), nullptr);
    CFStringRef utf = CFStringCreateWithCString(nullptr, "caf\xc3\xa9", kCFStringEncodingUTF8);
    EXPECT_STREQ(CFStringGetCStringPtr(utf, kCFStringEncodingUTF8), "caf\xc3\xa9");
    EXPECT_EQ(CFStringGetCStringPtr(utf, kCFStringEncodingASCII), nullptr);
    // The extra retain is balanced at once. The loop below then gives up the one reference that
    // each create call returned.
    CFRetain(utf);
    CFRelease(utf);
    for (CFStringRef s : {id, what, utf})
        CFRelease(s);
    CFBundleSetMainBundleIdentifier(nullptr);
    EXPECT_EQ(CFBundleGetIdentifier(CFBundleGetMainBundle()), nullptr);
}

TEST(MidiOutputAlsa, PacketsBecomeSequencerEvents)
{
    snd_midi_event_t* encoder = nullptr;
    ASSERT_GE(snd_midi_event_new(16, &encoder), 0);
    struct Case {
        Bytes bytes;
        snd_seq_event_type_t type;
        int channel;
        int a;  // note / parameter
        int b;  // velocity / value
    };
    // The channel is the low half of the status byte, so 0x85 gives 5. Pitch bend joins two 7-bit
    // values, low one first, and subtracts 8192: 0x00, 0x40 is 64 x 128 - 8192 = 0, and 0x7F, 0x7F
    // is 16383 - 8192 = 8191.
    const Case cases[] = {
        {{0x90, 60, 100}, SND_SEQ_EVENT_NOTEON, 0, 60, 100},
        {{0x85, 61, 30}, SND_SEQ_EVENT_NOTEOFF, 5, 61, 30},
        {{0xB1, 7, 127}, SND_SEQ_EVENT_CONTROLLER, 1, 7, 127},
        {{0xC2, 5, 99}, SND_SEQ_EVENT_PGMCHANGE, 2, 0, 5},  // the third byte is ignored
        {{0xE0, 0x00, 0x40}, SND_SEQ_EVENT_PITCHBEND, 0, 0, 0},
        {{0xEF, 0x7F, 0x7F}, SND_SEQ_EVENT_PITCHBEND, 15, 0, 8191},
        {{0xE3, 0x00, 0x00}, SND_SEQ_EVENT_PITCHBEND, 3, 0, -8192},
    };
    for (const Case& c : cases) {
        MIDIPacket packet{};
        packet.length = static_cast<std::uint16_t>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), packet.data);
        snd_seq_event_t e;
        ASSERT_TRUE(CMIDIAlsaBackend::encode(encoder, packet, e)) << int(c.bytes[0]);
        EXPECT_EQ(e.type, c.type) << int(c.bytes[0]);
        // Note and control data share one union in the event, so the type decides which member may
        // be read.
        if (c.type == SND_SEQ_EVENT_NOTEON || c.type == SND_SEQ_EVENT_NOTEOFF) {
            EXPECT_EQ(e.data.note.channel, c.channel);
            EXPECT_EQ(e.data.note.note, c.a);
            EXPECT_EQ(e.data.note.velocity, c.b);
        } else {
            EXPECT_EQ(e.data.control.channel, c.channel) << int(c.bytes[0]);
            EXPECT_EQ(static_cast<int>(e.data.control.param), c.a) << int(c.bytes[0]);
            EXPECT_EQ(e.data.control.value, c.b) << int(c.bytes[0]);
        }
    }
    MIDIPacket shortPacket{};
    shortPacket.length = 2;
    shortPacket.data[0] = 0x90;
    snd_seq_event_t e;
    EXPECT_FALSE(CMIDIAlsaBackend::encode(encoder, shortPacket, e));  // a note-on needs three bytes
    // The encoder has already handled complete messages, so this also shows that no earlier status
    // byte is carried over to a packet that starts with data.
    shortPacket.data[0] = 0x40;
    EXPECT_FALSE(CMIDIAlsaBackend::encode(encoder, shortPacket, e));  // no status byte
    snd_midi_event_free(encoder);
}

// No back-end is installed here, so the driver reaches the real ALSA one.
TEST(MidiOutputAlsa, RoundTripThroughTheSequencer)
{
    CFBundleSetMainBundleIdentifier("com.example.studio");
    if (access("/dev/snd/seq", F_OK) != 0) {
        // Without the device the client cannot be made and the list holds only "Host".
        OTMIDIOutputDriver driver;
        EXPECT_EQ(driver.client, 0u);
        EXPECT_EQ(driver.outputEntries.size(), 1u);
        driver.loadByString("Anything");
        EXPECT_FALSE(driver.portOpen);
        // The skip below returns from the test, so the global identifier has to be cleared first.
        CFBundleSetMainBundleIdentifier(nullptr);
        GTEST_SKIP() << "no ALSA sequencer device";
    }
    snd_seq_t* seq = nullptr;
    // Non-blocking mode lets the read loop below end with an error code once the queue is empty,
    // instead of hanging.
    ASSERT_GE(snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK), 0);
    snd_seq_set_client_name(seq, "PleximaTestSink");
    // The write capabilities make this port a destination others can send to. It must exist before
    // the driver builds its list, where client name and port name together form the entry.
    const int inPort = snd_seq_create_simple_port(seq, "Ear", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(inPort, 0);
    {
        OTMIDIOutputDriver driver;
        ASSERT_NE(driver.client, 0u);
        driver.loadByString("PleximaTestSink Ear");
        ASSERT_TRUE(driver.portOpen);
        OTMidiOutBlock block;
        block.add(0, 0x91, 64, 90);
        block.add(0, 0xC1, 12, 0);
        block.handOver();
        driver.sendMidi(&block);

        std::vector<snd_seq_event_t> got;
        pollfd fds[4];
        const int n = snd_seq_poll_descriptors(seq, fds, 4, POLLIN);
        // The loop ends as soon as both events are in. The two-minute limit only bounds a failing
        // run, and the 20 ms poll lets it be checked regularly.
        for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             got.size() < 2 && std::chrono::steady_clock::now() < limit;) {
            poll(fds, static_cast<nfds_t>(n), 20);
            snd_seq_event_t* e = nullptr;
            // Each event is copied because the pointer refers to the sequencer's own input buffer.
            // Other types, such as connection notices, are skipped so that they don't upset the
            // count.
            while (snd_seq_event_input(seq, &e) >= 0 && e)
                if (e->type == SND_SEQ_EVENT_NOTEON || e->type == SND_SEQ_EVENT_PGMCHANGE)
                    got.push_back(*e);
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, SND_SEQ_EVENT_NOTEON);
        EXPECT_EQ(got[0].data.note.note, 64);
        EXPECT_EQ(got[1].type, SND_SEQ_EVENT_PGMCHANGE);
        EXPECT_EQ(got[1].data.control.value, 12);
        driver.loadByString("Host");
    }
    snd_seq_close(seq);
    CFBundleSetMainBundleIdentifier(nullptr);
}

}  // namespace
