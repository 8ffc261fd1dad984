#pragma once
// The in-memory back-end of the CoreMIDI stand-in, for tests: a scripted list of destinations
// (each with or without a readable name and model) and a record of the clients, ports and
// packets the program made and sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coremidi/CMIDIBackend.h"

class CMIDIMemoryBackend : public CMIDIBackend
{
public:
    struct Device
    {
        std::optional<std::string> name;   // absent: the Name property cannot be read
        std::optional<std::string> model;  // absent: the Model property cannot be read
    };
    struct Sent
    {
        MIDIPortRef port;
        MIDIEndpointRef destination;
        MIDITimeStamp time;
        std::vector<std::uint8_t> bytes;
    };

    ItemCount destinationCount() override;
    MIDIEndpointRef destination(ItemCount index) override;
    bool property(MIDIEndpointRef endpoint, Property which, std::string& text) override;
    OSStatus createClient(const std::string& name, MIDIClientRef* client) override;
    OSStatus createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port) override;
    OSStatus disposePort(MIDIPortRef port) override;
    OSStatus send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets) override;

    // The destination of the k-th device is k + 1.
    std::vector<Device> devices;
    bool failPortCreation = false;

    std::vector<std::string> clients;
    std::vector<std::string> portNames;     // port k + 1 was made with portNames[k]
    std::vector<MIDIPortRef> openPorts;
    std::vector<MIDIPortRef> disposedPorts;
    std::vector<Sent> sent;                 // one entry per MIDISend packet
    int sendCalls = 0;
};
