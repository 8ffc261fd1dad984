#include "OTLib/base/OTTempoHelpers.h"

#include <gtest/gtest.h>

namespace {

// A loop's length is heard as 1, 2, 4 ... 32 beats, each count taking lengths from 0.675 to 1.325
// of its beats' seconds at 120 BPM; a length between two windows has no tempo.
TEST(TempoWindows, EachBeatCountTakesItsOwnWindow)
{
    struct Case { unsigned int samples; double rate; double tempo; unsigned int beats; };
    const Case cases[] = {
        {30870, 44100, 171.43, 1},   // 0.7 s: one beat
        {61740, 44100, 171.43, 2},   // 1.4 s: past one beat's window, inside two beats'
        {59094, 44100, 0.0, 99},     // 1.34 s: above 1.325 s, below 1.35 s
        {58300, 44100, 90.77, 1},    // 1.322 s: still one beat
        {27000, 40000, 0.0, 99},     // exactly 0.675 s: the window's ends are outside it
        {27001, 40000, 177.77, 1},   // 40000 / 27001 x 12000 = 17777.1, to hundredths
        {1323000, 44100, 128.0, 32}, // 30 s: the widest window, 32 beats of 41343 samples
        {1869839, 44100, 90.57, 32}, // just under 42.4 s, the widest window's end
        {1869840, 44100, 0.0, 99},   // 42.4 s: past every window
        {2646000, 44100, 0.0, 99},   // 60 s: no count beyond 32 beats is tried
    };
    for (const Case& c : cases) {
        unsigned int beats = 99;
        EXPECT_NEAR(calculateTempo(c.samples, c.rate, &beats), c.tempo, 1e-9) << c.samples;
        EXPECT_EQ(beats, c.beats) << c.samples;
    }
}

// A point of the offset grid ahead of the position and as far from it as the grid line behind
// wins the tie, as it does behind.
TEST(TempoWindows, MagnetTiesGoToTheOffsetPoint)
{
    struct Case { int position, grid, offset, expected; };
    const Case cases[] = {{3, 10, 6, 6}, {2, 10, 6, 0}, {4, 10, 6, 6}, {17, 10, 4, 14}};
    for (const Case& c : cases)
        EXPECT_EQ(calculateMagnetPosition(c.position, c.grid, c.offset), c.expected)
            << c.position << " grid " << c.grid << " offset " << c.offset;
}

} // namespace
