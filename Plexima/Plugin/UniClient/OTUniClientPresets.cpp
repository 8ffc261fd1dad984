// The plug-in object's preset files ("otpg" whole plug-in, "otp" one slot), the programs of
// the bank manager with MIDI program changes, preset folders and effect-preset browsing.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTRegularFile.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/plugin/OTPresetDescription.h"
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/UniClientText.h"
#include "UniClient/OTUniClient.h"
#include "corefoundation/CFAtomicFile.h"
#include "editor/OTUniClientEditor.h"
#include "engine/OTCommandBase.h"

namespace {

// Every fixed path buffer here has this size, and loadPrevNext takes its caller's buffer to have
// it too, though it is handed a bare pointer.
constexpr size_t kPathCapacity = 1024;
// Counts bytes without the terminator, so a buffer filled by copyName needs 65.
constexpr unsigned int kProgramNameLength = 64;

// Puts in a slash only where one is missing: "a" and "b" give "a/b", and so do "a/" and "b". An
// empty folder gives the bare name, not "/b", which would point at the root.
std::string joinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Effect-preset files end in the last two letters of "otp".
bool isEffectPresetName(const std::string& name)
{
    // The length is tested first because size() - 2 would wrap for a one-letter name. "x.otp"
    // passes, while "x.otpg" ends in "pg" and does not, which keeps whole plug-in presets out of
    // the effect lists. Case matters.
    return name.size() >= 3 && name.compare(name.size() - 2, 2, "tp") == 0;
}

void copyName(char* out, const std::string& name)
{
    const size_t n = std::min<size_t>(name.size(), kProgramNameLength);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

// Appends text to a 1024-byte path buffer, cut to its room.
void appendToPath(char* buffer, const std::string& text)
{
    // Looking at no more than 1023 bytes leaves at least one byte of room, so the snprintf below
    // can put its terminator even when the buffer is full.
    const size_t used = strnlen(buffer, kPathCapacity - 1);
    std::snprintf(buffer + used, kPathCapacity - used, "%s", text.c_str());
}

// Whether a regular file is there (one that was not read was then too short to be a preset).
bool regularFileAt(const std::string& path)
{
    // stat follows links, so a link that leads to a regular file counts as one.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Preset files

bool OTUniClient::load(const char* path, int slot, const char* extension, const char* unused)
{
    // A path that is given skips the panel altogether; the extension matters just for the panel.
    std::string chosen = path ? path : "";
    if (!path) {
        char buffer[kPathCapacity] = {};
        OTFileChooser chooser(this);
        // A cancelled panel returns true although nothing was loaded, so false from this method
        // stands for a file that did not load.
        if (!chooser.load(buffer, extension ? extension : "otp", nullptr, nullptr, sizeof(buffer)) ||
            std::strcmp(buffer, "EMPTY") == 0)
            return true;
        chosen = buffer;
    }
    return loadPresetFile(chosen, slot, false, nullptr);
}

// Works through gates in order: read the file, compare its version, hand the chunk to the state
// reader, and only then change names, bank and program. A refusal at any gate leaves the names as
// they were. quiet holds back the messages, and refused, which may be null, tells a file that was
// there but unusable from one that was not found.
bool OTUniClient::loadPresetFile(const std::string& chosen, int slot, bool quiet, bool* refused)
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    OTChunk chunk;
    OTOpenFailure failure;
    const bool read = chunk.LoadFromFile(chosen.c_str(), quiet, &failure);
    // Words in the chunk: the file was read, and what it holds was refused; a file that is there
    // and was not read is too short to hold a preset, or no file at all (a FIFO, a folder, a
    // device, a socket, a loop of links), which is never read.
    if (refused)
        *refused = !chosen.empty() &&
                   (chunk.getBufferWords() > 0 || (!read && (regularFileAt(chosen) || failure.notAFile)));
    if (!read) {
        if (failure.notAFile && !quiet)
            OTChunk::tellNotAFile(chosen, failure);
        return false;
    }
    // Tested before the state reader sees the chunk, so a file with a newer layout never touches
    // the playing state.
    if (chunk.version > OTLIB::getPresetVersion()) {
        if (!quiet)
            tellNewerVersion("preset", chosen);
        return false;
    }
    chunk.measureOnly = false;
    if (!load(chunk, slot, false, quiet, false))
        return false;  // refused (reported by the state reader); names stay as they were
    // The flag was set above as soon as the chunk held words, which is also true of a good file.
    // It is taken back here, once the load has succeeded.
    if (refused)
        *refused = false;

    const std::string name = getFileNameWithoutExtension(chosen);
    // A negative slot stands for the whole plug-in; other values index effectPresetNames.
    if (slot < 0) {
        currentPresetName = name;
        // Banks are found by the folder of the file. A preset opened from a folder that is no bank
        // still gives its name, but leaves currentBank, curProgram and the display alone.
        const int bank = bankManager ? bankManager->getBankIndex(getFolderName(chosen)) : -1;
        if (bank >= 0) {
            currentBank.store(static_cast<uint64_t>(bank));
            // The bank is stored even if the name is not among its entries, as for a file added
            // since the last scan; curProgram then keeps its old number.
            const int program = bankManager->getBankProgramIndex(static_cast<unsigned long>(bank), name);
            if (program >= 0)
                curProgram = program;
            updateDisplay();
        }
    } else {
        effectPresetNames[slot] = name;
    }
    return true;
}

// Runs in three stages: settle the target (from the path or the panel, without the lock), write
// the file under stateMutex, then bring names and banks in line with what is on disk. A failed
// write returns before the third stage.
void OTUniClient::save(const char* path, int slot, const char* extension, const char* typeName,
                       OTPresetDescription* description)
{
    if (slot >= kNumSlots)
        return;
    // Cleared at the start and set again only after a successful write, so an empty
    // savedPresetPath after a whole plug-in save means that it was cancelled or failed.
    if (slot < 0)
        savedPresetPath.clear();
    std::string target = path ? path : "empty";
    OTFileChooser chooser(this);
    chooser.addFileType(std::string(typeName ? typeName : kProductName) + " Preset", extension ? extension : "otp");
    std::string key = "presetsavepath0";
    if (slot >= 0) {
        // The key handed to the panel differs by effect type, so slots holding the same type share
        // one key. An empty slot uses the name of type 0, and a type outside the table leaves the
        // key without a suffix.
        const OTEffect* effect = slots[slot].getEffect();
        const int type = effect ? effect->type : 0;
        key = std::string("presetsavepath") + (type >= 0 && type < static_cast<int>(kNumFXTypes) ? fxinfo[type].name : "");
    }
    if (!path) {
        const std::string defaultName = slot < 0 ? currentPresetName : effectPresetNames[slot];
        if (!chooser.save(target, key, "Save File", defaultName.c_str()) || target == "EMPTY" || target.size() < 2)
            return;
    }

    // Held from here on, not while the panel was up: the host may ask for its state meanwhile.
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    const std::string name = getFileNameWithoutExtension(target);
    // Kept because currentPresetName has to change before the body is written, and a failed write
    // must be able to put it back.
    const std::string previousName = currentPresetName;
    bool written = false;
    // Successful library calls do not reset errno, so without this an old error could be taken for
    // one from this write.
    errno = 0;
    {
        // The inner block ends the chunk's life before the outcome is examined below.
        OTStreamChunk chunk;
        if (chunk.WriteToFile(target.c_str(), slot < 0 && description)) {
            if (slot < 0)
                currentPresetName = name;  // the stored body carries the new name
            // The description goes with whole plug-in presets alone, matching the flag given to
            // WriteToFile; the two conditions must stay in step.
            saveToChunk(chunk, slot, slot < 0 ? description : nullptr);
            written = chunk.finish();
        }
    }
    // A file that took the old one's place and missed only its sync holds the new preset: it is
    // kept under its new name, and said written.
    std::string unsynced;
    if (!written) {
        const char* const reason = CFAtomicFile::failureReason();
        if (CFAtomicFile::unsynced() == CFUnsynced::no) {
            // For a slot this changes nothing, as the name was replaced only for a whole plug-in
            // save.
            currentPresetName = previousName;
            OTMSGBOX("saving preset to %s failed: %s", target.c_str(), reason);
            return;
        }
        // Copied into a string now, because the message waits until names, banks and display are
        // up to date.
        unsynced = reason;
    }

    if (slot < 0) {
        const std::string folder = getFolderName(target);
        int bank = bankManager ? bankManager->getBankIndex(folder) : -1;
        // A known folder needs just its own bank scanned again. Otherwise all banks are rebuilt,
        // since the folder may be new; if it is still not found, it lies outside the scanned root
        // and bank 0 becomes current.
        if (bank >= 0) {
            currentBank.store(static_cast<uint64_t>(bank));
            bankManager->rescanBank(static_cast<unsigned long>(bank));
        } else {
            rescanBankManager();
            bank = bankManager ? bankManager->getBankIndex(folder) : -1;
            currentBank.store(bank >= 0 ? static_cast<uint64_t>(bank) : 0u);
        }
        currentPresetName = name;
        savedPresetPath = target;
    } else {
        effectPresetNames[slot] = name;
    }
    updateDisplay();
    if (!unsynced.empty())
        OTMSGBOX("the preset %s was %s", target.c_str(), unsynced.c_str());
}

// With allocate set, the state is written twice: a measuring pass that finds the size, then the
// real one into a buffer of that size. Both run under one lock, so the state cannot grow in
// between through code that takes it. Without allocate, the chunk's own buffer, mode and position
// are used as they come.
void OTUniClient::save(OTChunk& chunk, int slot, OTPresetDescription* description, bool allocate)
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    if (allocate) {
        // The measuring pass moves the position, so it is put back before the real pass. Its end,
        // not the distance covered, is the size allocated: starting at 10 and writing 500 gives
        // 510, which leaves room for what lies before the start.
        const unsigned int start = chunk.position;
        chunk.tempo = static_cast<float>(sysInfo.tempo);
        chunk.sampleRate = static_cast<float>(sysInfo.sampleRate);
        // Measured with the description the writing pass adds, so that it fits the buffer.
        chunk.measureOnly = true;
        saveToChunk(chunk, slot, description);
        const unsigned int n = chunk.position;
        chunk.measureOnly = false;
        if (n == 0 || !chunk.allocateBuffer(n))
            chunk.setBuffer(nullptr, 0, false);
        chunk.position = start;
    }
    saveToChunk(chunk, slot, description);
}

// ---------------------------------------------------------------------------------------------
// Programs

void OTUniClient::rescanBankManager()
{
    // Clears before scanning, so banks whose folders are gone do not linger. Bank numbers may
    // differ afterwards, which is why save looks its folder up again instead of keeping the old
    // index.
    if (!bankManager)
        return;
    bankManager->clear();
    // Zeroed so that it is a valid empty string if the registry writes nothing.
    char root[OTRegistry::kTextCapacity] = {};
    OTRegistry(kProductName, nullptr).getkeyvalue("presetpath0", root);
    bankManager->scanFolder(root, true);
}

// Loads one stored entry as a whole plug-in state. It takes no lock itself; setProgram and
// runMidiProgramChange hold stateMutex around it.
bool OTUniClient::loadBankEntry(unsigned long bank, unsigned long program, bool midiBank, bool quiet)
{
    if (!bankManager)
        return false;
    std::vector<unsigned int> words;
    std::string name;
    // A copy, so that a rescan on another thread cannot free the words while they load.
    if (!bankManager->copyEntry(bank, program, midiBank, words, name) || words.empty())
        return false;
    OTChunk chunk(words.data(), static_cast<unsigned int>(words.size()), true);
    chunk.measureOnly = false;
    const bool loaded = load(chunk, -1, false, quiet, false);
    // The vector owns the words, so the chunk has to let go of them before either is destroyed.
    // This stands ahead of the failure return so that both outcomes pass through it.
    chunk.takeBuffer();
    if (!loaded)
        return false;
    currentPresetName = name;
    // A MIDI program comes from a bank of its own, so curProgram, which counts within currentBank,
    // is left alone.
    if (!midiBank) {
        const int found = bankManager->getBankProgramIndex(bank, name);
        if (found >= 0)
            curProgram = found;
    }
    updateDisplay();
    if (midiBank && uniEditor && uniEditor->isOpen())
        uniEditor->requestReinitialise();
    return true;
}

// Takes numbers just outside the current bank as steps to its neighbours. With 10 entries in bank
// 2, program 10 goes to the first entry of bank 3 and program -1 to the last entry of bank 1. How
// far outside the number lies makes no difference: 25 does the same as 10.
void OTUniClient::setProgram(VstInt32 program)
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    // Asking for the current program again does not reload it, so edits made since are kept.
    if (program == curProgram)
        return;
    curProgram = program;
    if (!bankManager)
        return;
    const uint64_t count = bankManager->getBankCount();
    uint64_t bank = currentBank.load();
    // The sign is tested before the cast, as -1 turned unsigned would be 4294967295.
    if (bank < count && program >= 0 && static_cast<unsigned int>(program) < bankManager->getEntryCount(bank)) {
        loadBankEntry(static_cast<unsigned long>(bank), static_cast<unsigned long>(program), false, false);
        return;
    }
    if (program < 0) {
        // Back past the first entry: the last entry of the previous bank, wrapping to the
        // last bank (with no banks that index is rejected by every look-up).
        bank = bank == 0 ? count - 1 : bank - 1;
        currentBank.store(bank);
        const unsigned int entries = bankManager->getEntryCount(static_cast<unsigned long>(bank));
        // An empty previous bank is not stepped over: it becomes current with program 0, and the
        // playing state stays.
        if (bank >= count || entries == 0) {
            curProgram = 0;
            return;
        }
        curProgram = static_cast<VstInt32>(entries - 1);
        loadBankEntry(static_cast<unsigned long>(bank), entries - 1, false, false);
        return;
    }
    // Forward past the last entry: the first entry of the next bank, else of bank 0.
    if (bank + 1 < count && bankManager->getEntryCount(static_cast<unsigned long>(bank + 1)) > 0)
        bank = bank + 1;
    else
        bank = 0;
    // An empty next bank is not stepped over either. With banks of 5, 0 and 7 entries, going past
    // the end of bank 0 lands on bank 0 again, not on the third.
    currentBank.store(bank);
    curProgram = 0;
    if (bankManager->getEntryCount(static_cast<unsigned long>(bank)) > 0)
        loadBankEntry(static_cast<unsigned long>(bank), 0, false, false);
}

void OTUniClient::getProgramName(char* name)
{
    if (!name)
        return;
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    // For program 0 and for -1 the name shown is that of the loaded preset, which may come from a
    // file or a MIDI program instead of the bank's first entry.
    if (curProgram == -1 || curProgram == 0) {
        copyName(name, currentPresetName);
        return;
    }
    if (bankManager)
        bankManager->getProgramName(name, static_cast<unsigned long>(currentBank.load()),
                                    static_cast<unsigned long>(curProgram));
    else
        copyName(name, "empty");
}

// The category plays no part, and the answer is true even when no text was written or no bank
// manager exists. Index -1 asks for the loaded preset's name.
bool OTUniClient::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    if (!text)
        return true;
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    if (index == -1)
        copyName(text, currentPresetName);
    else if (bankManager)
        bankManager->getProgramName(text, static_cast<unsigned long>(currentBank.load()),
                                    static_cast<unsigned long>(static_cast<long>(index)));
    else
        copyName(text, "empty");
    return true;
}

void tellNewerVersion(const char* what, const std::string& path)
{
    OTMSGBOX("%s was written with a newer version of %s: %s was not loaded. Update %s to load it.", what,
             kProductName, quotedFileAndFolder(path).c_str(), kProductName);
}

void OTUniClient::prepareCommand(OTCommandBase* command)
{
    if (!command)
        return;
    // Taken before the command does its work; the snapshot has the form that showPresetNames puts
    // back.
    command->namesBefore = presetNames();
    command->hasNamesBefore = true;
}

OTPresetNames OTUniClient::presetNames() const
{
    // One lock over all the copies keeps the preset name, bank and slot names from the same
    // moment.
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    OTPresetNames names;
    names.preset = currentPresetName;
    names.bank = currentBank.load();
    for (int s = 0; s < kNumSlots; ++s)
        names.slots[s] = effectPresetNames[s];
    names.vedorave = vedoraveName;
    return names;
}

// Puts back names and bank number without loading any state. The inner block gives up its hold on
// the lock before the program search and the display update.
void OTUniClient::showPresetNames(const OTPresetNames& names)
{
    {
        std::lock_guard<std::recursive_mutex> guard(stateMutex);
        currentPresetName = names.preset;
        currentBank.store(names.bank);
        for (int s = 0; s < kNumSlots; ++s)
            effectPresetNames[s] = names.slots[s];
        vedoraveName = names.vedorave;
    }
    findPrgUpdateDisplay();
}

void OTUniClient::findPrgUpdateDisplay()
{
    if (bankManager && bankManager->getEntryCount(static_cast<unsigned long>(currentBank.load())) > 0)
        refindProgram();
    updateDisplay();
}

int OTUniClient::getNumPresets()
{
    const uint64_t bank = currentBank.load();
    if (!bankManager || bank > 127)
        return 0;
    return static_cast<int>(bankManager->getEntryCount(static_cast<unsigned long>(bank)));
}

bool OTUniClient::runMidiProgramChange()
{
    // Tests and clears the request in one step, so two callers cannot both run it. It comes before
    // the program number is read: a change arriving later sets the flag again and is picked up by
    // the next call.
    if (!midiProgramPending.exchange(false))
        return false;
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    const int program = static_cast<int>(sysInfo.programNumber);
    const int bank = bankManager ? bankManager->getMidiProgramBank() : -1;
    // The sign test comes first: it covers a missing bank manager, which gave -1 above, before the
    // pointer is used or the bank is cast.
    const bool loaded = bank >= 0 && static_cast<uint64_t>(bank) < bankManager->getBankCount() &&
                        loadBankEntry(static_cast<unsigned long>(bank), static_cast<unsigned long>(program), true, true);
    // A host says what the change did from this record, never from the name that plays now: a
    // setting saved while that program played carries its name whether or not the entry loads.
    const uint64_t taken = (programChangeOutcome.load() >> 32) + 1;
    // Packs three values into one word, so that a reader without the lock never mixes two changes:
    // the count in the upper 32 bits, the program in bits 1 to 31, success in bit 0. A loaded
    // program 5 gives a lower half of 5 * 2 + 1 = 11. The count is read and stored in separate
    // steps, which holds up because writers here have stateMutex.
    programChangeOutcome.store(taken << 32 | static_cast<uint64_t>(static_cast<uint32_t>(program) & 0x7fffffffu) << 1 |
                               (loaded ? 1u : 0u));
    return loaded;
}

OTUniClient::ProgramChangeOutcome OTUniClient::lastProgramChange() const
{
    // Loaded once and then taken apart; three separate loads could straddle a new change. The mask
    // is needed because shifting right by one brings the lowest bit of the count down to bit 31.
    const uint64_t word = programChangeOutcome.load();
    return {static_cast<uint32_t>(word >> 32), static_cast<int>((word >> 1) & 0x7fffffffu), (word & 1u) != 0};
}

// ---------------------------------------------------------------------------------------------
// Preset folders and effect-preset browsing

void OTUniClient::getPresetDir(char* buffer, int n)
{
    if (!buffer)
        return;
    OTRegistry registry(kProductName, nullptr);
    // Room enough for each int: 10 letters, up to 11 characters of number and the terminator make
    // 22.
    char key[32];
    std::snprintf(key, sizeof(key), "presetpath%d", n);
    registry.getkeyvalue(key, buffer);
    if (n == -1)
        registry.getkeyvalue("contentpath", buffer);
}

namespace {

// The files of the folder of a slot's current effect presets.
std::vector<std::string> listEffectPresets(const std::string& contentFolder, const char* effectName)
{
    const std::string folder = joinFolder(joinFolder(contentFolder, "Effect Presets"), effectName);
    std::vector<std::string> names;
    OT_ScanFolder(folder.c_str(), names, kOTFolderTypeFiles);
    return names;
}

// The first 128 listed names that end like effect presets.
std::vector<std::string> filterEffectPresets(const std::vector<std::string>& listed)
{
    // The limit counts listed files, not kept ones: with 200 files, a preset in 130th place is
    // left out even if few before it were presets.
    std::vector<std::string> kept;
    for (size_t i = 0; i < listed.size() && i < kMaxListedPresets; ++i)
        if (isEffectPresetName(listed[i]))
            kept.push_back(listed[i]);
    return kept;
}

}  // namespace

bool OTUniClient::getSubPresetNames(unsigned int slot, std::vector<std::string>& names)
{
    // The list must arrive empty, or the call is refused. A slot without a known effect is no
    // failure: it returns true with no names.
    if (slot >= static_cast<unsigned int>(kNumSlots) || !names.empty())
        return false;
    const OTEffect* effect = slots[slot].getEffect();
    if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
        return true;
    const std::vector<std::string> kept =
        filterEffectPresets(listEffectPresets(contentPathFor(nullptr), fxinfo[effect->type].name));
    names.insert(names.end(), kept.begin(), kept.end());
    return true;
}

bool OTUniClient::setSubPreset(unsigned int slot, unsigned int index)
{
    if (slot >= static_cast<unsigned int>(kNumSlots))
        return false;
    const OTEffect* effect = slots[slot].getEffect();
    if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
        return false;
    const std::string content = contentPathFor(nullptr);
    const char* effectName = fxinfo[effect->type].name;
    // The same list the names came from, so that an index names the preset shown.
    const std::vector<std::string> kept = filterEffectPresets(listEffectPresets(content, effectName));
    // The folder is scanned afresh on each call, so an index from an earlier list may be past the
    // end if files have gone since.
    if (index >= kept.size())
        return false;
    const std::string folder = joinFolder(joinFolder(content, "Effect Presets"), effectName);
    return load((folder + "/" + kept[index]).c_str(), static_cast<int>(slot), "otp", nullptr);
}

// Returns the whole folder as a ring that starts at the wanted neighbour, so a caller can go on to
// the next file if one does not load. The current preset, when found, comes last.
std::vector<std::string> presetStepOrder(const char* folder, const char* presetName, bool next)
{
    std::vector<std::string> names;
    OT_ScanFolder(folder, names, kOTFolderTypeFiles);
    // Sorted before the cut, so the files kept are the first by name and do not depend on the
    // order of the scan.
    std::sort(names.begin(), names.end(), OT_basenameCompareUp);
    if (names.size() > kMaxListedPresets)
        names.resize(kMaxListedPresets);
    const size_t count = names.size();
    if (count == 0)
        return names;
    const std::string wanted = presetName ? presetName : "";
    const size_t last = count - 1;
    // A name that is not there starts the folder afresh: at its first file, or its last.
    size_t target = next ? 0 : last;
    for (size_t k = 0; k < count; ++k) {
        if (isEffectPresetName(names[k]) && getFileNameWithoutExtension(names[k]) == wanted) {
            // Wraps at both ends. The preset ending is asked of the current file alone; the
            // neighbour may be a file of another kind.
            target = next ? (k == last ? 0 : k + 1) : (k == 0 ? last : k - 1);
            break;
        }
    }
    std::vector<std::string> order;
    order.reserve(count);
    // With files a, b, c and b current, next gives target 2 and the order c, a, b; previous gives
    // target 0 and a, c, b. Adding count before taking i away keeps the unsigned sum from going
    // below zero.
    for (size_t i = 0; i < count; ++i)
        order.push_back(names[next ? (target + i) % count : (target + count - i) % count]);
    return order;
}

// Loads nothing itself: it turns the folder in the caller's buffer into the path of the
// neighbouring file. When there are no files it returns false, with the closing slash already
// added.
bool loadPrevNext(char* folder, const char* presetName, bool next)
{
    if (!folder)
        return false;
    const size_t used = strnlen(folder, kPathCapacity - 1);
    if (used > 0 && folder[used - 1] != '/')
        appendToPath(folder, "/");
    const std::vector<std::string> order = presetStepOrder(folder, presetName, next);
    if (order.empty())
        return false;
    appendToPath(folder, order.front());
    return true;
}

// Steps through the files in the order the scan gives them, without the sorting, name filter or
// limit of presetStepOrder.
void OTUniClient::stepPreset(unsigned int n, bool next)
{
    char folder[kPathCapacity] = {};
    getPresetDir(folder, static_cast<int>(n));
    std::vector<std::string> names;
    OT_ScanFolder(folder, names, kOTFolderTypeFiles);
    if (names.empty())
        return;
    // The size, one past the last index, marks a current name that was not found.
    size_t i = names.size();
    for (size_t k = 0; k < names.size(); ++k) {
        if (getFileNameWithoutExtension(names[k]) == currentPresetName) {
            i = k;
            break;
        }
    }
    const size_t last = names.size() - 1;
    size_t target = 0;
    // Not found counts as past the end: with 3 files and i at 3, next gives 0 and previous gives
    // 2, the same places as stepping off either end.
    if (next)
        target = i >= last ? 0 : i + 1;
    else
        target = (i == 0 || i == names.size()) ? last : i - 1;
    const std::string path = joinFolder(folder, names[target]);
    load(path.c_str(), static_cast<int>(n), nullptr, nullptr);
}

void OTUniClient::nextPreset(unsigned int n)
{
    stepPreset(n, true);
}

void OTUniClient::prevPreset(unsigned int n)
{
    stepPreset(n, false);
}

void OTUniClient::saveProgramChunk()
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    programChunk.measureOnly = true;
    programChunk.position = 0;
    saveToChunk(programChunk, -1, nullptr);
    programChunkName = currentPresetName;
}

void OTUniClient::loadProgramChunk()
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    programChunk.position = 0;
    load(programChunk, -1, false, false, false);
    currentPresetName = programChunkName;
}

// Adds the numbers 0 to kNumSlots - 1 for kVedorave and nothing for other parameters. What the
// list already holds stays in front.
void OTUniClient::getMetaDependencies(int parameter, std::vector<int>& list)
{
    if (parameter != kVedorave)
        return;
    for (int k = 0; k < kNumSlots; ++k)
        list.push_back(k);
}
