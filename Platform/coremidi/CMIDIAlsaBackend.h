#pragma once
// The ALSA sequencer back-end of the CoreMIDI stand-in. Destinations are the writable,
// subscribable ports of other clients (the system client left out), by client and port number;
// Name is the port's name and Model its client's name. An output port is a simple readable port
// of our client, connected to a destination when it first sends there; each packet becomes one
// sequencer event through alsa-lib's MIDI event encoder, sent directly and drained. A destination
// of our own is a writable, subscribable port of our client (what `aconnect` connects to); a
// thread of the back-end's reads what arrives there and hands each message, decoded by the
// encoder's counterpart, to the port's read proc. Without a sequencer device the client cannot
// be made and there are no destinations.

#include <alsa/asoundlib.h>

#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "coremidi/CMIDIBackend.h"

class CMIDIAlsaBackend : public CMIDIBackend
{
public:
    CMIDIAlsaBackend() = default;
    ~CMIDIAlsaBackend() override;
    CMIDIAlsaBackend(const CMIDIAlsaBackend&) = delete;
    CMIDIAlsaBackend& operator=(const CMIDIAlsaBackend&) = delete;

    // The bytes of one MIDI message starting with this status byte; 0 for a data byte and for
    // system-exclusive bytes, which a packet of this port does not carry.
    static int messageLength(std::uint8_t status);
    // The sequencer event of the packet's first message, the bytes beyond its length ignored;
    // false when the packet holds no whole message.
    static bool encode(snd_midi_event_t* encoder, const MIDIPacket& packet, snd_seq_event_t& event);
    // The MIDI message of a sequencer event, its status byte always written (no running
    // status); false for an event that is no MIDI message or one of more than three bytes
    // (system exclusive).
    static bool decode(snd_midi_event_t* decoder, const snd_seq_event_t& event, MIDIPacket& packet);

    ItemCount destinationCount() override;
    MIDIEndpointRef destination(ItemCount index) override;
    bool property(MIDIEndpointRef endpoint, Property which, std::string& text) override;
    OSStatus createClient(const std::string& name, MIDIClientRef* client) override;
    OSStatus createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port) override;
    OSStatus disposePort(MIDIPortRef port) override;
    OSStatus send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets) override;
    OSStatus createDestination(MIDIClientRef client, const std::string& name, MIDIReadProc readProc, void* refCon,
                               MIDIEndpointRef* destination) override;
    OSStatus disposeEndpoint(MIDIEndpointRef endpoint) override;

private:
    struct Receiver
    {
        int port;
        MIDIReadProc readProc;
        void* refCon;
    };

    // Opens the sequencer once; false when there is none.
    bool open();
    // The reading thread: takes what arrives until a byte comes on the stop descriptor.
    void readEvents(int stop);
    // Ends the reading thread (with no receiver left); not under the locks.
    void stopReading();

    std::mutex lock;
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* encoder = nullptr;
    bool tried = false;
    std::vector<MIDIEndpointRef> destinations;
    std::set<std::pair<MIDIPortRef, MIDIEndpointRef>> connected;

    // The read procs of our own destinations; held while one is called, so that a disposed
    // destination's proc is never called after the disposal.
    std::mutex receiversLock;
    std::vector<Receiver> receivers;
    snd_midi_event_t* decoder = nullptr;  // the reading thread's
    std::thread reader;
    int wake[2] = {-1, -1};  // a byte on wake[1] ends the reading thread
};
