#pragma once
// Host side: the packets posted for one instance on their way from the host's control thread to
// its audio thread; one writer and one reader, no locks.

#include <atomic>
#include <cstdint>

#include "aax/AAX.h"

class AAXPacketQueue {
public:
    static constexpr uint32_t kCapacity = 256;
    static constexpr uint32_t kMaxBytes = 16;
    struct Packet {
        AAX_CFieldIndex field;
        uint32_t size;
        alignas(8) unsigned char bytes[kMaxBytes];
    };

    // False when the queue is full or the packet too large.
    bool push(AAX_CFieldIndex field, const void* payload, uint32_t size);
    // False when empty.
    bool pop(Packet& packet);

private:
    Packet slots[kCapacity] = {};
    std::atomic<uint32_t> head{0};  // next to read
    std::atomic<uint32_t> tail{0};  // next to write
};
