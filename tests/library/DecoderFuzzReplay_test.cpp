// The compressed-audio decoder's fuzz seeds (FLAC, Ogg Vorbis, MP3 and AAC, a tenth of a second
// of a sine each, encoded here by the ffmpeg tool) replayed through the fuzz target's input
// function with truncated and bit-flipped copies of each. The seeds are left in
// fuzz-corpus/decoder/ beside the test for longer fuzzing runs.

#include <filesystem>
#include <fstream>

#include "../fuzz/DecoderFuzzInput.h"
#include "AudioTestFiles.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace audiotest;

namespace {

class DecoderFuzzReplay : public TempFolderTest {};

TEST_F(DecoderFuzzReplay, SeedsOfEveryCodecAndTheirDamagedCopies)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "the ffmpeg tool is not installed";
    av_log_set_level(AV_LOG_QUIET);
    struct Seed {
        const char* file;
        const char* codec;
    };
    const Seed seeds[] = {{"seed.flac", "flac"}, {"seed.ogg", "libvorbis"}, {"seed.mp3", "libmp3lame"}, {"seed.m4a", "aac"}};
    const std::filesystem::path corpus = std::filesystem::path("fuzz-corpus") / "decoder";
    std::filesystem::create_directories(corpus);
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file);
        ASSERT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=22050:duration=0.1", "-c:a", seed.codec, path(seed.file)}),
                  0);
        const Bytes bytes = fuzzfiles::readFile(path(seed.file));
        ASSERT_GT(bytes.size(), 64u);
        std::ofstream(corpus / seed.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        // The seed itself decodes: it announces its tenth of a second at 44.1 kHz.
        OTAudioDecoderMacPlexima decoder;
        EXPECT_NEAR(double(decoder.openFromFile(path(seed.file).c_str(), nullptr, 44100.0f)), 4410.0, 2048.0);
        std::vector<Bytes> inputs{bytes};
        for (size_t k = 0; k < 8; ++k)
            inputs.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * k / 8));
        for (size_t k = 0; k < 24; ++k) {
            Bytes flipped = bytes;
            flipped[(k * 7919 + 5) % flipped.size()] ^= static_cast<uint8_t>(1u << (k % 8));
            inputs.push_back(flipped);
        }
        for (const Bytes& input : inputs)
            EXPECT_TRUE(decoderfuzz::runInput(folder, input.data(), input.size())) << input.size() << " bytes";
    }
}

}  // namespace
