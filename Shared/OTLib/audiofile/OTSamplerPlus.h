#pragma once
// OTSamplerPlus: one voice of the analysing sample player. It plays an OTSamplerPlusData at a
// position its owner moves: every 883 output frames it starts a sine-windowed grain of 3528
// source frames at the start of the pitch period holding the position and reads it at the
// voice's pitch, so moving the position stretches or freezes the sound without changing pitch.
// The voice's sixteen grain readers belong to the sample (elements 16 v .. 16 v + 15).

#include <cstdint>

#include "OTLib/base/OTArray.h"

class OTSamplerPlusData;
class OTSystemInfo;

class OTSamplerPlus
{
public:
    OTSamplerPlus();
    ~OTSamplerPlus();
    OTSamplerPlus(const OTSamplerPlus&) = delete;
    OTSamplerPlus& operator=(const OTSamplerPlus&) = delete;

    // Binds voice v to the sample (which serves at least v + 1 voices) and sizes the scratch
    // buffers to the context's control rate.
    void init(int v, OTSystemInfo* info, OTSamplerPlusData* sample);
    // Read step of new grains: the ratio (at least 0.1) times the file's rate over the context's,
    // so 1 plays the file at its own speed. Running grains keep their step.
    void setPitch(double ratio);
    // Renders n frames (overwriting both outputs); a sample that is not ready leaves them as
    // they are. Blocks longer than the scratch buffers are rendered in pieces.
    void process(float* leftOut, float* rightOut, int n);
    // Renders one frame; silence while the sample is not ready.
    void processSampleNoReadyCheck(float* leftOut, float* rightOut);

    int32_t voiceIndex = 0;
    uint64_t firstGrain = 0;
    OTSystemInfo* systemInfo = nullptr;
    uint64_t position = 0;          // frame of the sample being played; set by the owner
    uint64_t grainsPerVoice = 16;
    int64_t grainLength = 3528;     // source frames
    float hopSize = 882.0f;         // frames between grain starts, less one
    double pitch = 1.0;
    OTSamplerPlusData* data = nullptr;
    OTArray<float> scratchLeft;
    OTArray<float> scratchRight;
    uint64_t nextGrain = 0;

private:
    // Lowers the voice's countdown by n and starts the grains that fall due.
    void startGrains(int n);
    void renderBlock(float* leftOut, float* rightOut, int n);
};
