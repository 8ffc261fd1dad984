/*
 * Grows a chunk's word buffer on demand. makeRoom doubles the capacity until the request fits,
 * allocates a zeroed buffer, copies the words written so far and passes it to setBuffer. On
 * failure it sets overrun and leaves the old buffer in place.
 */
#include "OTLib/base/OTDynamicWriteChunk.h"

#include <algorithm>
#include <new>

namespace {

constexpr unsigned long long kFirstCapacity = 128;

} // namespace

OTDynamicWriteChunk::OTDynamicWriteChunk(unsigned int capacity)
{
    kind = kStorageDynamic;
    measureOnly = false;
    if (capacity > 0 && !allocateBuffer(std::min(capacity, kMaxCapacity)))
        overrun = true;
}

bool OTDynamicWriteChunk::makeRoom(unsigned int m)
{
    // Summed in 64 bits, so a large m cannot wrap around.
    const unsigned long long needed = static_cast<unsigned long long>(position) + m;
    unsigned long long capacity = wordCount;
    // With position 120, m 8 and capacity 128, needed equals 128 and the capacity still doubles to
    // 256.
    while (needed >= capacity) {
        capacity = capacity == 0 ? kFirstCapacity : capacity * 2;
        if (capacity > kMaxCapacity) {
            overrun = true;
            return false;
        }
    }
    if (capacity == wordCount)
        return true;
    unsigned int* grown = new (std::nothrow) unsigned int[capacity]();
    if (!grown) {
        overrun = true;
        return false;
    }
    const unsigned int kept = std::min(position, wordCount);
    if (words && kept > 0)
        std::copy(words, words + kept, grown);
    setBuffer(grown, static_cast<unsigned int>(capacity), false);
    return true;
}
