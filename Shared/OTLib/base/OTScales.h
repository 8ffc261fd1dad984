#pragma once
// The library's 34 named scales as semitone offsets from the root, with the functions that
// walk a scale by degrees and snap notes down onto it.

constexpr int kNumScales = 34;
constexpr int kScaleRowLength = 13;
constexpr int kScaleNameLength = 18;

// Row s: the steps of scale s from 0 up to the octave (12), continued into the next octave.
extern const int scales[kNumScales][kScaleRowLength];
// The names of the scales in 18-byte zero-padded slots, in the order of the rows.
extern const char scaleNames[kNumScales][kScaleNameLength];
// Entry s points at the octave entry (the 12) of row s.
extern const int* const s_ScaleOctPos[kNumScales];

// Scale numbers outside 0..33 act as the chromatic scale (0); their name is empty.
const int* getOctPosition(int s);
// Semitone offset of a scale degree (0 = root; negative degrees count downwards).
int getNoteOffset(int degree, int s);
// The note moved down to the nearest note of the scale (root C).
unsigned int getScaledNote(unsigned int note, int s);
const char* getScaleName(int s);
