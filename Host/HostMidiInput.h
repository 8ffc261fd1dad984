#pragma once
// The MIDI plexima-host gives a running instance, block by block on the audio thread, through the
// adapter's MIDI input node: the due messages of a timed list (its times counted from the first
// block) and what other programs sent to the host's sequencer input port since the block before.
// The port's messages come on the MIDI back-end's reading thread and reach the audio thread
// through a lock-free queue.

#include <boost/lockfree/spsc_queue.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "HostMidiList.h"
#include "OTLib/plugin/OTMidiOutBlock.h"
#include "aax/AAX_CMidiPacket.h"
#include "coremidi/CoreMIDI.h"

class AAXHostMIDINode;

namespace host {

// The most MIDI messages a process call hands the plug-in: its adapter takes no more in one call
// and drops the rest unsaid, so the host keeps the others for the calls after.
constexpr size_t kMidiPerCall = OTMidiOutBlock::kCapacity;

// Appends to block the list's messages from next on that fall in the block of frames starting
// at firstFrame (counted from the first block) at the rate, each at its sample in the block (one
// already due at the block's first sample), while block holds fewer than kMidiPerCall; answers
// the index of the first message left. A due message that found no room stays for the next
// block, whose first sample is the earliest the plug-in can still take it. Allocates nothing
// while block has room.
size_t takeDueMidi(const std::vector<TimedMidi>& list, size_t next, uint64_t firstFrame, int32_t frames, double rate,
                   std::vector<AAX_CMidiPacket>& block);

// For a host free to cut its blocks, after takeDueMidi: when a message due in the block found no
// room, the frames up to its sample, so that it starts the next block at its own time; the
// messages taken for that sample and later go back to the list (next and block step back).
// Otherwise, and when that message is due at the block's first sample, frames as they were.
int32_t framesBeforeMidiLeft(const std::vector<TimedMidi>& list, size_t& next, uint64_t firstFrame, int32_t frames,
                             double rate, std::vector<AAX_CMidiPacket>& block);

class HostMidiInput {
public:
    // Port messages waiting for the audio thread; beyond this, more are dropped.
    static constexpr size_t kQueueCapacity = 1024;

    explicit HostMidiInput(std::vector<TimedMidi> list);
    ~HostMidiInput();
    HostMidiInput(const HostMidiInput&) = delete;
    HostMidiInput& operator=(const HostMidiInput&) = delete;

    // Opens the sequencer input port port of a client named client; false when the machine
    // has no sequencer (or it refuses the port).
    bool openPort(const std::string& client, const std::string& port);

    // Audio thread: the node's packets for the next block of frames at the rate: the port's
    // channel messages at the block's start, then the list's that fall in the block, at most
    // kMidiPerCall in all (the rest waits for the next block). No allocation, no lock, no system
    // call.
    void feed(AAXHostMIDINode& node, int32_t frames, double rate);

    // Audio thread, after feed: whether the block held a program change. No allocation, no lock.
    bool fedProgramChange() const;

    // The list's messages fed so far (read once the audio thread has ended).
    size_t listFed() const { return next; }
    size_t listSize() const { return list.size(); }

private:
    static void received(const MIDIPacketList* packets, void* self, void* source);

    std::vector<TimedMidi> list;
    size_t next = 0;
    uint64_t position = 0;  // frames fed since the first block
    std::vector<AAX_CMidiPacket> block;
    boost::lockfree::spsc_queue<AAX_CMidiPacket, boost::lockfree::capacity<kQueueCapacity>> arrived;
    MIDIClientRef client = 0;
    MIDIEndpointRef port = 0;
};

}  // namespace host
