#pragma once
// The built-in demo of plexima-host: a generated stereo groove (kick, snare, hats and a chord)
// and a setting that switches a few slots to audible engines of the effect menu.

#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "HostSession.h"

class AAXHostInstance;

namespace host {

// seconds of the groove at the rate and tempo.
AudioData demoSignal(int sampleRate, double tempo, double seconds);

struct DemoSlot {
    int slot;            // 0..7
    std::string engine;  // menu name
    float knob;          // knob value at the start
    float knobEnd;       // knob value at the end (swept in between)
};

// Switches slots of the instance to the first engines of each wish list the plug-in takes and
// turns their knobs up; returns what it did (empty when no engine could be switched).
std::vector<DemoSlot> applyDemoSetting(AAXHostInstance& instance, const std::vector<EngineEntry>& menu);

}  // namespace host
