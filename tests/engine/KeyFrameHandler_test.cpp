// Vedorave key frames: the polyline through one, two and several keys, the morph's segments and
// values, the recording step, deleting a lone key, copying, and randomising with a seeded
// generator.

#include <gtest/gtest.h>

#include <cmath>

#include "OTLib/base/OTLib.h"
#include "engine/KeyFrameHandler.h"

namespace {

// Knob value of the morph at fader position D, as the plug-in computes it for one slot.
float morph(const KeyFrameHandler& h, float position, float threshold = 0.01f)
{
    float f = 0.0f;
    const int segment = KeyFrameHandler::morphSegment(position, f);
    const float gate = threshold < position ? 1.0f : 0.0f;
    return h.morphValue(segment, f, gate);
}

TEST(KeyFrameHandler, SingleKeyAtStepZeroGetsAPartnerAtStepOne)
{
    KeyFrameHandler h;
    h.steps[0] = {0.8f, true, false, false};
    h.calculateValues();
    EXPECT_TRUE(h.steps[1].key);
    EXPECT_EQ(h.steps[1].value, 0.5f);
    EXPECT_FALSE(h.steps[0].hold);
    EXPECT_TRUE(h.steps[1].lastKey);
    // The knob follows 0.8 toward 0.5 over segment 0 and is 0 from segment 1 on.
    EXPECT_NEAR(morph(h, 0.02f), 0.8f + (0.5f - 0.8f) * (0.02f * 15.999f), 1e-6f);
    EXPECT_EQ(morph(h, 1.0f / 16.0f + 0.001f), 0.0f);
    EXPECT_EQ(morph(h, 0.9f), 0.0f);
}

TEST(KeyFrameHandler, SingleKeyElsewhereStartsFromZeroAtStepZero)
{
    KeyFrameHandler h;
    h.recordKey(5, 0.6f);
    EXPECT_TRUE(h.steps[0].key);
    EXPECT_EQ(h.steps[0].value, 0.0f);
    for (int k = 1; k < 5; ++k)
        EXPECT_NEAR(h.steps[k].value, 0.12f * k, 1e-6f) << k;
    // Rises from 0 to 0.6 over segments 0 .. 4, 0 from segment 5 on.
    EXPECT_NEAR(morph(h, 2.5f / 15.999f), 0.3f, 1e-5f);
    EXPECT_EQ(morph(h, 5.5f / 15.999f), 0.0f);
    EXPECT_TRUE(h.changed.get());
}

TEST(KeyFrameHandler, TwoKeysCarryThePolylineBetweenThem)
{
    KeyFrameHandler h;
    h.steps[3] = {0.2f, true, false, false};
    h.steps[7] = {0.6f, true, false, false};
    h.calculateValues();
    EXPECT_NEAR(h.steps[4].value, 0.3f, 1e-6f);
    EXPECT_NEAR(h.steps[5].value, 0.4f, 1e-6f);
    EXPECT_NEAR(h.steps[6].value, 0.5f, 1e-6f);
    EXPECT_FALSE(h.steps[4].key);
    EXPECT_TRUE(h.steps[7].lastKey);
    EXPECT_FALSE(h.noKeys);
    // Segments 0..2 and 7..15 give 0.
    EXPECT_EQ(morph(h, 0.1f), 0.0f);
    EXPECT_EQ(morph(h, 0.5f), 0.0f);
    // D = 0.25: x = 3.99975, segment 3, f = 0.99975.
    float f = 0.0f;
    EXPECT_EQ(KeyFrameHandler::morphSegment(0.25f, f), 3);
    EXPECT_NEAR(f, 0.99975f, 1e-5f);
    EXPECT_NEAR(morph(h, 0.25f), 0.29998f, 1e-5f);
}

TEST(KeyFrameHandler, SeveralKeysAndFaderEnds)
{
    KeyFrameHandler h;
    h.steps[0] = {0.1f, true, false, false};
    h.steps[8] = {0.9f, true, false, false};
    h.steps[16] = {0.3f, true, false, false};
    h.calculateValues();
    EXPECT_NEAR(h.steps[4].value, 0.5f, 1e-6f);
    EXPECT_NEAR(h.steps[12].value, 0.6f, 1e-6f);
    EXPECT_TRUE(h.steps[16].lastKey);
    // D = 1.0: segment 15, f = 0.999.
    float f = 0.0f;
    EXPECT_EQ(KeyFrameHandler::morphSegment(1.0f, f), 15);
    EXPECT_NEAR(f, 0.999f, 1e-4f);
    EXPECT_NEAR(morph(h, 1.0f), h.steps[15].value + (0.3f - h.steps[15].value) * f, 1e-6f);
    // At or below the threshold every knob goes to 0.
    EXPECT_EQ(morph(h, 0.01f, 0.01f), 0.0f);
    EXPECT_EQ(morph(h, 0.0f), 0.0f);
    // Out-of-range positions are clamped; NaN counts as 0.
    EXPECT_EQ(KeyFrameHandler::morphSegment(7.0f, f), 15);
    EXPECT_EQ(KeyFrameHandler::morphSegment(-3.0f, f), 0);
    EXPECT_EQ(KeyFrameHandler::morphSegment(std::nanf(""), f), 0);
    EXPECT_EQ(f, 0.0f);
}

TEST(KeyFrameHandler, RecordingStepMapping)
{
    EXPECT_EQ(KeyFrameHandler::recordingStep(0.95f), 16);
    EXPECT_EQ(KeyFrameHandler::recordingStep(0.94f), 15);
    EXPECT_EQ(KeyFrameHandler::recordingStep(0.0f), 0);
    EXPECT_EQ(KeyFrameHandler::recordingStep(1.0f), 16);
    EXPECT_EQ(KeyFrameHandler::recordingStep(2.0f), 16);
    EXPECT_EQ(KeyFrameHandler::recordingStep(std::nanf("")), 0);
    KeyFrameHandler h;
    h.recordKey(17, 0.5f); // outside the lane: nothing
    h.recordKey(-1, 0.5f);
    EXPECT_TRUE(h.noKeys);
}

TEST(KeyFrameHandler, DeleteIfOnlyOneKeyAndCopy)
{
    KeyFrameHandler two;
    two.recordKey(2, 0.4f);
    two.recordKey(9, 0.7f);
    // recordKey(2) alone added step 0, so three keys now; remove down to two.
    two.steps[0].key = false;
    two.calculateValues();
    two.deleteIfOnlyOneKey();
    EXPECT_TRUE(two.steps[2].key);
    EXPECT_TRUE(two.steps[9].key);

    KeyFrameHandler one;
    one.steps[6] = {0.5f, true, false, false};
    one.deleteIfOnlyOneKey();
    EXPECT_TRUE(one.noKeys);
    for (const KeyFrameStep& s : one.steps)
    {
        EXPECT_FALSE(s.key);
        EXPECT_EQ(s.value, 0.0f);
    }

    KeyFrameHandler copy;
    copy.copyFrom(two);
    EXPECT_FALSE(copy.noKeys);
    for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k)
    {
        EXPECT_EQ(copy.steps[k].value, two.steps[k].value);
        EXPECT_EQ(copy.steps[k].key, two.steps[k].key);
        EXPECT_EQ(copy.steps[k].hold, two.steps[k].hold);
        EXPECT_EQ(copy.steps[k].lastKey, two.steps[k].lastKey);
    }
}

TEST(KeyFrameHandler, RandomizeWithASeededGenerator)
{
    // Draw for draw as the generator gives them: r > 0.85 makes a key with the next draw.
    OTLIB::randStart = 4242;
    std::vector<std::pair<int, float>> expected;
    for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k)
        if (OTLIB::getRandValue(0) > 0.85f)
            expected.emplace_back(k, OTLIB::getRandValue(0));
    const std::int32_t after = OTLIB::randStart;

    OTLIB::randStart = 4242;
    KeyFrameHandler h;
    h.recordKey(3, 0.9f);
    h.changed = false;
    h.randomizeAll();
    EXPECT_EQ(OTLIB::randStart.load(), after);
    EXPECT_TRUE(h.changed.get());
    // The lane comes back already computed through the drawn keys: the same steps and flags
    // as the drawn keys recomputed on a cleared lane (one key gets its partner there too).
    KeyFrameHandler drawn;
    for (const auto& [k, v] : expected)
    {
        drawn.steps[k].value = v;
        drawn.steps[k].key = true;
    }
    drawn.calculateValues();
    for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k)
    {
        EXPECT_EQ(h.steps[k].value.get(), drawn.steps[k].value.get()) << "step " << k;
        EXPECT_EQ(h.steps[k].key.get(), drawn.steps[k].key.get()) << "step " << k;
        EXPECT_EQ(h.steps[k].hold.get(), drawn.steps[k].hold.get()) << "step " << k;
        EXPECT_EQ(h.steps[k].lastKey.get(), drawn.steps[k].lastKey.get()) << "step " << k;
    }
    EXPECT_EQ(h.noKeys.get(), expected.empty());
    for (const auto& [k, v] : expected)
        EXPECT_EQ(h.steps[k].value.get(), v);
}

} // namespace
