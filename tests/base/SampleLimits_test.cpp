// The input screen: a sample beyond the input limit, NaN or infinite is found wherever it lies in
// a block and becomes silence; the limit itself and every ordinary sample stay bit for bit.

#include "OTLib/base/OTSampleLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

uint32_t sampleBits(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

// 37 samples (vector widths and a tail) of ordinary values, the limit itself among them.
std::vector<float> ordinaryBlock()
{
    std::vector<float> block;
    const float kept[] = {0.0f, -0.0f, 0.3f, -1.0f, 1e-40f, -2.5f, 65535.99f, 65536.0f, -65536.0f};
    for (size_t k = 0; k < 37; ++k)
        block.push_back(kept[k % std::size(kept)] * (k % 2 == 0 ? 1.0f : -1.0f));
    return block;
}

TEST(SampleLimits, SamplesBeyondTheInputLimitBecomeSilenceWhereverTheyLie)
{
    EXPECT_EQ(otsample::kInputLimit, 65536.0f);
    const std::vector<float> ordinary = ordinaryBlock();
    std::vector<float> block = ordinary;
    EXPECT_FALSE(otsample::anyBeyondInputLimit(block.data(), static_cast<int>(block.size())));
    otsample::silenceBeyondInputLimit(block.data(), static_cast<int>(block.size()));
    for (size_t k = 0; k < block.size(); ++k)
        EXPECT_EQ(sampleBits(block[k]), sampleBits(ordinary[k])) << "sample " << k << " changed";

    const float bad[] = {65537.0f, -65537.0f, 1e30f, -1e30f, 3.4e38f, -3.4e38f,
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    for (float value : bad) {
        for (size_t at = 0; at < ordinary.size(); ++at) {
            SCOPED_TRACE(std::to_string(value) + " at " + std::to_string(at));
            block = ordinary;
            block[at] = value;
            ASSERT_TRUE(otsample::anyBeyondInputLimit(block.data(), static_cast<int>(block.size())));
            otsample::silenceBeyondInputLimit(block.data(), static_cast<int>(block.size()));
            for (size_t k = 0; k < block.size(); ++k)
                ASSERT_EQ(sampleBits(block[k]), sampleBits(k == at ? 0.0f : ordinary[k])) << "sample " << k;
        }
    }
}

}  // namespace
