/*
 * Keeps the held notes as a 12-bit set of pitch classes and names the chord by looking that set up
 * in a table of exact patterns. addnote and removenote change the set and run the recognition at
 * once, so root and chord, stored both as indices and as floats, agree with the set after each
 * call. The naming and fitting functions only read these results and the constant tables.
 */
#include "OTLib/base/ChordAnalyse.h"

const char* const s_chord[12] = {"Dur", "Moll",   "Dur+",    "Min-", "Maj", "Min",
                                 "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"};

const char* const s_scale[13] = {"C", "C#", "D", "D#", "E", "F", "F#",
                                 "G", "G#", "A", "A#", "H", "?"};

const unsigned char _scaleInfoDown[12][4] = {
    {0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9}, {0, 4, 7, 11}, {0, 3, 7, 10},
    {0, 4, 7, 10}, {0, 3, 7, 11}, {0, 4, 7, 9},  {0, 3, 7, 8}, {0, 0, 0, 0},  {0, 0, 0, 0}};

// Entries never fall along a row, and 12 means the next root up: with chord 0, a note 10 semitones
// above the root goes to 12, not back to 7.
const unsigned char _scaleFit[10][12] = {
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12},    {0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 12, 12},
    {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12},     {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 11, 11, 11},   {0, 0, 3, 3, 3, 7, 7, 7, 10, 10, 10, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10, 12},   {0, 0, 3, 3, 3, 7, 7, 7, 11, 11, 11, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 12, 12},    {0, 0, 3, 3, 3, 7, 7, 7, 8, 8, 12, 12}};

namespace {

constexpr uint8_t kNoRoot = 12;
constexpr uint8_t kNoChord = 11;

// A, C and E held are bits 9, 0 and 4, so the pattern is 512 + 1 + 16 = 529: chord 1 with its root
// 9 above C.
struct ChordPattern
{
    uint16_t pattern;     // held pitch classes, bit 0 = the lowest held one
    uint8_t chord;        // chord number
    uint8_t rootOffset;   // root in semitones above the lowest held note
};

// Every voicing the recogniser knows; anything else is "no chord" on the lowest note.
constexpr ChordPattern kPatterns[] = {
    {1, 0, 0},    {9, 1, 0},    {17, 0, 0},   {137, 1, 0},  {145, 0, 0},
    {265, 0, 8},  {273, 2, 0},  {289, 1, 5},  {291, 4, 1},  {297, 5, 5},
    {393, 4, 8},  {529, 1, 9},  {545, 0, 5},  {549, 5, 2},  {561, 4, 5},
    {585, 3, 0},  {657, 5, 9},  {1161, 5, 0}, {2193, 4, 0},
};

} // namespace

const char* getChordName(unsigned int c)
{
    return c < 12 ? s_chord[c] : s_chord[kNoChord];
}

unsigned int getNumChords()
{
    return 10;
}

unsigned int getScaleOffsetUp(unsigned int c, unsigned int i)
{
    return (c < 12 && i < 4) ? _scaleInfoDown[c][i] : 0;
}

unsigned int getScaleOffsetDown(unsigned int c, unsigned int i)
{
    return (c < 12 && i < 4) ? _scaleInfoDown[c][i] : 0;
}

ChordAnalyse::ChordAnalyse()
{
    reset();
}

void ChordAnalyse::reset()
{
    heldNotes = 0;
    rootIndex = kNoRoot;
    chordIndex = kNoChord;
    root = 12.0f;
    chord = 11.0f;
}

void ChordAnalyse::addnote(unsigned int note)
{
    heldNotes = static_cast<uint16_t>(heldNotes | (1u << (note % 12)));
    analyze();
}

void ChordAnalyse::removenote(unsigned int note)
{
    heldNotes = static_cast<uint16_t>(heldNotes & ~(1u << (note % 12)));
    if (heldNotes == 0)
        reset();
    else
        analyze();
}

void ChordAnalyse::analyze()
{
    // The scan below needs at least one set bit to stop at.
    if (heldNotes == 0)
    {
        reset();
        return;
    }
    unsigned int lowest = 0;
    while (!(heldNotes & (1u << lowest)))
        ++lowest;
    // Shifting makes the match independent of key: D, F, A (bits 2, 5, 9) becomes 1 + 8 + 128 =
    // 137, the same as C, D#, G.
    const unsigned int pattern = heldNotes >> lowest;

    uint8_t found = kNoChord;
    unsigned int offset = 0;
    for (const ChordPattern& p : kPatterns)
    {
        if (p.pattern == pattern)
        {
            found = p.chord;
            offset = p.rootOffset;
            break;
        }
    }
    chordIndex = found;
    rootIndex = static_cast<uint8_t>((offset + lowest) % 12);
    root = static_cast<float>(rootIndex);
    chord = static_cast<float>(chordIndex);
}

const char* ChordAnalyse::getScale() const
{
    return s_scale[rootIndex <= kNoRoot ? rootIndex : kNoRoot];
}

const char* ChordAnalyse::getChord() const
{
    return getChordName(chordIndex);
}

unsigned int ChordAnalyse::fitToChord(unsigned int note, unsigned int root, unsigned int c)
{
    if (c >= 10)
        return note;
    // Adding 12 keeps the unsigned difference from wrapping while root is 0..11. Note 71 with root
    // 5 and chord 0: 78 % 12 = 6, the table gives 7, so 5 + 60 + 7 = 72.
    return root + (note / 12) * 12 + _scaleFit[c][(note + 12 - root) % 12];
}

unsigned int ChordAnalyse::fitToChordIfPossible(unsigned int note) const
{
    if (rootIndex == kNoRoot || chordIndex == kNoChord)
        return note;
    return fitToChord(note, rootIndex, chordIndex);
}
