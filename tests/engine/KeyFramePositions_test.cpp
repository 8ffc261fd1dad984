#include "engine/KeyFrameHandler.h"

#include <gtest/gtest.h>

namespace {

// A position past the end of the lane counts as its end: the last step when recording, the last
// segment near its end when morphing, for any position above 1.
TEST(KeyFramePositions, PositionsPastTheEndCountAsTheEnd)
{
    for (float position : {1.0f, 1.1f, 1.2f, 3.0f}) {
        EXPECT_EQ(KeyFrameHandler::recordingStep(position), 16) << position;
        float fraction = 0.0f;
        EXPECT_EQ(KeyFrameHandler::morphSegment(position, fraction), 15) << position;
        EXPECT_NEAR(fraction, 0.999f, 1e-4f) << position;
    }
}

} // namespace
