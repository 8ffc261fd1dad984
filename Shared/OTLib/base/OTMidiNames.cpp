/*
 * Turns MIDI numbers into display text. Controller names are read from a table by number, with
 * three more names for the negative pseudo-controllers. Note names are put together from a pitch
 * name and an octave number in the caller's buffer. Out-of-range controllers answer "undefined",
 * whereas out-of-range notes are moved to the nearer end.
 */
#include "OTLib/base/OTMidiNames.h"

#include <cstdio>

#include "OTLib/base/ChordAnalyse.h"

// The position in the table is the controller number, so entries may be renamed but not moved,
// added or dropped.
const char* const midiCtrlName[128] = {
    "Banksel", "Modulation", "Breath", "#3",
    "Foot", "Portamento", "DataEntry", "Volume",
    "Balance", "#9", "Pan", "Expression",
    "GenPurp1", "GenPurp2", "GenPurp3", "GenPurp4",
    "#16", "#17", "#18", "#19",
    "#20", "#21", "#22", "#23",
    "#24", "#25", "#26", "#27",
    "#28", "#29", "#30", "#31",
    "BankSelLSB", "Mod LSB", "BreathLSB", "FootLSB",
    "PortaLSB", "DataEntLSB", "VolumeLSB", "BalanceLSB",
    "#40", "Pan LSB", "Expr LSB", "#43",
    "#44", "#45", "#46", "#47",
    "#48", "#49", "#50", "#51",
    "#52", "#53", "#54", "#55",
    "#56", "#57", "#58", "#59",
    "#60", "#61", "#62", "#63",
    "Sustain", "Porta On/Off", "Sostenuto", "Soft pedal",
    "Legato fs", "Hold 2", "Sound var", "Harmonique",
    "Release time", "Attack time", "Cut-off", "#75",
    "#76", "#77", "#78", "#79",
    "GenPurp5", "GenPurp6", "GenPurp7", "GenPurp8",
    "Porta ", "#85", "#86", "#87",
    "#88", "#89", "#90", "ExtFx1 Depth",
    "ExtFx2 Depth", "ExtFx3 Depth", "ExtFx4 Depth", "ExtFx5 Depth",
    "Data inc", "Data dec", "Nrpn LSB", "Nrpn MSB",
    "Rpn LSB", "Rpn MSB", "#102", "#103",
    "#104", "#105", "#106", "#107",
    "#108", "#109", "#110", "#111",
    "#112", "#113", "#114", "#115",
    "#116", "#117", "#118", "#119",
    "AllSound off", "Reset ", "Local ", "AllNotes off",
    "Omni ON", "Omni OFF", "Mono ON", "Poly ON",
};

namespace {

const char* const kUndefined = "undefined";
// Names of the pseudo-controllers -3, -2 and -1.
const char* const kVirtualNames[3] = {"Programmchange", "Pitchbend", "Aftertouch"};

} // namespace

const char* getCCName(unsigned int n)
{
    // A negative int passed here converts to a large unsigned number and so also gives
    // "undefined".
    return n > 127 ? kUndefined : midiCtrlName[n];
}

const char* getCCNameVirtual(int n)
{
    // Adding 3 maps -3, -2 and -1 to indices 0, 1 and 2.
    if (n >= -3 && n <= -1)
        return kVirtualNames[n + 3];
    if (n < 0 || n > 127)
        return kUndefined;
    return midiCtrlName[n];
}

bool isCCBipolar(unsigned int n)
{
    return n == 10;
}

bool getNoteName(int n, char* out, std::size_t capacity)
{
    if (!out || capacity == 0)
        return false;
    const int note = n < 0 ? 0 : (n > 127 ? 127 : n);
    // Note 61 gives pitch index 1 and octave 37 / 12 = 3. The division rounds toward zero, so 13
    // gives -11 / 12 = 0.
    const int written = std::snprintf(out, capacity, "%s %d", s_scale[note % 12], (note - 24) / 12);
    // snprintf returns the length the whole name needs without its terminator, so a result equal
    // to capacity already means a cut name.
    return written >= 0 && static_cast<std::size_t>(written) < capacity;
}

bool valtonote(int value, char* out, std::size_t capacity)
{
    // Computed in single precision like every other value-to-note conversion; values beyond
    // the MIDI range name its nearer end instead of overflowing the conversion.
    const float scaled = static_cast<float>(value) * 127.0f + 0.5f;
    // A value of 1 scales to 127.5 and is caught by the first test, 0 scales to 0.5 and is cut to
    // 0, and negative values keep this 0.
    int note = 0;
    if (scaled >= 127.0f)
        note = 127;
    else if (scaled > 0.0f)
        note = static_cast<int>(scaled);
    return getNoteName(note, out, capacity);
}
