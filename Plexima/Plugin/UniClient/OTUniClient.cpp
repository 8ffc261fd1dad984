#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTRegularFile.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "corefoundation/CFHomeDirectory.h"
#include "UniClient/OTChunkBankManager.h"
#include "editor/OTUniClientEditor.h"
#include "engine/OTCommandParameter.h"
#include "engine/OTCommandRememberChunk.h"
#include "engine/OTCommandVedoraveMove.h"

namespace {

constexpr const char* kVendorName = "Orvik Tone";
// Room every text handed to a caller's buffer stays within: the longest names ("FX1 Param1
// Knob Amt") have 19 characters.
constexpr size_t kParamTextCapacity = 20;

const char* const kSlotParamNames[KnobEngine::kNumSlotParams] = {
    "Parameter 1",     "Parameter 2",     "Parameter 3",     "Parameter 4",     "Dry Wet",
    "Bypass",          "Param1 Knob Amt", "Param2 Knob Amt", "Param3 Knob Amt", "Param4 Knob Amt",
    "DryWet Knob Amt", "Lfo Rate",        "Lfo Phase",       "Lfo Amount",      "EF Attack",
    "EF Relese",       "EF Amount",       "Lfo2 Rate",       "Lfo2 Phase",      "Lfo2 Amount",
    "Lfo Rate KA",     "Lfo Phase KA",    "Lfo Amount KA",   "EF Attack KA",    "EF Release KA",
    "EF Amount KA",    "Lfo2 Rate KA",    "Lfo2 Phase KA",   "Lfo2 Amount KA"};

const char* const kGlobalParamNames[12] = {"Control 1", "Control 2", "Control 3", "Control 4",
                                           "Control 5", "Control 6", "Control 7", "Control 8",
                                           "Vedorave",  "Dry/Wet",   "Randomize", "Reserved3"};

void copyText(char* out, const std::string& text, size_t capacity)
{
    if (!out)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// One step of the library generator: the product wraps at 32 bits, the remainder keeps the
// product's sign.
int32_t advanceGenerator()
{
    const int32_t state = OTLIB::randStart.load();
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(state) * 16807u);
    const int32_t next = product % 2147483647;
    OTLIB::randStart.store(next);
    return next;
}

}  // namespace

bool OTUniClient::DutyReceiver::onTimer()
{
    // The editor carries out the program change too, and holds it back while a page is shown
    // modally; only without an editor does the plug-in load it itself.
    if (owner && owner->uniEditor)
        owner->uniEditor->runDeferredDuties();
    else if (owner)
        owner->runMidiProgramChange();
    // Notices the engines raised on the audio thread are shown here, on the user's thread.
    OTDrainNoticePosts();
    return true;
}

bool OTUniClient::hasDeferredDuties() const
{
    const bool own = uniEditor ? uniEditor->hasDeferredDuties() : midiProgramPending.load();
    return own || OTNoticePostsWaiting();
}

OTUniClient::OTUniClient(audioMasterCallback audioMaster, bool editorTimer)
    : OTPluginBase(audioMaster, kNumPrograms, kNumParams, editorTimer), sysInfo(1, nullptr, &listeners, nullptr)
{
    dutyReceiver.owner = this;
    undoManager.setOwner(this);
    prepareEngList();
    vedoraveName = kDefaultVedoraveName;
    vedoraveSegment.store(0);
    options.vedoraveLock.store(false);
    globalDryWet = 1.0f;
    readOptions();

    gestureIndex = -1;
    gestureStart = -1.0f;

    int threshold = 1;
    if (OTRegistry(kProductName, nullptr).getkeyvalue("Threshhold", &threshold) && threshold >= 1 && threshold <= 4)
        knobThreshold = static_cast<float>(threshold) * 0.01f;
    else
        knobThreshold = 0.01f;

    char vendor[256] = {};
    hostIsMakersOwn = getHostVendorString(vendor) && std::strcmp(vendor, kVendorName) == 0;

    for (int i = 0; i < kNumParams; ++i)
        params[i] = 0.0f;
    for (int i = 0; i < 12; ++i)
        paramNames[i] = kGlobalParamNames[i];
    params[kDryWet] = 1.0f;

    for (int s = 0; s < kNumSlots; ++s) {
        effectPresetNames[s] = kNoPresetName;
        dynamicOrder[s] = -1;
        lastSent[s] = 0.0f;
        float* slotParams = &params[kSlotParamBase + KnobEngine::kNumSlotParams * s];
        slots[s].bindSettings(slotParams, &modAmounts[KnobEngine::kNumModAmounts * s], &params[s]);
        slots[s].init(&sysInfo, this, s, -1);
        for (int k = KnobEngine::kParam1KnobAmt; k <= KnobEngine::kDryWetKnobAmt; ++k)
            slotParams[k] = 0.5f;
        params[kFxGainBase + s] = 0.5f;
        initParameterNames(s);
    }

    currentPresetName = "Global Preset";
    audioBlock.store(false);
    learnBusy.store(false);

    noTail();
    setUniqueID(OTFourCC('o', 't', 'p', 'x'));
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing();
    programsAreChunks();

    learnTarget.store(-1);
    sysInfo.setCRate(64);
    DoRegistry();
    contentFolder = withSlash(contentPathFor(nullptr));
    defaultMapRefused = readMidiMapFile(defaultMapPath(), true) == MapFileRead::refused;
    savedMidiMap = midiMapWords();

    uniEditor = new OTUniClientEditor(this);
    otEditor = uniEditor;

    const int32_t seconds = static_cast<int32_t>(std::time(nullptr)) & 0xFF;
    const auto mixed =
        static_cast<int32_t>((static_cast<uint32_t>(OTLIB::randStart.load()) + static_cast<uint32_t>(seconds)) * 16807u);
    OTLIB::randStart.store(mixed % 2147483647);

    bankManager = std::make_unique<OTChunkBankManager>("otpg", kBodyFormat, kPluginTag);
    if (!hostIsMakersOwn) {
        const std::string presetFolder = withSlash(contentPathFor("presetpath0"));
        if (!load((presetFolder + "default.otpg").c_str(), -1, "otpg", nullptr))
            load((presetFolder + "Default.otpg").c_str(), -1, "otpg", nullptr);
    }

    currentPresetNumber = 0.0f;
    currentBank = 0;
    rescanBankManager();
    numPrograms = kNumPrograms;
    cEffect.numPrograms = kNumPrograms;
    programChunkName = "default";
    for (int& value : effectPageValues)
        value = 0;

    sysInfo.setTempo(80.0);
    tellListenersBPM();
    sysInfo.setTempo(120.0);
    tellListenersBPM();

    nksHost = callHost(audioMasterCanDo, 0, 0, const_cast<char*>("NIMKPIVendorSpecificCallbacks")) == 1;
    if (nksHost)
        InitNKS();

    // The scratch buffers are sized here and at rate and block-size changes, never on the
    // audio thread.
    growScratch(static_cast<size_t>(std::max<VstInt32>(blockSize, kMaxSubBlock)));
    dutyTimer.start();
}

OTUniClient::~OTUniClient()
{
    dutyTimer.stop();
    if (nksHost && nksTimer.isRunning())
        nksTimer.stop();
    for (KnobEngine& slot : slots)
        slot.deinit();
    writeOptions();
    if (!defaultMapSettled && !defaultMapRefused && !defaultMapFolderTheirs() && midiMapChanged())
        exportMidiCCMap(defaultMapPath().c_str(), true);
    delete[] scratch[0];
    delete[] scratch[1];
    delete[] monoRight;
    scratch[0] = scratch[1] = monoRight = nullptr;
    scratchCapacity = 0;
}

// ---------------------------------------------------------------------------------------------
// Options and folders

void OTUniClient::readOptions()
{
    OTRegistry registry(kProductName, nullptr);
    const auto read = [&registry](const char* key, std::atomic<bool>& option, bool fallback) {
        int value = 0;
        option.store(registry.getkeyvalue(key, &value) ? value > 0 : fallback);
    };
    read("CCRecallLock", options.CCRecallLock, true);
    read("dynamicsigflow", options.dynamicsigflow, true);
    read("resetafterload", options.resetafterload, false);
    read("offontop", options.offontop, false);
    read("CCRecallLockPP", options.CCRecallLockPP, false);
    read("dynamicsigflowPP", options.dynamicsigflowPP, true);
    read("resetafterloadPP", options.resetafterloadPP, false);
    read("offontopPP", options.offontopPP, false);
    read("ThreshholdPP", options.ThreshholdPP, false);
    read("ignorePrgChange", options.ignorePrgChange, true);
    read("bypasslock", options.bypasslock, false);
    read("syncedhoststop", options.syncedhoststop, false);
    read("syncedhoststopPP", options.syncedhoststopPP, false);
    read("MIDI out", options.midiOut, false);
    read("MIDI outPP", options.midiOutPP, false);
    read("VedoraveIsolation", options.VedoraveIsolation, false);
    read("globalwetmode", options.globalwetmode, false);
}

void OTUniClient::writeOptions()
{
    // All in one write, the editor's options too: each write replaces and syncs the whole file,
    // and the file holds all of them or, should the write fail, what it held before.
    std::vector<std::pair<std::string, std::string>> writes;
    // Computed in float: 0.03 x 100 must come back as 3.
    const float scaled = knobThreshold * 100.0f;
    writes.emplace_back("Threshhold", std::to_string(static_cast<int>(scaled)));
    const auto write = [&writes](const char* key, const std::atomic<bool>& option) {
        writes.emplace_back(key, option.load() ? "1" : "0");
    };
    write("CCRecallLock", options.CCRecallLock);
    write("dynamicsigflow", options.dynamicsigflow);
    write("resetafterload", options.resetafterload);
    write("offontop", options.offontop);
    write("ThreshholdPP", options.ThreshholdPP);
    write("CCRecallLockPP", options.CCRecallLockPP);
    write("dynamicsigflowPP", options.dynamicsigflowPP);
    write("resetafterloadPP", options.resetafterloadPP);
    write("offontopPP", options.offontopPP);
    write("syncedhoststop", options.syncedhoststop);
    write("syncedhoststopPP", options.syncedhoststopPP);
    write("ignorePrgChange", options.ignorePrgChange);
    write("bypasslock", options.bypasslock);
    write("MIDI out", options.midiOut);
    write("MIDI outPP", options.midiOutPP);
    write("globalwetmode", options.globalwetmode);
    if (uniEditor)
        for (auto& option : uniEditor->storedOptions())
            writes.push_back(std::move(option));
    OTRegistry(kProductName, nullptr).setkeyvalues(writes);
}

namespace {

// The content folder a first use sets: below the user's home.
std::string firstUseContentFolder()
{
    const char* home = std::getenv("HOME");
    const std::string homeFolder = home && *home ? std::string(home) : CFHomeDirectory::path();
    return homeFolder + "/Documents/Orvik Tone/" + kProductName + "/";
}

// The folder settings a first use writes below the content folder (which ends in '/'), in the
// order it writes them.
std::vector<std::pair<std::string, std::string>> firstUseFolders(const std::string& content)
{
    std::vector<std::pair<std::string, std::string>> folders = {{"contentpath", content}};
    for (unsigned int position = 0; position < kNumMenuEffects; ++position) {
        const char* name = fxinfo[GUILIST[position]].name;
        const std::string folder = content + "Effect Presets" + "/" + name + "/";
        folders.emplace_back(std::string("presetpath") + name, folder);
        folders.emplace_back(std::string("presetsavepath") + name, folder);
    }
    const std::string globalPresets = content + "Global Presets" + "/";
    folders.emplace_back("presetpath0", globalPresets);
    folders.emplace_back("presetsavepath0", globalPresets + "User" + "/");
    folders.emplace_back("vedoravesavepath", content + "Vedorave Presets" + "/");
    return folders;
}

}  // namespace

bool OTUniClient::DoRegistry()
{
    OTRegistry registry(kProductName, nullptr);
    // Everything missing goes to the store in one write, the mark with it: a first use stopped
    // part-way leaves all of its settings or none, never the mark without the folders.
    std::vector<std::pair<std::string, std::string>> writes;
    char text[OTRegistry::kTextCapacity] = {};
    if (!registry.getkeyvalue("installpath", text))
        writes.emplace_back("installpath", OTLIB::getInstallFolder());
    int firstUse = 0;
    if (!registry.getkeyvalue("firstuse", &firstUse) || firstUse == 0) {
        writes.emplace_back("firstuse", "1");
        for (const auto& folder : firstUseFolders(firstUseContentFolder()))
            writes.push_back(folder);
    } else {
        // Marked done but short of folder keys (a first use stopped part-way, as older versions
        // could leave it): the missing ones are added below the content folder it set, and
        // what is there stays.
        const std::string content = registry.getkeyvalue("contentpath", text) ? withSlash(text) : firstUseContentFolder();
        for (const auto& [key, folder] : firstUseFolders(content))
            if (!registry.haskey(key.c_str()))
                writes.emplace_back(key, folder);
    }
    return writes.empty() || registry.setkeyvalues(writes);
}

std::vector<std::string> OTUniClient::contentFolders()
{
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& stored) {
        const std::string folder = withSlash(stored);
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    const std::string content = settledContentFolder();
    const auto firstUse = firstUseFolders(content);
    auto folderOf = [&firstUse](const std::string& key) {
        const std::string stored = contentPathFor(key.c_str());
        if (!stored.empty())
            return stored;
        const auto entry = std::find_if(firstUse.begin(), firstUse.end(), [&key](const auto& e) { return e.first == key; });
        return entry == firstUse.end() ? std::string() : entry->second;
    };
    add(content);
    add(content + "Midi Maps");
    add(content + "Effect Presets");
    for (unsigned int position = 0; position < kNumMenuEffects; ++position) {
        const char* name = fxinfo[GUILIST[position]].name;
        // Listed from below the content folder, saved where the effect's save key points.
        add(content + "Effect Presets" + "/" + name);
        add(folderOf(std::string("presetsavepath") + name));
    }
    add(folderOf("presetpath0"));
    add(folderOf("presetsavepath0"));
    add(folderOf("vedoravesavepath"));
    return folders;
}

std::string OTUniClient::settledContentFolder()
{
    // Settings that could not be stored name the folder a first use would have set.
    const std::string content = withSlash(contentPathFor(nullptr));
    return content.empty() ? firstUseContentFolder() : content;
}

// The content folder when key is null, else the folder stored under key ("" when absent).
std::string OTUniClient::contentPathFor(const char* key)
{
    OTRegistry registry(kProductName, nullptr);
    char text[OTRegistry::kTextCapacity] = {};
    if (key) {
        registry.getkeyvalue(key, text);
        return text;
    }
    // The folder routine reads "presetpath-1" and then "contentpath" into the same buffer.
    registry.getkeyvalue("presetpath-1", text);
    registry.getkeyvalue("contentpath", text);
    return text;
}

void OTUniClient::initParameterNames(int slot)
{
    char prefix[16];
    std::snprintf(prefix, sizeof(prefix), "FX%d ", slot + 1);
    for (int k = 0; k < KnobEngine::kNumSlotParams; ++k)
        paramNames[kSlotParamBase + KnobEngine::kNumSlotParams * slot + k] = std::string(prefix) + kSlotParamNames[k];
    paramNames[kFxGainBase + slot] = std::string(prefix) + "FX Gain";
}

// ---------------------------------------------------------------------------------------------
// Rates, suspend, resume

void OTUniClient::growScratch(size_t frames)
{
    if (frames <= scratchCapacity)
        return;
    float* fresh[3] = {new (std::nothrow) float[frames](), new (std::nothrow) float[frames](),
                       new (std::nothrow) float[frames]()};
    if (!fresh[0] || !fresh[1] || !fresh[2]) {
        for (float* block : fresh)
            delete[] block;
        return;  // the old buffers stay; processing cuts larger buffers into pieces
    }
    delete[] scratch[0];
    delete[] scratch[1];
    delete[] monoRight;
    scratch[0] = fresh[0];
    scratch[1] = fresh[1];
    monoRight = fresh[2];
    scratchCapacity = frames;
}

void OTUniClient::setSampleRate(float rate)
{
    AudioEffect::setSampleRate(rate);
    sysInfo.setSampleRate(rate);
    growScratch(static_cast<size_t>(std::max<VstInt32>(blockSize, 0)));
    listeners.informClientsSRate<OTEffect>();
    // A new rate changes every tempo-bound length; size them for the slowest tempo now rather
    // than inside a later processing call.
    KnobEngine::presizeForSlowestTempo(sysInfo);
}

void OTUniClient::setBlockSize(VstInt32 size)
{
    AudioEffect::setBlockSize(size);
    growScratch(static_cast<size_t>(std::max<VstInt32>(size, 0)));
}

void OTUniClient::suspend()
{
    memoryManager.zeroAll();
}

void OTUniClient::resume()
{
    if (audioMaster)
        callHost(audioMasterWantMidi, 0, 0, nullptr, 0.0f);
}

void OTUniClient::setPreset(float preset, int)
{
    currentPresetNumber = preset;
    curProgram = static_cast<VstInt32>(preset);
}

void OTUniClient::tellListenersBPM()
{
    listeners.informClientsBPM<OTEffect>();
}

// ---------------------------------------------------------------------------------------------
// Identity

bool OTUniClient::getEffectName(char* name)
{
    std::strcpy(name, kProductName);
    return true;
}

bool OTUniClient::getVendorString(char* text)
{
    std::strcpy(text, kVendorName);
    return true;
}

bool OTUniClient::getProductString(char* text)
{
    std::strcpy(text, kProductName);
    return true;
}

VstInt32 OTUniClient::canDo(char* text)
{
    static const char* const answers[] = {"NKSCallbacks", "receiveVstEvents", "receiveVstMidiEvent",
                                          "sendVstMidiEvent", "sendVstEvent", "receiveVstTimeInfo"};
    if (!text)
        return -1;
    for (const char* answer : answers)
        if (std::strcmp(text, answer) == 0)
            return 1;
    return -1;
}

void OTUniClient::openAbout()
{
    if (uniEditor && uniEditor->isOpen())
        uniEditor->showAbout();
}

void OTUniClient::openHelp()
{
    if (uniEditor)
        uniEditor->openHelp();
}

bool OTUniClient::grabsAllKeys()
{
    return uniEditor ? uniEditor->getKeyGrab() : false;
}

bool OTUniClient::setCustomVariableInt(unsigned int slot, int effectType)
{
    if (slot >= static_cast<unsigned int>(kNumSlots) || effectType < 0 || effectType > 23)
        return false;
    // A type the factory does not create leaves the slot unchanged and is reported as such.
    return slots[slot].allocNewFX(static_cast<unsigned int>(effectType), false);
}

// ---------------------------------------------------------------------------------------------
// KnobEngineOwner

const char* OTUniClient::getSlotPresetName(int slot) const
{
    return slot >= 0 && slot < kNumSlots ? effectPresetNames[slot].c_str() : "";
}

void OTUniClient::setSlotPresetName(int slot, const char* name)
{
    if (slot >= 0 && slot < kNumSlots)
        effectPresetNames[slot] = name ? name : "";
}

float OTUniClient::getFxGainParameter(int slot) const
{
    return slot >= 0 && slot < kNumSlots ? relaxedRead(params[kFxGainBase + slot]) : 0.0f;
}

void OTUniClient::setFxGainParameter(int slot, float value)
{
    if (slot >= 0 && slot < kNumSlots)
        setParameter(kFxGainBase + slot, value);
}

bool OTUniClient::blockAudio(int maxTries)
{
    audioBlock.store(true);
    int tries = 0;
    while (processing.load()) {
        ++tries;
        if (maxTries > 0 && tries >= maxTries) {
            audioBlock.store(false);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parameters

float OTUniClient::getParameter(VstInt32 index)
{
    return index >= 0 && index < kNumParams ? relaxedRead(params[index]) : 0.0f;
}

namespace {

// The entry a parameter index holds its value in while a state loads, -1 for indices that
// set nothing.
int heldEntry(VstInt32 index)
{
    constexpr int modAmounts = OTUniClient::kNumParams;
    constexpr int triggers = modAmounts + OTUniClient::kNumModAmounts;
    if (index >= 0 && index < OTUniClient::kNumParams)
        return index;
    if (index >= OTUniClient::kModAmountBase && index < OTUniClient::kModAmountBase + OTUniClient::kNumModAmounts)
        return modAmounts + index - OTUniClient::kModAmountBase;
    if (index >= OTUniClient::kVedoraveTriggerBase)
        return triggers + std::min(index - OTUniClient::kVedoraveTriggerBase, OTUniClient::kNumSlots + 1);
    return -1;
}

VstInt32 indexOfHeldEntry(int entry)
{
    constexpr int modAmounts = OTUniClient::kNumParams;
    constexpr int triggers = modAmounts + OTUniClient::kNumModAmounts;
    if (entry < modAmounts)
        return entry;
    if (entry < triggers)
        return OTUniClient::kModAmountBase + entry - modAmounts;
    return OTUniClient::kVedoraveTriggerBase + entry - triggers;
}

}  // namespace

void OTUniClient::setParameter(VstInt32 index, float value)
{
    passParameter(index, value, kSetTurn);
}

void OTUniClient::passParameter(VstInt32 index, float value, ParameterSet how)
{
    // Announced before the look at the load flag, as the loader does in reverse: a set either
    // finishes before a load applies anything, or it sees the load and is held.
    parameterCalls.fetch_add(1);
    if (!stateLoading.load() || stateLoader.load() == std::this_thread::get_id()) {
        applyParameter(index, value, how);
        parameterCalls.fetch_sub(1);
        return;
    }
    parameterCalls.fetch_sub(1);
    holdParameter(index, value, how);
}

void OTUniClient::holdParameter(VstInt32 index, float value, ParameterSet how)
{
    const int entry = heldEntry(index);
    if (entry < 0)
        return;
    heldValue[entry].store(value);
    held[entry].store(how);
    // The load may have ended meanwhile and its replay passed this entry already.
    if (stateLoading.load())
        return;
    const ParameterSet still = held[entry].exchange(kSetNone);
    if (still != kSetNone)
        passParameter(index, heldValue[entry].load(), still);
}

void OTUniClient::holdParametersForLoad()
{
    if (loadDepth++ > 0)
        return;
    stateLoader.store(std::this_thread::get_id());
    stateLoading.store(true);
    // Sets already under way are short (a morph, a slot's recompute).
    while (parameterCalls.load() > 0)
        std::this_thread::yield();
}

void OTUniClient::applyHeldParameters()
{
    if (--loadDepth > 0)
        return;
    stateLoading.store(false);
    for (int entry = 0; entry < kNumHeldEntries; ++entry) {
        const ParameterSet how = held[entry].exchange(kSetNone);
        if (how != kSetNone)
            passParameter(indexOfHeldEntry(entry), heldValue[entry].load(), how);
    }
}

void OTUniClient::applyParameter(VstInt32 index, float value, ParameterSet how)
{
    if (index >= 0 && index < kNumParams) {
        const float previous = relaxedRead(params[index]);
        value = storedParameterValue(value, previous);
        relaxedWrite(params[index], value);
        if (index >= kFxGainBase) {
            slots[index - kFxGainBase].effectGain = value < 0.5f ? value + 0.5f : 2.0f * value;
        } else if (index >= kSlotParamBase) {
            const int s = (index - kSlotParamBase) / KnobEngine::kNumSlotParams;
            const int k = (index - kSlotParamBase) % KnobEngine::kNumSlotParams;
            // The factor first: a stopped slot recomputes at once and must see it.
            if (k >= KnobEngine::kLfoRateKA)
                slots[s].modKnobFactor[k - KnobEngine::kLfoRateKA] = 2.0f * value - 1.0f;
            slots[s].updateFromGui();
        } else if (index == kVedorave) {
            if (value != previous)
                vedoraveMorph(value);
        } else if (index < kNumSlots) {
            slots[index].bigKnobValueChanged();
            requestActivation(index, value);
            if (how != kSetRestore)
                recordVedoraveKey(index, value);
        } else if (index == kRandomize) {
            if (value >= 0.5f && previous < 0.5f) {
                // Pending first, then the run levels: a slot that the audio thread starts or
                // turns back up meanwhile, or that a record read restarts, either shows here
                // as running and gets its fade-out, or that thread sees pending and fades the
                // slot out itself (randomizeHoldsSlot).
                randomizePending.store(true);
                randomizeSync.fetch_add(1, std::memory_order_acq_rel);
                bool anyRunning = false;
                const float fadeStep = fadeOutStep();
                for (KnobEngine& slot : slots) {
                    if (slot.runLevel.get() != 0.0f) {
                        slot.fadeStep = fadeStep;
                        anyRunning = true;
                    }
                }
                if (!anyRunning && uniEditor)
                    uniEditor->requestRandomize();
            }
        }
        return;
    }
    if (!std::isfinite(value))
        return;
    if (index >= kModAmountBase && index < kModAmountBase + kNumModAmounts) {
        const int entry = index - kModAmountBase;
        relaxedWrite(modAmounts[entry], value);
        slots[entry / KnobEngine::kNumModAmounts].modulationAmountChanged(entry % KnobEngine::kNumDestinations);
    } else if (index >= kVedoraveTriggerBase)
        vedoraveRandomizeTrigger(index - kVedoraveTriggerBase, value);
}

bool OTUniClient::knobSwitchesOff(float v) const
{
    const float t = knobThreshold;
    // The top is taken in double: in float 1 - 0.04 rounds onto 0.96f and would switch off a
    // knob that sits just below it.
    const double upper = options.offontop.load() ? 1.0 - static_cast<double>(t) : 2.0;
    return v <= t || static_cast<double>(v) >= upper;
}

void OTUniClient::requestActivation(int s, float v)
{
    KnobEngine& slot = slots[s];
    // Pairs with the audio thread's switch-on: of the knob value stored before this call and
    // the run level stored there, at least one side sees the other's.
    slot.knobHandshake();
    const bool running = slot.runLevel.get() != 0.0f;
    // Above the threshold the knob asks for its slot whether or not the slot runs: a running
    // slot may be fading out after a knob that went down a moment ago, and processing turns
    // that fade around (a slot that runs on drops the request). Should the fade end first, or
    // this thread see the slot a moment late, the slot starts again as a stopped one does.
    if (knobSwitchesOff(v)) {
        slot.activationRequest = running ? KnobEngine::kRequestStop : KnobEngine::kRequestNone;
    } else if (slot.startQuantisation.get() != 0) {
        slot.quantiseCountdown = 0;
        slot.activationRequest = KnobEngine::kRequestQuantisedStart;
    } else {
        slot.activationRequest = KnobEngine::kRequestStart;
    }
}

void OTUniClient::vedoraveMorph(float position)
{
    float fraction = 0.0f;
    const int segment = KeyFrameHandler::morphSegment(position, fraction);
    vedoraveSegment.store(segment);
    const float t = knobThreshold;
    const float gate = t < position ? 1.0f : 0.0f;
    for (int s = 0; s < kNumSlots; ++s) {
        KeyFrameHandler& handler = keyFrames[s];
        if (handler.noKeys && options.VedoraveIsolation.load())
            continue;
        const float v = handler.morphValue(segment, fraction, gate);
        // Stored directly: no set-parameter call, no host report, no key recording.
        relaxedWrite(params[s], v);
        // Curves are recomputed only for a knob inside the switching range; the request
        // follows the knob rule either way.
        if (!knobSwitchesOff(v))
            slots[s].bigKnobValueChanged();
        requestActivation(s, v);
    }
}

bool OTUniClient::vedoraveDrivesKnob(int s) const
{
    return s >= 0 && s < kNumSlots && !(keyFrames[s].noKeys && options.VedoraveIsolation.load());
}

void OTUniClient::restoreKnob(int s, float value)
{
    if (s >= 0 && s < kNumSlots)
        passParameter(s, value, kSetRestore);
}

void OTUniClient::recordVedoraveKey(int s, float value)
{
    const float position = relaxedRead(params[kVedorave]);
    if (!vedoravePanel.load() || options.vedoraveLock.load() || !(knobThreshold < position))
        return;
    if (options.VedoraveIsolation.load() && !keyFrames[s].hasKeys())
        return;
    keyFrames[s].recordKey(KeyFrameHandler::recordingStep(position), value);
}

void OTUniClient::vedoraveRandomizeTrigger(int n, float value)
{
    // Tags past the nine buttons randomize nothing but still run the morph below.
    if (n <= kNumSlots) {
        if (value >= 0.5f && randomTriggerMemory[n] < 0.5f) {
            for (int s = 0; s < kNumSlots; ++s) {
                if (n == 0 || n - 1 == s) {
                    keyFrames[s].randomizeAll();
                    keyFrames[s].calculateValues();
                }
            }
            requestRedraw();
        }
        randomTriggerMemory[n] = value;
    }
    const float position = relaxedRead(params[kVedorave]);
    relaxedWrite(params[kVedorave], 0.0f);
    applyParameter(kVedorave, position, kSetTurn);
}

void OTUniClient::setParameterAutomated(VstInt32 index, float value)
{
    if (index == gestureIndex)
        gestureLast = value;
    setParameter(index, value);
    // The host records what the plug-in holds, not a refused or clamped value.
    if (index >= 0 && index < kNumParams && audioMaster)
        callHost(audioMasterAutomate, index, 0, nullptr, relaxedRead(params[index]));
}

bool OTUniClient::beginEdit(VstInt32 index)
{
    // Undo goes back to what the parameter held before the gesture, not to its first step.
    gestureIndex = index;
    const float* source = parameterSource(index);
    gestureStart = source ? relaxedRead(*source) : -1.0f;
    gestureLast = gestureStart;
    if (index == kVedorave)
        for (int s = 0; s < kNumSlots; ++s)
            gestureKnobs[s] = relaxedRead(params[s]);
    if (index >= 0 && index < kNumParams && audioMaster)
        return callHost(audioMasterBeginEdit, index) != 0;
    return false;
}

bool OTUniClient::endEdit(VstInt32 index)
{
    if (index == gestureIndex) {
        const bool inRange = gestureStart >= 0.0f && gestureStart <= 1.0f && gestureLast >= 0.0f &&
                             gestureLast <= 1.0f;
        if (inRange && gestureStart != gestureLast && index == kVedorave) {
            // The fader sets the knobs: undo gives them back as well as the fader (an empty lane
            // would otherwise leave every knob it zeroed at 0).
            float knobsAfter[kNumSlots];
            for (int s = 0; s < kNumSlots; ++s)
                knobsAfter[s] = relaxedRead(params[s]);
            undoManager.addCommand(new OTCommandVedoraveMove(gestureStart, gestureLast, gestureKnobs, knobsAfter));
        } else if (inRange && gestureStart != gestureLast) {
            undoManager.addCommand(new OTCommandParameter(index, gestureStart, gestureLast));
        }
        gestureIndex = -1;
        gestureStart = -1.0f;
        gestureLast = -1.0f;
    }
    if (index >= 0 && index < kNumParams && audioMaster)
        return callHost(audioMasterEndEdit, index) != 0;
    return false;
}

void OTUniClient::getParameterName(VstInt32 index, char* text)
{
    copyText(text, index >= 0 && index < kNumParams ? paramNames[index] : std::string(), kParamTextCapacity);
}

void OTUniClient::getParameterLabel(VstInt32 index, char* label)
{
    getParameterName(index, label);
}

void OTUniClient::getParameterDisplay(VstInt32 index, char* text)
{
    if (!text)
        return;
    if (index < 0 || index >= kNumParams) {
        *text = 0;
        return;
    }
    const float value = relaxedRead(params[index]);
    if (!getParameterDisplayNKS(index, text, value))
        std::snprintf(text, kParamTextCapacity, "%3.2f ", value * 100.0f);
}

bool OTUniClient::getParameterDisplayNKS(VstInt32 index, char* text, float value)
{
    const bool knob = index >= 0 && index < kNumSlots;
    if (!text || !(knob || index == kDryWet))
        return false;
    if (!nksHost)
        std::snprintf(text, kParamTextCapacity, "%3.2f ", value * 100.0f);
    else if (knob)
        std::snprintf(text, kParamTextCapacity, "%d", static_cast<int>(static_cast<double>(value) * 127.2));
    else {
        const int wet = static_cast<int>(value * 100.0f);
        std::snprintf(text, kParamTextCapacity, "%d/%d", 100 - wet, wet);
    }
    return true;
}

void OTUniClient::getParameterDisplayByValue(VstInt32 index, float value, char* text)
{
    if (text)
        std::snprintf(text, kParamTextCapacity, "%3.2f ", value * 100.0f);
}

bool OTUniClient::getParameterProperties(VstInt32 index, VstParameterProperties* p)
{
    if (!p || index < 0 || index >= kNumParams)
        return false;
    p->flags = isButton(static_cast<unsigned int>(index)) ? kVstParameterIsSwitch : 0;
    copyText(p->label, paramNames[index], sizeof(p->label));
    p->reserved = index == kVedorave ? 3 : 0;
    return false;
}

bool OTUniClient::isButton(unsigned int index)
{
    // Only the slot blocks: the gains behind them (249 lies on the same grid) are no switches.
    return index >= static_cast<unsigned int>(kSlotParamBase) && index < static_cast<unsigned int>(kFxGainBase) &&
           (index - kSlotParamBase) % KnobEngine::kNumSlotParams == KnobEngine::kBypass;
}

void OTUniClient::bigRandom()
{
    // The randomize duty's undo record: a snapshot of all slots as they were before.
    undoManager.addCommand(new OTCommandRememberChunk(-1, this));
    // Files of the preset folders that are read but refused: named together once the slots are
    // filled, not in a box each.
    std::string refusedFiles;
    int refusedCount = 0;
    // The names stop where the notice would be cut (it holds 8191 characters): the rest are
    // counted, never cut in the middle of a name.
    constexpr size_t kNamesRoom = 7000;
    int unnamedCount = 0;
    std::set<std::string> seen;
    for (int s = 0; s < kNumSlots; ++s) {
        const int32_t state = advanceGenerator();
        const float r = static_cast<float>(state) * (1.0f / 4294967296.0f) + 0.5f;
        int position = static_cast<int>(static_cast<double>(r) * 23.5);
        position = std::clamp(position, 0, static_cast<int>(kNumMenuEffects) - 1);
        const unsigned int type = GUILIST[position];
        slots[s].allocNewFX(type, false);
        {
            // The name goes with the effect it named; a preset loaded below names the slot anew.
            std::lock_guard<std::recursive_mutex> guard(stateMutex);
            effectPresetNames[s] = kNoPresetName;
        }

        const std::string folder = contentFolder + "Effect Presets" + "/" + fxinfo[type].name + "/";
        std::vector<std::string> names;
        OT_ScanFolder(folder.c_str(), names, kOTFolderTypeFiles);
        advanceGenerator();
        for (const std::string& name : names) {
            if (name.size() <= 2 || name.compare(name.size() - 2, 2, "tp") != 0)
                continue;
            bool refused = false;
            if (loadPresetFile(folder + name, s, true, &refused))
                break;
            std::string named = quotedFileAndFolder(folder + name);
            if (const char* kind = OT_notAFile((folder + name).c_str()))
                named += std::string(" (") + kind + ", not a file)";
            if (!refused || !seen.insert(named).second)
                continue;
            if (refusedFiles.size() + named.size() + 2 > kNamesRoom)
                ++unnamedCount;
            else
                refusedFiles += (refusedCount ? ", " : "") + named;
            ++refusedCount;
        }
    }
    if (unnamedCount > 0)
        refusedFiles += " and " + std::to_string(unnamedCount) + " more";
    if (refusedCount > 0)
        OTMSGBOX("Randomize left out %d effect preset%s it could not load: %s. Such a file was not saved by %s, is "
                 "damaged or comes from another version; move it out of its folder to keep it out of Randomize.",
                 refusedCount, refusedCount == 1 ? "" : "s", refusedFiles.c_str(), kProductName);
    updateDisplay();
    requestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Slot switching

int OTUniClient::checkEngineActivation(int processed)
{
    if (randomizePending.load())
        return kNoStartPending;
    int next = kNoStartPending;
    const bool playing = sysInfo.transportRunning != 0.0f;
    for (KnobEngine& slot : slots) {
        int request = slot.activationRequest.get();
        if (!playing) {
            if (request == KnobEngine::kRequestStart || request == KnobEngine::kRequestQuantisedStart ||
                request == KnobEngine::kRequestCountdown)
                slot.startDue = 1;
            continue;
        }
        if (request == KnobEngine::kRequestQuantisedStart) {
            const double p = static_cast<double>(sysInfo.songPosition);
            double grid = 0.0, f = 0.0;
            switch (slot.startQuantisation.get()) {
            case 1:
                grid = 0.25;
                f = p * 4.0;
                break;
            case 2:
                grid = 0.5;
                f = p * 2.0;
                break;
            case 3:
                grid = 1.0;
                f = p;
                break;
            case 4:
                grid = 2.0;
                f = p * 0.5;
                break;
            case 5:
                grid = 4.0;
                f = p * 0.25;
                break;
            default:
                break;
            }
            f = f - std::floor(f);
            if (grid == 0.0 || f == 0.0) {
                slot.startDue = 1;
                continue;
            }
            const auto samples = static_cast<int32_t>((1.0 - f) * grid * sysInfo.samplesPerBeatD);
            if (samples == 0) {
                slot.startDue = 1;
                continue;
            }
            // A knob move since the read has replaced the request and wins.
            if (!slot.activationRequest.replaceIf(KnobEngine::kRequestQuantisedStart, KnobEngine::kRequestCountdown))
                continue;
            next = std::min(next, samples);
            slot.quantiseCountdown = samples;
            request = KnobEngine::kRequestCountdown;
        }
        // Only the countdown placed just above is waited out: a start request that another
        // thread writes is due at once, whatever count an earlier quantised start left.
        if (request == KnobEngine::kRequestCountdown) {
            slot.quantiseCountdown -= processed;
            const int countdown = slot.quantiseCountdown.get();
            if (countdown > 0)
                next = std::min(next, countdown);
            else
                slot.startDue = 1;
        } else if (request == KnobEngine::kRequestStart) {
            slot.startDue = 1;
        }
    }
    const bool dynamic = options.dynamicsigflow.load();
    for (int s = 0; s < kNumSlots; ++s) {
        KnobEngine& slot = slots[s];
        const int request = slot.activationRequest.get();
        if (request == KnobEngine::kRequestNone)
            continue;
        if (slot.startDue.get() == 1 && slot.runLevel.get() == 0.0f) {
            // Another thread recomputing the stopped slot holds the start to the next pass.
            if (!slot.switchOn())
                continue;
            if (dynamic) {
                for (int& entry : dynamicOrder) {
                    if (entry == -1) {
                        entry = s;
                        break;
                    }
                }
            }
            slot.startDue = 0;
            slot.quantiseCountdown = 0;
            // The knob may move on another thread while the slot switches on. Only the request
            // acted on is cleared, so a stop posted meanwhile stays for the next pass; and a
            // knob that went down before that thread could see the slot running (it then
            // cancelled a start that was already under way) stops the slot here.
            slot.activationRequest.replaceIf(request, KnobEngine::kRequestNone);
            slot.knobHandshake();
            if (knobSwitchesOff(relaxedRead(params[s])) || randomizeHoldsSlot())
                slot.fadeStep = fadeOutStep();
        } else if (request == KnobEngine::kRequestStop) {
            slot.fadeStep = fadeOutStep();
            slot.activationRequest.replaceIf(request, KnobEngine::kRequestNone);
            slot.startDue = 0;
            slot.quantiseCountdown = 0;
        } else if (slot.runLevel.get() != 0.0f) {
            // A start for a slot that still runs: its knob came back up. A fade-out turns into
            // a fade-in; a slot fading in or running on is already where the knob wants it.
            // A fade-out that a randomize began meanwhile is put back: the randomize waits
            // for every slot to end, and the knobs are set again after it.
            if (slot.resumeFadeIn() && randomizeHoldsSlot())
                slot.fadeStep = fadeOutStep();
            slot.activationRequest.replaceIf(request, KnobEngine::kRequestNone);
            slot.startDue = 0;
            slot.quantiseCountdown = 0;
        }
    }
    return next;
}

bool OTUniClient::randomizeHoldsSlot()
{
    // The slot's new run level and fade step come before the look at pending, as Randomize's
    // pending comes before its look at the run levels: of the two threads, at least one sees
    // the other's store.
    randomizeSync.fetch_add(1, std::memory_order_acq_rel);
    return randomizePending.load();
}

void OTUniClient::setDynamicSignalFlow(bool on, bool waitForAudio)
{
    bool wasBlocked = false;
    if (waitForAudio) {
        wasBlocked = audioBlock.load();
        blockAudio(0);
    }
    options.dynamicsigflow.store(on);
    for (KnobEngine& slot : slots) {
        slot.activationRequest = static_cast<int>(slot.runLevel.get());
        slot.runLevel = 0.0f;
    }
    for (int& entry : dynamicOrder)
        entry = -1;
    if (waitForAudio && !wasBlocked)
        unblockAudio();
}

void OTUniClient::turnOffEngine(int slot)
{
    if (!options.dynamicsigflow.load())
        return;
    for (int k = 0; k < kNumSlots - 1; ++k) {
        if (dynamicOrder[k] == slot) {
            for (int j = k; j < kNumSlots - 1; ++j)
                dynamicOrder[j] = dynamicOrder[j + 1];
            dynamicOrder[kNumSlots - 1] = -1;
            return;
        }
    }
    if (dynamicOrder[kNumSlots - 1] == slot)
        dynamicOrder[kNumSlots - 1] = -1;
}
