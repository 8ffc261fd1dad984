#pragma once
// The status lines render and edit print alike, each the moment it happens: what a loaded file,
// the demo setting or a MIDI program change set (then each slot whose knob starts it), the
// state's MIDI map that replaced the learned one, the input samples the plug-in takes as silence
// and the output's samples beyond full scale.

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "HostDemo.h"
#include "HostSession.h"

class OTUniClient;

namespace host {

// What a slot now plays, in one line: "  slot 2: Phaser", with the knob's value when a file set
// it ("  slot 2: Phaser, knob 0.30"), and " (off)" after it where the knob keeps the slot off.
void saySlot(std::FILE* status, int slot, const std::string& engine, const float* knob, bool off = false);

// One flag a slot, slot 1 first.
using SlotSet = std::array<bool, 8>;

// The slots whose knobs now start them, by the plug-in's own rule.
SlotSet startedSlots(OTUniClient* plugin);

// After a file set the slots (a state, a preset, the default preset, a program change): each
// slot its knob starts, by the plug-in's own rule, with the knob as the plug-in has it ("  slot
// 2: Phaser, knob 0.30"). A slot of startedBefore that its knob no longer starts is said too,
// as off ("  slot 2: Phaser, knob 0.00 (off)").
void sayPlayingSlots(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu,
                     const SlotSet& startedBefore = SlotSet{});

// The default preset the instance loaded as it started: "  loaded the default preset PATH";
// false, and nothing said, when it loaded none.
bool sayDefaultPresetLoaded(std::FILE* status, OTUniClient* plugin);

// The default preset's line, then its slots.
void sayDefaultPreset(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu);

// A state the instance took: "  loaded state PATH (N bytes)"; when its MIDI map replaced the one
// learned in the editor, that map saved now and the line that says so.
void sayStateLoaded(std::FILE* status, const std::string& path, size_t bytes, DefaultMidiMap& midiMap);

// The state's lines, then its slots.
void sayLoadedState(std::FILE* status, const std::string& path, size_t bytes, OTUniClient* plugin,
                    const std::vector<EngineEntry>& menu, DefaultMidiMap& midiMap);

// The demo setting laid over the slots, one line a slot ("  demo setting: slot 2 -> Vowel
// Filter, knob 0.30", with " swept to 0.90" where swept says the knob is swept), or the line that
// says no engine could be set.
void sayDemoSetting(std::FILE* status, const std::vector<DemoSlot>& slots, bool swept);

// A MIDI program change the plug-in carried out at that time of the audio (program: its
// number, 0 to 127; loaded: whether the plug-in reports its preset loaded): "  program change at
// 0.51 s: preset Phased plays", then its slots; else that it loads nothing and why (the preset
// did not load, the bank "MIDI PROGRAMS" does not hold the program, or there is no such bank).
// The changes the plug-in passed over for it, where given, follow its time: "  program change
// at 1.51 s, after program 3 at 1.01 s passed over: ...".
// With the first change of a command (bankSaid still false, then set) what the bank's scan left
// out: the files it passed over as no preset it reads, which move the files after them a program
// down, and the file whose header ended the scan, after which no file is read.
void sayProgramChange(std::FILE* status, double seconds, int program, bool loaded, OTUniClient* plugin,
                      const std::vector<EngineEntry>& menu, bool& bankSaid, const std::string& passedOver = std::string());

// Program changes the plug-in dropped because its option ignores them (changes: "2 program
// changes", "the program change at 0.51 s"): one warning line on standard error, with
// where the option is turned off.
void warnProgramChangesIgnored(const char* command, const std::string& changes);

// Samples beyond full scale and the largest magnitude, in the words render and edit say them
// with: "clipped 3 samples (peak +3.5 dBFS)" (how: "clipped", or "beyond full scale:" where the
// output holds such samples).
std::string samplesBeyondFullScale(const char* how, size_t count, float peak);

// Input samples that are no finite float, which the plug-in takes as silence: one warning line on
// standard error; nothing for none.
void warnNonFiniteInput(const char* command, size_t count);

}  // namespace host
