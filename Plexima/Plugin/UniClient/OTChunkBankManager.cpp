/*
 * Keeps the preset banks in a fixed array of which the first bankCount are in use. scanFolder
 * fills them from the root's sub-folders, and rescanBank fills one of them again by way of the
 * same scanBankFolder. The lookups find banks and entries by name or index and answer -1, null,
 * false or "empty" when there is none. Public methods that touch the banks take the mutex
 * themselves; entryAt and scanBankFolder do not, and rely on their caller holding it.
 */
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/UniClientText.h"

#include <algorithm>
#include <cstring>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"

namespace {

constexpr const char* kMidiProgramsName = "MIDI PROGRAMS";

std::string upperAscii(std::string text)
{
    // Only a to z change, whatever the locale: 'm' is 109, and 109 - 97 + 65 gives 77, 'M'. Other
    // bytes stay as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// Path-only mode follows from the extension being exactly "otd", in lower case and without a dot.
OTChunkBankManager::OTChunkBankManager(const std::string& extension, int minimumFormat, int pluginTag)
    : extension(extension), minimumFormat(minimumFormat), pluginTag(pluginTag), pathOnly(extension == "otd")
{
}

OTChunkBankManager::~OTChunkBankManager() = default;

bool OTChunkBankManager::answersProgramChanges(const std::string& folderName)
{
    return upperAscii(folderName) == kMidiProgramsName;
}

void OTChunkBankManager::clear()
{
    // scanFolder calls this with the mutex already held, which works because the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (OTChunkBank& bank : banks)
        bank.clear();
    bankCount = 0;
}

void OTChunkBankManager::scanBankFolder(unsigned long bank, const std::string& folder)
{
    // One byte more than the path for the separator scanPath may append.
    if (folder.size() + 2 > kPathCapacity)
        return;
    // The longest path that gets here has 1022 characters, which with a separator and the
    // terminator fills the 1024 bytes. A longer one returns above and leaves the bank's contents
    // untouched.
    char path[kPathCapacity] = {};
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    banks[bank].scanPath(path, extension, minimumFormat, pluginTag, pathOnly);
}

void OTChunkBankManager::scanFolder(const char* rootFolder, bool clearFirst)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    root = rootFolder ? rootFolder : "";
    if (clearFirst)
        clear();

    std::vector<OTDirHelper> folders;
    OT_ScanFolder(root.c_str(), folders, kOTFolderTypeFolders);
    for (OTDirHelper& record : folders) {
        record.folder = root;
        record.isFolder = true;
    }
    // This order decides the bank numbers, and which folders are left out once 128 banks are in
    // use.
    std::sort(folders.begin(), folders.end(), OT_FolderCompareUp);

    for (const OTDirHelper& record : folders) {
        if (bankCount >= kMaxBanks)
            break;
        const std::string path = root + record.name;
        // bankCount is also the next free index: with three banks in use and clearFirst false, the
        // first new folder becomes bank 3.
        const unsigned long index = static_cast<unsigned long>(bankCount);
        scanBankFolder(index, path);
        banks[index].name = getFileNameWithExtension(path);
        // When several folder names match in different case, the last one in sort order answers
        // program changes.
        if (answersProgramChanges(banks[index].name))
            midiProgramBank = static_cast<int>(index);
        ++bankCount;
    }
}

void OTChunkBankManager::rescanBank(unsigned long bank)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (bank >= bankCount)
        return;
    // The path is put together as a new string before the scan, because scanning clears the bank's
    // name.
    scanBankFolder(bank, withSlash(withSlash(root) + banks[bank].name));
}

int OTChunkBankManager::getBankIndex(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (uint64_t b = 0; b < bankCount; ++b)
        if (banks[b].name == name)
            return static_cast<int>(b);
    return -1;
}

int OTChunkBankManager::getBankProgramIndex(unsigned long bank, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (bank >= bankCount)
        return -1;
    const auto& entries = banks[bank].entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->entryName == name)
            return static_cast<int>(i);
    return -1;
}

OTChunkEntry* OTChunkBankManager::entryAt(unsigned long bank, unsigned long program)
{
    if (bank >= bankCount || program >= banks[bank].entries.size())
        return nullptr;
    return banks[bank].entries[program].get();
}

void OTChunkBankManager::getProgramName(char* buffer, unsigned long bank, unsigned long program)
{
    if (!buffer)
        return;
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const OTChunkEntry* entry = entryAt(bank, program);
    // Without an entry the reference is bound to a temporary string, which lives until the end of
    // the method.
    const std::string& name = entry ? entry->entryName : std::string("empty");
    // Longer names are cut at 64 bytes, so the buffer needs room for 65 with the terminator.
    const size_t n = std::min<size_t>(name.size(), kProgramNameLength);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
}

OTChunkEntry* OTChunkBankManager::getChunkEntry(unsigned long bank, unsigned long program)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return entryAt(bank, program);
}

OTChunkEntry* OTChunkBankManager::getMidiPrg(unsigned long program)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    // The index is -1 until a scan meets a matching folder; that and an index outside the banks in
    // use both give null.
    if (midiProgramBank < 0 || static_cast<uint64_t>(midiProgramBank) >= bankCount)
        return nullptr;
    return entryAt(static_cast<unsigned long>(midiProgramBank), program);
}

bool OTChunkBankManager::getChunkEntryCopy(OTChunkEntry& target, unsigned long bank, unsigned long program)
{
    std::string path;
    {
        // The lock covers only the lookup and the building of the path. The file is loaded after
        // it is released, so a slow disk does not hold up the other callers.
        std::lock_guard<std::recursive_mutex> guard(mutex);
        const OTChunkEntry* entry = entryAt(bank, program);
        if (!entry)
            return false;
        path = withSlash(withSlash(root) + banks[bank].name) + entry->entryName + "." + extension;
        target.entryName = entry->entryName;
    }
    return target.LoadFromFile(path.c_str(), false);
}

bool OTChunkBankManager::getCurrentFolderAndPath(const std::string& name, int& bank, int& program)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (!pathOnly)
        return false;
    // Banks are searched in order and entries within each, so the lowest bank wins when a name
    // occurs twice. bank and program are left alone when nothing matches.
    for (uint64_t b = 0; b < bankCount; ++b) {
        const auto& entries = banks[b].entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->entryName == name) {
                bank = static_cast<int>(b);
                program = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

bool OTChunkBankManager::copyEntry(unsigned long bank, unsigned long program, bool midiBank,
                                   std::vector<unsigned int>& words, std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const OTChunkEntry* entry = midiBank ? getMidiPrg(program) : entryAt(bank, program);
    // Path-only entries hold no words and so give false here, with words and name unchanged.
    if (!entry || !entry->getBuffer())
        return false;
    words.assign(entry->getBuffer(), entry->getBuffer() + entry->getBufferWords());
    name = entry->entryName;
    return true;
}

uint64_t OTChunkBankManager::getBankCount()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return bankCount;
}

int OTChunkBankManager::getMidiProgramBank()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return midiProgramBank;
}

unsigned int OTChunkBankManager::getEntryCount(unsigned long bank)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return bank < bankCount ? static_cast<unsigned int>(banks[bank].entries.size()) : 0u;
}

std::string OTChunkBankManager::getScanEnd(unsigned long bank)
{
    // The name is returned by value, since a rescan may change the bank's own string once the lock
    // is gone.
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return bank < bankCount ? banks[bank].scanEndedAt : std::string();
}
