// The number-to-text helpers of the protocol base.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "PluginTestDoubles.h"

namespace {

struct FloatCase {
    float value;
    const char* text;
};

class Float2String : public ::testing::TestWithParam<FloatCase> {};

TEST_P(Float2String, WritesEightCharacters)
{
    RecordingEffect effect;
    char text[32];
    // Filling with '#' makes a missing terminator visible, because the comparison would run on
    // into the filler.
    std::memset(text, '#', sizeof(text));
    effect.float2string(GetParam().value, text, 8);
    EXPECT_STREQ(text, GetParam().text);
    // The eight characters are the number's own length, not the cut: a roomier buffer gets no more.
    std::memset(text, '#', sizeof(text));
    // A maximum of 31 leaves the last byte of the 32-byte buffer for the terminator.
    effect.float2string(GetParam().value, text, 31);
    EXPECT_STREQ(text, GetParam().text);
}

// Sign, digits and point share the eight characters, so 123.456 keeps four decimals and -1.5 keeps
// five. The two "Huge!" inputs are rounded when stored as float: 99999999.5 becomes 100000000 and
// -9999999.5 becomes -10000000, and neither fits with its point.
INSTANTIATE_TEST_SUITE_P(Values, Float2String,
                         ::testing::Values(FloatCase{0.5f, "0.500000"}, FloatCase{123.456f, "123.4560"},
                                           FloatCase{-1.5f, "-1.50000"}, FloatCase{1234567.0f, "1234567."},
                                           FloatCase{-123456.0f, "-123456."}, FloatCase{7.25f, "7.250000"},
                                           FloatCase{0.0f, "0.000000"}, FloatCase{99999999.5f, "Huge!"},
                                           FloatCase{-9999999.5f, "Huge!"}));

TEST(NumberText, CutToMaxLen)
{
    RecordingEffect effect;
    char text[8];
    std::memset(text, '#', sizeof(text));
    // The limit does not count the terminator: four characters are written and a fifth byte ends
    // the string. The "Huge!" text is cut in the same way.
    effect.float2string(123.456f, text, 4);
    EXPECT_STREQ(text, "123.");
    effect.float2string(1e12f, text, 3);
    EXPECT_STREQ(text, "Hug");
}

// Zero gives an empty text. The limit applies to positive numbers only: 99999999 is written and
// 100000000 is "Huge!", while -999999999 still comes out in full.
TEST(NumberText, Int2String)
{
    RecordingEffect effect;
    char text[16];
    const struct {
        VstInt32 value;
        const char* text;
    } cases[] = {{0, ""}, {-5, "-5"}, {100000000, "Huge!"}, {1203, "1203"}, {99999999, "99999999"},
                 {-100000000, "-100000000"}, {-999999999, "-999999999"}};
    for (const auto& c : cases) {
        effect.int2string(c.value, text, 12);
        // The value is added to the message because all cases share one loop.
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(NumberText, DecibelHertzMilliseconds)
{
    RecordingEffect effect;
    char text[16];
    // Zero and NaN have no usable logarithm and both give "-oo". Otherwise the result is 20 *
    // log10, so 1 gives 0 and 10 gives 20.
    effect.dB2string(0.0f, text, 8);
    EXPECT_STREQ(text, "-oo");
    effect.dB2string(std::numeric_limits<float>::quiet_NaN(), text, 8);
    EXPECT_STREQ(text, "-oo");
    effect.dB2string(1.0f, text, 8);
    EXPECT_STREQ(text, "0.000000");
    effect.dB2string(10.0f, text, 8);
    EXPECT_STREQ(text, "20.00000");
    // A zero input gives a zero text instead of a division by zero.
    effect.Hz2string(0.0f, text, 8);
    EXPECT_STREQ(text, "0.000000");
    effect.Hz2string(441.0f, text, 8);  // 44100 / 441
    EXPECT_STREQ(text, "100.0000");
    // 4410 samples at 44100 per second last 100 milliseconds.
    effect.ms2string(4410.0f, text, 8);
    EXPECT_STREQ(text, "100.0000");
}

TEST(NumberText, UsesTheVirtualSampleRate)
{
    struct Fast : RecordingEffect {
        // Doubling the rate must double the result: 88200 / 441 is 200, where the default rate
        // gives 100. A helper reading a stored rate directly would miss this override.
        float getSampleRate() override { return 88200.0f; }
    } effect;
    char text[16];
    effect.Hz2string(441.0f, text, 8);
    EXPECT_STREQ(text, "200.0000");
}

}  // namespace
