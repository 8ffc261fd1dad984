// Header rules of the audio-file family read off hand-built bytes: the AIFF-C float marks in
// both spellings, and the fields a compressed-file object reports before any file.

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileDecoder.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTAudioFiles.h"

using namespace audiotest;

namespace {

class AudioFileRulesTest : public TempFolderTest {};

// Both spellings of each float mark: libsndfile writes capitals, other writers lower case.
TEST_F(AudioFileRulesTest, AifcFloatMarksInEitherCaseReadAsFloat)
{
    struct Row {
        const char* mark;
        uint16_t bits;
        uint64_t word;  // the sample as the file holds it, big-endian
        uint32_t code;
        float value;
    };
    const Row rows[] = {
        {"fl32", 32, 0x3F400000u, 5, 0.75f},
        {"FL32", 32, 0xBE800000u, 5, -0.25f},
        {"fl64", 64, 0x3FE8000000000000ull, 7, 0.75f},
        {"FL64", 64, 0xBFD0000000000000ull, 7, -0.25f},
    };
    for (const Row& row : rows) {
        Bytes sample;
        putBE(sample, row.word, row.bits / 8);
        const std::string name = path(std::string(row.mark) + ".aif");
        writeBytes(name, aiffFile(1, 1, row.bits, sample, row.mark));
        OTAudioFiles files;
        ASSERT_EQ(files.openFile(name.c_str(), nullptr, 44100.0f), 1u) << row.mark;
        OTAudioFileBase* file = files.getAudioFile();
        EXPECT_EQ(file->formatCode, row.code) << row.mark;
        float left = 9.0f, right = 9.0f;
        float* buffers[] = {&left, &right};
        ASSERT_TRUE(file->getData(buffers)) << row.mark;
        EXPECT_EQ(left, row.value) << row.mark;
        EXPECT_EQ(right, row.value) << row.mark;
    }
}

// The callers read a compressed file's fields as they read a WAV's: two channels of 32-bit
// floats, format code 12, at 44100 Hz until a file is opened.
TEST(AudioFileDecoderFields, AFreshDecoderObjectDescribesStereoFloat)
{
    const OTAudioFileDecoder decoder;
    EXPECT_EQ(decoder.sampleRate, 44100u);
    EXPECT_EQ(decoder.numChannels, 2u);
    EXPECT_EQ(decoder.formatCode, 12u);
    EXPECT_EQ(decoder.bitsPerSample, 32u);
    EXPECT_EQ(decoder.fileKind, 0u);
    EXPECT_EQ(decoder.bigEndian, 0u);
    EXPECT_EQ(decoder.numFrames, 0u);
    EXPECT_EQ(decoder.file, nullptr);
}

// A write the disk cuts short (here a file-size limit) ends the write there: the file is closed,
// the old file stays as it was and no partial file is left beside it.
TEST_F(AudioFileRulesTest, AWriteCutShortClosesTheFileAndLeavesTheOldOne)
{
    const Bytes old = wavFile(1, 2, 44100, 4, 16, Bytes(8, 0x11));
    writeBytes(path("take.wav"), old);
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 2000.0f;
    float* buffers[] = {ramp.data(), ramp.data()};

    OTAudioFileWAV wav;
    ASSERT_TRUE(wav.writeFile(path("take.wav").c_str(), 2000, 44100, 0));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1000;
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = wav.setData(buffers, 2000, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(wav.file, nullptr);
    EXPECT_EQ(readBytes(path("take.wav")), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"take.wav"});
}

}  // namespace
