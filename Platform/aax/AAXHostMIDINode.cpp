/*
 * Serves one packet array through a count: posting appends, set refills it from the start, and
 * GetNodeBuffer describes the filled part as a stream.
 */
#include "aax/AAXHostMIDINode.h"

AAX_CMidiStream* AAXHostMIDINode::GetNodeBuffer()
{
    // A stream handed out earlier keeps its old size until this runs again.
    stream.mBufferSize = count;
    stream.mBuffer = packets.data();
    return &stream;
}

AAX_Result AAXHostMIDINode::PostMIDIPacket(AAX_CMidiPacket* packet)
{
    if (!packet)
        return AAX_ERROR_NULL_OBJECT;
    if (count >= packets.size())
        return AAX_ERROR_FULL;
    packets[count++] = *packet;
    return AAX_SUCCESS;
}

void AAXHostMIDINode::set(const AAX_CMidiPacket* list, uint32_t n)
{
    count = 0;
    for (uint32_t i = 0; i < n && list && count < packets.size(); ++i)
        packets[count++] = list[i];
}
