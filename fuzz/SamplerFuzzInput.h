#pragma once
// One fuzz input against the samplers' readers: the first byte picks the reader (sampler-plus
// block, ".otaf" pitch cache, slice sampler block), the rest is the block's words or the cache
// file's bytes. The readers may refuse; what they accept must be sound: period maps and markers
// inside the sample, slice counts of 0 or 2..17, ranges in order, finite audio from every voice,
// and a refused slice block leaves the layers as they were. The answer is false when a rule
// was broken. The workspace holds a sample in a samples folder that the settings name, so the
// blocks' relative paths find it from any folder; the seeds come from the samplers' writers.

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AudioFileFuzzInput.h"
#include "SampleBlockFuzzInput.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTSamplerPlus.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"

namespace samplerfuzz {

enum Reader : uint8_t { kSamplerPlusBlock = 0, kPitchCache = 1, kSliceBlock = 2, kReaders = 3 };

using audiofuzz::fileBytes;
using audiofuzz::writeFile;

constexpr unsigned kFrames = 12000;

// A folder with Samples/tone.wav: a faint 220 Hz tone with clicks at 1000, 5000 and 9000;
// "contentpath" and "SamplesPath" point at it (the caller directs the settings store).
struct Workspace {
    std::string folder;
    std::string audio;
    std::string cache;

    bool prepare(const std::string& root)
    {
        folder = root;
        const std::string samples = folder + "/Samples";
        ::mkdir(folder.c_str(), 0700);
        ::mkdir(samples.c_str(), 0700);
        audio = samples + "/tone.wav";
        cache = samples + "/tone.otaf";
        std::vector<float> left(kFrames), right(kFrames);
        for (unsigned i = 0; i < kFrames; ++i) {
            const unsigned at = (i + 3000) % 4000;
            const float click = at < 200 ? 0.8f * std::exp(-float(at) / 50.0f) : 0.0f;
            left[i] = 0.01f * std::sin(2.0f * 3.14159265f * 220.0f * float(i) / 44100.0f) + click;
            right[i] = left[i] * 0.5f;
        }
        OTAudioFileWAV writer;
        float* channels[2] = {left.data(), right.data()};
        if (!writer.writeFile(audio.c_str(), kFrames, 44100, 0) || !writer.setData(channels, kFrames, true))
            return false;
        return setkeyvalue("contentpath", folder.c_str()) && setkeyvalue("SamplesPath", samples.c_str());
    }
};

using samplefuzz::blockWords;

// Reads the object from exactly the given bytes' whole words (copied, so overruns show).
template <class Object>
int readBlock(Object& object, const uint8_t* data, size_t size)
{
    unsigned int consumed = 0;
    return samplefuzz::readBlock(object, data, size, false, consumed);
}

inline std::vector<uint8_t> withSelector(Reader reader, const std::vector<unsigned int>& words)
{
    std::vector<uint8_t> input(1 + words.size() * 4);
    input[0] = reader;
    if (!words.empty())
        std::memcpy(input.data() + 1, words.data(), words.size() * 4);
    return input;
}

// A loaded sampler-plus sample plays inside its buffers: map entries in range, finite sound.
inline bool samplerPlusSound(OTSamplerPlusData& data, OTSystemInfo& info)
{
    if (data.ready.load() == 0)
        return true;
    if (data.frames == 0 || !data.left)
        return false;
    if (data.periodMap)
        for (uint64_t i = 0; i <= data.frames; ++i)
            if (data.periodMap[i] < 0 || uint64_t(data.periodMap[i]) >= data.frames)
                return false;
    OTSamplerPlus voice;
    voice.init(0, &info, &data);
    voice.setPitch(1.5);
    float left[256], right[256];
    for (uint64_t at : {uint64_t(0), data.frames / 2, data.frames + 10}) {
        voice.position = at;
        voice.process(left, right, 256);
        for (float v : left)
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

struct LayerState {
    uint8_t loaded;
    uint64_t count;
    uint64_t markers[OTSliceSampler::kMarkers];
    std::string path;
    bool operator==(const LayerState& o) const
    {
        return loaded == o.loaded && count == o.count && path == o.path &&
               std::memcmp(markers, o.markers, sizeof(markers)) == 0;
    }
};

inline std::vector<LayerState> layers(const OTSliceSampler& s)
{
    std::vector<LayerState> out(OTSliceSampler::kLayers);
    for (int k = 0; k < OTSliceSampler::kLayers; ++k) {
        out[size_t(k)].loaded = s.layerLoaded[k];
        out[size_t(k)].count = s.sliceCount[k];
        std::memcpy(out[size_t(k)].markers, s.markers[k], sizeof(s.markers[k]));
        out[size_t(k)].path = s.layerPath[k];
    }
    return out;
}

// Every layer in order, every slice, the preview and an audition play finite sound.
inline bool sliceSound(OTSliceSampler& s)
{
    for (int k = 0; k < OTSliceSampler::kLayers; ++k) {
        const uint64_t count = s.sliceCount[k];
        if (count == 1 || count > 17)
            return false;
        if (!s.layerLoaded[k] || s.layerAudio[k] >= OTSliceSampler::kSlots)
            continue;
        if (s.rangeStart[k] > s.rangeEnd[k] || s.rangeEnd[k] > s.sampleFrames[k])
            return false;
        for (uint64_t m : s.markers[k])
            if (m > s.sampleFrames[k])
                return false;
        s.setYLayer(static_cast<unsigned long>(k));
        for (unsigned long slice = 0; slice < 16; ++slice)
            s.trigger(slice, float(slice) - 8.0f, 0.2f, 0.3f, 1.0f, 0.5f, slice % 2 == 1, slice % 3 ? -1.0f : 300.0f);
        s.auditionSlice = 1.0f;
        for (int period = 0; period < 4; ++period) {
            s.process();
            for (uint64_t i = 0; i < s.outLength; ++i)
                if (!std::isfinite(s.outLeft[i]) || !std::isfinite(s.outRight[i]))
                    return false;
        }
        s.trigger(OTSliceSampler::kPreviewSlice, 0, 0, 0, 1, 1, false, -1);
        s.process();
        s.trigger(OTSliceSampler::kReleaseAll, 0, 0, 0, 1, 1, false, -1);
    }
    return true;
}

// Silence gating keeps the analysis to the clicks: a damaged cache is analysed again on
// almost every input.
constexpr int kAnalysisMode = 1;

inline std::vector<std::vector<uint8_t>> seeds(const Workspace& ws)
{
    std::vector<std::vector<uint8_t>> inputs;
    OTSamplerPlusData plus;
    plus.analysisMode = kAnalysisMode;
    std::remove(ws.cache.c_str());
    if (!plus.loadFile(ws.audio.c_str(), false))
        return {};
    inputs.push_back(withSelector(kSamplerPlusBlock, blockWords(plus)));
    OTSamplerPlusData none;
    inputs.push_back(withSelector(kSamplerPlusBlock, blockWords(none)));
    std::vector<uint8_t> cache = fileBytes(ws.cache);
    cache.insert(cache.begin(), kPitchCache);
    inputs.push_back(cache);

    OTSystemInfo info(64, nullptr, nullptr, nullptr);
    info.setCRate(64);
    OTSliceSampler slicer(info, 0, false);
    slicer.loadFile(ws.audio.c_str(), false, 0, false, nullptr, 0);  // sliced at its clicks
    slicer.setYLayer(2);
    slicer.loadFile(ws.audio.c_str(), false, 2, false, nullptr, 0);
    slicer.doMathSlice();
    slicer.rangeStart[2] = 500;
    slicer.rangeEnd[2] = 9000;
    inputs.push_back(withSelector(kSliceBlock, blockWords(slicer)));
    return inputs;
}

inline bool runInput(const uint8_t* data, size_t size, const Workspace& ws)
{
    if (size < 1)
        return true;
    const uint8_t reader = data[0] % kReaders;
    ++data;
    --size;
    OTSystemInfo info(64, nullptr, nullptr, nullptr);
    info.setCRate(64);
    if (reader == kSamplerPlusBlock) {
        OTSamplerPlusData sample;
        sample.analysisMode = kAnalysisMode;
        const int result = readBlock(sample, data, size);
        if (result < 0 || result > 3)
            return false;
        return samplerPlusSound(sample, info);
    }
    if (reader == kPitchCache) {
        if (!writeFile(ws.cache, data, size))
            return true;
        OTSamplerPlusData sample;
        sample.analysisMode = kAnalysisMode;
        return sample.loadFile(ws.audio.c_str(), false) && samplerPlusSound(sample, info);
    }
    OTSliceSampler slicer(info, 0, false);
    slicer.setYLayer(5);
    slicer.loadFile(ws.audio.c_str(), true, 5, false, nullptr, 0);
    slicer.doMathSlice();
    const std::vector<LayerState> before = layers(slicer);
    const int result = readBlock(slicer, data, size);
    if (result != 1 && result != 2 && result != 3)
        return false;
    if (result != 1 && !(layers(slicer) == before))
        return false;
    return sliceSound(slicer);
}

}  // namespace samplerfuzz
