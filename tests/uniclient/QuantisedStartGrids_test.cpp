// Where a slot whose start is quantised begins, for every grid of the start menu.

#include <gtest/gtest.h>

#include <vector>

#include "UniClientFixture.h"

namespace {

struct Grid {
    int setting;
    long startSample;  // at 120 BPM and 44100 Hz (22050 samples a beat) from beat 2.125
};

class QuantisedStartGrids : public UniClientTest, public ::testing::WithParamInterface<Grid> {};

// Playing from beat 2.125, a slot switched on starts at the next line of its grid: a quarter beat
// (2.25), half a beat (2.5), a beat (3), two beats (4) or a bar (4); the samples before it pass it by.
TEST_P(QuantisedStartGrids, StartsAtTheNextLineOfItsGrid)
{
    const Grid g = GetParam();
    RecordingEffect* slot = recordingSlot(1);
    ASSERT_NE(slot, nullptr);
    plugin->getSlot(1).startQuantisation = g.setting;
    plugin->setParameter(1, 0.5f);
    host.playAt(2.125);
    constexpr int kBlock = 2048, kBlocks = 24;
    for (int b = 0; b < kBlocks; ++b) {
        std::vector<float> left(kBlock, 0.1f), right(kBlock, 0.1f);
        process(left, right);
        host.time.ppqPos += kBlock / 22050.0;
    }
    long processed = 0;
    for (const auto& p : slot->pieces)
        processed += p.length;
    EXPECT_EQ(processed, kBlock * kBlocks - g.startSample);
}

INSTANTIATE_TEST_SUITE_P(Settings, QuantisedStartGrids,
                         ::testing::Values(Grid{1, 2756}, Grid{2, 8268}, Grid{3, 19293}, Grid{4, 41343},
                                           Grid{5, 41343}));

} // namespace
