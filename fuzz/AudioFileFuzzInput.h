#pragma once
// One fuzz input against the audio-file readers: the first byte picks the reader (WAV, AIFF,
// or the legacy reader), the rest is the file. A reader may refuse, or read as far as the
// file is valid; what it accepts must lie inside the file, so the buffers a caller sizes by
// the frame count never exceed the file. The answer is false when that rule was broken.
// The seed corpus comes from the project's own writers.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTAudiofile.h"

namespace audiofuzz {

enum Reader : uint8_t { kWav = 0, kAiff = 1, kLegacy = 2, kReaders = 3 };

// A scratch file of this process, in memory where the system offers a memory file system:
// every input is written once, and a disk makes that the slow part.
inline std::string scratchPath()
{
    struct stat info;
    const std::string folder = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : fuzzScratchBase();
    return folder + "/plexima-audiofuzz-" + std::to_string(::getpid()) + ".bin";
}

inline bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline bool readNewFamily(OTAudioFileBase& reader, const std::string& path, size_t fileSize)
{
    const uint32_t frames = reader.openFile(path.c_str(), nullptr, 44100.0f);
    if (frames == 0)
        return true;
    const uint64_t frameBytes = OTAudioFileBase::bytesPerFrame(reader.formatCode);
    if (frameBytes == 0 || uint64_t(frames) * frameBytes > fileSize ||
        uint64_t(reader.dataOffset) + reader.dataSize > fileSize)
        return false;
    std::unique_ptr<float[]> left(new float[frames]), right(new float[frames]);
    float* buffers[] = {left.get(), right.get()};
    return reader.getData(buffers);
}

inline bool readLegacy(const std::string& path, size_t fileSize)
{
    OTAudiofile reader(44100);
    std::string p = path;
    if (reader.openafread(p.data()) != 1)
        return true;
    const uint64_t frames = uint64_t(reader.getnumsamples());
    if (uint64_t(reader.getnumsamples()) * uint64_t(reader.getnumchan()) * uint64_t(reader.getbitrate() / 8) >
        fileSize)
        return false;
    std::unique_ptr<float[]> left(new float[frames + 1]), right(new float[frames + 1]);
    reader.readfloat(left.get(), right.get());
    return true;
}

// Runs one input through the reader its first byte picks; scratch is a file path the call
// may overwrite.
inline bool runInput(const uint8_t* data, size_t size, const std::string& scratch)
{
    if (size < 1 || !writeFile(scratch, data + 1, size - 1))
        return true;
    switch (data[0] % kReaders) {
    case kWav: {
        OTAudioFileWAV wav;
        return readNewFamily(wav, scratch, size - 1);
    }
    case kAiff: {
        OTAudioFileAIFF aiff;
        return readNewFamily(aiff, scratch, size - 1);
    }
    default: return readLegacy(scratch, size - 1);
    }
}

inline std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// The seed inputs: short stereo ramps written by both writer families in both formats, each
// with the selector of its reader and of the legacy reader. folder is a writable folder.
inline std::vector<std::vector<uint8_t>> seeds(const std::string& folder)
{
    constexpr unsigned kFrames = 40;
    float left[kFrames], right[kFrames];
    for (unsigned i = 0; i < kFrames; ++i) {
        left[i] = float(i) / kFrames - 0.5f;
        right[i] = -left[i];
    }
    float* buffers[] = {left, right};
    std::vector<std::vector<uint8_t>> inputs;
    auto add = [&](const std::string& path, uint8_t selector) {
        std::vector<uint8_t> input = fileBytes(path);
        input.insert(input.begin(), selector);
        inputs.push_back(input);
        input[0] = kLegacy;
        inputs.push_back(input);
    };
    const std::string wav = folder + "/seed.wav", aiff = folder + "/seed.aif";
    const std::string legacyWav = folder + "/seed-legacy.wav", legacyAiff = folder + "/seed-legacy.aif";
    OTAudioFileWAV wavWriter;
    if (wavWriter.writeFile(wav.c_str(), kFrames, 44100, 0) && wavWriter.setData(buffers, kFrames, true))
        add(wav, kWav);
    OTAudioFileAIFF aiffWriter;
    if (aiffWriter.writeFile(aiff.c_str(), kFrames, 48000, 0) && aiffWriter.setData(buffers, kFrames, true))
        add(aiff, kAiff);
    for (const std::string& path : {legacyWav, legacyAiff}) {
        OTAudiofile legacy(path == legacyWav ? 22050 : 96000);
        if (legacy.openafwrite(path.c_str()) == 1 && legacy.writefloat(left, right, kFrames) == 1) {
            legacy.close();
            add(path, path == legacyWav ? kWav : kAiff);
        }
    }
    return inputs;
}

}  // namespace audiofuzz
