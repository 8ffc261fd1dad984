/*
 * Builds the host's event list in one allocation: header, pointer table, then the MIDI records.
 * The constructor fills in what stays constant, add writes the changing bytes, and handOver sets
 * the count and starts over.
 */
#include "OTLib/plugin/OTMidiOutBlock.h"

#include <cstddef>
#include <cstdlib>

namespace {
// One pointer more than the capacity; calloc leaves that last entry null.
constexpr size_t kHeaderBytes = offsetof(VstEvents, events) + sizeof(VstEvent*) * (OTMidiOutBlock::kCapacity + 1);
}

OTMidiOutBlock::OTMidiOutBlock()
{
    void* block = std::calloc(1, kHeaderBytes + sizeof(VstMidiEvent) * kCapacity);
    if (!block) {
        capacity = 0;  // every add is dropped; nothing is ever handed out
        return;
    }
    events = static_cast<VstEvents*>(block);
    firstEvent = reinterpret_cast<VstMidiEvent*>(static_cast<char*>(block) + kHeaderBytes);
    VstEvent** pointers = eventPointers(events);
    for (uint32_t k = 0; k < kCapacity; ++k) {
        VstMidiEvent& e = firstEvent[k];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.flags = kVstMidiEventIsRealtime;
        pointers[k] = reinterpret_cast<VstEvent*>(&e);
    }
}

OTMidiOutBlock::~OTMidiOutBlock()
{
    std::free(events);
}

bool OTMidiOutBlock::add(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (count >= capacity)
        return false;
    VstMidiEvent& e = firstEvent[count];
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    e.midiData[3] = 0;
    ++count;
    return true;
}

VstEvents* OTMidiOutBlock::handOver()
{
    if (events)
        events->numEvents = static_cast<VstInt32>(count);
    // The next add overwrites the first record, so the receiver must be done with the list by
    // then.
    count = 0;
    return events;
}
