#include "OTLib/base/ChordAnalyse.h"

#include <gtest/gtest.h>

namespace {

// Every chord's tones above its root, row by row: a player fitting notes to a held chord hears
// these intervals, so each one is held here, not only the rows the recogniser produces.
TEST(ChordTones, EveryChordsTonesAboveItsRoot)
{
    const unsigned int tones[12][4] = {
        {0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9},  {0, 4, 7, 11}, {0, 3, 7, 10},
        {0, 4, 7, 10}, {0, 3, 7, 11}, {0, 4, 7, 9},  {0, 3, 7, 8},  {0, 0, 0, 0},  {0, 0, 0, 0}};
    for (unsigned int c = 0; c < 12; ++c)
        for (unsigned int i = 0; i < 4; ++i) {
            EXPECT_EQ(getScaleOffsetUp(c, i), tones[c][i]) << "chord " << c << " tone " << i;
            EXPECT_EQ(getScaleOffsetDown(c, i), tones[c][i]) << "chord " << c << " tone " << i;
        }
}

// Where every note of the octave lands when it is fitted to each chord, heard as the note played:
// the fitted note is the chord tone (in semitones above the root) of the note's step above it.
TEST(ChordTones, EveryNoteOfTheOctaveFitsToItsChordTone)
{
    // Chord by chord (0 to 9), the tone each step k = 0 .. 11 above the root moves to.
    const unsigned int fit[10][12] = {
        {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12},  // 0
        {0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 12, 12},  // 1
        {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12},  // 2
        {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12},  // 3
        {0, 0, 0, 4, 4, 4, 7, 7, 7, 11, 11, 11},  // 4
        {0, 0, 3, 3, 3, 7, 7, 7, 10, 10, 10, 12},  // 5
        {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10, 12},  // 6
        {0, 0, 3, 3, 3, 7, 7, 7, 11, 11, 11, 12},  // 7
        {0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 12, 12},  // 8
        {0, 0, 3, 3, 3, 7, 7, 7, 8, 8, 12, 12},  // 9
    };
    for (unsigned int c = 0; c < 10; ++c)
        for (unsigned int k = 0; k < 12; ++k) {
            // Root C: note 60 + k is moved to 60 + the chord tone, in the octave it was played in.
            EXPECT_EQ(ChordAnalyse::fitToChord(60 + k, 0, c), 60 + fit[c][k]) << "chord " << c << " step " << k;
            EXPECT_EQ(ChordAnalyse::fitToChord(24 + k, 0, c), 24 + fit[c][k]) << "chord " << c << " step " << k;
        }
}

} // namespace
