#pragma once
// Helpers of the sample-buffer, rompler and preview suites: chunk blocks as word vectors,
// 16-bit WAV files written and read by libsndfile or written by the library's own writer, and a
// recorded notice sink.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTAudiofile.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "base/ChunkTestSupport.h"
#include "library/AudioTestFiles.h"

namespace sampletest {

using Words = std::vector<uint32_t>;

// The words an object writes (no chunk header).
inline Words blockWords(OTChunkableClass& object)
{
    OTChunk chunk;
    object.write(chunk);
    const unsigned int count = chunk.position;
    chunk.measureOnly = false;
    chunk.position = 0;
    EXPECT_TRUE(chunk.allocateBuffer(count));
    object.write(chunk);
    EXPECT_FALSE(chunk.hasOverrun());
    return Words(chunk.getBuffer(), chunk.getBuffer() + count);
}

struct ReadResult {
    int result = -1;
    unsigned int consumed = 0;  // words the reader took
    bool overrun = false;
};

// Reads the object from a chunk over the words (copied, so a sanitizer sees every overrun).
inline ReadResult readWords(OTChunkableClass& object, const Words& words, bool skip)
{
    auto* data = new unsigned int[words.size() + 1];
    if (!words.empty())
        std::memcpy(data, words.data(), words.size() * 4);
    OTChunk chunk(data, static_cast<unsigned int>(words.size()));
    chunk.measureOnly = false;
    ReadResult r;
    r.result = object.read(chunk, skip);
    r.consumed = chunk.position;
    r.overrun = chunk.hasOverrun();
    return r;
}

// Four characters as the little-endian word a chunk string stores them in.
inline constexpr uint32_t word(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

inline uint32_t floatWord(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

// A 16-bit PCM WAV file of interleaved frames, written by libsndfile.
inline bool writeWav16(const std::string& path, int channels, const std::vector<short>& frames, int rate = 44100)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t n = sf_count_t(frames.size()) / channels;
    const bool ok = sf_writef_short(f, frames.data(), n) == n;
    sf_close(f);
    return ok;
}

// Interleaved 16-bit frames as libsndfile reads them; channels 0 when the file is unreadable.
inline std::vector<short> readWav16(const std::string& path, int& channels, int& rate)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    channels = 0;
    if (!f)
        return {};
    std::vector<short> frames(size_t(info.frames * info.channels));
    sf_readf_short(f, frames.data(), info.frames);
    sf_close(f);
    channels = info.channels;
    rate = info.samplerate;
    return frames;
}

// A mono sine of the given frequency and peak as 16-bit values.
inline std::vector<short> sine16(int frames, double hz, double peak, double rate = 44100.0)
{
    std::vector<short> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[size_t(i)] = short(peak * std::sin(2.0 * M_PI * hz * i / rate));
    return out;
}

// A sine of the given length and frequency at half of full scale, written by the library's own
// WAV writer (16-bit stereo at 44.1 kHz).
inline bool writeToneWav(const std::string& path, int frames, double hz)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * i / 44100.0));
    OTAudiofile writer(44100);
    if (writer.openafwrite(path.c_str()) != 1)
        return false;
    const bool ok = writer.writefloat(samples.data(), samples.data(), frames) == 1;
    writer.close();
    return ok;
}

inline std::vector<std::string> noticeTexts(const RecordedNotices& notices)
{
    std::vector<std::string> texts;
    for (const CFNoticeRequest& r : notices.requests)
        texts.push_back(r.text);
    return texts;
}

}  // namespace sampletest
