#pragma once
// Note names of MIDI note numbers and the names of the 128 MIDI controllers (plus the
// pseudo-controllers -3 program change, -2 pitch bend and -1 aftertouch).

#include <cstddef>

extern const char* const midiCtrlName[128];

// The controller's name; "undefined" above 127.
const char* getCCName(unsigned int n);
// As getCCName, and the names of the pseudo-controllers -3..-1; "undefined" for any other n.
const char* getCCNameVirtual(int n);
// True for the controllers whose centre is their rest position (pan).
bool isCCBipolar(unsigned int n);

// Writes the name ("C 3", "F# -1", octave of note 60 is 3) of the MIDI note value x 127,
// rounded; false when the name did not fit in capacity bytes.
bool valtonote(float value, char* out, std::size_t capacity);

template <std::size_t N>
bool valtonote(float value, char (&out)[N])
{
    return valtonote(value, out, N);
}
