// The global dry/wet ramp treats both channels alike.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UniClientFixture.h"

namespace {

class DryWetRampChannels : public UniClientTest {};

// The same signal on both channels through a slot that passes it on comes out the same on both
// channels while the global dry/wet glides from wet to half, sample for sample.
TEST_F(DryWetRampChannels, BothChannelsFollowTheRampAlike)
{
    plugin->setParameter(12 + KnobEngine::kBypass, 1.0f);  // slot 1 passes its input
    plugin->setParameter(0, 0.5f);
    std::vector<float> left(512), right(512);
    for (size_t k = 0; k < left.size(); ++k)
        left[k] = right[k] = 0.5f * std::sin(0.05f * static_cast<float>(k));
    std::vector<float> settle = left, settleRight = right;
    process(settle, settleRight);
    plugin->setParameter(9, 0.5f);
    process(left, right);
    EXPECT_NEAR(plugin->getGlobalDryWetGain(), 0.5f, 1e-6);
    for (size_t k = 0; k < 128; ++k)
        ASSERT_EQ(right[k], left[k]) << "sample " << k << " of the ramp";
    double energy = 0.0;
    for (float x : left)
        energy += static_cast<double>(x) * x;
    EXPECT_GT(energy, 1.0) << "the signal came through";
}

} // namespace
