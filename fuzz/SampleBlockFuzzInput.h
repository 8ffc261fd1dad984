#pragma once
// One fuzz input against the sample-block reader and the ROM file reader: the first byte
// picks the reader, the rest is a chunk body (sample block) or a whole ".otr" file. The
// readers may refuse; what they accept must be consistent: a sample block accepted with
// frames holds no more frames than its words, and reading it with the skip flag consumes
// exactly the words a real read consumes. The answer is false when a rule was broken. The seed
// corpus comes from OTSampleData::write and OTRompler::saveOTRom.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AudioFileFuzzInput.h"
#include "OTLib/audiofile/OTRompler.h"
#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTLib.h"

namespace samplefuzz {

enum Reader : uint8_t { kSampleBlock = 0, kRomFile = 1, kReaders = 2 };

using audiofuzz::fileBytes;
using audiofuzz::writeFile;

// The words an object writes as its block; empty when no buffer could be had.
template <class Object>
std::vector<unsigned int> blockWords(Object& sample)
{
    OTChunk chunk;
    sample.write(chunk);
    const unsigned int count = chunk.position;
    chunk.measureOnly = false;
    chunk.position = 0;
    if (!chunk.allocateBuffer(count))
        return {};
    sample.write(chunk);
    return std::vector<unsigned int>(chunk.getBuffer(), chunk.getBuffer() + count);
}

// Reads the block over exactly the given bytes' whole words; the words consumed and the result.
template <class Object>
int readBlock(Object& sample, const uint8_t* data, size_t size, bool skip, unsigned int& consumed)
{
    const unsigned int words = unsigned(size / 4);
    auto* buffer = new unsigned int[words + 1];
    if (words)
        std::memcpy(buffer, data, size_t(words) * 4);
    OTChunk chunk(buffer, words);
    chunk.measureOnly = false;
    const int result = sample.read(chunk, skip);
    consumed = chunk.position;
    return result;
}

inline bool runSampleBlock(const uint8_t* data, size_t size)
{
    OTSampleData sample;
    unsigned int consumed = 0;
    const int result = readBlock(sample, data, size, false, consumed);
    if (result == 1 && sample.left && (long long)(sample.length) > 2 * (long long)(size / 4))
        return false;
    if (result == 1 && sample.left) {
        OTSampleData skipper;
        unsigned int skipped = 0;
        readBlock(skipper, data, size, true, skipped);
        if (skipped != consumed || skipper.left)
            return false;
        // What was read writes back and reads again to the same frames.
        sample.embedded = true;
        const std::vector<unsigned int> out = blockWords(sample);
        OTSampleData again;
        unsigned int used = 0;
        if (readBlock(again, reinterpret_cast<const uint8_t*>(out.data()), out.size() * 4, false, used) != 1 ||
            again.length != sample.length || std::memcmp(again.left, sample.left, sizeof(short) * size_t(sample.length)) != 0)
            return false;
    }
    return true;
}

inline bool runRomFile(const uint8_t* data, size_t size, const std::string& scratch)
{
    if (!writeFile(scratch, data, size))
        return true;
    OTRompler rom;
    rom.addZone(1, 1, nullptr);
    if (!rom.loadOTRom(scratch.c_str()))
        return rom.zones.size() == 1;  // a refused file loses nothing
    for (const OTSampleZone* zone : rom.zones)
        if (zone->sample.left && (long long)(zone->sample.length) > 2 * (long long)(size / 4))
            return false;
    return true;
}

// Runs one input through the reader its first byte picks; scratch is a file path the call may
// overwrite.
inline bool runInput(const uint8_t* data, size_t size, const std::string& scratch)
{
    if (size < 1)
        return true;
    if (data[0] % kReaders == kSampleBlock)
        return runSampleBlock(data + 1, size - 1);
    return runRomFile(data + 1, size - 1, scratch);
}

// Seed inputs: sample blocks of an odd stereo sample with a loop, a mono one, an empty one and
// a path block, and a ROM file of two zones; folder takes the scratch files.
inline std::vector<std::vector<uint8_t>> seeds(const std::string& folder)
{
    std::vector<std::vector<uint8_t>> inputs;
    auto blockInput = [&](OTSampleData& sample) {
        const std::vector<unsigned int> words = blockWords(sample);
        std::vector<uint8_t> input(1 + words.size() * 4, kSampleBlock);
        std::memcpy(input.data() + 1, words.data(), words.size() * 4);
        inputs.push_back(input);
    };
    short left[7] = {100, -200, 300, -400, 500, -600, 700};
    short right[7] = {-1, 2, -3, 4, -5, 6, -7};
    OTSampleData stereo;
    stereo.load(left, right, 7, 48000.0f);
    stereo.name = "stereo";
    stereo.loopStart = 2;
    stereo.loopEnd = 6;
    stereo.loopOn = true;
    stereo.embedded = true;
    blockInput(stereo);
    OTSampleData mono;
    mono.load(left, nullptr, 4, 44100.0f);
    mono.name = "mono";
    mono.embedded = true;
    blockInput(mono);
    OTSampleData empty;
    blockInput(empty);
    OTSampleData byPath;
    byPath.load(left, nullptr, 4, 44100.0f);
    byPath.path = folder + "/absent.wav";
    blockInput(byPath);

    OTRompler rom;
    OTSampleZone* a = rom.addZone(36, 48, nullptr);
    a->sample.load(left, right, 7, 44100.0f);
    a->sample.name = "a";
    OTSampleZone* b = rom.addZone(49, 60, nullptr);
    b->sample.load(left, nullptr, 5, 22050.0f);
    b->sample.name = "b";
    b->tune = 0.5f;
    const std::string file = folder + "/seed.otr";
    if (rom.saveOTRom(file.c_str())) {
        std::vector<uint8_t> input(1, kRomFile);
        const std::vector<uint8_t> bytes = fileBytes(file);
        input.insert(input.end(), bytes.begin(), bytes.end());
        inputs.push_back(input);
    }
    return inputs;
}

}  // namespace samplefuzz
