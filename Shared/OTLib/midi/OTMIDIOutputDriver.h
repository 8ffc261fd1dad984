#pragma once
// MIDI device output. MIDIOutputList lists the outputs a user can pick: "Host" first, then one
// entry per system MIDI destination, named after the device's model and name. OTMIDIOutputDriver
// selects one of them by name, opens an output port for a device and sends blocks of events to
// it. Both stay off inside hosts whose bundle identifier contains "FXpansion".
//
// sendMidi makes a system call per event: call it from a thread of its own, never from the
// audio thread. One thread sends at a time (the packet list is process-wide).

#include <cstdint>
#include <vector>

#include "coremidi/CoreMIDI.h"

class OTMidiOutBlock;

struct OTMidiOutputEntry
{
    static constexpr int kNameCapacity = 128;

    char name[kNameCapacity] = {};  // at most 127 characters
    std::uint32_t isHost = 0;       // 1 for the "Host" entry
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    // The system destination this entry stands for: list positions stop matching destination
    // numbers once a destination without a readable name is left out.
    ItemCount destinationIndex = 0;
};

class MIDIOutputList
{
public:
    static constexpr const char* kHostName = "Host";

    MIDIOutputList();

    // Rebuilds the list from the system's destinations (nothing while the output is off).
    void BuildList();

    std::vector<OTMidiOutputEntry> outputEntries;
    bool outputOff = false;

protected:
    // False when the main bundle or its identifier is missing; otherwise off tells whether the
    // host switches MIDI output off.
    static bool hostTest(bool& off);
};

class OTMIDIOutputDriver : public MIDIOutputList
{
public:
    static constexpr const char* kClientName = "OTMidiClient";

    OTMIDIOutputDriver();

    // Selects the output of that name: "Host", or a device, whose port is opened. A port opened
    // before is disposed first; a device whose port cannot be opened leaves "Host" selected.
    void loadByString(const char* name);
    const char* getDriverName() const { return driverName; }
    char* getDriverNamePtr() { return driverName; }
    // Disposes the open port; the output keeps its name but sends nothing until selected again.
    void disconnectCurrentDriver();
    // Sends each MIDI event of the block as its own three-byte packet, while a port is open.
    void sendMidi(OTMidiOutBlock* block);

    MIDIClientRef client = 0;
    MIDIEndpointRef destination = 0;
    MIDIPortRef port = 0;
    char driverName[OTMidiOutputEntry::kNameCapacity] = {};
    bool portOpen = false;
    float currentEntry = 0.0f;
    bool driverOff = false;
};
