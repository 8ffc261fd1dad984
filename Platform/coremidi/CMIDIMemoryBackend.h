#pragma once
// The in-memory back-end of the CoreMIDI stand-in, for tests: a scripted list of destinations
// (each with or without a readable name and model), a record of the clients, ports and packets
// the program made and sent, and the program's own destinations, to which a test sends as
// another program would.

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
    OSStatus createDestination(MIDIClientRef client, const std::string& name, MIDIReadProc readProc, void* refCon,
                               MIDIEndpointRef* destination) override;
    OSStatus disposeEndpoint(MIDIEndpointRef endpoint) override;

    // Another program sends these bytes (one message) to a destination of the program's own:
    // one packet to its read proc, on the caller's thread. False when no such destination is open.
    bool receive(MIDIEndpointRef destination, const std::vector<std::uint8_t>& bytes);

    // The destination of the k-th device is k + 1.
    std::vector<Device> devices;
    bool failPortCreation = false;
    bool failClientCreation = false;  // a machine without MIDI

    struct OwnDestination
    {
        std::string name;
        MIDIReadProc readProc;
        void* refCon;
        bool open;
    };
    // The program's own destinations: the k-th is endpoint kOwnDestinationBase + k.
    static constexpr MIDIEndpointRef kOwnDestinationBase = 0x10000;
    std::vector<OwnDestination> ownDestinations;

    std::vector<std::string> clients;
    std::vector<std::string> portNames;     // port k + 1 was made with portNames[k]
    std::vector<MIDIPortRef> openPorts;
    std::vector<MIDIPortRef> disposedPorts;
    std::vector<Sent> sent;                 // one entry per MIDISend packet
    int sendCalls = 0;
};
