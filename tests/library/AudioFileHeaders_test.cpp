// Headers the writers produce, byte for byte against hand-computed words, and the 80-bit
// sample-rate field.

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTAudiofile.h"

using namespace audiotest;

namespace {

// 44100 frames at 48000 Hz: RIFF size 176436 (0x2B134), byte rate 192000 (0x2EE00), data
// 176400 (0x2B110); FORM size 176446 (0x2B13E), SSND size 176408 (0x2B118).
const Bytes kWavHeader = {'R', 'I', 'F', 'F', 0x34, 0xB1, 0x02, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                          0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x00, 0xEE,
                          0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 'd', 'a', 't', 'a', 0x10, 0xB1, 0x02, 0x00};
// The 54 bytes are 12 for FORM, 26 for COMM and 16 for SSND with its two zero words before the
// samples. COMM counts frames, not bytes (0xAC44 = 44100), and the rate 48000 is the ten-byte
// group that begins 0x40, 0x0E, 0xBB, 0x80.
const Bytes kAiffHeader = {'F', 'O', 'R', 'M', 0x00, 0x02, 0xB1, 0x3E, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M',
                           0x00, 0x00, 0x00, 0x12, 0x00, 0x02, 0x00, 0x00, 0xAC, 0x44, 0x00, 0x10, 0x40, 0x0E,
                           0xBB, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'S', 'S', 'N', 'D', 0x00, 0x02,
                           0xB1, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The clamp to the real size means that a file shorter than its header gives a shorter result, so
// the comparison fails instead of reading past the end.
Bytes prefix(const Bytes& b, size_t n)
{
    return Bytes(b.begin(), b.begin() + long(std::min(n, b.size())));
}

class AudioFileHeaderTest : public TempFolderTest {};

TEST_F(AudioFileHeaderTest, WriteHeaderOfBothFormatsMatchesHandComputedBytes)
{
    // No sample is ever written here: the size fields must come from the frame count given to
    // writeFile. Comparing the whole file also shows that nothing follows the header.
    OTAudioFileWAV wav;
    ASSERT_TRUE(wav.writeFile(path("h.wav").c_str(), 44100, 48000, 0));
    wav.close();
    EXPECT_EQ(readBytes(path("h.wav")), kWavHeader);

    OTAudioFileAIFF aiff;
    ASSERT_TRUE(aiff.writeFile(path("h.aif").c_str(), 44100, 48000, 0));
    aiff.close();
    EXPECT_EQ(readBytes(path("h.aif")), kAiffHeader);
}

TEST_F(AudioFileHeaderTest, LegacyWriterWritesTheSameHeadersAtItsOwnRate)
{
    std::vector<float> left(44100, 0.0f), right(44100, 0.0f);
    for (const auto& [name, header] : {std::pair{"l.wav", kWavHeader}, std::pair{"l.aif", kAiffHeader}}) {
        // The legacy class takes its rate in the constructor, and both rows make the same calls,
        // so only the ending of the name decides between the WAV and the AIFF header.
        OTAudiofile file(48000);
        ASSERT_EQ(file.openafwrite(path(name).c_str()), 1);
        EXPECT_EQ(file.writefloat(left.data(), right.data(), 44100), 1);
        file.close();
        const Bytes written = readBytes(path(name));
        // Each frame is two 16-bit samples, 4 bytes, so 44100 frames add 176400 bytes to the
        // header.
        EXPECT_EQ(written.size(), header.size() + 4 * 44100) << name;
        EXPECT_EQ(prefix(written, header.size()), header) << name;
    }
}

// Full-scale frames: left 1.0, right -1.0, then the clipping and rounding rules of the
// 16-bit writers (above full scale and NaN to 32767, below to -32767, truncation toward 0).
TEST_F(AudioFileHeaderTest, FramesAreSixteenBitInEachByteOrderWithClipping)
{
    // The expected words interleave left and right frame by frame. Frame 3 holds 0.5 and 0.001:
    // 0.5 * 32767 = 16383.5 is cut to 16383, and 0.001 * 32767 = 32.767 is cut to 32.
    float left[] = {1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.5f};
    float right[] = {-1.0f, -2.0f, 0.0f, 0.001f, -0.99999f};
    // 1.0 -> 7FFF, -1.0 -> 8001, 1.5 -> 7FFF, -2.0 -> 8001, NaN -> 7FFF, 0.5 -> 3FFF (16383),
    // -0.5 -> C001 (-16383), 0.001 -> 32, -0.99999 -> -32766 = 8002.
    const uint16_t expected[] = {0x7FFF, 0x8001, 0x7FFF, 0x8001, 0x7FFF, 0x0000, 0x3FFF, 0x0020, 0xC001, 0x8002};
    // The header member is the offset of the first sample byte, and big chooses both the writer
    // and the byte order of the expected words.
    struct Case {
        const char* name;
        bool big;
        size_t header;
    };
    for (const Case& c : {Case{"f.wav", false, 44}, Case{"f.aif", true, 54}}) {
        std::unique_ptr<OTAudioFileBase> file;
        if (c.big)
            file = std::make_unique<OTAudioFileAIFF>();
        else
            file = std::make_unique<OTAudioFileWAV>();
        ASSERT_TRUE(file->writeFile(path(c.name).c_str(), 5, 44100, 0));
        float* buffers[] = {left, right};
        // The true in the last argument ends the file after these frames, which is why the handle
        // is null on the next line without a call to close().
        ASSERT_TRUE(file->setData(buffers, 5, true));
        EXPECT_EQ(file->file, nullptr);
        Bytes frames;
        for (uint16_t v : expected)
            c.big ? putBE(frames, v, 2) : putLE(frames, v, 2);
        const Bytes written = readBytes(path(c.name));
        // Five stereo frames of 16 bits are 20 bytes. The size is asserted, not just expected,
        // because the iterator arithmetic below needs at least a full header in the vector.
        ASSERT_EQ(written.size(), c.header + 20) << c.name;
        EXPECT_EQ(Bytes(written.begin() + long(c.header), written.end()), frames) << c.name;

        // The legacy writer clips the same way (1.5 no longer wraps to a negative sample).
        OTAudiofile legacy(44100);
        const std::string legacyPath = path(std::string("legacy-") + c.name);
        ASSERT_EQ(legacy.openafwrite(legacyPath.c_str()), 1);
        ASSERT_EQ(legacy.writefloat(left, right, 5), 1);
        legacy.close();
        const Bytes legacyWritten = readBytes(legacyPath);
        ASSERT_EQ(legacyWritten.size(), c.header + 20) << c.name;
        EXPECT_EQ(Bytes(legacyWritten.begin() + long(c.header), legacyWritten.end()), frames) << c.name;
    }
}

TEST_F(AudioFileHeaderTest, SetDataEdgeCases)
{
    OTAudioFileWAV wav;
    float sample = 0.25f;
    float* buffers[] = {&sample, &sample};
    float* missing[] = {&sample, nullptr};
    EXPECT_FALSE(wav.setData(buffers, 1, false));  // nothing open
    ASSERT_TRUE(wav.writeFile(path("e.wav").c_str(), 0, 44100, 0));
    // A missing right buffer is refused, but the file stays open: the next call still succeeds and
    // closes it.
    EXPECT_FALSE(wav.setData(missing, 1, false));
    EXPECT_TRUE(wav.setData(buffers, 0, true));
    EXPECT_EQ(wav.file, nullptr);
    EXPECT_EQ(readBytes(path("e.wav")).size(), 44u);
    EXPECT_FALSE(wav.writeHeader(1, 44100, 0));  // closed again

    // Large runs go out in chunks and arrive whole.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 1000.0f;
    float* rampBuffers[] = {ramp.data(), ramp.data()};
    ASSERT_TRUE(wav.writeFile(path("r.wav").c_str(), 1000, 44100, 0));
    // The two calls together deliver the 1000 frames announced to writeFile. Both pass the same
    // pointers, so the second run repeats the start of the ramp; only the total size of 1000 * 4
    // bytes is checked.
    ASSERT_TRUE(wav.setData(rampBuffers, 600, false));
    ASSERT_TRUE(wav.setData(rampBuffers, 400, true));
    EXPECT_EQ(readBytes(path("r.wav")).size(), 44u + 4000u);

    // The legacy writer with 0 frames writes its header and reports failure; when not open
    // for writing it answers 3.
    OTAudiofile legacy(44100);
    EXPECT_EQ(legacy.writefloat(&sample, &sample, 1), 3);
    ASSERT_EQ(legacy.openafwrite(path("z.wav").c_str()), 1);
    EXPECT_EQ(legacy.writefloat(&sample, &sample, 0), 0);
    legacy.close();
    EXPECT_EQ(readBytes(path("z.wav")).size(), 44u);
}

TEST(AudioFileSampleRate, EncodeAndDecodeTable)
{
    struct Row {
        unsigned rate;
        uint8_t bytes[10];
    };
    // The first two bytes are 0x3FFF plus the position of the rate's highest set bit, and the rest
    // is the rate shifted until that bit leads. 44100 = 0xAC44 has its top bit at 15, giving
    // 0x400E; 8000 = 0x1F40 has it at 12, giving 0x400B and, shifted left by 3, 0xFA00.
    const Row rows[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {88200, {0x40, 0x0F, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {96000, {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {192000, {0x40, 0x10, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {11025, {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {2, {0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 0}},
        {3, {0x40, 0x00, 0xC0, 0x00, 0, 0, 0, 0, 0, 0}},
        {(1u << 30) - 1, {0x40, 0x1C, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        uint8_t encoded[10] = {};
        OTAudioFileAIFF::encodeSamplerate(row.rate, encoded);
        EXPECT_EQ(Bytes(encoded, encoded + 10), Bytes(row.bytes, row.bytes + 10)) << row.rate;
        EXPECT_EQ(OTAudioFileAIFF::decodeSamplerate(row.bytes), row.rate);
    }
    // Rates 0 and 1 share the encoding of 1.0 and do not survive the round trip: its exponent
    // 0x3FFF decodes to 0. The smallest rate that comes back is 2.
    for (unsigned rate : {0u, 1u}) {
        uint8_t encoded[10] = {};
        OTAudioFileAIFF::encodeSamplerate(rate, encoded);
        EXPECT_EQ(Bytes(encoded, encoded + 10), (Bytes{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(OTAudioFileAIFF::decodeSamplerate(encoded), 0u);
    }
    // A fraction is dropped; exponents beyond 2^29 and foreign signs decode to 0.
    const uint8_t fraction[10] = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
    // Exponent 0x401D stands for 2^30, one above the 0x401C of the largest rate in the table.
    const uint8_t tooLarge[10] = {0x40, 0x1D, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // With exponent 15 the units end after the fourth byte, so the 0x80 in the fifth is one half:
    // 44100.5 reads as 44100.
    EXPECT_EQ(OTAudioFileAIFF::decodeSamplerate(fraction), 44100u);
    EXPECT_EQ(OTAudioFileAIFF::decodeSamplerate(tooLarge), 0u);
    EXPECT_EQ(OTAudioFileAIFF::decodeSamplerate(negative), 0u);
}

// A write the disk cuts short (here a file-size limit) ends the write there: the file is closed,
// the old file stays as it was and no partial file is left beside it.
TEST_F(AudioFileHeaderTest, AWriteCutShortClosesTheFileAndLeavesTheOldOne)
{
    const Bytes old = wavFile(1, 2, 44100, 4, 16, Bytes(8, 0x11));
    writeBytes(path("take.wav"), old);
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 2000.0f;
    float* buffers[] = {ramp.data(), ramp.data()};

    OTAudioFileWAV wav;
    // Opening comes before the limit is set, so that the failure falls in setData and not here.
    ASSERT_TRUE(wav.writeFile(path("take.wav").c_str(), 2000, 44100, 0));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard
    // limit again. The 8000 sample bytes are far above 1000.
    small.rlim_cur = 1000;
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ ends the process by default. Ignored, it lets the write fail with an error, so it
    // must be set before the limit and restored after it.
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged only after the limit is restored: a failing ASSERT here would
    // leave the test with the limit still in force for the tests that follow.
    const bool written = wav.setData(buffers, 2000, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(wav.file, nullptr);
    EXPECT_EQ(readBytes(path("take.wav")), old);
    std::vector<std::string> names;
    // The listing must name one file, so a temporary file under any other name in this folder
    // would fail the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"take.wav"});
}

}  // namespace
