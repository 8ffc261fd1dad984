#include "HostStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "OTLib/base/OTDirHelper.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTRegularFile.h"
#include "UniClient/OTChunkBank.h"
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"
#include "corefoundation/CFPrintableText.h"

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

constexpr const char* kProgramBankName = "MIDI PROGRAMS";
constexpr const char* kPresetExtension = "otpg";

// The bank that answers program changes: its presets, program by program, and the files of its
// folder with the preset extension that its scan passed over as no preset the plug-in reads, each
// with the number of presets before it, and the file whose header ended the scan with the number
// of files after it, which were not read. The folder is the one of the preset root the plug-in
// named the bank after. Without such a bank, the folder of the root that would be it, if any, and
// how many folders sort before it in the order the plug-in takes them.
struct ProgramBank {
    int index = -1;  // none
    std::string root, name;
    std::vector<std::string> presets;
    std::vector<std::pair<size_t, std::string>> passedOver;
    std::string scanEnd;
    size_t unread = 0;
    std::string unscanned;
    size_t foldersBefore = 0;
};

ProgramBank programBank(OTUniClient* plugin)
{
    ProgramBank bank;
    OTChunkBankManager* manager = plugin->getBankManager();
    if (!manager)
        return bank;
    // The banks hold still while they are read: a rescan on another thread waits.
    const auto guard = manager->lock();
    bank.root = withSlash(manager->getRoot());
    std::vector<std::string> folders;
    OT_ScanFolder(bank.root.c_str(), folders, kOTFolderTypeFolders);
    const int index = manager->getMidiProgramBank();
    if (index < 0 || static_cast<uint64_t>(index) >= manager->getBankCount()) {
        std::sort(folders.begin(), folders.end(), OT_FolderCompareUpString);
        const auto named = std::find_if(folders.begin(), folders.end(), OTChunkBankManager::answersProgramChanges);
        if (named != folders.end()) {
            bank.unscanned = *named;
            bank.foldersBefore = static_cast<size_t>(named - folders.begin());
        }
        return bank;
    }
    bank.index = index;
    const auto b = static_cast<unsigned long>(index);
    for (unsigned int p = 0; p < manager->getEntryCount(b); ++p)
        if (const OTChunkEntry* entry = manager->getChunkEntry(b, p))
            bank.presets.push_back(entry->entryName);
    for (const std::string& folder : folders)
        if (manager->getBankIndex(folder) == index)
            bank.name = folder;
    if (bank.name.empty())
        return bank;
    // The files in the order the scan took them; each that is not the next preset was passed
    // over, up to the one whose header ended the scan. A folder named as a preset, which the scan
    // does not take, is passed over too where it sorts among them.
    const std::string scanEnd = manager->getScanEnd(b);
    std::vector<OTDirHelper> entries;
    OT_ScanFolder((bank.root + bank.name).c_str(), entries, kOTFolderTypeBoth);
    std::sort(entries.begin(), entries.end(),
              [](const OTDirHelper& x, const OTDirHelper& y) { return OT_basenameCompareUp(x.name, y.name); });
    size_t taken = 0;
    for (const OTDirHelper& entry : entries) {
        const std::string& file = entry.name;
        if (taken >= OTChunkBank::kMaxEntries)
            break;
        if (!compareextension(file.c_str(), kPresetExtension))
            continue;
        if (!bank.scanEnd.empty())
            bank.unread += entry.isFolder ? 0 : 1;
        else if (file == scanEnd)
            bank.scanEnd = file;
        else if (!entry.isFolder && taken < bank.presets.size() && getFileNameWithoutExtension(file) == bank.presets[taken])
            ++taken;
        else
            bank.passedOver.emplace_back(taken, file);
    }
    return bank;
}

// What the bank's scan left out, in a line each: the files passed over, named with what they do
// to the programs after them, and the file that ended the scan with the files it kept unread.
void sayBankScan(std::FILE* status, const ProgramBank& bank, const std::string& name)
{
    std::string files;
    bool moved = false;
    for (const auto& [before, file] : bank.passedOver) {
        files += std::string(files.empty() ? "" : ", ") + "'" + CFPrintableText(file) + "'";
        // A FIFO, a folder, a device, a socket or a loop of links, never opened as a preset: said
        // as what it is.
        if (const char* kind = OT_notAFile((bank.root + bank.name + "/" + file).c_str()))
            files += std::string(" (") + kind + ", not a file)";
        moved = moved || before < bank.presets.size();
    }
    if (bank.passedOver.size() == 1)
        std::fprintf(status, "  the bank %s passed over %s, no preset the plug-in reads%s\n", name.c_str(), files.c_str(),
                     moved ? ": the presets after it answer one program lower" : "");
    else if (bank.passedOver.size() > 1)
        std::fprintf(status, "  the bank %s passed over %s, no presets the plug-in reads%s\n", name.c_str(), files.c_str(),
                     moved ? ": the presets after them answer one program lower for each before them" : "");
    if (bank.scanEnd.empty())
        return;
    std::fprintf(status, "  the scan of the bank %s ended at '%s', whose header gives a size outside %u to %u words; ",
                 name.c_str(), CFPrintableText(bank.scanEnd).c_str(), OTChunkBank::kMinFileWords,
                 OTChunkBank::kMaxFileWords);
    if (bank.unread == 0)
        std::fprintf(status, "it answers no program\n");
    else if (bank.unread == 1)
        std::fprintf(status, "it and the file after it, which is not read, answer no program\n");
    else
        std::fprintf(status, "it and the %zu files after it, which are not read, answer no program\n", bank.unread);
}

}  // namespace

void saySlot(std::FILE* status, int slot, const std::string& engine, const float* knob, bool off)
{
    std::fprintf(status, "  slot %d: %s", slot + 1, engine.c_str());
    if (knob)
        std::fprintf(status, ", knob %.2f", static_cast<double>(*knob));
    std::fprintf(status, "%s\n", off ? " (off)" : "");
}

static_assert(std::tuple_size<SlotSet>::value == OTUniClient::kNumSlots, "a flag for every slot");

SlotSet startedSlots(OTUniClient* plugin)
{
    SlotSet started;
    for (int slot = 0; slot < OTUniClient::kNumSlots; ++slot)
        started[static_cast<size_t>(slot)] = !plugin->knobSwitchesOff(plugin->getParameter(slot));
    return started;
}

void sayPlayingSlots(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu, const SlotSet& startedBefore)
{
    for (int slot = 0; slot < OTUniClient::kNumSlots; ++slot) {
        const float knob = plugin->getParameter(slot);
        const bool off = plugin->knobSwitchesOff(knob);
        if (off && !startedBefore[static_cast<size_t>(slot)])
            continue;
        const EngineEntry* entry = engineOfSlot(menu, plugin, slot);
        saySlot(status, slot, entry ? entry->name : "an engine outside the effect menu", &knob, off);
    }
}

bool sayDefaultPresetLoaded(std::FILE* status, OTUniClient* plugin)
{
    const std::string path = startingPreset(plugin);
    if (path.empty())
        return false;
    std::fprintf(status, "  loaded the default preset %s\n", CFPrintableText(path).c_str());
    return true;
}

void sayDefaultPreset(std::FILE* status, OTUniClient* plugin, const std::vector<EngineEntry>& menu)
{
    if (sayDefaultPresetLoaded(status, plugin))
        sayPlayingSlots(status, plugin, menu);
}

void sayStateLoaded(std::FILE* status, const std::string& path, size_t bytes, DefaultMidiMap& midiMap)
{
    std::fprintf(status, "  loaded state %s (%zu bytes)\n", CFPrintableText(path).c_str(), bytes);
    // The plug-in takes the state's MIDI map too: from now on a controller moves what that map
    // says, so the map is settled and said at once, not when the command ends.
    midiMap.settleNow(status, "the state's");
}

void sayLoadedState(std::FILE* status, const std::string& path, size_t bytes, OTUniClient* plugin,
                    const std::vector<EngineEntry>& menu, DefaultMidiMap& midiMap)
{
    sayStateLoaded(status, path, bytes, midiMap);
    sayPlayingSlots(status, plugin, menu);
}

void sayDemoSetting(std::FILE* status, const std::vector<DemoSlot>& slots, bool swept)
{
    if (slots.empty())
        std::fprintf(status, "  demo setting: no engine of the effect menu is available; the signal passes dry\n");
    for (const DemoSlot& s : slots) {
        std::fprintf(status, "  demo setting: slot %d -> %s, knob %.2f", s.slot + 1, s.engine.c_str(),
                     static_cast<double>(s.knob));
        if (swept && s.knobEnd != s.knob)
            std::fprintf(status, " swept to %.2f", static_cast<double>(s.knobEnd));
        std::fprintf(status, "\n");
    }
}

void sayProgramChange(std::FILE* status, double seconds, int program, bool loaded, OTUniClient* plugin,
                      const std::vector<EngineEntry>& menu, bool& bankSaid, const std::string& passedOver)
{
    const ProgramBank bank = programBank(plugin);
    // Every name the scans found is said with its control bytes escaped.
    const std::string name = "'" + CFPrintableText(bank.name.empty() ? std::string(kProgramBankName) : bank.name) + "'";
    const std::string root = CFPrintableText(bank.root), unscanned = CFPrintableText(bank.unscanned);
    std::fprintf(status, "  program change at %.2f s%s: ", seconds,
                 passedOver.empty() ? "" : (", after " + passedOver + " passed over").c_str());
    const auto held = static_cast<int>(bank.presets.size());
    if (loaded) {
        std::fprintf(status, "preset %s plays\n", CFPrintableText(plugin->getCurrentPresetName()).c_str());
        sayPlayingSlots(status, plugin, menu);
    } else if (program >= 0 && program < held) {
        std::fprintf(status, "program %d loads nothing: the plug-in could not load its preset %s\n", program,
                     CFPrintableText(bank.presets[static_cast<size_t>(program)]).c_str());
    } else if (bank.index < 0 && !bank.unscanned.empty() && bank.foldersBefore >= OTChunkBankManager::kMaxBanks) {
        std::fprintf(status, "program %d loads nothing: the folder '%s' of the preset root %s lies past the %u banks the "
                             "plug-in scans (%zu folders come before it)\n",
                     program, unscanned.c_str(), root.c_str(), OTChunkBankManager::kMaxBanks, bank.foldersBefore);
    } else if (bank.index < 0 && !bank.unscanned.empty()) {
        std::fprintf(status, "program %d loads nothing: the folder '%s' of the preset root %s came after the plug-in "
                             "scanned the root\n",
                     program, unscanned.c_str(), root.c_str());
    } else if (bank.index < 0) {
        std::fprintf(status, "program %d loads nothing: no folder of the preset root %s is named %s\n", program,
                     root.c_str(), kProgramBankName);
    } else if (held == 0) {
        std::fprintf(status, "program %d loads nothing: the bank %s holds no preset\n", program, name.c_str());
    } else {
        const std::string range = held == 1 ? "program 0" : "programs 0 to " + std::to_string(held - 1);
        std::fprintf(status, "program %d loads nothing: the bank %s holds %s\n", program, name.c_str(), range.c_str());
    }
    // What the scan left out holds for every program: said with the first change only.
    if (bankSaid || bank.index < 0)
        return;
    bankSaid = true;
    sayBankScan(status, bank, name);
}

void warnProgramChangesIgnored(const char* command, const std::string& changes)
{
    std::fprintf(stderr, "plexima-host %s: %s did nothing: the plug-in ignores MIDI program changes while its setting "
                         "\"Ignore MIDI program change\" is on, as it is by default; turn it off on the settings page "
                         "(SETTINGS in plexima-host edit), which keeps it for the next start\n",
                 command, changes.c_str());
}

std::string samplesBeyondFullScale(const char* how, size_t count, float peak)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s %zu sample%s (peak %+.1f dBFS)", how, count, count == 1 ? "" : "s",
                  peak > 1e-9f ? 20.0 * std::log10(static_cast<double>(peak)) : -180.0);
    return text;
}

void warnNonFiniteInput(const char* command, size_t count)
{
    if (count == 0)
        return;
    std::fprintf(stderr, "plexima-host %s: warning: %zu input sample%s NaN, infinite or beyond a float's range: rendered as 0\n",
                 command, count, count == 1 ? " is" : "s are");
}

}  // namespace host
