#include "OTLib/base/ChordAnalyse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
            EXPECT_EQ(ChordAnalyse::fitToChord(k, 0, c), fit[c][k]) << "chord " << c << " step " << k;  // lowest octave
        }
}

// Every voicing the recogniser knows, played from every lowest pitch class that keeps the voicing
// within the octave: the chord and the root (the lowest pitch class plus the voicing's root
// offset, within the octave) follow it.
TEST(ChordTones, EveryKnownVoicingFromEveryLowestNote)
{
    struct Voicing { std::vector<unsigned int> above; unsigned int chord, rootOffset; };
    const Voicing voicings[] = {
        {{0}, 0, 0},           {{0, 3}, 1, 0},        {{0, 4}, 0, 0},        {{0, 3, 7}, 1, 0},
        {{0, 4, 7}, 0, 0},     {{0, 3, 8}, 0, 8},     {{0, 4, 8}, 2, 0},     {{0, 5, 8}, 1, 5},
        {{0, 1, 5, 8}, 4, 1},  {{0, 3, 5, 8}, 5, 5},  {{0, 3, 7, 8}, 4, 8},  {{0, 4, 9}, 1, 9},
        {{0, 5, 9}, 0, 5},     {{0, 2, 5, 9}, 5, 2},  {{0, 4, 5, 9}, 4, 5},  {{0, 3, 6, 9}, 3, 0},
        {{0, 4, 7, 9}, 5, 9},  {{0, 3, 7, 10}, 5, 0}, {{0, 4, 7, 11}, 4, 0},
        // not in the list: no chord, the root stays on the lowest note
        {{0, 1}, 11, 0},       {{0, 2, 4}, 11, 0},    {{0, 4, 7, 10}, 11, 0},
    };
    for (const Voicing& v : voicings)
        for (unsigned int lowest = 0; lowest + v.above.back() < 12; ++lowest)
        {
            ChordAnalyse a;
            for (unsigned int n : v.above)
                a.addnote(48 + lowest + n);
            std::string held;
            for (unsigned int n : v.above)
                held += std::to_string(n) + " ";
            EXPECT_EQ(a.getChordIndex(), v.chord) << held << "from " << lowest;
            EXPECT_EQ(a.getRootIndex(), (lowest + v.rootOffset) % 12) << held << "from " << lowest;
        }
}

} // namespace
