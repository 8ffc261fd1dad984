#pragma once
// One MIDI message of a node buffer: the sample offset in the current buffer, the byte count,
// up to four bytes and whether it is to be sent at once.

#include <cstdint>

struct AAX_CMidiPacket {
    uint32_t mTimestamp = 0;
    uint32_t mLength = 0;
    unsigned char mData[4] = {0, 0, 0, 0};
    bool mIsImmediate = false;
};

// The packets a MIDI input node holds for the current buffer.
struct AAX_CMidiStream {
    uint32_t mBufferSize = 0;
    AAX_CMidiPacket* mBuffer = nullptr;
};
