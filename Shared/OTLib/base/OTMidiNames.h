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

// Writes the name of MIDI note n, e.g. "C 3" for 60, "C# 0" for 13, "H 0" for 23 (notes
// outside 0..127 name the nearer end); false when the name did not fit in capacity bytes.
bool getNoteName(int n, char* out, std::size_t capacity);
// Writes the name of note value x 127, rounded: 0 gives "C -2", 1 gives "G 8".
bool valtonote(int value, char* out, std::size_t capacity);

template <std::size_t N>
bool getNoteName(int n, char (&out)[N])
{
    return getNoteName(n, out, N);
}
template <std::size_t N>
bool valtonote(int value, char (&out)[N])
{
    return valtonote(value, out, N);
}
