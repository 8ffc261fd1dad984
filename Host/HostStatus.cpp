#include "HostStatus.h"

#include <cstring>

#include "OTLib/base/OTRegistry.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"

namespace host {

namespace {

// The default preset an instance loaded as it started, default.otpg or else Default.otpg in the
// preset root; nothing when it loaded none. The plug-in names its preset after the file it loaded.
std::string startingPreset(OTUniClient* plugin)
{
    char root[OTRegistry::kTextCapacity] = {};
    if (!OTRegistry(kProductName, nullptr).getkeyvalue("presetpath0", root) || *root == '\0')
        return std::string();
    const std::string folder = std::string(root) + (root[std::strlen(root) - 1] == '/' ? "" : "/");
    for (const char* stem : {"default", "Default"})
        if (plugin->getCurrentPresetName() == stem)
            return folder + stem + ".otpg";
    return std::string();
}

}  // namespace

void saySlot(std::FILE* status, int slot, const std::string& engine, const float* knob)
{
    std::fprintf(status, "  slot %d: %s", slot + 1, engine.c_str());
    if (knob)
        std::fprintf(status, ", knob %.2f", static_cast<double>(*knob));
    std::fprintf(status, "\n");
}

void sayPlayingSlots(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu)
{
    for (int slot = 0; slot < OTUniClient::kNumSlots; ++slot) {
        const float knob = plugin->getParameter(slot);
        if (plugin->knobSwitchesOff(knob))
            continue;
        const EngineEntry* entry = engineOfSlot(menu, plugin, slot);
        saySlot(status, slot, entry ? entry->name : "an engine outside the effect menu", &knob);
    }
}

void sayDefaultPreset(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu)
{
    const std::string path = startingPreset(plugin);
    if (path.empty())
        return;
    std::fprintf(status, "  loaded the default preset %s\n", path.c_str());
    sayPlayingSlots(status, plugin, menu);
}

void sayLoadedState(std::FILE* status, const std::string& path, size_t bytes, OTUniClient* plugin,
                    const std::vector<EngineEntry>& menu, DefaultMidiMap& midiMap)
{
    std::fprintf(status, "  loaded state %s (%zu bytes)\n", path.c_str(), bytes);
    // The plug-in takes the state's MIDI map too: from now on a controller moves what that map
    // says, so the map is settled and said at once, not when the command ends.
    midiMap.settleNow(status, "the state's");
    sayPlayingSlots(status, plugin, menu);
}

void sayProgramChange(std::FILE* status, double seconds, OTUniClient* plugin, const std::vector<EngineEntry>& menu)
{
    std::fprintf(status, "  program change at %.2f s: preset %s plays\n", seconds, plugin->getCurrentPresetName().c_str());
    sayPlayingSlots(status, plugin, menu);
}

void warnNonFiniteInput(const char* command, size_t count)
{
    if (count == 0)
        return;
    std::fprintf(stderr, "plexima-host %s: warning: %zu input sample%s NaN, infinite or beyond a float's range: rendered as 0\n",
                 command, count, count == 1 ? " is" : "s are");
}

}  // namespace host
