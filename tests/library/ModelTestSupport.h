#pragma once
// Helpers of the model tests: a block written into memory as its words, a chunk reading
// given words, float bit patterns, and a timing context at 120 BPM, 44.1 kHz.

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/base/OTSystemInfo.h"

using Words = std::vector<std::uint32_t>;

inline std::uint32_t fw(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

inline std::uint32_t iw(int value)
{
    return static_cast<std::uint32_t>(value);
}

// The words a writer appends to an empty chunk.
inline Words writtenWords(const std::function<void(OTChunk&)>& writer)
{
    OTDynamicWriteChunk chunk;
    writer(chunk);
    const std::uint32_t* data = chunk.getBuffer();
    return data ? Words(data, data + chunk.position) : Words();
}

// A chunk over a copy of the words (kept alive by the holder).
struct WordChunk
{
    explicit WordChunk(Words w) : words(std::move(w)), chunk(words.empty() ? nullptr : words.data(),
                                                              static_cast<unsigned int>(words.size()), true) {}
    Words words;
    OTChunk chunk;
};

struct ModelContext
{
    ModelContext() : sys(1, nullptr, nullptr, nullptr) {}
    OTSystemInfo sys;
};

// The library generator's state after k draws from s.
inline std::int32_t generatorAfter(std::int32_t s, int k)
{
    for (int i = 0; i < k; ++i)
        s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * 16807u) % 2147483647;
    return s;
}

// The library generator's draw: the next state (as generatorAfter steps it) x 2^-32 + 0.5 in
// single precision.
inline float libraryDraw(std::int32_t& state)
{
    state = generatorAfter(state, 1);
    return static_cast<float>(state) * 0x1p-32f + 0.5f;
}
