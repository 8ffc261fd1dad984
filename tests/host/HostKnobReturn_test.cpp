// plexima-host renders a sine through a ring modulator whose knob a host automation takes down
// to 0 and up again while the slot fades out: for every process block size and both dip
// lengths the slot runs on (the output stays wet to the end) and the fade turns without a
// click; a knob that ends at 0 leaves the slot off (the output is the dry input).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "host/HostProgramTest.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate;         // one second
constexpr int kControlBlock = 64;      // samples per control tick
constexpr int kDown = 344 * 64;        // the knob goes down here (about 0.5 s, on a tick)
constexpr int kTailFrom = kRate * 3 / 4;  // the last quarter second is measured

struct KnobMove {
    int sample;
    double value;
};

class HostKnobReturn : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        std::vector<float> frames(2 * static_cast<size_t>(kFrames));
        for (int i = 0; i < kFrames; ++i)
            frames[2 * static_cast<size_t>(i)] = frames[2 * static_cast<size_t>(i) + 1] =
                0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate));
        dry.assign(frames.begin(), frames.end());
        host::AudioWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path("in.wav"), kRate, 2, SF_FORMAT_FLOAT, static_cast<size_t>(kFrames), error)) << error;
        ASSERT_TRUE(writer.write(frames.data(), static_cast<size_t>(kFrames)));
        ASSERT_TRUE(writer.finish(error)) << error;
    }

    // The left channel of a render of the sine with slot 1 a ring modulator and its knob moved
    // as given (each move lands with the process block that holds its sample).
    std::vector<float> render(int block, const std::vector<KnobMove>& moves) const
    {
        std::vector<std::string> args = {"render", path("in.wav"), path("out.wav"), "--float", "--block",
                                         std::to_string(block), "--effect", "1=Ringmodulator"};
        for (const KnobMove& move : moves) {
            char set[64];
            std::snprintf(set, sizeof(set), "0=%g@%.9f", move.value, (move.sample + 0.5) / kRate);
            args.push_back("--set");
            args.push_back(set);
        }
        const hosttest::Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return leftChannel("out.wav");
    }

    // RMS of the output less the dry input over the last quarter second: about 0.26 while the
    // ring modulator runs, below 0.01 (the output's DC filter) when the slot is off.
    double tailDifference(const std::vector<float>& out) const
    {
        double sum = 0.0;
        for (int i = kTailFrom; i < kFrames; ++i) {
            const double d = out[static_cast<size_t>(i)] - dry[2 * static_cast<size_t>(i)];
            sum += d * d;
        }
        return std::sqrt(sum / (kFrames - kTailFrom));
    }

    std::vector<float> dry;  // interleaved, both channels the same
};

// The most a sample departs from the line through its neighbours, over samples from .. to - 1.
float largestBend(const std::vector<float>& x, int from, int to)
{
    float most = 0.0f;
    for (int i = from; i < to; ++i) {
        const size_t k = static_cast<size_t>(i);
        most = std::max(most, std::fabs(x[k + 1] - 2.0f * x[k] + x[k - 1]));
    }
    return most;
}

TEST_F(HostKnobReturn, AKnobBackUpDuringTheFadeOutKeepsItsSlotRunningWithoutAClick)
{
    for (int block : {1, 16, 64}) {
        for (int dip : {1, 3}) {
            SCOPED_TRACE("block " + std::to_string(block) + ", dip of " + std::to_string(dip) + " control blocks");
            const std::vector<float> out =
                render(block, {{0, 0.6}, {kDown, 0.0}, {kDown + dip * kControlBlock, 0.6}});
            ASSERT_EQ(out.size(), static_cast<size_t>(kFrames));
            EXPECT_GT(tailDifference(out), 0.1);
            // The fade turns and settles within the dip and the 10 ms after it.
            EXPECT_LE(largestBend(out, kDown - kControlBlock, kDown + 1000), 2.0f * largestBend(out, 2000, kDown - kControlBlock));
        }
    }
}

TEST_F(HostKnobReturn, AKnobThatEndsAtZeroLeavesItsSlotOff)
{
    for (int block : {1, 64}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::vector<float> out = render(
            block, {{0, 0.6}, {kDown, 0.0}, {kDown + kControlBlock, 0.6}, {kDown + 3 * kControlBlock, 0.0}});
        ASSERT_EQ(out.size(), static_cast<size_t>(kFrames));
        EXPECT_LT(tailDifference(out), 0.02);
    }
}

}  // namespace
