#pragma once
// OTDynamicWriteChunk: a memory chunk whose word buffer grows while it is written, for
// snapshots and host state whose size is not known in advance. Reading works as OTChunk.

#include "OTLib/base/OTChunk.h"

class OTDynamicWriteChunk : public OTChunk
{
public:
    // A chunk for writing (measure-only off) with a zeroed buffer of capacity words;
    // a capacity of 0 allocates on the first add.
    explicit OTDynamicWriteChunk(unsigned int capacity = 0);

    // The buffer's length in words.
    unsigned int getCapacity() const { return wordCount; }

    // Largest capacity the buffer grows to, in words.
    static constexpr unsigned int kMaxCapacity = 0x80000000u;

protected:
    // Doubles the capacity (0 becomes 128) while position + m >= capacity, so one word beyond
    // the data always stays free. Fails, writing nothing, beyond kMaxCapacity.
    bool makeRoom(unsigned int m) override;
};
