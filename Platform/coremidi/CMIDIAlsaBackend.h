#pragma once
// The ALSA sequencer back-end of the CoreMIDI stand-in. Destinations are the writable,
// subscribable ports of other clients (the system client left out), by client and port number;
// Name is the port's name and Model its client's name. An output port is a simple readable port
// of our client, connected to a destination when it first sends there; each packet becomes one
// sequencer event through alsa-lib's MIDI event encoder, sent directly and drained. Without a
// sequencer device the client cannot be made and there are no destinations.

#include <alsa/asoundlib.h>

#include <mutex>
#include <set>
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

    ItemCount destinationCount() override;
    MIDIEndpointRef destination(ItemCount index) override;
    bool property(MIDIEndpointRef endpoint, Property which, std::string& text) override;
    OSStatus createClient(const std::string& name, MIDIClientRef* client) override;
    OSStatus createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port) override;
    OSStatus disposePort(MIDIPortRef port) override;
    OSStatus send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets) override;

private:
    // Opens the sequencer once; false when there is none.
    bool open();

    std::mutex lock;
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* encoder = nullptr;
    bool tried = false;
    std::vector<MIDIEndpointRef> destinations;
    std::set<std::pair<MIDIPortRef, MIDIEndpointRef>> connected;
};
