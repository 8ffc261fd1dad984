#pragma once
// One data packet on its way to an algorithm port: the port and up to 16 bytes.

#include <cstdint>
#include <cstring>

#include "aax/AAX.h"

class AAX_CPacket {
public:
    static constexpr uint32_t kCapacity = 16;

    explicit AAX_CPacket(AAX_CFieldIndex port) : port(port) {}

    AAX_CFieldIndex GetID() const { return port; }
    // False (size unchanged) above the capacity.
    bool SetDataSize(uint32_t bytes)
    {
        if (bytes > kCapacity)
            return false;
        size = bytes;
        return true;
    }
    uint32_t GetDataSize() const { return size; }
    void* GetRawData() { return data; }
    const void* GetRawData() const { return data; }

private:
    AAX_CFieldIndex port;
    uint32_t size = 0;
    alignas(8) unsigned char data[kCapacity] = {};
};
