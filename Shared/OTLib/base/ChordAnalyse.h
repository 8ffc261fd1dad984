#pragma once
// Names the chord formed by the held pitch classes and snaps notes onto it; also holds the
// chord name, note name, chord tone and chord fit tables.

#include <cstdint>

// Chord names by chord number (11 = no chord) and note names by pitch class (12 = no root).
extern const char* const s_chord[12];
extern const char* const s_scale[13];

// Chord tones in semitones above the root, four per chord (rows 10 and 11 are all 0).
extern const unsigned char _scaleInfoDown[12][4];
// For chords 0..9: entry k is the chord tone a note k semitones above the root moves to.
extern const unsigned char _scaleFit[10][12];

// The name of chord c; "?" for a number outside the table.
const char* getChordName(unsigned int c);
// Number of chords that have a fit table.
unsigned int getNumChords();
// Tone i (0..3) of chord c in semitones above the root; 0 outside the table.
unsigned int getScaleOffsetUp(unsigned int c, unsigned int i);
unsigned int getScaleOffsetDown(unsigned int c, unsigned int i);

class ChordAnalyse
{
public:
    ChordAnalyse();
    virtual ~ChordAnalyse() = default;

    // Back to "nothing held": no root, no chord.
    void reset();
    // Holds or releases the pitch class of a MIDI note and names the chord again.
    void addnote(unsigned int note);
    void removenote(unsigned int note);
    // Sets root and chord from the held pitch classes.
    void analyze();

    // Note name of the root ("?" when there is none) and name of the chord ("?" when none).
    const char* getScale() const;
    const char* getChord() const;

    // The note moved onto chord c built on pitch class root, in the octave starting at the
    // root above the note's C. Chords without a fit table leave the note unchanged.
    static unsigned int fitToChord(unsigned int note, unsigned int root, unsigned int c);
    // fitToChord with the recognised root and chord; the note unchanged while none is known.
    unsigned int fitToChordIfPossible(unsigned int note) const;

    float getRoot() const { return root; }
    float getChordNumber() const { return chord; }
    uint16_t getHeldNotes() const { return heldNotes; }
    uint8_t getRootIndex() const { return rootIndex; }
    uint8_t getChordIndex() const { return chordIndex; }

private:
    float root;          // pitch class of the root, 12 when there is none
    float chord;         // chord number, 11 when there is none
    uint16_t heldNotes;  // bit n set while pitch class n is held
    uint8_t rootIndex;   // 0..11, 12 = none
    uint8_t chordIndex;  // 0..10, 11 = none
};
