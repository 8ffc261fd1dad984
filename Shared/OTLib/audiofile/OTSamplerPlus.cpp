/*
 * Renders a voice as a sum of overlapping windowed grains. startGrains lowers the voice's
 * countdown and sets up free readers, then the active ones are mixed. Readers and countdowns live
 * in the sample data, so they are touched only while busy is up and ready is set; a loader lowers
 * ready and waits for busy to drop. init has to run first, as it binds the data and sizes the
 * scratch buffers.
 */
#include "OTLib/audiofile/OTSamplerPlus.h"

#include <algorithm>
#include <cstring>

#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/base/OTSystemInfo.h"

OTSamplerPlus::OTSamplerPlus()
{
    scratchLeft.alignedFlag = true;
    scratchRight.alignedFlag = true;
}

OTSamplerPlus::~OTSamplerPlus() = default;

void OTSamplerPlus::init(int v, OTSystemInfo* info, OTSamplerPlusData* sample)
{
    voiceIndex = v;
    // Voice 2 gets readers 32 to 47; the ranges of two voices never overlap.
    firstGrain = nextGrain = static_cast<uint64_t>(v) * OTSamplerPlusData::kGrainsPerVoice;
    systemInfo = info;
    data = sample;
    const unsigned long length = static_cast<unsigned long>(std::max(info->controlRateI, 1));
    scratchLeft.memoryManager = scratchRight.memoryManager = info->memoryManager;
    scratchLeft.alloc(length);
    scratchRight.alloc(length);
}

void OTSamplerPlus::setPitch(double ratio)
{
    // A 48000 Hz file in a 44100 Hz context at ratio 1 gets a step of about 1.088. Before init
    // there are no rates to compare, so the bare ratio stays.
    pitch = std::max(ratio, 0.1);
    // A sample without a rate (none loaded) keeps the plain ratio rather than a step of 0.
    if (data && systemInfo && data->sampleRate > 0 &&
        data->sampleRate != static_cast<uint64_t>(static_cast<int64_t>(systemInfo->sampleRate)))
        pitch *= static_cast<float>(static_cast<float>(data->sampleRate) * systemInfo->invSampleRate);
}

void OTSamplerPlus::startGrains(int n)
{
    int32_t& countdown = data->grainCountdown[voiceIndex];
    // A countdown of 0 and a block of 64 give -64: a grain starts, and adding 883 leaves 819.
    // Carrying the remainder keeps the average spacing at 883 whatever the block size.
    countdown -= n;
    const int64_t frames = static_cast<int64_t>(data->frames);
    while (countdown < 1) {
        const int64_t at = position >= data->frames ? frames - 1 : static_cast<int64_t>(position);
        int64_t start = data->periodMap ? data->periodMap[at] : at;
        if (start > frames - grainLength)
            start = frames - grainLength;
        OTGrainReadWD& reader = data->grainReaders[nextGrain];
        // A reader that is still sounding is not cut off: the due grain is dropped and the turn
        // passes on. At a pitch of 0.1 a grain lasts 35280 frames, about 40 hops, more than
        // sixteen readers can hold.
        if (!reader.active && start + grainLength < reader.recordLength) {
            reader.window.setSize(static_cast<unsigned int>(grainLength));
            reader.length = static_cast<uint32_t>(grainLength);
            reader.offset = static_cast<double>(start);
            reader.position = 0.0;
            reader.rate = static_cast<float>(pitch);
            reader.active = 1;
        }
        nextGrain = nextGrain == firstGrain + grainsPerVoice - 1 ? firstGrain : nextGrain + 1;
        countdown += static_cast<int32_t>(hopSize + 1.0f);
    }
}

void OTSamplerPlus::renderBlock(float* leftOut, float* rightOut, int n)
{
    startGrains(n);
    bool any = false;
    for (uint64_t g = firstGrain; g < firstGrain + grainsPerVoice; ++g) {
        OTGrainReadWD& reader = data->grainReaders[g];
        if (!reader.active)
            continue;
        // The first active reader overwrites the outputs and the others are added through the
        // scratch buffers, so clearing is needed only when no grain sounds. n may not exceed the
        // scratch size.
        if (!any) {
            reader.blockProcess(leftOut, rightOut, n);
            any = true;
            continue;
        }
        reader.blockProcess(scratchLeft.data, scratchRight.data, n);
        for (int i = 0; i < n; ++i) {
            leftOut[i] += scratchLeft.data[i];
            rightOut[i] += scratchRight.data[i];
        }
    }
    if (!any) {
        std::memset(leftOut, 0, sizeof(float) * static_cast<size_t>(n));
        std::memset(rightOut, 0, sizeof(float) * static_cast<size_t>(n));
    }
}

void OTSamplerPlus::process(float* leftOut, float* rightOut, int n)
{
    if (!data || n <= 0 || scratchLeft.size == 0)
        return;
    // busy goes up before ready is looked at: a loader that cleared ready and then saw busy
    // down cannot be overtaken by this call.
    data->busy.store(1);
    if (data->ready.load() != 0) {
        const int piece = static_cast<int>(scratchLeft.size);
        for (int done = 0; done < n; done += piece)
            renderBlock(leftOut + done, rightOut + done, std::min(piece, n - done));
    }
    data->busy.store(0);
}

void OTSamplerPlus::processSampleNoReadyCheck(float* leftOut, float* rightOut)
{
    if (!data)
        return;
    data->busy.store(1);
    *leftOut = 0.0f;
    *rightOut = 0.0f;
    if (data->ready.load() == 0) {
        // Each way out has to lower busy, or stopVoices would wait in vain and the load would
        // fail.
        data->busy.store(0);
        return;
    }
    startGrains(1);
    for (uint64_t g = firstGrain; g < firstGrain + grainsPerVoice; ++g) {
        OTGrainReadWD& reader = data->grainReaders[g];
        if (!reader.active)
            continue;
        const double p = reader.offset + reader.position;
        // Offset 1000 and position 2.25 read frame 1002 plus a quarter of the step to 1003, so the
        // frame after k must exist.
        const int64_t k = static_cast<int64_t>(p);
        const float f = static_cast<float>(p - static_cast<double>(k));
        const float l = reader.left[k] + (reader.left[k + 1] - reader.left[k]) * f;
        const float r = reader.right[k] + (reader.right[k + 1] - reader.right[k]) * f;
        double x = (reader.position - reader.window.start) * reader.window.scale * 255.0;
        // At the upper end w is 255 and w + 1 reads element 256, which the table must have.
        x = std::clamp(x, 0.0, 255.0);
        const int w = static_cast<int>(x);
        const float weight = reader.window.table[w] + (reader.window.table[w + 1] - reader.window.table[w]) *
                                                          static_cast<float>(x - w);
        reader.position += reader.rate;
        if (reader.position < 0.0 || reader.position >= static_cast<double>(reader.length)) {
            reader.active = 0;
            continue;
        }
        *leftOut += l * weight;
        *rightOut += r * weight;
    }
    data->busy.store(0);
}
