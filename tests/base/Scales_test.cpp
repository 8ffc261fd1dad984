/*
 * Checks the note tables and the functions that read them. The scale rows and their octave
 * pointers turn degrees into offsets and snap notes down into a scale. ChordAnalyse keeps the held
 * pitch classes, works out root and chord again as notes come and go, and uses the result to pull
 * other notes onto the chord. The remaining tests cover the texts for notes and controllers,
 * including numbers out of range, and one ready-made scale object.
 */
#include "OTLib/base/ChordAnalyse.h"
#include "OTLib/base/OTMidiNames.h"
#include "OTLib/base/OTScaleBase.h"
#include "OTLib/base/OTScales.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Scales, TableRowsAndNames)
{
    const int major[13] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21};
    const int dorian[13] = {0, 2, 3, 5, 7, 9, 10, 12, 14, 15, 17, 19, 21};
    const int balinese[13] = {0, 1, 3, 7, 8, 12, 13, 15, 19, 20, 24, 25, 27};
    const int spanish[13] = {0, 1, 3, 4, 5, 6, 8, 10, 12, 13, 15, 16, 17};
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(scales[0][i], i);
        EXPECT_EQ(scales[1][i], major[i]);
        EXPECT_EQ(scales[2][i], dorian[i]);
        EXPECT_EQ(scales[21][i], balinese[i]);
        EXPECT_EQ(scales[33][i], spanish[i]);
    }
    EXPECT_STREQ(getScaleName(0), "Chromatic");
    EXPECT_STREQ(getScaleName(25), "Hngarian Minor");
    EXPECT_STREQ(getScaleName(33), "Spanish 8 tone");
    EXPECT_STREQ(getScaleName(34), "");
    // Names sit in 18-byte zero-padded slots.
    EXPECT_EQ(sizeof scaleNames, 34u * 18u);
    // All 18 bytes are compared: 16 characters and the two zeros that fill the slot.
    EXPECT_EQ(std::memcmp(scaleNames[11], "Major Pentatonic\0\0", 18), 0);

    for (int s = 0; s < kNumScales; ++s)
    {
        EXPECT_EQ(scales[s][0], 0) << s;
        // Strict ascent means 12 can occur only once in a row, so the octave position is
        // unambiguous.
        for (int i = 1; i < 13; ++i)
            EXPECT_LT(scales[s][i - 1], scales[s][i]) << "row " << s << " not ascending";
        EXPECT_EQ(*getOctPosition(s), 12) << s;
        EXPECT_EQ(getOctPosition(s), s_ScaleOctPos[s]);
    }
    // The distance from the row's start to its 12 is the number of notes in one octave.
    EXPECT_EQ(getOctPosition(0) - scales[0], 12);
    EXPECT_EQ(getOctPosition(1) - scales[1], 7);
    EXPECT_EQ(getOctPosition(11) - scales[11], 5);
    EXPECT_EQ(getOctPosition(15) - scales[15], 8);
}

TEST(Scales, NoteOffsetsWalkUpAndDownAcrossOctaves)
{
    const int majorUp[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(getNoteOffset(d, 1), majorUp[d]) << "degree " << d;
    // Going down borrows octaves: degree -1 is the seventh note, 11 - 12 = -1, and -8 is the same
    // note an octave lower, 11 - 24 = -13.
    const int majorDown[] = {-1, -3, -5, -7, -8, -10, -12, -13, -15};
    for (int d = 1; d <= 9; ++d)
        EXPECT_EQ(getNoteOffset(-d, 1), majorDown[d - 1]) << "degree " << -d;

    struct Case { int degree; int scale; int offset; };
    // Scale 11 has five notes per octave, so degree 10 is two full octaves, 24, and -6 is 9 - 24 =
    // -15. Degree 13 in scale 0 lies past the thirteen stored entries and still has to give 13.
    const Case cases[] = {{5, 11, 12}, {6, 11, 14}, {10, 11, 24}, {-1, 11, -3}, {-5, 11, -12},
                          {-6, 11, -15}, {12, 0, 12}, {13, 0, 13}, {-13, 0, -13},
                          {6, 17, 12}, {7, 17, 14}};
    for (const Case& c : cases)
        EXPECT_EQ(getNoteOffset(c.degree, c.scale), c.offset)
            << "degree " << c.degree << " scale " << c.scale;
}

TEST(Scales, ScaledNotesSnapDown)
{
    struct Case { unsigned int note; int scale; unsigned int expected; };
    // The octave is kept and the rest snaps down: 70 in scale 11 is 60 + 10, the nearest step not
    // above 10 is 9, and the result is 69. The unknown scale 99 leaves the note alone.
    const Case cases[] = {{61, 1, 60}, {66, 1, 65}, {71, 1, 71}, {60, 1, 60}, {0, 1, 0},
                          {127, 1, 127}, {70, 11, 69}, {65, 12, 65}, {66, 12, 65},
                          {13, 0, 13}, {11, 11, 9}, {61, 99, 61}};
    for (const Case& c : cases)
        EXPECT_EQ(getScaledNote(c.note, c.scale), c.expected)
            << "note " << c.note << " scale " << c.scale;
}

TEST(ChordAnalyseTest, TriadsInEveryInversion)
{
    struct Case { std::vector<unsigned int> notes; const char* root; const char* chord; };
    // The root follows from the intervals, not from the lowest note: 60, 63, 68 is G# with tones 4
    // and 7 semitones above it. A single note counts as Dur on itself and a lone minor third as
    // Moll, while 60 with 62 fits no chord but still reports a root.
    const Case cases[] = {
        {{60, 64, 67}, "C", "Dur"},  {{64, 67, 72}, "C", "Dur"},  {{67, 72, 76}, "C", "Dur"},
        {{57, 60, 64}, "A", "Moll"}, {{60, 64, 69}, "A", "Moll"}, {{64, 69, 72}, "A", "Moll"},
        {{62, 66, 69}, "D", "Dur"},  {{66, 69, 74}, "D", "Dur"},  {{69, 74, 78}, "D", "Dur"},
        {{64, 67, 71}, "E", "Moll"}, {{67, 71, 76}, "E", "Moll"}, {{71, 76, 79}, "E", "Moll"},
        {{71, 75, 78}, "H", "Dur"},  {{60, 64, 68}, "C", "Dur+"}, {{60, 63, 66, 69}, "C", "Min-"},
        {{60, 64, 67, 71}, "C", "Maj"}, {{60, 63, 67, 70}, "C", "Min"}, {{60, 62}, "C", "?"},
        {{65}, "F", "Dur"},          {{62, 65}, "D", "Moll"},
        // the sevenths and inversions whose root is not the lowest note
        {{60, 63, 68}, "G#", "Dur"}, {{60, 65, 68}, "F", "Moll"}, {{60, 61, 65, 68}, "C#", "Maj"},
        {{62, 65, 67, 70}, "G", "Min"}, {{60, 63, 67, 68}, "G#", "Maj"}, {{60, 65, 69}, "F", "Dur"},
        {{62, 64, 67, 71}, "E", "Min"}, {{60, 64, 65, 69}, "F", "Maj"}, {{60, 64, 67, 69}, "A", "Min"},
    };
    for (const Case& c : cases)
    {
        ChordAnalyse a;
        for (unsigned int n : c.notes)
            a.addnote(n);
        std::string held;
        for (unsigned int n : c.notes)
            held += std::to_string(n) + " ";
        EXPECT_STREQ(a.getScale(), c.root) << held;
        EXPECT_STREQ(a.getChord(), c.chord) << held;
        EXPECT_EQ(a.getRoot(), static_cast<float>(a.getRootIndex())) << held;
        EXPECT_EQ(a.getChordNumber(), static_cast<float>(a.getChordIndex())) << held;
    }
}

TEST(ChordAnalyseTest, ReleasingNotesReanalysesAndTheLastResets)
{
    ChordAnalyse a;
    // Root 12 and chord 11 stand for nothing held; the end of this test has to come back to them.
    EXPECT_EQ(a.getRootIndex(), 12);
    EXPECT_EQ(a.getChordIndex(), 11);
    EXPECT_EQ(a.getRoot(), 12.0f);
    EXPECT_STREQ(a.getScale(), "?");

    a.addnote(60);
    a.addnote(64);
    a.addnote(67);
    a.addnote(71);
    EXPECT_EQ(a.getChordIndex(), 4);
    a.removenote(83); // same pitch class as 71
    EXPECT_EQ(a.getChordIndex(), 0);
    // One bit per pitch class, with C at bit 0. Releasing 83 cleared bit 11, since 83 % 12 and 71
    // % 12 are both 11.
    EXPECT_EQ(a.getHeldNotes(), (1 << 0) | (1 << 4) | (1 << 7));
    a.removenote(60);
    a.removenote(64);
    EXPECT_STREQ(a.getScale(), "G");
    a.addnote(60);
    a.removenote(67);  // C alone is left: a chord on C, not the empty state
    EXPECT_EQ(a.getRootIndex(), 0);
    EXPECT_EQ(a.getChordIndex(), 0);
    a.addnote(67);
    a.removenote(60);
    a.removenote(67);
    EXPECT_EQ(a.getHeldNotes(), 0);
    EXPECT_EQ(a.getRootIndex(), 12);
    EXPECT_EQ(a.getChordIndex(), 11);
    EXPECT_EQ(a.getChordNumber(), 11.0f);
    EXPECT_EQ(a.fitToChordIfPossible(61), 61u);
}

TEST(ChordAnalyseTest, FitToChord)
{
    struct Case { unsigned int note, root, chord, expected; };
    // A note goes to the nearest chord tone, and a tie goes up: 69 with root 0 and chord 4 lies
    // two from both 67 and 71 and becomes 71. The result counts from the octave's C plus the root,
    // so even a chord tone can rise: 60 with root 9 gives 60 + 9 + 3 = 72. Chords 10 and 11 change
    // nothing.
    const Case cases[] = {{61, 0, 0, 60}, {63, 0, 0, 64}, {60, 9, 1, 72}, {70, 0, 0, 72},
                          {66, 7, 0, 79}, {65, 0, 4, 64}, {69, 0, 4, 71}, {61, 0, 10, 61},
                          {61, 0, 11, 61}};
    for (const Case& c : cases)
        EXPECT_EQ(ChordAnalyse::fitToChord(c.note, c.root, c.chord), c.expected)
            << c.note << " " << c.root << " " << c.chord;

    ChordAnalyse a;
    a.addnote(57);
    a.addnote(60);
    a.addnote(64);
    EXPECT_EQ(a.fitToChordIfPossible(60), 72u);
    a.reset();
    a.addnote(60);
    a.addnote(62);
    EXPECT_EQ(a.fitToChordIfPossible(61), 61u) << "no chord: unchanged";
}

TEST(ChordTables, NamesAndTones)
{
    // The count covers indices 0 to 9, although names exist for 10 and 11 as well.
    EXPECT_EQ(getNumChords(), 10u);
    const char* names[] = {"Dur", "Moll", "Dur+", "Min-", "Maj", "Min",
                           "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"};
    for (unsigned int c = 0; c < 12; ++c)
        EXPECT_STREQ(getChordName(c), names[c]);
    EXPECT_STREQ(getChordName(40), "?");
    EXPECT_EQ(getScaleOffsetUp(4, 3), 11u);
    EXPECT_EQ(getScaleOffsetDown(3, 3), 9u);
    const unsigned int major7[4] = {0, 4, 7, 11};
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(getScaleOffsetDown(4, i), major7[i]) << i;
    EXPECT_EQ(getScaleOffsetUp(9, 3), 8u);
    EXPECT_EQ(getScaleOffsetUp(10, 2), 0u);
    EXPECT_EQ(getScaleOffsetUp(2, 4), 0u);
    EXPECT_STREQ(s_scale[11], "H");
}

TEST(NoteNames, NoteNumbersAcrossTheRange)
{
    // Numbers outside 0..127 are clamped, so -5 reads as 0 and 300 as 127. Note 13 gets octave -11
    // / 12 = 0, the same as note 24.
    struct Case { int note; const char* name; };
    // The octave is (n - 24) / 12 truncated towards zero, so notes 1..11 share octave -1.
    const Case cases[] = {{0, "C -2"},  {1, "C# -1"}, {11, "H -1"}, {12, "C -1"}, {13, "C# 0"},
                          {23, "H 0"},  {24, "C 0"},  {60, "C 3"},  {69, "A 3"},  {64, "E 3"},
                          {127, "G 8"}, {128, "G 8"}, {-5, "C -2"}, {300, "G 8"}};
    for (const Case& c : cases)
    {
        char out[16];
        EXPECT_TRUE(getNoteName(c.note, out));
        EXPECT_STREQ(out, c.name) << c.note;
    }
    // Four bytes hold three characters and the terminator. The fill with 'x' shows that the
    // function writes that terminator itself, even when it reports failure.
    char tight[4];
    std::memset(tight, 'x', sizeof tight);
    EXPECT_FALSE(getNoteName(13, tight)) << "C# 0 needs 5 bytes";
    EXPECT_STREQ(tight, "C# ");
}

TEST(NoteNames, ValuesToNotes)
{
    struct Case { int value; const char* name; };
    // 0 and 1 are the two ends of the range, and values beyond them give the nearer end. The
    // extreme ints show that the clamp also holds where scaling first would overflow.
    const Case cases[] = {{0, "C -2"}, {1, "G 8"}, {-1, "C -2"}, {2, "G 8"},
                          {2147483647, "G 8"}, {-2147483647 - 1, "C -2"}};
    for (const Case& c : cases)
    {
        char out[16];
        EXPECT_TRUE(valtonote(c.value, out));
        EXPECT_STREQ(out, c.name) << c.value;
    }
}

TEST(ControllerNames, NamedNumberedAndVirtual)
{
    struct Case { unsigned int n; const char* name; };
    // Controllers without a name show as # and their number; the trailing blank in "Porta " or
    // "Reset " is part of the stored text.
    const Case cases[] = {{0, "Banksel"},    {3, "#3"},          {7, "Volume"},
                          {10, "Pan"},       {15, "GenPurp4"},   {16, "#16"},
                          {33, "Mod LSB"},   {65, "Porta On/Off"}, {83, "GenPurp8"},
                          {84, "Porta "},    {91, "ExtFx1 Depth"}, {95, "ExtFx5 Depth"},
                          {119, "#119"},     {121, "Reset "},    {122, "Local "},
                          {127, "Poly ON"},  {128, "undefined"}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(getCCName(c.n), c.name) << c.n;
        EXPECT_STREQ(getCCNameVirtual(static_cast<int>(c.n)), c.name) << c.n;
    }
    // The cases above only sample the table; this count over all 128 entries notices a name gained
    // or lost elsewhere.
    int numbered = 0;
    for (int n = 0; n < 128; ++n)
        numbered += midiCtrlName[n][0] == '#';
    EXPECT_EQ(numbered, 69);
    // The numbers -3 to -1 name sources that are not controllers, which is why this function takes
    // a signed argument.
    EXPECT_STREQ(getCCNameVirtual(-3), "Programmchange");
    EXPECT_STREQ(getCCNameVirtual(-2), "Pitchbend");
    EXPECT_STREQ(getCCNameVirtual(-1), "Aftertouch");
    EXPECT_STREQ(getCCNameVirtual(-4), "undefined");
    EXPECT_TRUE(isCCBipolar(10));
    EXPECT_FALSE(isCCBipolar(7));
    EXPECT_FALSE(isCCBipolar(138));
}

TEST(ScaleBase, MajorScaleBuiltAtLoad)
{
    // The twelve values as the library gives them: 5, then the major scale from C, then zeros.
    const unsigned int values[12] = {5, 0, 2, 4, 5, 7, 9, 11, 0, 0, 0, 0};
    // Nothing here constructs or fills s_durScale, so its values have to be in place before this
    // test runs.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s_durScale.getValue(i), values[i]) << i;
    EXPECT_EQ(s_durScale.getNoteCount(), 1u + 12u * 7u);
    EXPECT_EQ(s_durScale.getDerived(3), 0u);
}

} // namespace
