/*
 * Keeps the scale table as compile-time data and answers note questions from it. octaveEntry finds
 * the 12 in each row and s_ScaleOctPos stores those places, so getNoteOffset knows where an octave
 * ends and rows need not have the same number of steps. The lookups that read a row pass the scale
 * number through validScale first. Nothing here changes at run time, so the calls share no
 * changing state and need no order.
 */
#include "OTLib/base/OTScales.h"

// Each row must start at 0, rise strictly and hold a 12 at entry 5 or later, because getScaledNote
// and getNoteOffset stop on these values and not on the row length. Entries left out would be
// filled with 0.
constexpr int scales[kNumScales][kScaleRowLength] = {
    { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12},
    { 0,  2,  4,  5,  7,  9, 11, 12, 14, 16, 17, 19, 21},
    { 0,  2,  3,  5,  7,  9, 10, 12, 14, 15, 17, 19, 21},
    { 0,  1,  3,  5,  7,  8, 10, 12, 13, 15, 17, 19, 21},
    { 0,  2,  4,  6,  7,  9, 11, 12, 14, 16, 18, 19, 21},
    { 0,  2,  4,  5,  7,  9, 10, 12, 14, 16, 17, 19, 21},
    { 0,  2,  3,  5,  7,  8, 10, 12, 14, 15, 17, 19, 20},
    { 0,  1,  3,  5,  6,  8, 10, 12, 13, 15, 17, 18, 20},
    { 0,  2,  4,  5,  7,  8,  9, 11, 12, 14, 16, 17, 19},
    { 0,  2,  3,  5,  7,  8, 11, 12, 14, 15, 17, 19, 20},
    { 0,  2,  3,  5,  7,  9, 11, 12, 14, 15, 17, 19, 21},
    { 0,  2,  4,  7,  9, 12, 14, 16, 19, 21, 24, 26, 28},
    { 0,  3,  5,  7, 10, 12, 15, 17, 19, 22, 24, 27, 29},
    { 0,  3,  4,  7,  8, 11, 12, 15, 16, 19, 20, 23, 24},
    { 0,  3,  5,  6,  7, 10, 12, 15, 17, 18, 19, 22, 24},
    { 0,  2,  3,  5,  6,  8,  9, 11, 12, 14, 15, 17, 18},
    { 0,  2,  3,  5,  7,  9, 11, 12, 14, 15, 17, 19, 21},
    { 0,  2,  4,  6,  8, 10, 12, 14, 16, 18, 20, 22, 24},
    { 0,  1,  3,  5,  6,  7,  8, 10, 12, 13, 15, 17, 18},
    { 0,  2,  3,  4,  5,  7,  9, 10, 12, 14, 15, 16, 17},
    { 0,  2,  4,  5,  6,  8, 10, 12, 14, 16, 17, 18, 20},
    { 0,  1,  3,  7,  8, 12, 13, 15, 19, 20, 24, 25, 27},
    { 0,  1,  4,  6,  8, 10, 11, 12, 13, 16, 18, 20, 22},
    { 0,  1,  4,  5,  7,  9, 10, 12, 13, 16, 17, 19, 21},
    { 0,  2,  4,  5,  7,  8, 10, 12, 14, 16, 17, 19, 20},
    { 0,  2,  3,  6,  7,  8, 11, 12, 14, 15, 18, 19, 20},
    { 0,  3,  4,  6,  7,  9, 10, 12, 15, 16, 18, 19, 21},
    { 0,  1,  5,  7,  8, 12, 13, 17, 19, 20, 24, 25, 28},
    { 0,  1,  4,  5,  7,  8, 10, 12, 13, 16, 17, 19, 20},
    { 0,  1,  3,  5,  7,  9, 11, 12, 13, 15, 17, 19, 21},
    { 0,  1,  3,  5,  7,  8, 11, 12, 13, 15, 17, 19, 20},
    { 0,  1,  3,  5,  6,  9, 10, 12, 13, 15, 17, 18, 21},
    { 0,  1,  4,  5,  6,  8, 11, 12, 13, 16, 17, 18, 20},
    { 0,  1,  3,  4,  5,  6,  8, 10, 12, 13, 15, 16, 17}};

// A name can have at most 17 characters, since its slot must also hold the terminating zero:
// getScaleName returns the slot itself as a C string.
constexpr char scaleNames[kNumScales][kScaleNameLength] = {
    "Chromatic",
    "Major",
    "Dorian",
    "Phrygian",
    "Lydian",
    "Mixolydian",
    "Aeolian",
    "Locrian",
    "General Bebop",
    "Harmonic Minor",
    "Melodic Minor",
    "Major Pentatonic",
    "Minor Pentatonic",
    "Augmented",
    "Blues",
    "Diminished",
    "JazzMinor",
    "Whole Tone",
    "Bebop",
    "Minor Bebop",
    "Arabian",
    "Balinese",
    "Enigmatic",
    "Gypsy",
    "Hindu",
    "Hngarian Minor",
    "Hungarian Major",
    "Japanese",
    "Jewish",
    "Neapolitan Major",
    "Neapolitan Minor",
    "Oriental",
    "Persian",
    "Spanish 8 tone"};

namespace {

// The octave entry of a row: the first 12 from entry 4 on (every row has one).
constexpr const int* octaveEntry(int s)
{
    // Entries 0 to 4 are below 12 in each row. Major Pentatonic has its 12 at entry 5, Chromatic
    // only at entry 12, the last one.
    int i = 4;
    while (i < kScaleRowLength - 1 && scales[s][i] != 12)
        ++i;
    return &scales[s][i];
}

// Scale numbers outside the table fall back to the chromatic scale.
int validScale(int s)
{
    return s >= 0 && s < kNumScales ? s : 0;
}

} // namespace

// Each row needs its own call here: an entry left out would be null, and getNoteOffset subtracts
// the row start from it.
const int* const s_ScaleOctPos[kNumScales] = {
    octaveEntry(0), octaveEntry(1), octaveEntry(2), octaveEntry(3),
    octaveEntry(4), octaveEntry(5), octaveEntry(6), octaveEntry(7),
    octaveEntry(8), octaveEntry(9), octaveEntry(10), octaveEntry(11),
    octaveEntry(12), octaveEntry(13), octaveEntry(14), octaveEntry(15),
    octaveEntry(16), octaveEntry(17), octaveEntry(18), octaveEntry(19),
    octaveEntry(20), octaveEntry(21), octaveEntry(22), octaveEntry(23),
    octaveEntry(24), octaveEntry(25), octaveEntry(26), octaveEntry(27),
    octaveEntry(28), octaveEntry(29), octaveEntry(30), octaveEntry(31),
    octaveEntry(32), octaveEntry(33)};

const int* getOctPosition(int s)
{
    return s_ScaleOctPos[validScale(s)];
}

int getNoteOffset(int degree, int s)
{
    s = validScale(s);
    const int* row = scales[s];
    const int octave = static_cast<int>(s_ScaleOctPos[s] - row);
    int entry = 0;
    int octaves = 0;
    if (degree >= 0)
    {
        for (int step = 0; step < degree; ++step)
        {
            // The octave entry is also the root of the next octave, so the walk goes on at entry
            // 1. Major, degree 8: seven steps reach entry 7 (12), the eighth gives 12 + 2 = 14.
            if (row[entry] >= 12)
            {
                entry = 1;
                octaves += 12;
            }
            else
            {
                ++entry;
            }
        }
        return octaves + row[entry];
    }
    // Downward walks start on the 12 and take 12 off at the end: degree -1 in Major is 11 - 12 =
    // -1.
    entry = octave;
    for (int step = 0; step < -degree; ++step)
    {
        // The root is also the octave entry of the octave below, so the next step lands one entry
        // before that: Major, degree -8, is -12 + 11 - 12 = -13.
        if (row[entry] == 0)
        {
            entry = octave - 1;
            octaves -= 12;
        }
        else
        {
            --entry;
        }
    }
    return octaves + row[entry] - 12;
}

unsigned int getScaledNote(unsigned int note, int s)
{
    const int* row = scales[validScale(s)];
    const int pitchClass = static_cast<int>(note % 12);
    // A pitch class is at most 11, so the search ends at the 12 at the latest. Note 66 in Major
    // has pitch class 6; the first larger entry is 7, the one before it 5, giving 60 + 5 = 65.
    int entry = 1;
    while (row[entry] <= pitchClass)
        ++entry;
    return (note / 12) * 12 + static_cast<unsigned int>(row[entry - 1]);
}

const char* getScaleName(int s)
{
    return s >= 0 && s < kNumScales ? scaleNames[s] : "";
}
