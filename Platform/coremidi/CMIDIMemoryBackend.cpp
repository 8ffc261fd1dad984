/*
 * Keeps the whole MIDI setup in plain vectors and hands out positions in them as handles: counted
 * from 1 for devices, clients and ports, from kOwnDestinationBase for the program's own
 * destinations. The code here only appends clients, port names and own destinations, so a handle
 * is not given out twice and keeps its meaning after a dispose. Ports and own destinations need a
 * client made before them, and receive() reaches a read proc only while its destination is open.
 */
#include "coremidi/CMIDIMemoryBackend.h"

#include <algorithm>

ItemCount CMIDIMemoryBackend::destinationCount()
{
    return devices.size();
}

MIDIEndpointRef CMIDIMemoryBackend::destination(ItemCount index)
{
    // With two devices, index 1 gives endpoint 2 and index 2 gives 0, which property() refuses.
    return index < devices.size() ? static_cast<MIDIEndpointRef>(index + 1) : 0;
}

bool CMIDIMemoryBackend::property(MIDIEndpointRef endpoint, Property which, std::string& text)
{
    // 0 has to be refused first: endpoint - 1 below would wrap to a huge index.
    if (endpoint == 0 || endpoint > devices.size())
        return false;
    const Device& device = devices[endpoint - 1];
    const std::optional<std::string>& value = which == Property::Name ? device.name : device.model;
    if (!value)
        return false;
    text = *value;
    return true;
}

OSStatus CMIDIMemoryBackend::createClient(const std::string& name, MIDIClientRef* client)
{
    if (failClientCreation)
        return kMIDIInvalidClient;
    clients.push_back(name);
    *client = static_cast<MIDIClientRef>(clients.size());
    return noErr;
}

OSStatus CMIDIMemoryBackend::createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port)
{
    // A scripted failure and an unknown client give the same status; nothing is recorded and *port
    // keeps its old value.
    if (failPortCreation || client == 0 || client > clients.size())
        return kMIDIInvalidClient;
    portNames.push_back(name);
    *port = static_cast<MIDIPortRef>(portNames.size());
    openPorts.push_back(*port);
    return noErr;
}

OSStatus CMIDIMemoryBackend::disposePort(MIDIPortRef port)
{
    const auto open = std::find(openPorts.begin(), openPorts.end(), port);
    // A second dispose of the same port ends here, because the first one erased it from openPorts.
    if (open == openPorts.end())
        return kMIDIInvalidPort;
    openPorts.erase(open);
    disposedPorts.push_back(port);
    return noErr;
}

OSStatus CMIDIMemoryBackend::send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets)
{
    // Counts calls, not packets: one list of three packets raises sendCalls by one and adds three
    // entries to sent, each with its own copy of the bytes.
    ++sendCalls;
    const MIDIPacket* packet = &packets.packet[0];
    for (std::uint32_t k = 0; k < packets.numPackets; ++k, packet = MIDIPacketNext(packet))
        sent.push_back({port, destination, packet->timeStamp,
                        std::vector<std::uint8_t>(packet->data, packet->data + std::min<int>(packet->length, 256))});
    return noErr;
}

OSStatus CMIDIMemoryBackend::createDestination(MIDIClientRef client, const std::string& name, MIDIReadProc readProc,
                                               void* refCon, MIDIEndpointRef* destination)
{
    if (client == 0 || client > clients.size())
        return kMIDIInvalidClient;
    ownDestinations.push_back({name, readProc, refCon, true});
    *destination = kOwnDestinationBase + static_cast<MIDIEndpointRef>(ownDestinations.size() - 1);
    return noErr;
}

OSStatus CMIDIMemoryBackend::disposeEndpoint(MIDIEndpointRef endpoint)
{
    // Below the base this unsigned subtraction wraps, so the endpoint itself is compared too.
    // Endpoint 0x10001 gives k = 1.
    const size_t k = endpoint - kOwnDestinationBase;
    if (endpoint < kOwnDestinationBase || k >= ownDestinations.size() || !ownDestinations[k].open)
        return kMIDIObjectNotFound;
    // The entry is closed but not erased; erasing it would shift the endpoints of the destinations
    // made after it.
    ownDestinations[k].open = false;
    return noErr;
}

bool CMIDIMemoryBackend::receive(MIDIEndpointRef destination, const std::vector<std::uint8_t>& bytes)
{
    const size_t k = destination - kOwnDestinationBase;
    if (destination < kOwnDestinationBase || k >= ownDestinations.size() || !ownDestinations[k].open)
        return false;
    MIDIPacketList list{};
    list.numPackets = 1;
    list.packet[0].timeStamp = mach_absolute_time();
    // A message of 300 bytes is cut to the first 256, the room in one packet.
    list.packet[0].length = static_cast<std::uint16_t>(std::min<size_t>(bytes.size(), sizeof(list.packet[0].data)));
    std::copy(bytes.begin(), bytes.begin() + list.packet[0].length, list.packet[0].data);
    // The list lives on this stack frame, so the read proc must copy whatever it wants to keep.
    ownDestinations[k].readProc(&list, ownDestinations[k].refCon, nullptr);
    return true;
}
