// The sampler-plus on signals whose answer is known: overlapping grains of a steady sample sum
// to a smooth output at every frame of a block, the first included; a failed load leaves no
// frames to play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "OTLib/audiofile/OTSamplerPlus.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

class SamplerPlusRulesTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        info = std::make_unique<OTSystemInfo>(64, nullptr, nullptr, nullptr);
        info->setCRate(64);
    }
    std::unique_ptr<ScopedEnvironment> config;
    std::unique_ptr<OTSystemInfo> info;
};

TEST_F(SamplerPlusRulesTest, OverlappingGrainsOfASteadySampleSumSmoothlyAcrossBlockStarts)
{
    const std::string file = path("dc.wav");
    ASSERT_TRUE(writeWav16(file, 1, std::vector<short>(20000, 16384)));
    OTSamplerPlusData data;
    data.analysisMode = 4;  // grains start at the held position itself
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    OTSamplerPlus voice;
    voice.init(0, info.get(), &data);
    voice.position = 8000;

    constexpr int kBlock = 64;
    std::vector<float> left(8192), right(8192);
    for (size_t i = 0; i < left.size(); i += kBlock)
        voice.process(left.data() + i, right.data() + i, kBlock);
    // Past the first grains' build-up the windows overlap; between two neighbours a frame
    // moves by a small part of the level, at a block's first frame as anywhere else.
    double largestJump = 0.0, largestAtBlockStart = 0.0;
    for (size_t i = 3000; i + 1 < left.size(); ++i) {
        const double jump = std::fabs(double(left[i]) - 0.5 * (double(left[i - 1]) + double(left[i + 1])));
        largestJump = std::max(largestJump, jump);
        if (i % kBlock == 0)
            largestAtBlockStart = std::max(largestAtBlockStart, jump);
    }
    EXPECT_GT(*std::max_element(left.begin() + 3000, left.end()), 0.3f);
    EXPECT_LT(largestAtBlockStart, 0.01);
    EXPECT_LT(largestJump, 0.01);
}

TEST_F(SamplerPlusRulesTest, AFailedLoadLeavesNoFrames)
{
    const std::string good = path("good.wav");
    ASSERT_TRUE(writeWav16(good, 1, std::vector<short>(5000, 1000)));
    OTSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(good.c_str(), false));
    ASSERT_EQ(data.frames, 5000u);
    audiotest::writeBytes(path("broken.wav"), audiotest::Bytes{'R', 'I', 'F', 'F', 0, 0});
    for (const char* name : {"missing.wav", "broken.wav"}) {
        EXPECT_FALSE(data.loadFile(path(name).c_str(), false)) << name;
        EXPECT_EQ(data.frames, 0u) << name;
        EXPECT_EQ(data.ready.load(), 0) << name;
    }
}

}  // namespace
