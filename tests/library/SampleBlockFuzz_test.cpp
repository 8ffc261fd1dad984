// Replays the sample-block fuzz target's seeds, and truncated and bit-flipped copies of each,
// through the sample-block and ROM file readers.

#include <random>

#include "../fuzz/CFNoticeQuiet.h"
#include "../fuzz/SampleBlockFuzzInput.h"
#include "library/SampleTestSupport.h"

namespace {

// Before each test the fixture builds the seed inputs and a scratch path in the test's folder. The
// tests pass whole or altered inputs to run, which hands them to runInput with that path and
// returns its verdict. Byte 0 of an input stands apart from the block or ROM bytes, so the damage
// loops leave its value alone.
class SampleBlockFuzzTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the seeds and the scratch path both use folder.
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        quietNotices();
        inputs = samplefuzz::seeds(folder);
        scratch = folder + "/scratch.otr";
    }
    void TearDown() override
    {
        CFNotice::setSink(nullptr);
        audiotest::TempFolderTest::TearDown();
    }
    bool run(const std::vector<uint8_t>& input) { return samplefuzz::runInput(input.data(), input.size(), scratch); }

    std::vector<std::vector<uint8_t>> inputs;
    std::string scratch;
};

TEST_F(SampleBlockFuzzTest, SeedsReadBackWhole)
{
    // Stops the test here on a wrong count, since inputs[0] and inputs[4] are indexed below.
    ASSERT_EQ(inputs.size(), 5u);
    for (const auto& input : inputs)
        EXPECT_TRUE(run(input));
    OTSampleData stereo;
    unsigned int consumed = 0;
    EXPECT_EQ(samplefuzz::readBlock(stereo, inputs[0].data() + 1, inputs[0].size() - 1, false, consumed), 1);
    EXPECT_EQ(stereo.length, 7);
    EXPECT_EQ(stereo.name, "stereo");
    ASSERT_TRUE(samplefuzz::writeFile(scratch, inputs[4].data() + 1, inputs[4].size() - 1));
    OTRompler rom;
    ASSERT_TRUE(rom.loadOTRom(scratch.c_str()));
    EXPECT_EQ(rom.zones.size(), 2u);
}

TEST_F(SampleBlockFuzzTest, TruncatedCopiesAreReadOrRefused)
{
    // Lengths run from 0, the empty input, to one byte short of the whole.
    for (const auto& input : inputs)
        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_TRUE(run(std::vector<uint8_t>(input.begin(), input.begin() + long(n)))) << n;
}

TEST_F(SampleBlockFuzzTest, BitFlippedCopiesAreReadOrRefused)
{
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(3101);
    for (const auto& seed : inputs) {
        // Every bit of the first 24 words once, then random damage across the input.
        for (size_t bit = 8; bit < 8 * std::min<size_t>(seed.size(), 97); ++bit) {
            std::vector<uint8_t> input = seed;
            // Bit 8 is the lowest bit of byte 1; bit 775, the last possible, is the highest of
            // byte 96.
            input[bit / 8] ^= uint8_t(1u << (bit % 8));
            ASSERT_TRUE(run(input)) << bit;
        }
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> input = seed;
            for (int k = 0; k < 3; ++k)
                input[1 + random() % (input.size() - 1)] = uint8_t(random());
            // Odd rounds also cut the copy to between 1 byte and its full size, never to nothing.
            if (round % 2)
                input.resize(1 + random() % input.size());
            ASSERT_TRUE(run(input)) << round;
        }
    }
}

}  // namespace
