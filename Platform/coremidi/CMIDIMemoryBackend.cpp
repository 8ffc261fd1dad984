#include "coremidi/CMIDIMemoryBackend.h"

#include <algorithm>

ItemCount CMIDIMemoryBackend::destinationCount()
{
    return devices.size();
}

MIDIEndpointRef CMIDIMemoryBackend::destination(ItemCount index)
{
    return index < devices.size() ? static_cast<MIDIEndpointRef>(index + 1) : 0;
}

bool CMIDIMemoryBackend::property(MIDIEndpointRef endpoint, Property which, std::string& text)
{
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
    clients.push_back(name);
    *client = static_cast<MIDIClientRef>(clients.size());
    return noErr;
}

OSStatus CMIDIMemoryBackend::createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port)
{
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
    if (open == openPorts.end())
        return kMIDIInvalidPort;
    openPorts.erase(open);
    disposedPorts.push_back(port);
    return noErr;
}

OSStatus CMIDIMemoryBackend::send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets)
{
    ++sendCalls;
    const MIDIPacket* packet = &packets.packet[0];
    for (std::uint32_t k = 0; k < packets.numPackets; ++k, packet = MIDIPacketNext(packet))
        sent.push_back({port, destination, packet->timeStamp,
                        std::vector<std::uint8_t>(packet->data, packet->data + std::min<int>(packet->length, 256))});
    return noErr;
}
