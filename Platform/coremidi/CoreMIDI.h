#pragma once
// A stand-in for the CoreMIDI calls the library's MIDI device output and the stand-in host's
// MIDI input make: destinations with their Name and Model properties, a client, output ports,
// packet lists and MIDISend; a destination of one's own that other programs send to. The calls
// go to a back-end: the ALSA sequencer unless a test sets another (MIDISetBackend).

#include <cstdint>

#include "corefoundation/CFString.h"

typedef std::int32_t OSStatus;
typedef std::uint32_t MIDIObjectRef;
typedef MIDIObjectRef MIDIClientRef;
typedef MIDIObjectRef MIDIPortRef;
typedef MIDIObjectRef MIDIEndpointRef;
typedef std::uint64_t MIDITimeStamp;
typedef unsigned long ItemCount;
typedef void (*MIDINotifyProc)(const void* message, void* refCon);
struct MIDIPacketList;
// What a destination of one's own does with what arrives: called on the back-end's reading
// thread (never the caller's), one message a packet; it must not call the MIDI functions.
typedef void (*MIDIReadProc)(const MIDIPacketList* packets, void* readProcRefCon, void* sourceRefCon);

enum : OSStatus {
    noErr = 0,
    kMIDIInvalidClient = -10830,
    kMIDIInvalidPort = -10831,
    kMIDIObjectNotFound = -10842,
    kMIDIUnknownProperty = -10835,
    kMIDINoConnection = -10833,
    kMIDIMsgError = -10844,
};

// One packet: its time, its byte count and the bytes of its MIDI messages.
struct MIDIPacket
{
    MIDITimeStamp timeStamp;
    std::uint16_t length;
    std::uint8_t data[256];
};

// numPackets packets one after another (MIDIPacketNext steps from one to the next).
struct MIDIPacketList
{
    std::uint32_t numPackets;
    MIDIPacket packet[1];
};

// The packet after this one in its list.
inline const MIDIPacket* MIDIPacketNext(const MIDIPacket* packet)
{
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(&packet->data[packet->length]);
    return reinterpret_cast<const MIDIPacket*>((next + 3) & ~static_cast<std::uintptr_t>(3));
}

extern const CFStringRef kMIDIPropertyName;
extern const CFStringRef kMIDIPropertyModel;

// Destinations: the outputs one can send to, in a stable order; 0 outside the range.
ItemCount MIDIGetNumberOfDestinations();
MIDIEndpointRef MIDIGetDestination(ItemCount index);
// A new string (released by the caller) with the property's text; an error status, and no
// string, when the object or the property is not there.
OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, CFStringRef property, CFStringRef* text);
OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notify, void* notifyRefCon, MIDIClientRef* client);
OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef name, MIDIPortRef* port);
OSStatus MIDIPortDispose(MIDIPortRef port);
// Sends every packet of the list from the port to the destination, now.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* packets);
// A destination of the client's own, named name, that other programs connect to and send to;
// what they send goes to readProc (with refCon) until the endpoint is disposed.
OSStatus MIDIDestinationCreate(MIDIClientRef client, CFStringRef name, MIDIReadProc readProc, void* refCon,
                               MIDIEndpointRef* destination);
// Removes a destination of one's own; its read proc is not called again once this returns.
OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint);
// The monotonic clock in nanoseconds.
std::uint64_t mach_absolute_time();

class CMIDIBackend;
// The back-end the calls above use; null restores the ALSA sequencer. The back-end must outlive
// its use.
void MIDISetBackend(CMIDIBackend* backend);
