#pragma once
// The host side of one instance as its parameters object sees it: the sample rate, the largest
// buffer the host will hand over, and the posting of data packets to the algorithm's ports.

#include "aax/AAX.h"

class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
    // The largest number of samples of one process call.
    virtual AAX_Result GetMaxBufferSize(int32_t* samples) const = 0;
    // Delivers size bytes to the data port at field; they reach the algorithm before its next call.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, uint32_t size) = 0;
};
