// The plug-in object's state body (saveToChunk, load), the host state (getChunk, setChunk),
// Vedorave files and MIDI controller maps. Every reader walks and checks all it will apply
// before it changes anything, bounded by the words it really has.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegularFile.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/plugin/OTPresetDescription.h"
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/UniClientText.h"
#include "UniClient/OTUniClient.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFFolderOwner.h"
#include "editor/OTUniClientEditor.h"

namespace {

// Section marks of the state body and the Vedorave block.
constexpr int kLearnListEnd = -2;
constexpr int kGlobalsStart = -3;
constexpr int kGlobalsEnd = -4;
constexpr int kKeyListEnd = -23;

// Content versions from which a section is stored.
constexpr int kCvControllerLearn = 5;
constexpr int kCvGlobals = 6;
constexpr int kCvPresetName = 7;
constexpr int kCvKeyFrames = 8;
constexpr int kCvOptions = 9;
constexpr int kCvDryWet = 10;
constexpr int kCvProgram = 11;
constexpr int kCvBank = 12;
constexpr int kCvMidiOut = 13;
constexpr int kCvSyncedHostStop = 14;
constexpr int kCvNoteLearn = 15;
constexpr int kCvVedoraveName = 16;

constexpr unsigned int kMinHeaderSize = 10;
constexpr unsigned int kHostChunkReserve = 1600;
constexpr int kMapTag = OTUniClient::kPluginTag;

// One learn list section as stored: the parameter lists of 128 numbers.
using LearnLists = std::vector<std::vector<int32_t>>;

bool validNumber(int n)
{
    return n >= 0 && n < 128;
}

// Reads pairs (number, parameter) up to the end mark into lists; false for data that ends
// early, numbers or parameters out of range, or a list beyond the learn list capacity.
bool readLearnPairs(OTChunk& chunk, LearnLists& lists)
{
    lists.assign(128, {});
    for (;;) {
        const int number = chunk.getInt();
        if (chunk.hasOverrun())
            return false;
        if (number == kLearnListEnd)
            return true;
        const int parameter = chunk.getInt();
        if (!validNumber(number) || !OTUniClient::bindableParameter(parameter) ||
            lists[static_cast<size_t>(number)].size() >= static_cast<size_t>(OTLearnList::kCapacity))
            return false;
        lists[static_cast<size_t>(number)].push_back(parameter);
    }
}

// Reads eight key lists (pairs of step and value up to -23) into staging handlers: every
// handler is cleared, its keys set, its lane recomputed. False for data that ends early, a
// step outside 0..16, a value that is not a number, or more pairs than a lane has steps.
bool readKeyLists(OTChunk& chunk, KeyFrameHandler* staging)
{
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        KeyFrameHandler& handler = staging[s];
        handler.clear();
        int pairs = 0;
        for (;;) {
            const int step = chunk.getInt();
            if (chunk.hasOverrun())
                return false;
            if (step == kKeyListEnd)
                break;
            const float value = chunk.getFloat();
            if (step < 0 || step >= KeyFrameHandler::kNumSteps || !std::isfinite(value) ||
                ++pairs > KeyFrameHandler::kNumSteps)
                return false;
            handler.steps[step].value = value;
            handler.steps[step].key = true;
        }
        handler.calculateValues();
    }
    return !chunk.hasOverrun();
}

void writeKeyLists(OTChunk& chunk, KeyFrameHandler* handlers)
{
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k) {
            if (handlers[s].steps[k].key) {
                chunk.addInt(k);
                chunk.addFloat(handlers[s].steps[k].value);
            }
        }
        chunk.addInt(kKeyListEnd);
    }
}

// Everything an all-slots body holds besides the slot records, parsed and checked.
struct StagedGlobals {
    int options[7] = {};
    float threshold = 0.0f;
    LearnLists controllers;
    LearnLists notes;
    KeyFrameHandler keyFrames[OTUniClient::kNumSlots];
    std::string vedoraveName = "Default";
    float values[10] = {};  // Vedorave, Dry/Wet, knobs 0..7
    std::string presetName;
    bool hasPresetName = false;
    int program = 0;
};

// Walks one slot record without applying it: a slot that was never set up only reads.
bool walkSlotRecord(OTChunk& chunk)
{
    KnobEngine walker;
    walker.read(chunk, false);
    return !chunk.hasOverrun();
}

// Checks an all-slots body of a content version from the chunk's position (just behind the
// slot records) and stages its values. False when anything is corrupt or missing.
bool stageGlobals(OTChunk& chunk, int cv, StagedGlobals& staged)
{
    if (cv >= kCvOptions) {
        for (int i = 0; i < 4; ++i)
            staged.options[i] = chunk.getInt();
        staged.threshold = chunk.getFloat();
        if (!std::isfinite(staged.threshold))
            return false;
        if (cv >= kCvMidiOut)
            staged.options[5] = chunk.getInt();
        if (cv >= kCvSyncedHostStop)
            staged.options[6] = chunk.getInt();
    }
    if (cv >= kCvControllerLearn && !readLearnPairs(chunk, staged.controllers))
        return false;
    if (cv >= kCvNoteLearn && !readLearnPairs(chunk, staged.notes))
        return false;
    if (cv >= kCvGlobals) {
        if (cv < kCvKeyFrames) {
            // An older Vedorave section: skipped up to and including its end mark.
            while (chunk.getInt() != kGlobalsStart)
                if (chunk.hasOverrun())
                    return false;
        } else {
            if (!readKeyLists(chunk, staged.keyFrames))
                return false;
            if (cv >= kCvVedoraveName) {
                staged.vedoraveName.clear();
                chunk.getString(staged.vedoraveName);
            }
            chunk.getInt();  // the -3
        }
        for (float& value : staged.values) {
            value = chunk.getFloat();
            if (!std::isfinite(value))
                return false;
        }
        chunk.getInt();  // the -4
        if (cv >= kCvPresetName) {
            staged.hasPresetName = true;
            chunk.getString(staged.presetName);
        }
        if (cv >= kCvProgram)
            staged.program = chunk.getInt();
        if (cv >= kCvBank)
            chunk.getInt();  // the stored bank index is not applied
    }
    return !chunk.hasOverrun();
}

// Parameter values are read by other threads without a lock.
void storeValue(float& target, float value)
{
    std::atomic_ref<float>(target).store(value, std::memory_order_relaxed);
}

// A refused state from a file names it and what became of it; words from memory (a host's
// state, an undo snapshot) have no file to name.
void refuseState(bool quiet, const OTChunk& chunk)
{
    if (quiet)
        return;
    if (chunk.source.empty())
        OTMSGBOX("This is not a %s file", kProductName);
    else
        OTMSGBOX("This is not a %s file: %s holds no %s setting, or it is damaged, so it was not loaded. Choose "
                 "another file, or move this one out of that folder.",
                 kProductName, quotedFileAndFolder(chunk.source).c_str(), kProductName);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State body

void OTUniClient::saveToChunk(OTChunk& chunk, int slot, OTPresetDescription* description)
{
    if (slot == -1 && description)
        description->addToChunk(chunk);
    int here = static_cast<int>(chunk.position);
    if (chunk.kind == OTChunk::kStorageStream)
        here = static_cast<int>(static_cast<OTStreamChunk&>(chunk).file.getSize() / 4);
    chunk.addInt(here);
    chunk.addInt(kBodyFormat);
    chunk.addInt(kContentVersion);
    chunk.addInt(kPluginTag);
    if (slot >= 0 && slot < kNumSlots) {
        slots[slot].write(chunk);
        return;
    }
    if (slot >= kNumSlots)
        return;  // no such slot: the body carries no record

    for (KnobEngine& s : slots)
        s.write(chunk);
    chunk.addInt(options.dynamicsigflow.load() ? 1 : 0);
    chunk.addInt(options.resetafterload.load() ? 1 : 0);
    chunk.addInt(options.offontop.load() ? 1 : 0);
    chunk.addInt(options.CCRecallLock.load() ? 1 : 0);
    chunk.addFloat(knobThreshold);
    chunk.addInt(options.midiOut.load() ? 1 : 0);
    chunk.addInt(options.syncedhoststop.load() ? 1 : 0);
    for (int c = 0; c < 128; ++c)
        for (int i = 0; i < ccLearn[c].size(); ++i) {
            chunk.addInt(c);
            chunk.addInt(ccLearn[c][i]);
        }
    chunk.addInt(kLearnListEnd);
    for (int n = 0; n < 128; ++n)
        for (int i = 0; i < noteLearn[n].size(); ++i) {
            chunk.addInt(n);
            chunk.addInt(noteLearn[n][i]);
        }
    chunk.addInt(kLearnListEnd);
    writeKeyLists(chunk, keyFrames);
    chunk.addString(vedoraveName.c_str());
    chunk.addInt(kGlobalsStart);
    chunk.addFloat(getParameter(kVedorave));
    chunk.addFloat(getParameter(kDryWet));
    for (int k = 0; k < kNumSlots; ++k)
        chunk.addFloat(getParameter(k));
    chunk.addInt(kGlobalsEnd);
    chunk.addString(currentPresetName.c_str());
    chunk.addInt(curProgram);
    chunk.addInt(static_cast<int>(currentBank.load()));
}

bool OTUniClient::load(OTChunk& chunk, int slot, bool forceLearn, bool quiet, bool noWait)
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    if (slot >= kNumSlots)
        return false;  // no such slot
    chunk.clearOverrun();
    if (!chunk.readHeader(quiet))
        return false;
    if (chunk.type == OTChunk::kTypeWithDescription) {
        OTPresetDescription description;
        description.getFromChunk(chunk, false);
    }
    chunk.getInt();  // position, not used
    const int format = chunk.getInt();
    const int cv = chunk.getInt();
    const int tag = chunk.getInt();
    if (chunk.hasOverrun()) {
        refuseState(quiet, chunk);
        return false;
    }
    if (tag != kPluginTag) {
        refuseState(quiet, chunk);
        return false;
    }
    if (format != kBodyFormat) {
        if (!quiet && chunk.source.empty())
            MBREAKT("wrong plugin version");
        else if (!quiet)
            OTMSGBOX("wrong plugin version: %s holds a setting of another version of %s, which this one cannot read, "
                     "so it was not loaded. Load it in the version that saved it.",
                     quotedFileAndFolder(chunk.source).c_str(), kProductName);
        return false;
    }
    if (chunk.size < kMinHeaderSize)
        return false;
    if (cv > kContentVersion) {
        if (chunk.source.empty())
            MBREAKT("This Preset was written with a newer version, please update Plexima.");
        else
            OTMSGBOX("This Preset was written with a newer version, please update Plexima: %s was not loaded.",
                     quotedFileAndFolder(chunk.source).c_str());
        return false;
    }

    // Walk everything that will be applied; a refusal leaves the object as it was.
    const unsigned int bodyStart = chunk.position;
    auto staged = std::make_unique<StagedGlobals>();
    const int records = slot >= 0 ? 1 : kNumSlots;
    for (int r = 0; r < records; ++r) {
        if (!walkSlotRecord(chunk)) {
            refuseState(quiet, chunk);
            return false;
        }
    }
    if (slot < 0 && !stageGlobals(chunk, cv, *staged)) {
        refuseState(quiet, chunk);
        return false;
    }
    chunk.position = bodyStart;

    holdParametersForLoad();
    const bool wasBlocked = audioBlock.load();
    if (noWait)
        audioBlock.store(true);
    else
        blockAudio(0);

    // Slots whose record names an effect type this program has no engine for (a state from a
    // newer version): they keep what they had and are named once the load is done.
    std::string missing;
    auto readSlot = [&](int s) {
        const unsigned int at = chunk.position;
        const unsigned int* words = chunk.getBuffer();
        const bool known = words && at + 1 < chunk.getBufferWords();
        const int type = known ? static_cast<int>(words[at + 1]) : 0;
        slots[s].read(chunk, false);
        const OTEffect* effect = slots[s].getEffect();
        if (known && (!effect || effect->type != type))
            missing += (missing.empty() ? "" : ", ") + std::to_string(s + 1);
    };
    if (slot >= 0) {
        readSlot(slot);
    } else {
        for (int s = 0; s < kNumSlots; ++s)
            readSlot(s);
        const StagedGlobals& g = *staged;
        if (cv >= kCvOptions) {
            if (options.dynamicsigflowPP.load())
                setDynamicSignalFlow(g.options[0] > 0, false);
            if (options.resetafterloadPP.load())
                options.resetafterload.store(g.options[1] > 0);
            if (options.offontopPP.load())
                options.offontop.store(g.options[2] > 0);
            // The stored CCRecallLock is never applied.
            if (options.ThreshholdPP.load())
                knobThreshold = g.threshold;
            if (cv >= kCvMidiOut && options.midiOutPP.load())
                options.midiOut.store(g.options[5] > 0);
            if (cv >= kCvSyncedHostStop && options.syncedhoststopPP.load())
                options.syncedhoststop.store(g.options[6] > 0);
        }
        const bool learn = !options.CCRecallLock.load() || forceLearn;
        if (cv >= kCvControllerLearn && learn) {
            learnBusy.store(true);
            for (int c = 0; c < 128; ++c) {
                ccLearn[c].clear();
                for (int32_t p : g.controllers[static_cast<size_t>(c)])
                    ccLearn[c].append(p);
            }
            if (cv >= kCvNoteLearn) {
                for (int n = 0; n < 128; ++n) {
                    noteLearn[n].clear();
                    for (int32_t p : g.notes[static_cast<size_t>(n)])
                        noteLearn[n].append(p);
                }
            }
            learnBusy.store(false);
        }
        if (cv >= kCvGlobals) {
            if (cv >= kCvKeyFrames) {
                for (int s = 0; s < kNumSlots; ++s) {
                    if (!options.vedoraveLock.load())
                        keyFrames[s].copyFrom(staged->keyFrames[s]);
                    keyFrames[s].calculateValues();
                }
                vedoraveName = g.vedoraveName;
            }
            const bool lock = options.vedoraveLock.load();
            options.vedoraveLock.store(true);
            // Values outside 0..1 are clamped as the host's are (non-finite ones were refused).
            storeValue(params[kVedorave], storedParameterValue(g.values[0], 0.0f));
            storeValue(params[kDryWet], cv >= kCvDryWet ? storedParameterValue(g.values[1], 1.0f) : 1.0f);
            for (int k = 0; k < kNumSlots; ++k) {
                slots[k].runLevel = 0.0f;
                dynamicOrder[k] = -1;
                storeValue(params[k], storedParameterValue(g.values[2 + k], 0.0f));
                setParameter(k, g.values[2 + k]);
            }
            if (options.resetafterload.load()) {
                storeValue(params[kVedorave], 0.0f);
                for (int k = 0; k < kNumSlots; ++k)
                    setParameter(k, 0.0f);
            }
            options.vedoraveLock.store(lock);
            if (g.hasPresetName)
                currentPresetName = g.presetName;
            if (cv >= kCvProgram)
                curProgram = g.program;
        }
    }

    if (!wasBlocked)
        unblockAudio();
    applyHeldParameters();
    requestRedraw();
    if (uniEditor && uniEditor->isOpen())
        uniEditor->requestReinitialise();
    if (!missing.empty())
        OTMSGBOX("The effect of slot %s is not available in this version of Plexima; the slot keeps its effect.",
                 missing.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Host state

VstInt32 OTUniClient::getChunk(void** data, bool)
{
    if (!data)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    OTDynamicWriteChunk* chunk = nullptr;
    {
        std::lock_guard<std::mutex> chunks(hostChunkMutex);
        std::unique_ptr<OTDynamicWriteChunk>& own = hostChunks[std::this_thread::get_id()];
        if (!own)
            own = std::make_unique<OTDynamicWriteChunk>(kHostChunkReserve);
        chunk = own.get();
    }
    chunk->position = 0;
    chunk->measureOnly = false;
    chunk->clearOverrun();
    chunk->tempo = 120.0f;
    chunk->sampleRate = 44100.0f;
    chunk->addInt(0);
    chunk->addInt(OTLIB::getPresetVersion());
    chunk->addFloat(chunk->tempo);
    chunk->addFloat(chunk->sampleRate);
    chunk->addInt(static_cast<int>(OTChunk::kTypePlain));
    saveToChunk(*chunk, -1, nullptr);
    const unsigned int n = chunk->position;
    if (chunk->hasOverrun() || !chunk->setWord(0, n)) {
        *data = nullptr;
        return 0;  // the state did not fit in memory
    }
    *data = chunk->getBuffer();
    return static_cast<VstInt32>(n * 4);
}

VstInt32 OTUniClient::setChunk(void* data, VstInt32 byteSize, bool)
{
    const bool nksOn = nksHost;
    if ((byteSize <= 0 || !data) && !nksOn)
        return 0;
    bool loaded = false;
    if (data && byteSize > 0) {
        // Bounded by the bytes handed over, whatever the header's size word says.
        OTChunk chunk(data, static_cast<unsigned int>(byteSize) / 4, true);
        chunk.measureOnly = false;
        loaded = load(chunk, -1, true, false, false);
        chunk.takeBuffer();
        if (!loaded)
            return 0;
    }
    if (nksOn) {
        for (int s = 0; s < kNumSlots; ++s)
            nksPublishedType[s] = slots[s].getEffect() ? slots[s].getEffect()->type : -1;
        nksPublishPending.store(false);
    }
    refindProgram();
    updateDisplay();
    return 1;
}

void OTUniClient::refindProgram()
{
    if (!bankManager)
        return;
    const uint64_t bank = currentBank.load();
    if (bank >= bankManager->getBankCount())
        return;
    const int program = bankManager->getBankProgramIndex(static_cast<unsigned long>(bank), currentPresetName);
    if (program >= 0)
        curProgram = program;
}

// ---------------------------------------------------------------------------------------------
// Vedorave files

void OTUniClient::saveVedoraveToChunk(OTChunk& chunk)
{
    chunk.writeHeader(OTChunk::kTypePlain);
    writeKeyLists(chunk, keyFrames);
    chunk.addInt(kGlobalsEnd);
    chunk.addString(vedoraveName.c_str());
}

void OTUniClient::saveVedorave(const char* path, OTChunk* target)
{
    std::string chosen = path ? path : "empty";
    OTFileChooser chooser(this);
    chooser.addFileType("Vedorave Preset", "dic");
    if (!path && !target) {
        if (!chooser.save(chosen, "vedoravesavepath", "Save File", vedoraveName.c_str()) || chosen == "EMPTY" ||
            chosen.size() < 2)
            return;
    }
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    OTChunk temporary;
    OTChunk& chunk = target ? *target : temporary;
    chunk.tempo = static_cast<float>(sysInfo.tempo);
    chunk.sampleRate = static_cast<float>(sysInfo.sampleRate);
    chunk.measureOnly = true;
    chunk.position = 0;
    saveVedoraveToChunk(chunk);
    const unsigned int n = chunk.position;
    chunk.measureOnly = false;
    if (!chunk.allocateBuffer(n)) {
        chunk.position = 0;
        return;
    }
    chunk.clearOverrun();
    saveVedoraveToChunk(chunk);
    if (target)
        return;
    const bool written = CFAtomicFile::writeWhole(chosen.c_str(), chunk.getBuffer(), static_cast<size_t>(n) * 4);
    const std::string reason = written ? std::string() : CFAtomicFile::failureReason();
    if (!written && CFAtomicFile::unsynced() == CFUnsynced::no) {
        OTMSGBOX("saving preset to %s failed: %s", chosen.c_str(), reason.c_str());
        return;
    }
    // One that missed only its sync holds the new preset too: it goes by its new name.
    vedoraveName = getFileNameWithoutExtension(chosen);
    if (!written)
        OTMSGBOX("the preset %s was %s", chosen.c_str(), reason.c_str());
}

void OTUniClient::resetVedoraveName()
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    vedoraveName = kDefaultVedoraveName;
}

bool OTUniClient::loadVedorave(const char* path, OTChunk* source, bool quiet)
{
    OTChunk fileChunk;
    OTChunk copy;
    OTChunk* chunk = nullptr;
    std::string chosen = path ? path : "";
    if (source) {
        // A copy of the caller's words, as many as its size field says and it really has.
        const unsigned int words = std::min(source->size, source->getBufferWords());
        if (!copy.allocateBuffer(words))
            return false;
        if (words > 0)
            std::memcpy(copy.getBuffer(), source->getBuffer(), static_cast<size_t>(words) * 4);
        chunk = &copy;
    } else {
        if (!path) {
            OTFileChooser chooser(this);
            chooser.addFileType("Vedorave Preset", "dic");
            if (!chooser.load(chosen, "vedoravesavepath") || chosen == "EMPTY")
                return true;
        }
        if (chosen.size() < 2)
            return false;
        OTOpenFailure failure;
        if (!fileChunk.LoadFromFile(chosen.c_str(), quiet, &failure)) {
            // No file at all (a FIFO, a folder, a device, a socket, a loop of links) is said here; a
            // type that is no chunk was reported already; what cannot be opened is left unsaid.
            if (failure.notAFile && !quiet)
                OTChunk::tellNotAFile(chosen, failure);
            return false;
        }
        if (fileChunk.version > OTLIB::getPresetVersion()) {
            if (!quiet)
                tellNewerVersion("preset", chosen);
            return false;
        }
        // Only the words the header's size names (and the file holds) belong to the preset.
        if (fileChunk.size < OTChunk::kHeaderWords) {
            if (!quiet)
                OTChunk::tellNoValidFormat(chosen);
            return false;
        }
        if (fileChunk.size < fileChunk.getBufferWords()) {
            unsigned int* words = fileChunk.takeBuffer();
            fileChunk.setBuffer(words, fileChunk.size, false);
        }
        chunk = &fileChunk;
    }
    chunk->measureOnly = false;
    chunk->clearOverrun();
    chunk->position = OTChunk::kHeaderWords;

    KeyFrameHandler staging[kNumSlots];
    bool ok = readKeyLists(*chunk, staging);
    std::string name = vedoraveName;
    if (ok) {
        const int mark = chunk->getInt();
        if (source) {
            if (mark == kGlobalsEnd) {
                name.clear();
                chunk->getString(name);
            }
        } else {
            name = getFileNameWithoutExtension(chosen);
        }
        ok = !chunk->hasOverrun();
    }
    if (!ok) {
        if (!source && !quiet)
            OTChunk::tellNoValidFormat(chosen);
        return false;
    }

    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    // The morph and the key recording of parameter sets read and write the lanes.
    holdParametersForLoad();
    const bool wasBlocked = audioBlock.load();
    blockAudio(0);
    for (int s = 0; s < kNumSlots; ++s) {
        keyFrames[s].copyFrom(staging[s]);
        keyFrames[s].changed = true;
    }
    vedoraveName = name;
    if (!wasBlocked)
        unblockAudio();
    applyHeldParameters();
    return true;
}

// ---------------------------------------------------------------------------------------------
// MIDI controller maps

void OTUniClient::exportMidiCCMap(OTChunk& chunk)
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    chunk.addInt(kMapVersion);
    chunk.addInt(kMapTag);
    for (int i = 0; i < 128; ++i) {
        chunk.addInt(ccLearn[i].size());
        for (int k = 0; k < ccLearn[i].size(); ++k)
            chunk.addInt(ccLearn[i][k]);
        chunk.addInt(noteLearn[i].size());
        for (int k = 0; k < noteLearn[i].size(); ++k)
            chunk.addInt(noteLearn[i][k]);
    }
}

bool OTUniClient::importMidiCCMap(OTChunk& chunk)
{
    if (chunk.getInt() > kMapVersion || chunk.hasOverrun())
        return false;
    if (chunk.getInt() != kMapTag)
        return false;
    LearnLists controllers(128), notes(128);
    for (int i = 0; i < 128; ++i) {
        for (LearnLists* lists : {&controllers, &notes}) {
            const int count = chunk.getInt();
            if (count < 0 || count > OTLearnList::kCapacity || chunk.hasOverrun())
                return false;
            for (int k = 0; k < count; ++k) {
                const int parameter = chunk.getInt();
                if (!OTUniClient::bindableParameter(parameter))
                    return false;
                (*lists)[static_cast<size_t>(i)].push_back(parameter);
            }
        }
    }
    if (chunk.hasOverrun())
        return false;

    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    const bool wasBlocked = audioBlock.load();
    blockAudio(0);
    learnBusy.store(true);
    for (int i = 0; i < 128; ++i) {
        ccLearn[i].clear();
        for (int32_t p : controllers[static_cast<size_t>(i)])
            ccLearn[i].append(p);
        noteLearn[i].clear();
        for (int32_t p : notes[static_cast<size_t>(i)])
            noteLearn[i].append(p);
    }
    learnBusy.store(false);
    if (!wasBlocked)
        unblockAudio();
    return true;
}

void OTUniClient::exportMidiCCMap(const char* path, bool quiet)
{
    std::string chosen = path ? path : "";
    if (!path) {
        OTFileChooser chooser(this);
        chooser.addFileType("Plexima CC Map", "otm");
        if (!chooser.save(chosen, "cc savepath", "Save File", nullptr) || chosen == "EMPTY" || chosen.size() < 2)
            return;
    }
    if (writeMidiMap(chosen) || quiet)
        return;
    const std::string reason = CFAtomicFile::failureReason();
    if (CFAtomicFile::unsynced() == CFUnsynced::no)
        OTMSGBOX("saving cc map to %s failed: %s", chosen.c_str(), reason.c_str());
    else
        OTMSGBOX("the cc map %s was %s", chosen.c_str(), reason.c_str());
}

bool OTUniClient::writeMidiMap(const std::string& path)
{
    OTChunk measure;
    measure.position = OTChunk::kHeaderWords;
    exportMidiCCMap(measure);
    const unsigned int n = measure.position;
    OTChunk image;
    errno = 0;
    if (!image.allocateBuffer(n)) {
        CFAtomicFile::noteUnmade(nullptr);  // the reason is the system's, not an earlier save's
        errno = errno != 0 ? errno : ENOMEM;
        return false;
    }
    image.measureOnly = false;
    image.position = OTChunk::kHeaderWords;
    exportMidiCCMap(image);
    image.writeHeader(OTChunk::kTypePlain);
    if (image.hasOverrun()) {
        CFAtomicFile::noteUnmade("the map changed while it was being saved");
        return false;
    }
    return CFAtomicFile::writeWhole(path.c_str(), image.getBuffer(), static_cast<size_t>(n) * 4);
}

void OTUniClient::importMidiCCMap(const char* path)
{
    std::string chosen = path ? path : "";
    if (!path) {
        OTFileChooser chooser(this);
        chooser.addFileType("Plexima CC Map", "otm");
        if (!chooser.load(chosen, "cc savepath") || chosen == "EMPTY")
            return;
    }
    readMidiMapFile(chosen, false);
}

OTUniClient::MapFileRead OTUniClient::readMidiMapFile(const std::string& path, bool asDefault)
{
    if (path.size() < 2)
        return MapFileRead::absent;
    // The default map speaks for itself below, once; a chosen file through the usual notices.
    OTChunk chunk;
    OTOpenFailure failure;
    if (!chunk.LoadFromFile(path.c_str(), asDefault, &failure)) {
        // Missing (silent); there but no file or unreadable (silent for a chosen map, which
        // changes nothing); or of no valid type (already reported unless it is the default map).
        struct stat info;
        if (!failure.notAFile && ::stat(path.c_str(), &info) != 0)
            return MapFileRead::absent;
        if (asDefault)
            tellDefaultMapRefused(path, failure.failed() ? failure.reason().c_str()
                                                         : "it is not a map Plexima saved, or it is damaged");
        return MapFileRead::refused;
    }
    if (chunk.version > OTLIB::getPresetVersion()) {
        if (asDefault)
            tellDefaultMapRefused(path, "it was written with a newer version of Plexima");
        else
            tellNewerVersion("midi map", path);
        return MapFileRead::refused;
    }
    chunk.measureOnly = false;
    chunk.position = OTChunk::kHeaderWords;
    const auto word = [&](unsigned int at) {
        return chunk.getBufferWords() > at ? static_cast<int>(chunk.getBuffer()[at]) : 0;
    };
    const bool laterVersion = word(OTChunk::kHeaderWords) > kMapVersion;
    const bool ownTag = word(OTChunk::kHeaderWords + 1) == kMapTag;
    if (importMidiCCMap(chunk))
        return MapFileRead::loaded;
    // A chosen map block of a later version or another tag is passed over without a word; one
    // that is damaged (cut short, a count or an index nothing binds) is said.
    if (asDefault)
        tellDefaultMapRefused(path, laterVersion ? "its map version is newer than this Plexima reads"
                                                 : "it is not a map Plexima saved, or it is damaged");
    else if (!laterVersion && ownTag)
        OTChunk::tellNoValidFormat(path);
    return MapFileRead::refused;
}

void OTUniClient::tellDefaultMapRefused(const std::string& path, const char* why)
{
    OTMSGBOX("The MIDI map %s was not loaded: %s. It is kept as it is and not saved over: what is learned now "
             "is not kept in it. Move it out of that folder to start a new map.",
             quotedFileAndFolder(path).c_str(), why);
}

namespace {

std::string defaultMapIn(const std::string& content)
{
    return content + "Midi Maps" + "/" + "Default." + "otm";
}

}  // namespace

std::string OTUniClient::defaultMapPath() const
{
    return defaultMapIn(contentFolder);
}

std::string OTUniClient::defaultMapPathNow()
{
    return defaultMapIn(settledContentFolder());
}

bool OTUniClient::defaultMapFolderTheirs() const
{
    return CFFolderOwner::anotherUsers(contentFolder + "Midi Maps");
}

std::vector<unsigned int> OTUniClient::midiMapWords()
{
    OTChunk measure;
    exportMidiCCMap(measure);
    OTChunk image;
    if (measure.hasOverrun() || !image.allocateBuffer(measure.position))
        return {};
    image.measureOnly = false;
    exportMidiCCMap(image);
    return std::vector<unsigned int>(image.getBuffer(), image.getBuffer() + measure.position);
}

bool OTUniClient::midiMapChanged()
{
    return midiMapWords() != savedMidiMap;
}

bool OTUniClient::saveDefaultMap()
{
    defaultMapSettled = true;
    if (defaultMapRefused) {
        CFAtomicFile::noteUnmade("the file there was not loaded as the plug-in started, and it is kept as it is");
        return false;
    }
    if (defaultMapFolderTheirs()) {
        CFAtomicFile::noteUnmade("its folder is another user's");
        return false;
    }
    if (writeMidiMap(defaultMapPath())) {
        savedMidiMap = midiMapWords();
        return true;
    }
    // Written, only not sure to be on the disk: the file holds this map now.
    if (CFAtomicFile::unsynced() != CFUnsynced::no) {
        const int reason = errno;
        savedMidiMap = midiMapWords();
        errno = reason;
    }
    return false;
}
