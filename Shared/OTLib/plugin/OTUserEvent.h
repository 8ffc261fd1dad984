#pragma once
// One queued MIDI message of the plug-in: its kind (200..206) and two data values.

#include <cstdint>

#include "OTLib/plugin/OTEvent.h"

class OTUserEvent : public OTEvent {
public:
    enum Kind : int32_t {
        kNoteOn = 200,
        kNoteOff = 201,
        kAllNotesOff = 202,
        kController = 203,
        kPitchBend = 204,
        kProgramChange = 205,
        kChannelPressure = 206,
    };

    int32_t kind = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    int32_t extra = 0;
    int64_t extra64 = 0;
};
