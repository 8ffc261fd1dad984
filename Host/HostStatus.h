#pragma once
// The status lines render and edit print alike, each the moment it happens: what a loaded file
// or a MIDI program change set (then each slot whose knob starts it), the state's MIDI map that
// replaced the learned one, and the input samples the plug-in takes as silence.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "HostSession.h"

class OTUniClient;

namespace host {

// What a slot now plays, in one line: "  slot 2: Phaser", with the knob's value when a file set
// it ("  slot 2: Phaser, knob 0.30").
void saySlot(std::FILE* status, int slot, const std::string& engine, const float* knob);

// After a file set the slots (a state, a preset, the default preset, a program change): each
// slot its knob starts, by the plug-in's own rule.
void sayPlayingSlots(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu);

// The default preset the instance loaded as it started ("  loaded the default preset PATH") and
// its slots; nothing when it loaded none.
void sayDefaultPreset(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu);

// A state the instance took: "  loaded state PATH (N bytes)"; when its MIDI map replaced the one
// learned in the editor, that map saved now and the line that says so; then its slots.
void sayLoadedState(std::FILE* status, const std::string& path, size_t bytes, OTUniClient* plugin,
                    const std::vector<EngineEntry>& menu, DefaultMidiMap& midiMap);

// A MIDI program change the plug-in carried out at that time of the audio: "  program change at
// 0.50 s: preset Phased plays", then its slots.
void sayProgramChange(std::FILE* status, double seconds, OTUniClient* plugin, const std::vector<EngineEntry>& menu);

// Input samples that are no finite float, which the plug-in takes as silence: one warning line on
// standard error; nothing for none.
void warnNonFiniteInput(const char* command, size_t count);

}  // namespace host
