/*
 * Compares the library's scale table with a copy written out here. For each of the 34 indices it
 * checks the name, the thirteen semitone offsets and the pointer that getOctPosition() returns.
 * The expected octave place is searched for in the local row, so it does not depend on the
 * library's own octave table.
 */
#include "OTLib/base/OTScales.h"

#include <gtest/gtest.h>

namespace {

// Every scale by its name and its steps from the root through the octave into the next one: the
// Tonalizer walks and snaps notes along these rows, so a wrong step is a wrong note.
TEST(ScaleRows, EveryScaleHasItsNameAndSteps)
{
    // Thirteen entries are enough to reach the octave in every row, even Chromatic, where 12 comes
    // last. Rows with fewer notes run on into the next octave, as Major does from 14 to 21.
    struct Row { const char* name; int steps[13]; };
    // The position in this list is the library's scale index, so a moved row has to move in both
    // places.
    const Row rows[34] = {
        {"Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"Major", {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21}},
        {"Dorian", {0, 2, 3, 5, 7, 9, 10, 12, 14, 15, 17, 19, 21}},
        {"Phrygian", {0, 1, 3, 5, 7, 8, 10, 12, 13, 15, 17, 19, 21}},
        {"Lydian", {0, 2, 4, 6, 7, 9, 11, 12, 14, 16, 18, 19, 21}},
        {"Mixolydian", {0, 2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21}},
        {"Aeolian", {0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19, 20}},
        {"Locrian", {0, 1, 3, 5, 6, 8, 10, 12, 13, 15, 17, 18, 20}},
        {"General Bebop", {0, 2, 4, 5, 7, 8, 9, 11, 12, 14, 16, 17, 19}},
        {"Harmonic Minor", {0, 2, 3, 5, 7, 8, 11, 12, 14, 15, 17, 19, 20}},
        {"Melodic Minor", {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21}},
        {"Major Pentatonic", {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28}},
        {"Minor Pentatonic", {0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27, 29}},
        {"Augmented", {0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23, 24}},
        {"Blues", {0, 3, 5, 6, 7, 10, 12, 15, 17, 18, 19, 22, 24}},
        {"Diminished", {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}},
        {"JazzMinor", {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21}},
        {"Whole Tone", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        {"Bebop", {0, 1, 3, 5, 6, 7, 8, 10, 12, 13, 15, 17, 18}},
        {"Minor Bebop", {0, 2, 3, 4, 5, 7, 9, 10, 12, 14, 15, 16, 17}},
        {"Arabian", {0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 17, 18, 20}},
        {"Balinese", {0, 1, 3, 7, 8, 12, 13, 15, 19, 20, 24, 25, 27}},
        {"Enigmatic", {0, 1, 4, 6, 8, 10, 11, 12, 13, 16, 18, 20, 22}},
        {"Gypsy", {0, 1, 4, 5, 7, 9, 10, 12, 13, 16, 17, 19, 21}},
        {"Hindu", {0, 2, 4, 5, 7, 8, 10, 12, 14, 16, 17, 19, 20}},
        {"Hngarian Minor", {0, 2, 3, 6, 7, 8, 11, 12, 14, 15, 18, 19, 20}},
        {"Hungarian Major", {0, 3, 4, 6, 7, 9, 10, 12, 15, 16, 18, 19, 21}},
        {"Japanese", {0, 1, 5, 7, 8, 12, 13, 17, 19, 20, 24, 25, 28}},
        {"Jewish", {0, 1, 4, 5, 7, 8, 10, 12, 13, 16, 17, 19, 20}},
        {"Neapolitan Major", {0, 1, 3, 5, 7, 9, 11, 12, 13, 15, 17, 19, 21}},
        {"Neapolitan Minor", {0, 1, 3, 5, 7, 8, 11, 12, 13, 15, 17, 19, 20}},
        {"Oriental", {0, 1, 3, 5, 6, 9, 10, 12, 13, 15, 17, 18, 21}},
        {"Persian", {0, 1, 4, 5, 6, 8, 11, 12, 13, 16, 17, 18, 20}},
        {"Spanish 8 tone", {0, 1, 3, 4, 5, 6, 8, 10, 12, 13, 15, 16, 17}},
    };
    for (int s = 0; s < 34; ++s) {
        EXPECT_STREQ(getScaleName(s), rows[s].name) << s;
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(scales[s][i], rows[s].steps[i]) << rows[s].name << " step " << i;
        // The octave entry: the first 12 from the fifth step on, in this row.
        int octave = 4;
        // The search has no bound of its own and relies on each row containing 12. Starting at 4
        // misses nothing, since the shortest octaves, such as Balinese, have their 12 at index 5.
        while (rows[s].steps[octave] != 12)
            ++octave;
        // Addresses are compared, not values, so the result has to point into this very row: for
        // Major, &scales[1][7].
        EXPECT_EQ(getOctPosition(s), &scales[s][octave]) << rows[s].name;
    }
}

} // namespace
