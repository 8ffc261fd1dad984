/*
 * Passes small packets through a ring whose head and tail counters run freely and are reduced to a
 * slot index only on access.
 */
#include "aax/AAXPacketQueue.h"

#include <cstring>

bool AAXPacketQueue::push(AAX_CFieldIndex field, const void* payload, uint32_t size)
{
    if (size > kMaxBytes || (size > 0 && !payload))
        return false;
    const uint32_t t = tail.load(std::memory_order_relaxed);
    // Unsigned subtraction still gives the fill level after the counters overflow, and 256 divides
    // their range, so slot order survives too.
    if (t - head.load(std::memory_order_acquire) >= kCapacity)
        return false;
    Packet& slot = slots[t % kCapacity];
    slot.field = field;
    slot.size = size;
    if (size > 0)
        std::memcpy(slot.bytes, payload, size);
    // Stored last, with release, so the reader sees a completely filled slot.
    tail.store(t + 1, std::memory_order_release);
    return true;
}

bool AAXPacketQueue::pop(Packet& packet)
{
    const uint32_t h = head.load(std::memory_order_relaxed);
    if (h == tail.load(std::memory_order_acquire))
        return false;
    packet = slots[h % kCapacity];
    // Only after the copy may the writer reuse the slot.
    head.store(h + 1, std::memory_order_release);
    return true;
}
