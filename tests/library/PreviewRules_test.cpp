// The stretched preview treats both channels alike: the right channel passes through the same
// grains and the same crossfades as the left.

#include <gtest/gtest.h>

#include <cmath>

#include "OTLib/audiofile/OTPreview.h"
#include "OTLib/base/OTRegistry.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

class PreviewRulesTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
    }
    void TearDown() override
    {
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }
    std::unique_ptr<ScopedEnvironment> config;
};

TEST_F(PreviewRulesTest, StretchedStereoKeepsTheRightChannelTheLeftOnesMirror)
{
    // Left a rising ramp, right the same ramp upside down: every frame heard on the left, grain
    // or crossfade, is heard mirrored on the right.
    const int frames = 32768;
    std::vector<short> stereo(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        stereo[2 * size_t(i)] = short(i / 2 - 8192);
        stereo[2 * size_t(i) + 1] = short(8192 - i / 2);
    }
    const std::string file = path("mirror.wav");
    ASSERT_TRUE(writeWav16(file, 2, stereo));
    OTPreview p;
    p.synced = true;
    ASSERT_TRUE(p.play(const_cast<char*>(file.c_str())));
    ASSERT_GT(p.stretch, 1.3f);

    size_t heard = 0, crossfaded = 0;
    float l[64], r[64];
    for (int block = 0; p.playing && block < 1000; ++block) {
        std::fill(l, l + 64, 0.0f);
        std::fill(r, r + 64, 0.0f);
        p.process(l, r, 64);
        for (int i = 0; i < 64; ++i) {
            if (l[i] == 0.0f && r[i] == 0.0f)
                continue;
            ++heard;
            // A crossfaded frame lies between two frames of the ramp's grid.
            const double step = double(l[i]) * 32768.0;
            crossfaded += std::fabs(step - std::round(step)) > 0.01;
            ASSERT_NEAR(r[i], -l[i], 1e-6f) << "frame " << heard;
        }
    }
    EXPECT_FALSE(p.playing);
    EXPECT_GT(heard, 20000u);
    EXPECT_GT(crossfaded, 1000u);
}

}  // namespace
