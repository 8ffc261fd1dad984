#pragma once
// The back-end behind the CoreMIDI stand-in: the ALSA sequencer, or the in-memory one of tests.

#include <string>

#include "coremidi/CoreMIDI.h"

class CMIDIBackend
{
public:
    enum class Property { Name, Model };

    virtual ~CMIDIBackend() = default;

    // Counts the destinations afresh; destination(k) then names the k-th (0 outside).
    virtual ItemCount destinationCount() = 0;
    virtual MIDIEndpointRef destination(ItemCount index) = 0;
    // False when the endpoint or its property is not there.
    virtual bool property(MIDIEndpointRef endpoint, Property which, std::string& text) = 0;
    virtual OSStatus createClient(const std::string& name, MIDIClientRef* client) = 0;
    virtual OSStatus createOutputPort(MIDIClientRef client, const std::string& name, MIDIPortRef* port) = 0;
    virtual OSStatus disposePort(MIDIPortRef port) = 0;
    virtual OSStatus send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& packets) = 0;
    virtual OSStatus createDestination(MIDIClientRef client, const std::string& name, MIDIReadProc readProc, void* refCon,
                                       MIDIEndpointRef* destination) = 0;
    virtual OSStatus disposeEndpoint(MIDIEndpointRef endpoint) = 0;
};
