/*
 * Sends and receives MIDI through a single ALSA sequencer client, opened by the first call that
 * needs it. Outgoing packets are encoded to events and drained within the sending call. Incoming
 * events are read by one thread, which starts with the first destination of our own and ends with
 * the last; it decodes a batch under lock, then calls the read procs under receiversLock. lock
 * guards the sequencer handle, the coders and the cached tables, and where both mutexes are held
 * it is taken first. Creating ports or sending does not open the sequencer, so a client has to be
 * created before.
 */
#include "coremidi/CMIDIAlsaBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Both bits are needed: one permits writing to the port, the other lets a client subscribe to it
// for writing.
constexpr unsigned int kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// An endpoint names a client and a port; 0 is none.
MIDIEndpointRef endpointOf(int client, int port)
{
    // Client 128, port 0 gives 128 * 256 + 0 + 1 = 32769; the added 1 keeps client 0, port 0 apart
    // from the value for none.
    return static_cast<MIDIEndpointRef>(((client & 0xFF) << 8 | (port & 0xFF)) + 1);
}

int clientOf(MIDIEndpointRef endpoint)
{
    // Undoes endpointOf: 32769 - 1 = 32768, and 32768 >> 8 = 128. Callers rule out 0 first, since
    // it would come out as client 255, port 255.
    return static_cast<int>((endpoint - 1) >> 8) & 0xFF;
}

int portOf(MIDIEndpointRef endpoint)
{
    return static_cast<int>(endpoint - 1) & 0xFF;
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

CMIDIAlsaBackend::~CMIDIAlsaBackend()
{
    // The reading thread uses seq and decoder, so it has to be joined before either is freed.
    // stopReading also takes the pipe away with the thread; the loop below closes a pipe that was
    // made without a thread being started.
    stopReading();
    for (int end : wake)
        if (end >= 0)
            ::close(end);
    if (decoder)
        snd_midi_event_free(decoder);
    if (encoder)
        snd_midi_event_free(encoder);
    if (seq)
        snd_seq_close(seq);
}

int CMIDIAlsaBackend::messageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    // The mask singles out 0xC0 to 0xDF, program change and channel pressure, with one data byte:
    // 0xC5 & 0xE0 is 0xC0, so 2, while 0x90 & 0xE0 is 0x80, so 3.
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
    // A message cut short is refused here, so the encoder is not left waiting for the missing
    // bytes.
    if (length == 0 || length > packet.length)
        return false;
    snd_seq_ev_clear(&event);
    // The encoder is shared by all sends; the reset drops any state left by an earlier message.
    snd_midi_event_reset_encode(encoder);
    const long used = snd_midi_event_encode(encoder, packet.data, length, &event);
    // A type still at NONE means the bytes did not complete an event, even if all were consumed.
    return used == length && event.type != SND_SEQ_EVENT_NONE;
}

bool CMIDIAlsaBackend::decode(snd_midi_event_t* decoder, const snd_seq_event_t& event, MIDIPacket& packet)
{
    if (!decoder || event.type == SND_SEQ_EVENT_SYSEX)
        return false;
    snd_midi_event_reset_decode(decoder);
    unsigned char bytes[16];
    // Fails for events with no MIDI form, such as the notices of ports being connected; these are
    // dropped without being reported.
    const long length = snd_midi_event_decode(decoder, bytes, sizeof(bytes), &event);
    if (length <= 0 || length > 3)
        return false;
    std::copy(bytes, bytes + length, packet.data);
    packet.length = static_cast<std::uint16_t>(length);
    return true;
}

// Takes no lock itself: callers already hold it, and the mutex is not recursive. The result of the
// first attempt stands for the object's lifetime, so a failure is not retried.
bool CMIDIAlsaBackend::open()
{
    if (tried)
        return seq != nullptr;
    tried = true;
    // alsa-lib writes a failed open to stderr; the caller says it in words of its own.
    const snd_lib_error_handler_t previous = snd_lib_error;
    // The handler is global to alsa-lib, so it is replaced just for this one call and put back
    // whether or not the open succeeds.
    snd_lib_error_set_handler(ignoreAlsaError);
    const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
    snd_lib_error_set_handler(previous);
    if (opened < 0) {
        seq = nullptr;
        return false;
    }
    // Without an encoder nothing could be sent, so the sequencer is closed again and seq left
    // null, which later calls treat the same as having no device.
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
    // The list is rebuilt on each call, and destination() indexes this snapshot. Clearing before
    // open() leaves it empty when there is no sequencer.
    destinations.clear();
    if (!open())
        return 0;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries return the next number above the one given, so -1 makes clients, and below them
    // ports, start from 0.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Skipping our own client keeps the destinations made by createDestination out of the
        // list.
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
    // An index past the last count's list, or any index before the first count, gives 0.
    return index < destinations.size() ? destinations[index] : 0;
}

bool CMIDIAlsaBackend::property(MIDIEndpointRef endpoint, Property which, std::string& text)
{
    std::lock_guard<std::mutex> guard(lock);
    if (endpoint == 0 || !open())
        return false;
    // Asks the sequencer afresh rather than the cached list, so an endpoint that has gone gives
    // false and leaves text untouched. Any property other than Name is answered with the client's
    // name.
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
    // There is one sequencer client per back-end, so a second call renames it and returns the same
    // reference. That reference is the client number plus 1, which the port-making calls compare
    // against.
    snd_seq_set_client_name(seq, name.c_str());
    *client = static_cast<MIDIClientRef>(snd_seq_client_id(seq) + 1);
    return noErr;
}

OSStatus CMIDIAlsaBackend::createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!seq || client != static_cast<MIDIClientRef>(snd_seq_client_id(seq) + 1))
        return kMIDIInvalidClient;
    // The readable capabilities let other clients subscribe to what this port sends. Port numbers
    // start at 0, so the reference is the number plus 1, leaving 0 to mean none.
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
    // A later port may be given the same number; a pair left here would make send() believe it was
    // connected already and skip the connection.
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
    // The insertion succeeds just the first time a pair is seen, so later sends skip the connect.
    // If connecting fails the pair is taken out again, and the next send retries.
    if (connected.insert({port, destination}).second &&
        snd_seq_connect_to(seq, source, clientOf(destination), portOf(destination)) < 0) {
        connected.erase({port, destination});
        return kMIDINoConnection;
    }
    const MIDIPacket* packet = &packets.packet[0];
    for (std::uint32_t k = 0; k < packets.numPackets; ++k, packet = MIDIPacketNext(packet)) {
        snd_seq_event_t event;
        // A packet without a whole message is skipped and does not fail the rest of the list.
        if (!encode(encoder, *packet, event))
            continue;
        snd_seq_ev_set_source(&event, source);
        snd_seq_ev_set_dest(&event, clientOf(destination), portOf(destination));
        // Direct events bypass the sequencer's queues, so the packets' time stamps play no part in
        // when they go out.
        snd_seq_ev_set_direct(&event);
        if (snd_seq_event_output(seq, &event) < 0)
            return kMIDIMsgError;
    }
    // Output so far may sit in alsa-lib's buffer; draining passes it to the sequencer before the
    // call returns.
    return snd_seq_drain_output(seq) < 0 ? kMIDIMsgError : noErr;
}

OSStatus CMIDIAlsaBackend::createDestination(MIDIClientRef client, const std::string& name, MIDIReadProc readProc,
                                             void* refCon, MIDIEndpointRef* destination)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!seq || client != static_cast<MIDIClientRef>(snd_seq_client_id(seq) + 1))
        return kMIDIInvalidClient;
    // Made with the first destination and then kept, even after the reading thread has ended,
    // until the destructor frees it.
    if (!decoder) {
        if (snd_midi_event_new(16, &decoder) < 0) {
            decoder = nullptr;
            return kMIDIMsgError;
        }
        snd_midi_event_no_status(decoder, 1);
    }
    // A pipe left by an earlier call that failed to make its port is used again; stopReading
    // resets both ends to -1, so a new thread gets a new pipe.
    if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC) != 0) {
        wake[0] = wake[1] = -1;
        return kMIDIMsgError;
    }
    const int id = snd_seq_create_simple_port(seq, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (id < 0)
        return kMIDIInvalidPort;
    {
        // The port already exists, but an event sent to it meanwhile is not lost: the reading
        // thread needs lock to fetch it, and by then the receiver is listed.
        std::lock_guard<std::mutex> held(receiversLock);
        receivers.push_back({id, readProc, refCon});
    }
    // The thread reads the sequencer's descriptors under the lock held here, so it starts
    // once this call is done.
    if (!reader.joinable())
        reader = std::thread(&CMIDIAlsaBackend::readEvents, this, wake[0]);
    *destination = endpointOf(snd_seq_client_id(seq), id);
    return noErr;
}

OSStatus CMIDIAlsaBackend::disposeEndpoint(MIDIEndpointRef endpoint)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!seq || endpoint == 0 || clientOf(endpoint) != snd_seq_client_id(seq))
            return kMIDIObjectNotFound;
        // Waits for a batch being delivered to finish. Messages already read for this port but not
        // yet handed over then find no receiver and are dropped.
        std::lock_guard<std::mutex> held(receiversLock);
        const auto found = std::find_if(receivers.begin(), receivers.end(),
                                        [&](const Receiver& r) { return r.port == portOf(endpoint); });
        if (found == receivers.end())
            return kMIDIObjectNotFound;
        receivers.erase(found);
        snd_seq_delete_simple_port(seq, portOf(endpoint));
        last = receivers.empty();
    }
    // Done after both locks are released, because stopReading takes lock itself and joins a thread
    // that may be waiting for either.
    if (last)
        stopReading();
    return noErr;
}

void CMIDIAlsaBackend::stopReading()
{
    std::thread ending;
    int ends[2] = {-1, -1};
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reader.joinable())
            return;
        // Thread and pipe leave the members together under the lock, so one caller alone joins
        // this thread and a second call finds nothing to stop.
        ending = std::move(reader);
        std::swap(ends, wake);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(ends[1], &byte, 1);
    // Joined without lock, which the thread may need to finish its round. The pipe is closed after
    // that, as the thread polls its read end until it returns.
    ending.join();
    ::close(ends[0]);
    ::close(ends[1]);
}

void CMIDIAlsaBackend::readEvents(int stop)
{
    std::vector<pollfd> descriptors(1);
    // Slot 0 is the stop pipe and the sequencer's descriptors follow from 1, which is why the loop
    // over them below starts at 1.
    descriptors[0] = {stop, POLLIN, 0};
    {
        std::lock_guard<std::mutex> guard(lock);
        // A negative error code becomes 0 here; cast to size_t unchanged it would ask for an
        // enormous vector.
        const int count = std::max(0, snd_seq_poll_descriptors_count(seq, POLLIN));
        descriptors.resize(1 + static_cast<size_t>(count));
        snd_seq_poll_descriptors(seq, descriptors.data() + 1, static_cast<unsigned int>(count), POLLIN);
    }
    std::vector<std::pair<int, MIDIPacket>> arrived;
    for (;;) {
        if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the input, so a stop wins over events that are ready at the same time;
        // those stay unread.
        if (descriptors[0].revents != 0)
            return;
        bool input = false;
        for (size_t k = 1; k < descriptors.size(); ++k) {
            // These conditions persist, so polling again would return at once and spin; the thread
            // ends instead.
            if (descriptors[k].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            input = input || (descriptors[k].revents & POLLIN) != 0;
        }
        if (!input)
            continue;
        arrived.clear();
        {
            std::lock_guard<std::mutex> guard(lock);
            // The first read takes what the device holds (there is some: it polled ready);
            // the further ones only what that read buffered, so none of them waits.
            do {
                snd_seq_event_t* event = nullptr;
                if (snd_seq_event_input(seq, &event) < 0 || !event)
                    break;
                MIDIPacket packet{};
                if (decode(decoder, *event, packet)) {
                    // The stamp is the time of reading, so messages that waited in one batch get
                    // nearly the same time.
                    packet.timeStamp = mach_absolute_time();
                    arrived.emplace_back(event->dest.port, packet);
                }
            } while (snd_seq_event_input_pending(seq, 0) > 0);
        }
        // lock is free again by now, so delivery does not itself hold up sending. receiversLock
        // stays held through the calls: a read proc must not create or dispose a destination here,
        // since both take that mutex and would wait for themselves.
        std::lock_guard<std::mutex> held(receiversLock);
        for (const auto& [port, packet] : arrived) {
            for (const Receiver& receiver : receivers) {
                if (receiver.port != port)
                    continue;
                // Each message goes out in a list of its own, in order of arrival. The list lives
                // on this stack, so a read proc has to copy whatever it wants to keep.
                MIDIPacketList list{};
                list.numPackets = 1;
                list.packet[0] = packet;
                receiver.readProc(&list, receiver.refCon, nullptr);
            }
        }
    }
}
