#pragma once
// A MIDI node of an algorithm context: input nodes hand over their buffer, output nodes take
// posted packets.

#include "aax/AAX.h"
#include "aax/AAX_CMidiPacket.h"

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
};
