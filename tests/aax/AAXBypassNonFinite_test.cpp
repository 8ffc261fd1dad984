// What a bypassed instance passes on of samples that are no numbers.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "aax/AAXFixture.h"

namespace {

uint32_t bitsOf(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

}  // namespace

// Infinities and NaNs become silence, a plain positive zero; every finite sample, a denormal too,
// passes bit for bit.
TEST_F(AAXTest, BypassTurnsNonFiniteSamplesIntoZeroAndPassesTheRest)
{
    auto instance = makeInstance();
    instance->setBypass(true);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> left{0.5f, inf, -inf, nan, -0.25f, 1e-40f};
    std::vector<float> right{nan, 0.0f, -1.0f, inf, 2.0f, -nan};
    std::vector<float> outLeft(left.size(), 9.0f), outRight(right.size(), 9.0f);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    instance->process(in, out, static_cast<int>(left.size()));
    const std::vector<uint32_t> expectedLeft{bitsOf(0.5f), 0u, 0u, 0u, bitsOf(-0.25f), bitsOf(1e-40f)};
    const std::vector<uint32_t> expectedRight{0u, 0u, bitsOf(-1.0f), 0u, bitsOf(2.0f), 0u};
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(bitsOf(outLeft[i]), expectedLeft[i]) << "left " << i;
        EXPECT_EQ(bitsOf(outRight[i]), expectedRight[i]) << "right " << i;
    }
}
