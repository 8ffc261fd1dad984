/*
 * Pins down the numeric helpers, slice mouse handling, sample rate converter and text writer with
 * small worked inputs and their exact results. Buffers and result variables are prefilled with
 * values no correct result would hold, so a skipped or excess write shows. The slice mousing calls
 * form one sequence whose order matters, because the outcome of a release depends on the calls
 * before it. The converter is checked on hand-computed samples first, then on a sine whose
 * frequency is measured again after conversion.
 */
#include "OTLib/base/OTDataWriter.h"
#include "OTLib/base/OTMathHelpers.h"
#include "OTLib/base/OTSampleRateConverter.h"
#include "OTLib/base/OTSliceMousing.h"
#include "OTLib/base/OTTempoHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(Utilities, RandomNumbersStayInRange)
{
    // The upper bound is exclusive, so equal or reversed bounds leave an empty range, and the
    // lower bound comes back.
    EXPECT_EQ(getRandomNumber(5, 5), 5);
    EXPECT_EQ(getRandomNumber(5, 2), 5);
    for (int i = 0; i < 1000; ++i)
    {
        const int r = getRandomNumber(-3, 4);
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 4);
    }
    // The width of this range, 2^32 - 1, does not fit an int, so the span cannot be computed in
    // plain int arithmetic.
    const int wide = getRandomNumber(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Utilities, NextPow2)
{
    // Anything below 1 gives 1, and exact powers stay as they are. Above 2^30 the result stays at
    // 2^30, since 2^31 does not fit an int.
    const int cases[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16},
                            {1000, 1024}, {1 << 30, 1 << 30}, {(1 << 30) + 1, 1 << 30}};
    for (const auto& c : cases)
        EXPECT_EQ(nextPow2(c[0]), c[1]) << c[0];
}

TEST(Utilities, GlideMarksAreCounted)
{
    float table[] = {8, 8, 7, 8, 8, 8, 0, 8};
    struct Case { float end, start, glide, glide2; };
    // Both count a run of entries from start, stopping before end. From index 0, oxaGlide stops at
    // the 7 after two entries, while oxaGlide2 carries on through it to the 0 and counts six. A
    // start of 3.7 counts as 3.
    const Case cases[] = {{8, 0, 2, 6}, {8, 3, 3, 3}, {5, 3, 2, 2}, {8, 6, 0, 0},
                          {3, 3, 0, 0}, {2, 5, 0, 0}, {8, 7, 1, 1}, {8, 3.7f, 3, 3}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(oxaGlide(c.end, c.start, table), c.glide) << c.start << ".." << c.end;
        EXPECT_EQ(oxaGlide2(c.end, c.start, table), c.glide2) << c.start << ".." << c.end;
    }
    EXPECT_EQ(oxaGlide(8, -2, table), 0.0f);
}

TEST(Utilities, ClipAndShape)
{
    float buffer[] = {0.5f, 1.2f, -3.0f, std::nanf(""), 0.999f, -0.5f};
    clipBuffer(buffer, 6);
    // NaN compares false with everything, yet it must still leave as a playable value: the upper
    // limit.
    const float expected[] = {0.5f, 0.999f, -0.999f, 0.999f, 0.999f, -0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer[i], expected[i]) << i;

    // Up to 10 either way the values fit 1 - x * |x| / 4: 10 gives 1 - 25 = -24, and -2 gives 1 +
    // 1 = 2. At 10.5 the curve no longer holds and the result is 15 with the input's sign.
    const float shaped[][2] = {{2, 0}, {10, -24}, {10.5f, 15}, {-2, 2}, {-10.5f, -15}, {0, 1}};
    for (const auto& c : shaped)
        EXPECT_FLOAT_EQ(processShaped(c[0]), c[1]) << c[0];
}

TEST(Utilities, TempoGuess)
{
    struct Case { unsigned int samples; double rate; double tempo; unsigned int beats; };
    // The tempo is beats x 120 / seconds: 100000 samples last 2.268 s, so two beats give 105.84.
    // One sample at 0.5 Hz also lasts 2 s but gets no tempo.
    const Case cases[] = {
        {88200, 44100, 120.00, 2},   {44100, 44100, 120.00, 1}, {26460, 44100, 0, 99},
        {0, 44100, 0, 99},           {100000, 44100, 105.84, 2}, {48000 * 8, 48000, 120.00, 8},
        {58000, 44100, 91.24, 1},    {44100 * 100, 44100, 0, 99}, {1, 0.5, 0, 99},
    };
    for (const Case& c : cases)
    {
        // 99 must survive when no tempo is found, as beats is written only on success.
        unsigned int beats = 99;
        EXPECT_NEAR(calculateTempo(c.samples, c.rate, &beats), c.tempo, 1e-9) << c.samples;
        EXPECT_EQ(beats, c.beats) << c.samples;
    }
    EXPECT_NEAR(calculateTempo(88200, 44100, nullptr), 120.0, 1e-9);
}

TEST(Utilities, MagnetPositions)
{
    struct Case { int position, grid, offset, expected; };
    // With grid 10 and offset 5, both 10, 20 and 5, 15 attract: 12 goes to 10, 13 to 15. A grid of
    // 0 returns the position unchanged, and with no offset the midpoint 25 goes down to 20.
    const Case cases[] = {{11, 10, 5, 10}, {12, 10, 5, 10}, {13, 10, 5, 15}, {16, 10, 5, 15},
                          {19, 10, 5, 20}, {17, 10, 4, 14}, {7, 0, 3, 7},    {20, 10, 0, 20},
                          {24, 10, 0, 20}, {25, 10, 0, 20}, {26, 10, 0, 30}, {-3, 10, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(calculateMagnetPosition(c.position, c.grid, c.offset), c.expected)
            << c.position << " grid " << c.grid << " offset " << c.offset;
}

TEST(Utilities, SliceMousingTellsClicksFromDrags)
{
    float out = -1.0f, clicks = 0.0f;
    // Press and release on one cell: a click.
    otSliceMousing(1, 0.1f, 0.5f, 7.0f, out, clicks);
    // Holding the button still repeats the same call, which must not add a second click.
    otSliceMousing(1, 0.1f, 0.5f, 7.0f, out, clicks);
    otSliceMousing(0, 0.1f, 0.5f, 7.0f, out, clicks);
    EXPECT_EQ(clicks, 1.0f);
    EXPECT_EQ(out, -1.0f) << "a click writes no value";

    // Moving into another column makes it a drag: out follows, no click is counted.
    otSliceMousing(1, 0.1f, 0.5f, 7.0f, out, clicks);
    otSliceMousing(1, 0.5f, 0.5f, 7.0f, out, clicks);
    EXPECT_FLOAT_EQ(out, 1.0f);
    // The dragged value matches the sum of the second and third arguments, here 0.55 + 0.4.
    otSliceMousing(1, 0.55f, 0.4f, 7.0f, out, clicks);
    EXPECT_FLOAT_EQ(out, 0.95f);
    otSliceMousing(0, 0.55f, 0.4f, 7.0f, out, clicks);
    EXPECT_EQ(clicks, 1.0f);

    // Moving down by rows in the same column is a drag too.
    out = -1.0f;
    otSliceMousing(1, 0.1f, 0.5f, 7.0f, out, clicks);
    otSliceMousing(1, 0.1f, 0.2f, 7.0f, out, clicks);
    EXPECT_FLOAT_EQ(out, 0.3f);
    otSliceMousing(0, 0.1f, 0.2f, 7.0f, out, clicks);
    EXPECT_EQ(clicks, 1.0f);
}

TEST(SampleRateConverter, SizesAndSmallCases)
{
    EXPECT_EQ(getconvertsize(44100, 22050, 4), 2);
    EXPECT_EQ(getconvertsize(44100, 48000, 44100), 48000);
    EXPECT_EQ(getconvertsize(0, 48000, 100), 0);
    // 100 x 48000 / 1e-30 is about 4.8e36, far beyond an int.
    EXPECT_EQ(getconvertsize(1e-30f, 48000, 100), 0) << "no finite size";

    float in[] = {1, 2, 3, 4};
    float out[4] = {-9, -9, -9, -9};
    EXPECT_TRUE(samplerateconverter(44100, 22050, in, out, 4, 4));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], -9.0f);

    float up[8];
    EXPECT_TRUE(samplerateconverter(22050, 44100, in, up, 4, 8));
    // Each output advances half an input sample, so odd entries are midpoints; the last is (4 + 1)
    // / 2.
    const float expected[] = {1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 2.5f}; // the last reads input[0]
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(up[i], expected[i]) << i;

    float untouched[2] = {-9, -9};
    // Equal, zero or negative rates return true without writing, so the return value does not show
    // that the output was filled.
    EXPECT_TRUE(samplerateconverter(44100, 44100, in, untouched, 4, 2));
    EXPECT_TRUE(samplerateconverter(0, 44100, in, untouched, 4, 2));
    EXPECT_TRUE(samplerateconverter(-44100, 44100, in, untouched, -4, 2));
    EXPECT_EQ(untouched[0], -9.0f);
}

// Frequency of a sampled sine from its first and last rising zero crossings.
double measureFrequency(const std::vector<float>& s, double rate)
{
    double firstCrossing = -1, lastCrossing = -1;
    // Starts at -1 because k crossings enclose only k - 1 periods.
    int periods = -1;
    for (std::size_t i = 1; i < s.size(); ++i)
    {
        if (s[i - 1] < 0 && s[i] >= 0)
        {
            // Places the crossing between the two samples by linear interpolation: -0.25 then 0.75
            // gives 0.25 past i - 1. The divisor cannot be 0, as the first sample is negative and
            // the second is not.
            const double at = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++periods;
        }
    }
    return periods > 0 ? periods * rate / (lastCrossing - firstCrossing) : 0;
}

TEST(SampleRateConverter, SineKeepsItsFrequency)
{
    struct Case { float from, to; };
    const Case cases[] = {{44100, 48000}, {48000, 44100}, {44100, 96000}, {96000, 22050}};
    for (const Case& c : cases)
    {
        const int n = static_cast<int>(c.from); // one second
        std::vector<float> in(n);
        // 997 is prime and divides none of the rates, so the samples fall on many phases and the
        // peak comes close to 1.
        for (int i = 0; i < n; ++i)
            in[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 997.0 * i / c.from));
        const int m = getconvertsize(c.from, c.to, n);
        ASSERT_EQ(m, static_cast<int>(c.to));
        std::vector<float> out(m + 16, 123.0f);
        ASSERT_TRUE(samplerateconverter(c.from, c.to, in.data(), out.data(), n, m));
        for (int i = m; i < m + 16; ++i)
            ASSERT_EQ(out[i], 123.0f) << "wrote past the converted length";
        out.resize(m);
        EXPECT_NEAR(measureFrequency(out, c.to), 997.0, 0.05) << c.from << " -> " << c.to;
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 1.0f, 0.01f);

        // A smaller output buffer gets only what fits.
        std::vector<float> small(101, 123.0f);
        // Equality at index 99 shows that the step follows the rates: a smaller buffer cuts the
        // output short instead of squeezing it in.
        ASSERT_TRUE(samplerateconverter(c.from, c.to, in.data(), small.data(), n, 100));
        EXPECT_EQ(small[100], 123.0f);
        EXPECT_EQ(small[99], out[99]);
    }
}

TEST(DataWriter, ValueLists)
{
    std::string text = "x";
    const int ints[] = {1, 2, 3};
    writeData(text, ints, kOTPrintInt, 3);
    EXPECT_EQ(text, "x 1 ,2,3\n");

    text.clear();
    const float floats[] = {1.5f, -2.0f};
    writeData(text, floats, kOTPrintFloat, 2);
    EXPECT_EQ(text, " 1.500000f ,-2.000000f\n");

    text.clear();
    writeData(text, floats, kOTPrintFloat, 1);
    EXPECT_EQ(text, " 1.500000f ");

    // 131 values reach past the line break that follows index 128, so the text must resume after
    // it with a comma.
    std::vector<int> many(131);
    for (int i = 0; i < 131; ++i)
        many[i] = i;
    text.clear();
    writeData(text, many.data(), kOTPrintInt, 131);
    std::string expected = " 0 ";
    for (int i = 1; i <= 128; ++i)
        expected += "," + std::to_string(i);
    expected += "\n,129,130\n";
    EXPECT_EQ(text, expected);
}

TEST(DataWriter, Matrices)
{
    int row0[] = {1, 2};
    int row1[] = {3, 4};
    int* rows[] = {row0, row1};
    // With the last argument true the old text is replaced; with false the values are appended to
    // it.
    std::string text = "old";
    writeData(text, rows, kOTPrintInt, 2, 2, true);
    EXPECT_EQ(text, "{{ 1 , 2 },{ 3 , 4 }};");

    text = "x";
    writeData(text, rows, kOTPrintInt, 2, 2, false);
    EXPECT_EQ(text, "x 1 , 2  3 , 4 ");

    float f0[] = {1.0f, 0.5f};
    float* frows[] = {f0};
    text.clear();
    writeData(text, frows, kOTPrintFloat, 1, 2, true);
    EXPECT_EQ(text, "{{ 1.000000f , 0.500000 }};");

    text = "x";
    writeData(text, rows, kOTPrintInt, 0, 2, true);
    EXPECT_EQ(text, "{{};") << "no rows: no value is read";

    std::vector<int> wide(130, 7);
    int* wideRows[] = {wide.data()};
    text.clear();
    writeData(text, wideRows, kOTPrintInt, 1, 130, false);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    // The break falls after 129 values here too, leaving just the last one behind it.
    EXPECT_EQ(text.substr(text.size() - 5), "\n, 7 ");
}

} // namespace
