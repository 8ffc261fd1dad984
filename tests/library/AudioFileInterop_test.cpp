// Interop with independent readers and writers: what our writers produce, libsndfile reads
// (and sox accepts) with the same values; what libsndfile and sox write, our readers read as
// libsndfile reads it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTAudioFiles.h"
#include "OTLib/audiofile/OTAudiofile.h"

using namespace audiotest;

namespace {

// At 44100 Hz this is about 34 ms, enough for more than three cycles of the 110 Hz sine and so for
// peaks beyond full scale in both directions.
constexpr size_t kFrames = 1500;

// A sine on the left, a slower one with a clipped peak on the right.
void testSignal(std::vector<float>& left, std::vector<float>& right)
{
    left.resize(kFrames);
    right.resize(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        left[i] = 0.8f * std::sin(2.0f * float(M_PI) * 440.0f * float(i) / 44100.0f);
        right[i] = 1.2f * std::sin(2.0f * float(M_PI) * 110.0f * float(i) / 44100.0f);
    }
}

class AudioFileInteropTest : public TempFolderTest {};

TEST_F(AudioFileInteropTest, OurWritersAreReadByLibsndfileAndSox)
{
    std::vector<float> left, right;
    testSignal(left, right);
    float* buffers[] = {left.data(), right.data()};
    const bool haveSox = haveTool("sox");
    // The first letter of the name chooses the newer or the legacy writer, and the last letter the
    // format: 'f' for AIFF, otherwise WAV.
    for (const char* name : {"new.wav", "new.aif", "legacy.wav", "legacy.aif"}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        const bool aiff = name[std::strlen(name) - 1] == 'f';
        if (name[0] == 'n') {
            std::unique_ptr<OTAudioFileBase> writer;
            if (aiff)
                writer = std::make_unique<OTAudioFileAIFF>();
            else
                writer = std::make_unique<OTAudioFileWAV>();
            ASSERT_TRUE(writer->writeFile(file.c_str(), kFrames, 44100, 0));
            ASSERT_TRUE(writer->setData(buffers, kFrames, true));
        } else {
            // No close() is called on this writer. It goes out of scope at the end of the block,
            // so its destructor has to finish the file before sndRead opens it.
            OTAudiofile writer(44100);
            ASSERT_EQ(writer.openafwrite(file.c_str()), 1);
            ASSERT_EQ(writer.writefloat(left.data(), right.data(), int(kFrames)), 1);
        }
        const SndRead back = sndRead(file);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.info.channels, 2);
        EXPECT_EQ(back.info.samplerate, 44100);
        EXPECT_EQ(back.info.frames, sf_count_t(kFrames));
        EXPECT_EQ(back.info.format & SF_FORMAT_TYPEMASK, aiff ? SF_FORMAT_AIFF : SF_FORMAT_WAV);
        EXPECT_EQ(back.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        for (size_t i = 0; i < kFrames; ++i) {
            // Writing scales by 32767 while libsndfile divides by 32768, so full scale comes back
            // as 32767/32768 and not as 1.0. Dividing by a power of two is exact in float, which
            // allows a comparison without tolerance.
            ASSERT_EQ(back.samples[2 * i], float(OTAudioFileBase::toSample16(left[i])) / 32768.0f) << i;
            ASSERT_EQ(back.samples[2 * i + 1], float(OTAudioFileBase::toSample16(right[i])) / 32768.0f) << i;
        }
        if (haveSox) {
            // With --i sox only reports on the file, and exit code 0 means it accepted the header.
            EXPECT_EQ(runTool({"sox", "--i", file}), 0);
        }
    }
}

// Compares our reading of a file with libsndfile's.
void expectSameAsLibsndfile(const std::string& file, uint32_t code)
{
    // A failed ASSERT in this helper ends the helper only; the calling test goes on with its next
    // row. The trace adds the file to each message.
    SCOPED_TRACE(file);
    const SndRead reference = sndRead(file);
    ASSERT_TRUE(reference.ok);
    OTAudioFiles files;
    const uint32_t frames = files.openFile(file.c_str(), nullptr, 44100.0f);
    // The count is asserted first, because it sizes the buffers and bounds the indexing of the
    // reference samples below.
    ASSERT_EQ(sf_count_t(frames), reference.info.frames);
    EXPECT_EQ(files.getAudioFile()->formatCode, code);
    EXPECT_EQ(files.getAudioFile()->sampleRate, uint32_t(reference.info.samplerate));
    std::vector<float> left(frames), right(frames);
    float* buffers[] = {left.data(), right.data()};
    ASSERT_TRUE(files.getAudioFile()->getData(buffers));
    // Index ch - 1 is the last channel of a frame: the second sample in stereo, and in mono the
    // only one, so our right buffer must then equal the left.
    const size_t ch = size_t(reference.info.channels);
    double energy = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_FLOAT_EQ(left[i], reference.samples[i * ch]) << i;
        ASSERT_FLOAT_EQ(right[i], reference.samples[i * ch + ch - 1]) << i;
        energy += double(left[i]) * left[i];
    }
    EXPECT_GT(energy, 1.0);  // a real signal, not silence read as silence
}

TEST_F(AudioFileInteropTest, FilesWrittenBySoxReadAsLibsndfileReadsThem)
{
    if (!haveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    struct Row {
        const char* name;
        std::vector<std::string> options;
        uint32_t code;
    };
    // Codes 1 to 7 are mono and 8 to 14 stereo, so the stereo code is the mono one plus 7: 16 bits
    // give 2 and 9, 32-bit floats 5 and 12.
    const Row rows[] = {
        {"u8.wav", {"-b", "8", "-c", "2"}, 8},
        {"16.wav", {"-b", "16", "-c", "2"}, 9},
        {"16m.wav", {"-b", "16", "-c", "1"}, 2},
        {"24.wav", {"-b", "24", "-c", "2"}, 10},
        {"f32.wav", {"-e", "floating-point", "-b", "32", "-c", "2"}, 12},
        {"f64.wav", {"-e", "floating-point", "-b", "64", "-c", "1"}, 7},
        {"16.aiff", {"-b", "16", "-c", "2"}, 9},
        {"24.aif", {"-b", "24", "-c", "1"}, 3},
        {"8.aif", {"-b", "8", "-c", "2"}, 8},
        {"f32.aifc", {"-e", "floating-point", "-b", "32", "-c", "2"}, 12},
    };
    for (const Row& row : rows) {
        // The -n stands in for an input file and synth makes the sound: 0.05 s at 48000 Hz are
        // 2400 frames. The format options must come before the file name, since sox applies them
        // to the file that follows.
        std::vector<std::string> args = {"sox", "-n", "-r", "48000"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const std::string file = path(row.name);
        args.insert(args.end(), {file, "synth", "0.05", "sine", "440", "sine", "660", "gain", "-1"});
        ASSERT_EQ(runTool(args), 0) << row.name;
        // The factory sends "aifc" to the decoder; the AIFF reader takes it directly.
        if (std::string(row.name).ends_with(".aifc")) {
            OTAudioFileAIFF aiff;
            EXPECT_GT(aiff.openFile(file.c_str(), nullptr, 44100.0f), 0u);
            EXPECT_EQ(aiff.formatCode, row.code);
            // The same bytes under a name ending in 'f' reach the AIFF reader through the factory,
            // so the shared comparison can be used for this row too.
            const std::string renamed = path("f32-aifc.aif");
            std::filesystem::copy_file(file, renamed);
            expectSameAsLibsndfile(renamed, row.code);
        } else {
            expectSameAsLibsndfile(file, row.code);
        }
    }
}

TEST_F(AudioFileInteropTest, LegacyReaderReadsLibsndfileFilesAsLibsndfileDoes)
{
    std::vector<float> left, right;
    testSignal(left, right);
    std::vector<int> frames;
    for (size_t i = 0; i < kFrames; ++i) {
        // The samples are built as 32-bit integers in double, because float cannot hold
        // 2147483647. The left peak is 0.8 and needs no clamp; the right one reaches 1.2 and would
        // overflow an int without it.
        frames.push_back(int(std::lround(double(left[i]) * 2147483647.0)));
        frames.push_back(int(std::lround(std::clamp(double(right[i]), -1.0, 1.0) * 2147483647.0)));
    }
    for (const auto& [name, format] : {std::pair{"l16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       std::pair{"l24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                                       std::pair{"l16.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                                       std::pair{"l24.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24}}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        ASSERT_TRUE(sndWrite(file, format, 2, 44100, frames));
        const SndRead reference = sndRead(file);
        OTAudiofile legacy(44100);
        // openafread takes a writable char pointer, so it gets a copy and the path used for
        // libsndfile stays as it was.
        std::string p = file;
        ASSERT_EQ(legacy.openafread(p.data()), 1);
        // readfloat is given no length, so the buffers of kFrames are only large enough once this
        // count has been confirmed.
        ASSERT_EQ(legacy.getnumsamples(), int(kFrames));
        std::vector<float> l(kFrames), r(kFrames);
        ASSERT_EQ(legacy.readfloat(l.data(), r.data()), 1);
        for (size_t i = 0; i < kFrames; ++i) {
            ASSERT_FLOAT_EQ(l[i], reference.samples[2 * i]) << i;
            ASSERT_FLOAT_EQ(r[i], reference.samples[2 * i + 1]) << i;
        }
    }
}

}  // namespace
