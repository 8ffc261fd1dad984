// Header rules of the audio-file family read off hand-built bytes: the AIFF-C float marks in
// both spellings, and the fields a compressed-file object reports before any file.

#include <cstring>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileDecoder.h"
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

}  // namespace
