#pragma once
// Host side: a MIDI node of one instance. An input node holds the packets the host sets for
// the next call; an output node collects what the plug-in posts. Fixed capacity, no allocation
// after construction; used on the audio thread.

#include <vector>

#include "aax/AAX_IMIDINode.h"

class AAXHostMIDINode : public AAX_IMIDINode {
public:
    explicit AAXHostMIDINode(uint32_t capacity = 4096) : packets(capacity) {}

    AAX_CMidiStream* GetNodeBuffer() override;
    // Output: appends; AAX_ERROR_FULL when full (the packet is dropped).
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override;

    // Input: the packets of the next call (beyond the capacity they are cut).
    void set(const AAX_CMidiPacket* list, uint32_t count);
    void clear() { count = 0; }
    uint32_t size() const { return count; }
    const AAX_CMidiPacket& at(uint32_t i) const { return packets[i]; }

private:
    std::vector<AAX_CMidiPacket> packets;
    uint32_t count = 0;
    AAX_CMidiStream stream;
};
