#pragma once
// One fuzz input against the compressed-audio decoder: the bytes as a file on disk, opened at
// 44.1 kHz and, when the length it announces is within reason, decoded. Memory faults are the
// sanitizers' to find; the answer is false when the decoder broke a promise (a second decode
// of a released reader, a frame count other than the one announced).

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "avfoundation/OTAudioDecoderMacPlexima.h"

namespace decoderfuzz {

// A file may announce hours; decoding past half a minute finds nothing new and only slows the
// fuzzer down.
constexpr uint32_t kMaxDecodedFrames = 30 * 44100;

inline bool runInput(const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/decoder-input";
    fuzzfiles::writeFile(path, data, size);
    OTAudioDecoderMacPlexima decoder;
    const uint32_t frames = decoder.openFromFile(path.c_str(), nullptr, 44100.0f);
    if (frames == 0)
        return decoder.numSamples() == 0;
    if (decoder.numChannels() != 2 || decoder.numSamples() != static_cast<int32_t>(frames))
        return false;
    if (frames > kMaxDecodedFrames)
        return true;
    std::vector<float> left(frames), right(frames);
    float* buffers[2] = {left.data(), right.data()};
    decoder.getData(buffers);
    // The reader is released after one decode: a second one delivers nothing.
    return !decoder.getData(buffers);
}

}  // namespace decoderfuzz
