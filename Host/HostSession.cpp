#include "HostSession.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AAXWrapper/OTAAXWrapper.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/createFX.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFPreferencesStore.h"
#include "editor/OTUniClientEditor.h"

namespace host {

HostSession::HostSession()
{
    if (GetEffectDescriptions(&collection) != AAX_SUCCESS || collection.effects().empty()) {
        problem = "the bundle described no effect";
        return;
    }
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
    if (!instance->parameters() || instance->initialize() != AAX_SUCCESS || !pluginOf(*instance)) {
        problem = "the plug-in instance could not be created";
        return nullptr;
    }
    return instance;
}

OTAAXWrapperParameters* HostSession::adapterOf(AAXHostInstance& instance)
{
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
    return nullptr;
}

bool switchEffect(OTUniClient* plugin, int slot, const EngineEntry& entry)
{
    OTUniClientEditor* editor = plugin ? plugin->getUniEditor() : nullptr;
    return editor && editor->changeEffect(slot, entry.position);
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
    return std::string(words) + " (code " + std::to_string(result) + ")";
}

DefaultMidiMap::DefaultMidiMap(OTUniClient* plugin, std::string command, std::vector<InputFile> files)
    : plugin(plugin), command(std::move(command)), files(std::move(files))
{
}

DefaultMidiMap::~DefaultMidiMap()
{
    if (!plugin || !plugin->midiMapChanged())
        return;
    const std::string map = plugin->defaultMapPath();
    std::string reason;
    if (const InputFile* file = fileWrittenOver(map, files)) {
        plugin->keepDefaultMapFile();
        reason = "it is the same file as " + file->first + " '" + file->second + "'";
    } else if (!plugin->saveDefaultMap()) {
        reason = CFAtomicFile::failureReason();
    }
    if (!reason.empty())
        std::fprintf(stderr, "plexima-host %s: the MIDI map '%s' was not saved: %s\n", command.c_str(), map.c_str(),
                     reason.c_str());
}

}  // namespace host
