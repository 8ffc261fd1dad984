#pragma once
// The MIDI plexima-host gives a running instance, call by call on the audio thread, through the
// adapter's MIDI input node: the due messages of a timed list (its times counted from the first
// call) and what other programs sent to the host's sequencer input port since the call before.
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

// Appends to block the list's messages from next on for one process call that starts at
// firstFrame (counted from the first call) and spans at most frames at the rate, each at its
// sample in the call (one already due at the call's first sample), while block holds fewer than
// kMidiPerCall; next moves past them. Answers the call's frames: when a message due within them
// found no room, the call ends before its sample, which starts the next call (the messages taken
// for that sample and later go back to the list); when it was due at the call's first sample or
// before, the call is 1 sample long, so that each kMidiPerCall due together cost one sample.
// frames 0 is a call of no samples, which takes what was due before firstFrame. Allocates
// nothing while block has room.
int32_t takeCallMidi(const std::vector<TimedMidi>& list, size_t& next, uint64_t firstFrame, int32_t frames, double rate,
                     std::vector<AAX_CMidiPacket>& block);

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

    // Audio thread: the node's packets for the next process call, of at most frames at the rate:
    // the port's channel messages at the call's start, then the list's due in the call, at most
    // kMidiPerCall in all; answers the call's frames, cut as takeCallMidi cuts them (and to 1
    // sample while the port holds more than the call took), so that what finds no room comes
    // in the next call at its own sample or a few samples on. No allocation, no lock, no system
    // call.
    int32_t feed(AAXHostMIDINode& node, int32_t frames, double rate);

    // Audio thread, after feed: tells the number of each program change of the call, in their
    // order (the plug-in keeps the last). No allocation, no lock.
    template <typename Told>
    void forEachFedProgram(Told told) const
    {
        for (const AAX_CMidiPacket& packet : block)
            if (isProgramChange(packet))
                told(static_cast<int>(packet.mData[1]));
    }

    // The list's messages fed so far (read once the audio thread has ended).
    size_t listFed() const { return next; }
    size_t listSize() const { return list.size(); }

private:
    static void received(const MIDIPacketList* packets, void* self, void* source);

    std::vector<TimedMidi> list;
    size_t next = 0;
    uint64_t position = 0;  // frames fed since the first call
    std::vector<AAX_CMidiPacket> block;
    boost::lockfree::spsc_queue<AAX_CMidiPacket, boost::lockfree::capacity<kQueueCapacity>> arrived;
    MIDIClientRef client = 0;
    MIDIEndpointRef port = 0;
};

}  // namespace host
