/*
 * Takes the plug-in's description from GetEffectDescriptions, picks an effect with its mono and
 * stereo components, and makes initialised instances from them on one shared transport. The free
 * functions work on such an instance's plug-in: they match engine names, types and menu positions
 * through the list effectMenu builds, switch slots through the editor object, and read the names
 * and value texts of the effect page. Others check command-line values and word messages.
 * DefaultMidiMap settles a changed map when destroyed, so it must go before the instance whose
 * plug-in it points to.
 */
#include "HostSession.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "AAXWrapper/OTAAXWrapper.h"
#include "HostArguments.h"
#include "HostOutputFile.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/effects/createFX.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFPreferencesStore.h"
#include "corefoundation/CFPrintableText.h"
#include "editor/OTUniClientEditor.h"
#include "engine/KnobEngine.h"

namespace host {

// A failure throws nothing: it leaves at least one of the three pointers null, so ok() turns false
// and error() holds the reason.
HostSession::HostSession()
{
    if (GetEffectDescriptions(&collection) != AAX_SUCCESS || collection.effects().empty()) {
        problem = "the bundle described no effect";
        return;
    }
    // Only the first effect described is used; further ones are ignored.
    effect = collection.effects().front().second;
    mono = effect->componentWithPlugInID(static_cast<AAX_CPropertyValue>(kOTAAXMonoPlugInID));
    stereo = effect->componentWithPlugInID(static_cast<AAX_CPropertyValue>(kOTAAXStereoPlugInID));
    if (!mono || !stereo)
        problem = "the effect lacks a mono or a stereo component";
}

std::unique_ptr<AAXHostInstance> HostSession::makeInstance(bool monoTrack, float sampleRate, int32_t maxBuffer)
{
    if (!ok())
        return nullptr;
    auto instance = std::make_unique<AAXHostInstance>(*effect, monoTrack ? *mono : *stereo, &hostTransport, sampleRate, maxBuffer);
    // The order of the tests matters: initialize runs only when there is a parameters object, and
    // the plug-in is looked up only once initialize has succeeded. On failure the unique_ptr
    // destroys the half-made instance.
    if (!instance->parameters() || instance->initialize() != AAX_SUCCESS || !pluginOf(*instance)) {
        // ok() looks at the pointers and not at this text, so it stays true and a later call may
        // try again.
        problem = "the plug-in instance could not be created";
        return nullptr;
    }
    return instance;
}

OTAAXWrapperParameters* HostSession::adapterOf(AAXHostInstance& instance)
{
    // Null when the parameters object is missing or of another class; pluginOf turns that into a
    // null plug-in.
    return dynamic_cast<OTAAXWrapperParameters*>(instance.parameters());
}

OTUniClient* HostSession::pluginOf(AAXHostInstance& instance)
{
    OTAAXWrapperParameters* adapter = adapterOf(instance);
    return adapter ? adapter->getPlugin() : nullptr;
}

std::vector<EngineEntry> effectMenu()
{
    prepareEngList();
    std::vector<EngineEntry> menu;
    for (unsigned int position = 0; position < kNumMenuEffects; ++position) {
        // Position and type are two numberings: getFXName takes the menu position, hasFXEngine the
        // type. Types without an engine stay in the list with available false, so findEngine can
        // return them too.
        const unsigned int type = GUIToFXType(position);
        menu.push_back(EngineEntry{getFXName(position), type, hasFXEngine(static_cast<FXType>(type)), static_cast<int>(position)});
    }
    return menu;
}

const EngineEntry* findEngine(const std::vector<EngineEntry>& menu, const std::string& name)
{
    for (const EngineEntry& entry : menu)
        if (strcasecmp(entry.name.c_str(), name.c_str()) == 0)
            return &entry;
    // A found entry points into the caller's menu, so it is good only while that vector lives
    // unchanged.
    return nullptr;
}

bool switchEffect(OTUniClient* plugin, int slot, const EngineEntry& entry)
{
    OTUniClientEditor* editor = plugin ? plugin->getUniEditor() : nullptr;
    // changeEffect takes the menu position, not the type. Without a plug-in or an editor object
    // nothing is switched and the result is false.
    return editor && editor->changeEffect(slot, entry.position);
}

const EngineEntry* engineOfSlot(const std::vector<EngineEntry>& menu, OTUniClient* plugin, int slot)
{
    const OTEffect* effect = plugin ? plugin->getSlot(slot).getEffect() : nullptr;
    for (const EngineEntry& entry : menu)
        if (effect && static_cast<int>(entry.type) == effect->type)
            return &entry;
    return nullptr;
}

std::vector<std::string> pageParameterNames(OTUniClient* plugin, int slot)
{
    std::vector<std::string> names;
    const OTEffect* effect = plugin ? plugin->getSlot(slot).getEffect() : nullptr;
    // The type is signed and indexes fxinfo below, so both ends are checked first.
    if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
        return names;
    // The page shows a column for each parameter the type's table counts, labelled from the
    // engine's own names.
    constexpr unsigned int kPageColumns = 4;
    for (unsigned int k = 0; k < std::min(kPageColumns, fxinfo[effect->type].numParams); ++k) {
        // A column without a name gets an empty string and is not dropped, so the index stays the
        // column and the size stays the column count that pageValueText checks against.
        const bool named = k < effect->numParams && effect->paramnames && effect->paramnames[k];
        names.push_back(named ? effect->paramnames[k] : "");
    }
    return names;
}

bool slotParameterOf(int id, int& slot, int& k)
{
    const int offset = id - OTUniClient::kSlotParamBase;
    if (offset < 0 || offset >= KnobEngine::kNumSlotParams * OTUniClient::kNumSlots)
        return false;
    // An offset of kNumSlotParams + 2 gives slot 1 and k 2. Both outputs are left untouched when
    // the result is false.
    slot = offset / KnobEngine::kNumSlotParams;
    k = offset % KnobEngine::kNumSlotParams;
    return true;
}

std::string pageNameOfParameter(OTUniClient* plugin, int id)
{
    int slot = 0, k = 0;
    if (!slotParameterOf(id, slot, k))
        return std::string();
    // A parameter and its knob amount share a column: kParam1 + 2 and kParam1KnobAmt + 2 both give
    // 2. Other places are turned away by the range check on the names.
    const int column = k >= KnobEngine::kParam1KnobAmt ? k - KnobEngine::kParam1KnobAmt : k - KnobEngine::kParam1;
    const std::vector<std::string> names = pageParameterNames(plugin, slot);
    return column >= 0 && column < static_cast<int>(names.size()) ? names[static_cast<size_t>(column)] : std::string();
}

std::string pageValueText(OTUniClient* plugin, int slot, int k)
{
    // The plug-in must not be null here, unlike in pageParameterNames.
    KnobEngine& engine = plugin->getSlot(slot);
    OTEffect* effect = engine.getEffect();
    if (!effect || k < 0 || k >= static_cast<int>(pageParameterNames(plugin, slot).size()))
        return std::string();
    // The display follows the value the engine is given (the knob, its curves and the modulators
    // applied) while the editor's dynamic display is on, as it is unless the settings page turned
    // it off; else the parameter's own value.
    const OTUniClientEditor* editor = plugin->getUniEditor();
    // That value is worked out by the control tick of a running slot; a slot that has not run
    // since its engine was set (a fresh one, whose engine no switch replaced) holds none yet. The
    // page works out a stopped slot's values as it opens on it, and so does this.
    engine.updateFromGui();
    const float value = editor && editor->getDynamicDisplay()
                            ? engine.finalValue[k].get()
                            : plugin->getParameter(OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * slot + k);
    // The engines write at most 32 bytes; the rest is headroom, as the page keeps it.
    char text[128] = {};
    effect->getParameterValueString(static_cast<unsigned int>(k), value, text);
    // Ends the text even if the engine filled the whole buffer.
    text[sizeof(text) - 1] = '\0';
    return text;
}

bool parseEffectValue(const std::string& value, int& slot, std::string& name, std::string& allowed)
{
    // Set before the first check, so that every false return carries it.
    allowed = "SLOT=NAME";
    std::string left;
    long number = 0;
    if (!splitPair(value, left, name))
        return false;
    if (!parseInteger(left.c_str(), 1, 8, number)) {
        allowed += " with SLOT 1 to 8";
        return false;
    }
    // "3=Flanger" gives slot 2. The name is not looked up here; that is left to findEngine.
    slot = static_cast<int>(number) - 1;
    return true;
}

std::string availableEngineNames(const std::vector<EngineEntry>& menu)
{
    std::string names;
    for (const EngineEntry& entry : menu)
        if (entry.available)
            names += (names.empty() ? "" : ", ") + entry.name;
    return names;
}

std::string splitEngineName(const std::vector<EngineEntry>& menu, int argc, char** argv, int at)
{
    // The longest run of plain words after the value that completes an engine's name.
    std::string joined = argv[at], whole;
    int last = at;
    // Stops at the next option, but not at the first match, so a longer name wins over a shorter
    // one it begins with.
    for (int k = at + 1; k < argc && argv[k][0] != '-'; ++k) {
        joined += std::string(" ") + argv[k];
        std::string slot, name;
        if (splitPair(joined, slot, name) && findEngine(menu, name)) {
            whole = joined;
            last = k;
        }
    }
    // No added word completed a name, so there is nothing to say about quotes.
    if (last == at)
        return std::string();
    // Names only the words after the value: for "1=Vowel Filter" split in two, 'Filter' is one
    // argument too many, and the quoted form shows the whole.
    std::string extra = "'" + std::string(argv[at + 1]) + "'";
    for (int k = at + 2; k <= last; ++k)
        extra += " '" + std::string(argv[k]) + "'";
    return extra + (last == at + 1 ? " is one argument" : " are arguments") +
           " too many; an engine name with a space needs quotes: --effect " + shellWord(whole);
}

std::vector<InputFile> pluginsOwnFiles()
{
    return {{"settings file", CFPreferencesStore::fileForDomain(OTRegistry::domainFor(kProductName).c_str())},
            {"default MIDI map", OTUniClient::defaultMapPathNow()}};
}

bool writeBytes(const std::string& path, const std::vector<char>& bytes)
{
    return CFAtomicFile::writeWhole(path.c_str(), bytes.data(), bytes.size());
}

std::string refusalReason(AAX_Result result)
{
    const char* words = "the plug-in could not take it";
    switch (result) {
    case AAX_ERROR_INVALID_CHUNK_DATA:
        words = "it is not a state this plug-in can read";
        break;
    case AAX_ERROR_INVALID_CHUNK_ID:
        words = "the plug-in keeps its state under another name";
        break;
    case AAX_ERROR_NULL_OBJECT:
        words = "the instance has no parameters";
        break;
    default:
        break;
    }
    // The code is added to the general words too, so an unlisted result can still be told apart.
    return std::string(words) + " (code " + std::to_string(result) + ")";
}

DefaultMidiMap::DefaultMidiMap(OTUniClient* plugin, std::string command, std::vector<InputFile> files)
    : plugin(plugin), command(std::move(command)), files(std::move(files))
{
}

DefaultMidiMap::~DefaultMidiMap()
{
    // With no stream a successful save is silent; a failure still goes to standard error.
    settleNow(nullptr, std::string());
}

void DefaultMidiMap::settleNow(std::FILE* to, const std::string& whose)
{
    // Once refused, the map is not tried again, so the destructor does not repeat a failure
    // settleNow has already reported.
    if (!plugin || refused || !plugin->midiMapChanged())
        return;
    const std::string map = plugin->defaultMapPath();
    std::string reason;
    bool unasked = false;
    // Asked before saving: when the map's path is one of the command's files, saveDefaultMap is
    // never called.
    if (const InputFile* file = fileWrittenOver(command.c_str(), map, files, unasked)) {
        plugin->keepDefaultMapFile();
        reason = std::string(unasked ? "it may be" : "it is") + " the same file as " + file->first + " '" + file->second + "'" +
                 (unasked ? " (their folder may take the two names as one and cannot be asked)" : "");
    } else if (!plugin->saveDefaultMap()) {
        reason = CFAtomicFile::failureReason();
        // In the old map's place already: said so, and a later change saved again.
        if (CFAtomicFile::unsynced() != CFUnsynced::no) {
            std::fprintf(stderr, "plexima-host %s: the MIDI map '%s' was %s\n", command.c_str(), CFPrintableText(map).c_str(),
                         CFPrintableText(reason).c_str());
            // Leaves refused false, which is what lets the later save through.
            return;
        }
    }
    refused = !reason.empty();
    if (refused)
        std::fprintf(stderr, "plexima-host %s: the MIDI map '%s' was not saved: %s\n", command.c_str(),
                     CFPrintableText(map).c_str(), CFPrintableText(reason).c_str());
    else if (to)
        std::fprintf(to, "  %s MIDI map replaced the one learned in the editor: saved to %s\n", whose.c_str(),
                     CFPrintableText(map).c_str());
}

}  // namespace host
