#pragma once
// One run of plexima-host: the bundle's recorded description, the simulated transport and the
// instances made from the mono or stereo component.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "HostInputFile.h"
#include "aax/AAXHostInstance.h"
#include "aax/AAXHostTransport.h"
#include "aax/AAXRecordingCollection.h"

class OTUniClient;
class OTAAXWrapperParameters;

namespace host {

class HostSession {
public:
    HostSession();
    bool ok() const { return effect && mono && stereo; }
    const std::string& error() const { return problem; }

    // A new initialised instance; null (with error()) when it cannot be made.
    std::unique_ptr<AAXHostInstance> makeInstance(bool monoTrack, float sampleRate, int32_t maxBuffer);
    AAXHostTransport& transport() { return hostTransport; }
    const AAXRecordingCollection& description() const { return collection; }
    const AAXRecordingEffectDescriptor* effectDescriptor() const { return effect; }

    static OTAAXWrapperParameters* adapterOf(AAXHostInstance& instance);
    static OTUniClient* pluginOf(AAXHostInstance& instance);

private:
    AAXRecordingCollection collection;
    AAXHostTransport hostTransport;
    const AAXRecordingEffectDescriptor* effect = nullptr;
    const AAXRecordingComponentDescriptor* mono = nullptr;
    const AAXRecordingComponentDescriptor* stereo = nullptr;
    std::string problem;
};

// The effect menu's engines: name, type and menu position in menu order, and whether the
// factory builds the engine.
struct EngineEntry {
    std::string name;
    unsigned int type;
    bool available;
    int position = 0;
};
std::vector<EngineEntry> effectMenu();
// The menu entry of a name (case does not matter); null when none.
const EngineEntry* findEngine(const std::vector<EngineEntry>& menu, const std::string& name);
// Switches a slot (0..7) to an engine the way a user does on the effect page: through the
// editor object's change of effect (undo snapshot, engine, preset name, default preset).
bool switchEffect(OTUniClient* plugin, int slot, const EngineEntry& entry);
// The menu entry of the engine a slot (0..7) holds; null when none.
const EngineEntry* engineOfSlot(const std::vector<EngineEntry>& menu, OTUniClient* plugin, int slot);
// What the effect page's labels call a slot's parameters 1 to 4, read where they read it (the
// engine's own table), for the columns the page shows: fewer for an engine of fewer parameters.
std::vector<std::string> pageParameterNames(OTUniClient* plugin, int slot);
// Whether a plug-in parameter (0..251) is one of a slot's: then its slot (0..7) and its place k
// among the slot's parameters (0 Parameter 1 .. 28 Lfo2 Amount KA).
bool slotParameterOf(int id, int& slot, int& k);
// The page's name of a plug-in parameter (0..251): that of the engine's parameter when the id is
// one of a slot's parameters 1 to 4 or their knob amounts ("Feedback" for FX1 Parameter 3 of a
// Flanger), else nothing.
std::string pageNameOfParameter(OTUniClient* plugin, int id);
// What the page's value display under a slot's parameter column k (0..3) reads: the engine's
// own text for the value it follows; nothing for a column the engine does not have.
std::string pageValueText(OTUniClient* plugin, int slot, int k);

// An --effect value, SLOT=NAME: the slot (0..7) and the name; false, with what the option takes
// ("SLOT=NAME with SLOT 1 to 8"), when it is not one.
bool parseEffectValue(const std::string& value, int& slot, std::string& name, std::string& allowed);
// The names of the engines the plug-in builds, for a message that lists them.
std::string availableEngineNames(const std::vector<EngineEntry>& menu);
// A name with a space that a shell split, the --effect value at argv[at] and the words after it
// ("--effect 1=Vowel Filter"): the message naming the word too many and how to quote the value;
// nothing when the words after it make no engine's name.
std::string splitEngineName(const std::vector<EngineEntry>& menu, int argc, char** argv, int at);

// The plug-in's default MIDI map, settled for a command before its instance goes: saved only
// when the map changed, never onto a file the command reads or writes (files: what, as a
// message names it, and path); a map not saved, or saved but not synced, is said in one line on
// standard error. Made after the instance (so that it goes first), with the instance's plug-in.
class DefaultMidiMap {
public:
    DefaultMidiMap(OTUniClient* plugin, std::string command, std::vector<InputFile> files);
    ~DefaultMidiMap();
    DefaultMidiMap(const DefaultMidiMap&) = delete;
    DefaultMidiMap& operator=(const DefaultMidiMap&) = delete;

    // Settles the map now, where a file replaced the one learned in the editor (whose: "the
    // state's"): saved, a line on to says so and names the file written. A later change (a learn
    // in the editor) is settled again as the command ends; a map not saved now is not tried again.
    void settleNow(std::FILE* to, const std::string& whose);

private:
    OTUniClient* plugin;
    std::string command;
    std::vector<InputFile> files;
    bool refused = false;
};

// The files the plug-in keeps for itself, which no command writes: its settings and the default
// MIDI map an instance made now reads and saves (what, as a message names it, and path).
std::vector<InputFile> pluginsOwnFiles();

// Bytes into a file, replaced once complete the way every atomic save replaces its file;
// false when it cannot be done, with errno giving the system's reason. A stop meanwhile leaves
// no temporary file. Files are read with
// readInputFile (HostInputFile.h), which bounds what it reads.
bool writeBytes(const std::string& path, const std::vector<char>& bytes);

// Why the plug-in refused a state or gave none, in words, with its code for a report
// ("it is not a state this plug-in can read (code -20008)").
std::string refusalReason(AAX_Result result);

}  // namespace host
