// Replays the audio-file fuzz target's seeds, and truncated, bit-flipped and word-smashed
// copies of each, through the readers: none may accept more than its file holds.

#include <random>

#include "../fuzz/AudioFileFuzzInput.h"
#include "AudioTestFiles.h"

using namespace audiotest;

namespace {

class AudioFileFuzzTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        inputs = audiofuzz::seeds(folder);
        scratch = audiofuzz::scratchPath();
    }
    void TearDown() override
    {
        std::remove(scratch.c_str());
        TempFolderTest::TearDown();
    }
    bool run(const std::vector<uint8_t>& input) { return audiofuzz::runInput(input.data(), input.size(), scratch); }

    std::vector<std::vector<uint8_t>> inputs;
    std::string scratch;
};

TEST_F(AudioFileFuzzTest, SeedsAreReadWhole)
{
    ASSERT_EQ(inputs.size(), 8u);
    for (const auto& input : inputs) {
        EXPECT_TRUE(run(input));
        const std::string file = path("seed.bin");
        ASSERT_TRUE(audiofuzz::writeFile(file, input.data() + 1, input.size() - 1));
        if (input[0] == audiofuzz::kLegacy) {
            OTAudiofile legacy(44100);
            std::string p = file;
            EXPECT_EQ(legacy.openafread(p.data()), 1);
            EXPECT_EQ(legacy.getnumsamples(), 40);
        } else {
            std::unique_ptr<OTAudioFileBase> reader;
            if (input[0] == audiofuzz::kWav)
                reader = std::make_unique<OTAudioFileWAV>();
            else
                reader = std::make_unique<OTAudioFileAIFF>();
            EXPECT_EQ(reader->openFile(file.c_str(), nullptr, 44100.0f), 40u);
        }
    }
}

TEST_F(AudioFileFuzzTest, TruncatedCopiesStayInsideTheFile)
{
    for (const auto& input : inputs)
        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_TRUE(run(std::vector<uint8_t>(input.begin(), input.begin() + long(n)))) << n;
}

TEST_F(AudioFileFuzzTest, BitFlippedAndSmashedHeadersStayInsideTheFile)
{
    static const uint32_t specials[] = {0, 1, 2, 3, 8, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF4, 0x10000};
    std::mt19937 random(2912);
    for (const auto& seed : inputs) {
        // Every bit of the header (54 bytes at most) once.
        for (size_t bit = 8; bit < 8 * std::min<size_t>(seed.size(), 55); ++bit) {
            std::vector<uint8_t> input = seed;
            input[bit / 8] ^= uint8_t(1u << (bit % 8));
            ASSERT_TRUE(run(input)) << bit;
        }
        // Header words set to edge values, in either byte order, at every even file offset
        // (where all header fields of both formats start).
        for (size_t at = 1; at + 4 <= std::min<size_t>(seed.size(), 58); at += 2)
            for (uint32_t value : specials)
                for (bool big : {false, true}) {
                    std::vector<uint8_t> input = seed;
                    for (int i = 0; i < 4; ++i)
                        input[at + size_t(i)] = uint8_t(value >> (big ? 24 - 8 * i : 8 * i));
                    ASSERT_TRUE(run(input)) << at << " " << value;
                }
        // A few random multi-byte damages with a cut.
        for (int round = 0; round < 50; ++round) {
            std::vector<uint8_t> input = seed;
            for (int k = 0; k < 4; ++k)
                input[1 + random() % (input.size() - 1)] = uint8_t(random());
            input.resize(1 + random() % input.size());
            ASSERT_TRUE(run(input)) << round;
        }
    }
}

}  // namespace
