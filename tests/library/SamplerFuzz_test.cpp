// Replays the sampler fuzz target's seeds, and truncated and bit-flipped copies of each,
// through the sampler-plus block, the pitch cache and the slice sampler block.

#include <random>

#include "../fuzz/CFNoticeQuiet.h"
#include "../fuzz/SamplerFuzzInput.h"
#include "library/SampleTestSupport.h"

namespace {

class SamplerFuzzTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        quietNotices();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        ASSERT_TRUE(ws.prepare(folder + "/work"));
        inputs = samplerfuzz::seeds(ws);
    }
    void TearDown() override
    {
        CFNotice::setSink(nullptr);
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }
    bool run(const std::vector<uint8_t>& input) { return samplerfuzz::runInput(input.data(), input.size(), ws); }

    std::unique_ptr<ScopedEnvironment> config;
    samplerfuzz::Workspace ws;
    std::vector<std::vector<uint8_t>> inputs;
};

TEST_F(SamplerFuzzTest, SeedsReadBackWhole)
{
    ASSERT_EQ(inputs.size(), 4u);
    for (const auto& input : inputs)
        EXPECT_TRUE(run(input));
    // The blocks name the sample relative to the folders the settings give.
    OTSamplerPlusData plus;
    EXPECT_EQ(samplerfuzz::readBlock(plus, inputs[0].data() + 1, inputs[0].size() - 1), 1);
    EXPECT_EQ(plus.path, ws.audio);
    EXPECT_EQ(inputs[2].size(), 1 + (samplerfuzz::kFrames + 1) * 4);
    OTSystemInfo info(64, nullptr, nullptr, nullptr);
    OTSliceSampler slicer(info, 0, false);
    EXPECT_EQ(samplerfuzz::readBlock(slicer, inputs[3].data() + 1, inputs[3].size() - 1), 1);
    EXPECT_TRUE(slicer.layerLoaded[0]);
    EXPECT_TRUE(slicer.layerLoaded[2]);
    EXPECT_EQ(slicer.sliceCount[0], 4u);  // three clicks and the closing marker
    EXPECT_EQ(slicer.sliceCount[2], 17u);
    EXPECT_EQ(slicer.rangeStart[2], 500u);
}

TEST_F(SamplerFuzzTest, TruncatedCopiesAreReadOrRefused)
{
    for (const auto& input : inputs) {
        // Every length up to 64 bytes, then about 40 more spread over the input.
        for (size_t n = 0; n < input.size(); n += (n < 64 ? 1 : 1 + input.size() / 40))
            ASSERT_TRUE(run(std::vector<uint8_t>(input.begin(), input.begin() + long(n)))) << n;
    }
}

TEST_F(SamplerFuzzTest, BitFlippedCopiesAreReadOrRefused)
{
    std::mt19937 random(3201);
    for (const auto& seed : inputs) {
        // Every bit of the first 24 words of a block once (every fifth of the cache's, whose
        // words are alike), then random damage across the input.
        const size_t stride = seed[0] == samplerfuzz::kPitchCache ? 5 : 1;
        for (size_t bit = 8; bit < 8 * std::min<size_t>(seed.size(), 97); bit += stride) {
            std::vector<uint8_t> input = seed;
            input[bit / 8] ^= uint8_t(1u << (bit % 8));
            ASSERT_TRUE(run(input)) << bit;
        }
        for (int round = 0; round < 24; ++round) {
            std::vector<uint8_t> input = seed;
            for (int k = 0; k < 3; ++k)
                input[1 + random() % (input.size() - 1)] = uint8_t(random());
            if (round % 2)
                input.resize(1 + random() % input.size());
            ASSERT_TRUE(run(input)) << round;
        }
    }
}

}  // namespace
