#pragma once
// The text MIDI lists plexima-host reads: one message a line, "SECONDS STATUS DATA1 [DATA2]"
// with the bytes in hexadecimal (e.g. "0.5 90 3C 64"); '#' starts a comment.

#include <string>
#include <vector>

#include "aax/AAX_CMidiPacket.h"

namespace host {

// A program change, on any channel.
inline bool isProgramChange(const AAX_CMidiPacket& message) { return (message.mData[0] & 0xF0) == 0xC0; }

struct TimedMidi {
    double seconds;
    AAX_CMidiPacket packet;  // timestamp set when delivered
};

// Sorted by time; false with the reason the file cannot be read (at most kMidiListFileLimit
// bytes of it) or with the line and reason of the first bad line.
bool readMidiList(const std::string& path, std::vector<TimedMidi>& list, std::string& error);

}  // namespace host
