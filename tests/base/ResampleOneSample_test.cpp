#include "OTLib/base/OTSampleRateConverter.h"

#include <gtest/gtest.h>

namespace {

// A block that converts to a single sample still gets it: the first input sample, where the read
// position starts; a block too short for one sample is left as it was.
TEST(ResampleOneSample, ABlockOfOneOutputSampleGetsTheFirstInput)
{
    float in[] = {5, 6};
    float out[2] = {-9, -9};
    EXPECT_EQ(getconvertsize(44100, 22050, 2), 1);
    EXPECT_TRUE(samplerateconverter(44100, 22050, in, out, 2, 2));
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], -9.0f);

    out[0] = -9;
    float shortBlock[] = {5};
    EXPECT_TRUE(samplerateconverter(44100, 22050, shortBlock, out, 1, 2));
    EXPECT_EQ(out[0], -9.0f);
}

} // namespace
