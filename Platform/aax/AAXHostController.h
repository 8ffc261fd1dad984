#pragma once
// Host side: the controller of one instance. Answers sample rate and largest buffer (either can
// be made to fail, for tests) and queues posted packets for the instance's audio thread.

#include <atomic>

#include "aax/AAXPacketQueue.h"
#include "aax/AAX_IController.h"

class AAXHostController : public AAX_IController {
public:
    AAXHostController(float sampleRate, int32_t maxBuffer) : sampleRate(sampleRate), maxBuffer(maxBuffer) {}

    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override;
    AAX_Result GetMaxBufferSize(int32_t* samples) const override;
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, uint32_t size) override;

    void setSampleRateFails(bool fail) { sampleRateFails.store(fail); }
    void setMaxBufferFails(bool fail) { maxBufferFails.store(fail); }
    float getSampleRate() const { return sampleRate; }
    int32_t getMaxBuffer() const { return maxBuffer; }
    AAXPacketQueue& packets() { return queue; }

private:
    float sampleRate;
    int32_t maxBuffer;
    std::atomic<bool> sampleRateFails{false};
    std::atomic<bool> maxBufferFails{false};
    AAXPacketQueue queue;
};
