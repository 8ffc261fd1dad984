#include "coremidi/CMIDIAlsaBackend.h"

namespace {

constexpr unsigned int kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// An endpoint names a client and a port; 0 is none.
MIDIEndpointRef endpointOf(int client, int port)
{
    return static_cast<MIDIEndpointRef>(((client & 0xFF) << 8 | (port & 0xFF)) + 1);
}

int clientOf(MIDIEndpointRef endpoint)
{
    return static_cast<int>((endpoint - 1) >> 8) & 0xFF;
}

int portOf(MIDIEndpointRef endpoint)
{
    return static_cast<int>(endpoint - 1) & 0xFF;
}

}  // namespace

CMIDIAlsaBackend::~CMIDIAlsaBackend()
{
    if (encoder)
        snd_midi_event_free(encoder);
    if (seq)
        snd_seq_close(seq);
}

int CMIDIAlsaBackend::messageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF0:
    case 0xF4:
    case 0xF5:
    case 0xF7:
        return 0;
    default:
        return 1;
    }
}

bool CMIDIAlsaBackend::encode(snd_midi_event_t* encoder, const MIDIPacket& packet, snd_seq_event_t& event)
{
    if (!encoder || packet.length == 0)
        return false;
    const int length = messageLength(packet.data[0]);
    if (length == 0 || length > packet.length)
        return false;
    snd_seq_ev_clear(&event);
    snd_midi_event_reset_encode(encoder);
    const long used = snd_midi_event_encode(encoder, packet.data, length, &event);
    return used == length && event.type != SND_SEQ_EVENT_NONE;
}

bool CMIDIAlsaBackend::open()
{
    if (tried)
        return seq != nullptr;
    tried = true;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
        seq = nullptr;
        return false;
    }
    if (snd_midi_event_new(16, &encoder) < 0) {
        snd_seq_close(seq);
        seq = nullptr;
        encoder = nullptr;
        return false;
    }
    return true;
}

ItemCount CMIDIAlsaBackend::destinationCount()
{
    std::lock_guard<std::mutex> guard(lock);
    destinations.clear();
    if (!open())
        return 0;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == SND_SEQ_CLIENT_SYSTEM || id == self)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned int caps = snd_seq_port_info_get_capability(port);
            if ((caps & kWritable) == kWritable && !(caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                destinations.push_back(endpointOf(id, snd_seq_port_info_get_port(port)));
        }
    }
    return destinations.size();
}

MIDIEndpointRef CMIDIAlsaBackend::destination(ItemCount index)
{
    std::lock_guard<std::mutex> guard(lock);
    return index < destinations.size() ? destinations[index] : 0;
}

bool CMIDIAlsaBackend::property(MIDIEndpointRef endpoint, Property which, std::string& text)
{
    std::lock_guard<std::mutex> guard(lock);
    if (endpoint == 0 || !open())
        return false;
    if (which == Property::Name) {
        snd_seq_port_info_t* port = nullptr;
        snd_seq_port_info_alloca(&port);
        if (snd_seq_get_any_port_info(seq, clientOf(endpoint), portOf(endpoint), port) < 0)
            return false;
        text = snd_seq_port_info_get_name(port);
        return true;
    }
    snd_seq_client_info_t* client = nullptr;
    snd_seq_client_info_alloca(&client);
    if (snd_seq_get_any_client_info(seq, clientOf(endpoint), client) < 0)
        return false;
    text = snd_seq_client_info_get_name(client);
    return true;
}

OSStatus CMIDIAlsaBackend::createClient(const std::string& name, MIDIClientRef* client)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!open())
        return kMIDIInvalidClient;
    snd_seq_set_client_name(seq, name.c_str());
    *client = static_cast<MIDIClientRef>(snd_seq_client_id(seq) + 1);
    return noErr;
}

OSStatus CMIDIAlsaBackend::createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!seq || client != static_cast<MIDIClientRef>(snd_seq_client_id(seq) + 1))
        return kMIDIInvalidClient;
    const int id = snd_seq_create_simple_port(seq, name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (id < 0)
        return kMIDIInvalidPort;
    *port = static_cast<MIDIPortRef>(id + 1);
    return noErr;
}

OSStatus CMIDIAlsaBackend::disposePort(MIDIPortRef port)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!seq || port == 0 || snd_seq_delete_simple_port(seq, static_cast<int>(port - 1)) < 0)
        return kMIDIInvalidPort;
    for (auto it = connected.begin(); it != connected.end();)
        it = it->first == port ? connected.erase(it) : std::next(it);
    return noErr;
}

OSStatus CMIDIAlsaBackend::send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!seq || port == 0)
        return kMIDIInvalidPort;
    if (destination == 0)
        return kMIDIObjectNotFound;
    const int source = static_cast<int>(port - 1);
    if (connected.insert({port, destination}).second &&
        snd_seq_connect_to(seq, source, clientOf(destination), portOf(destination)) < 0) {
        connected.erase({port, destination});
        return kMIDINoConnection;
    }
    const MIDIPacket* packet = &packets.packet[0];
    for (std::uint32_t k = 0; k < packets.numPackets; ++k, packet = MIDIPacketNext(packet)) {
        snd_seq_event_t event;
        if (!encode(encoder, *packet, event))
            continue;
        snd_seq_ev_set_source(&event, source);
        snd_seq_ev_set_dest(&event, clientOf(destination), portOf(destination));
        snd_seq_ev_set_direct(&event);
        if (snd_seq_event_output(seq, &event) < 0)
            return kMIDIMsgError;
    }
    return snd_seq_drain_output(seq) < 0 ? kMIDIMsgError : noErr;
}
