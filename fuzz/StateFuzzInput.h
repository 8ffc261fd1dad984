#pragma once
// One fuzz input against the plug-in object's readers: the first byte picks the reader (host
// state, preset body into all slots or one slot, controller map block, Vedorave block), the
// rest is the chunk. A reader that refuses must leave the whole state as it was, and audio
// through an accepted state must stay finite; the answer is false when either did not hold.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "UniClient/OTUniClient.h"

namespace statefuzz {

inline std::vector<uint32_t> stateWords(OTUniClient& plugin)
{
    void* data = nullptr;
    const VstInt32 bytes = plugin.getChunk(&data);
    std::vector<uint32_t> words(static_cast<size_t>(bytes > 0 ? bytes : 0) / 4);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 4);
    return words;
}

// A few blocks of a sine through the plug-in; true when every output sample is finite.
inline bool processesFinite(OTUniClient& plugin)
{
    constexpr int kFrames = 64;
    float left[kFrames], right[kFrames];
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < kFrames; ++i)
            left[i] = right[i] = 0.5f * std::sin(0.05f * static_cast<float>(block * kFrames + i));
        float* io[2] = {left, right};
        plugin.processReplacing(io, io, kFrames);
        for (int i = 0; i < kFrames; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                return false;
    }
    return true;
}

// True when the input kept the rules.
inline bool runInput(OTUniClient& plugin, const uint8_t* data, size_t size)
{
    if (size < 1)
        return true;
    const uint8_t selector = data[0];
    std::vector<uint32_t> words((size - 1) / 4);
    if (!words.empty())
        std::memcpy(words.data(), data + 1, words.size() * 4);

    const std::vector<uint32_t> before = stateWords(plugin);
    bool accepted = false;
    OTChunk chunk(words.empty() ? nullptr : words.data(), static_cast<unsigned int>(words.size()), true);
    chunk.measureOnly = false;
    switch (selector % 5) {
    case 0:
        accepted = plugin.setChunk(words.data(), static_cast<VstInt32>(words.size() * 4)) == 1;
        break;
    case 1:
        accepted = plugin.load(chunk, -1, false, true, true);
        break;
    case 2:
        accepted = plugin.load(chunk, (selector >> 4) & 7, false, true, true);
        break;
    case 3:
        chunk.position = OTChunk::kHeaderWords;
        accepted = plugin.importMidiCCMap(chunk);
        break;
    default:
        chunk.size = words.empty() ? 0 : words[0];
        accepted = plugin.loadVedorave(nullptr, &chunk);
        break;
    }
    chunk.takeBuffer();
    if (accepted)
        return processesFinite(plugin);
    return stateWords(plugin) == before;
}

}  // namespace statefuzz
