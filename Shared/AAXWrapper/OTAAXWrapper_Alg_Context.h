#pragma once
// The algorithm context the host hands to the process procedure for each instance: one
// pointer-sized field per field index of the component description.

#include <cstdint>

class AAX_IMIDINode;
class OTAAXWrapperParameters;

enum OTAAXWrapperField : int32_t {
    kOTFieldBypass = 0,        // data port, 4 bytes: the master bypass (0 = not bypassed)
    kOTFieldAudioIn = 1,       // the input channel pointers
    kOTFieldAudioOut = 2,      // the output channel pointers
    kOTFieldBufferLength = 3,  // the samples of this call
    kOTFieldMidiIn = 4,        // MIDI node, local input
    kOTFieldMidiOut = 5,       // MIDI node, local output
    kOTFieldAdapter = 6,       // data port, 8 bytes: the parameters object's address ("effc")
};

struct OTAAXWrapper_Alg_Context {
    const int32_t* bypass;
    float* const* inputs;
    float* const* outputs;
    const int32_t* bufferLength;
    AAX_IMIDINode* midiIn;
    AAX_IMIDINode* midiOut;
    OTAAXWrapperParameters* const* adapter;
};

static_assert(sizeof(OTAAXWrapper_Alg_Context) == 7 * sizeof(void*));
