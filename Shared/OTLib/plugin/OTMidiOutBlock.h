#pragma once
// Fixed-capacity block of outgoing MIDI events behind a VstEvents header: writers fill the
// next record, a reader hands the whole block over at once. Never allocates after construction.

#include <cstdint>

#include "OTLib/plugin/AEffect.h"

class OTMidiOutBlock {
public:
    static constexpr uint32_t kCapacity = 256;

    OTMidiOutBlock();
    ~OTMidiOutBlock();
    OTMidiOutBlock(const OTMidiOutBlock&) = delete;
    OTMidiOutBlock& operator=(const OTMidiOutBlock&) = delete;

    // Appends one three-byte message at deltaFrames; false (dropped) when the block is full.
    bool add(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);
    // Hands the block over: the header's event count becomes the number filled, the count 0.
    VstEvents* handOver();

    VstEvents* getEvents() const { return events; }
    VstMidiEvent* getFirstEvent() const { return firstEvent; }
    uint32_t getCapacity() const { return capacity; }
    uint32_t getCount() const { return count; }

private:
    VstEvents* events = nullptr;  // header with room for 257 pointers, then 256 records
    VstMidiEvent* firstEvent = nullptr;
    uint32_t capacity = kCapacity;
    uint32_t count = 0;
};
