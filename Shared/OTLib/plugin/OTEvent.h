#pragma once
// Base record of the library's timed events; the plug-in's MIDI queue holds OTUserEvent.

#include <cstdint>

class OTEvent {
public:
    int32_t eventClass = 0;
    int32_t second = 0;
    int32_t time = 0;  // samples: from now for the queue front, from the previous record otherwise
};
