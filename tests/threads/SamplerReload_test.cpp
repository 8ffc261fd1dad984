// Both samplers reloaded on this thread while another thread renders and triggers them, with
// the sample rate changed between blocks: the flag hand-over keeps the audio side out of data
// that is being replaced (clean under the sanitizers and ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "OTLib/audiofile/OTSamplerPlus.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTSystemInfo.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

// Replaces a sampler's sound on the test thread while a second thread keeps playing it. The
// fixture writes two tone files into a temporary folder and points the configuration directory
// there. Each test loads one file before the audio thread starts, then alternates between both,
// waits for a minimum of audio passes, joins, and checks that the busy flag is back at zero.
class SamplerReloadTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        // Must come first: folder and the paths below depend on the base class's set-up.
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        for (int i = 0; i < 2; ++i) {
            // The files differ in length and pitch: 8000 and 220.0 for the first, 11000 and 440.0
            // for the second.
            files[i] = path("tone" + std::to_string(i) + ".wav");
            ASSERT_TRUE(writeWav16(files[i], 1, sine16(8000 + 3000 * i, 220.0 * (i + 1), 12000.0)));
        }
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, dropping the override before the base class tears down the
        // folder it names.
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }

    std::unique_ptr<ScopedEnvironment> config;
    std::string files[2];
};

}  // namespace

TEST_F(SamplerReloadTest, SamplerPlusReloadsWhileItsVoicesPlay)
{
    OTSystemInfo info(64, nullptr, nullptr, nullptr);
    info.setCRate(64);
    OTSamplerPlusData data;
    data.init(2);
    ASSERT_TRUE(data.loadFile(files[0].c_str(), true));
    OTSamplerPlus voices[2];
    for (int v = 0; v < 2; ++v) {
        voices[v].init(v, &info, &data);
        voices[v].position = 1000;
    }
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        float left[64], right[64];
        while (!stop.load()) {
            for (OTSamplerPlus& v : voices) {
                // Wraps below 7000, so a block ends by 7063 at the latest, inside even the shorter
                // file.
                v.position = (v.position + 64) % 7000;
                v.process(left, right, 64);
            }
            ++blocks;
        }
    });
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(data.loadFile(files[i % 2].c_str(), i % 3 == 0));
    // The reloads may finish before the audio thread has done much; this guarantees at least 50
    // passes.
    while (blocks.load() < 50)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(data.busy.load(), 0);
    EXPECT_EQ(data.ready.load(), 1);
}

TEST_F(SamplerReloadTest, SliceSamplerReloadsAndReadsBlocksWhileItPlays)
{
    OTSystemInfo info(64, nullptr, nullptr, nullptr);
    info.setCRate(64);
    OTSliceSampler sampler(info, 0, false);
    ASSERT_TRUE(sampler.loadFile(files[0].c_str(), false, -1, false, nullptr, 0));
    sampler.doMathSlice();
    // Taken once before the audio thread starts, then reused for the read in each round.
    const Words block = blockWords(sampler);

    std::atomic<bool> stop{false};
    std::atomic<long> periods{0};
    std::thread audio([&] {
        unsigned long slice = 0;
        while (!stop.load()) {
            // Cycles through slices 0 to 15, with the flag set on even ones.
            sampler.trigger(slice % 16, 0.0f, 0.1f, 0.1f, 1.0f, 0.5f, slice % 2 == 0, -1.0f);
            ++slice;
            sampler.process();
            ++periods;
        }
    });
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(sampler.loadFile(files[i % 2].c_str(), false, -1, false, nullptr, 0));
        sampler.doMathSlice();
        EXPECT_EQ(readWords(sampler, block, false).result, 1);
        // Rates change between blocks, as a host's would.
        info.setSampleRate(i % 2 ? 48000.0f : 44100.0f);
    }
    while (periods.load() < 50)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(sampler.audioBusy.load(), 0);
    EXPECT_TRUE(sampler.layerLoaded[0]);
}
