/*
 * Fills a bank from one folder. scanPath lists and sorts the files, readEntry turns each one with
 * the right extension into an entry or refuses it, and accepted entries are appended in order, so
 * an entry's index is its program number. The header is read first, and the whole file only once
 * the header's type and size have passed. Names of files cut short gather in shortFiles during the
 * loop and are reported together after it. No lock is taken here, so callers must keep scans and
 * readers apart.
 */
#include "UniClient/OTChunkBank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegularFile.h"
#include "OTLib/plugin/OTPresetDescription.h"

namespace {

constexpr int kContentVersionWithTag = 2;

// The file's first wordCount words; null when it cannot be read or holds fewer (a damaged or
// cut file is not made whole with zeros). What is no regular file is not read.
unsigned int* readWords(const std::string& path, unsigned int wordCount, bool& tooShort)
{
    FILE* file = OT_openRegularFile(path.c_str());
    if (!file)
        return nullptr;
    // Without memory the result is null while tooShort stays false, so the file is left out but
    // not named among the short ones. The caller owns the array.
    auto* words = new (std::nothrow) unsigned int[wordCount]();
    if (words && std::fread(words, sizeof(unsigned int), wordCount, file) != wordCount) {
        delete[] words;
        words = nullptr;
        tooShort = true;
    }
    std::fclose(file);
    return words;
}

}  // namespace

OTChunkBank::OTChunkBank() = default;

OTChunkBank::~OTChunkBank()
{
    clear();
}

void OTChunkBank::clear()
{
    entries.clear();
    name = "empty";
    scanEndedAt.clear();
}

std::unique_ptr<OTChunkEntry> OTChunkBank::readEntry(const std::string& path, const std::string& fileName,
                                                     int minimumFormat, int pluginTag, bool pathOnly,
                                                     bool& sizeOutOfRange)
{
    unsigned int header[OTChunk::kHeaderWords] = {};
    {
        // A FIFO, a folder, a device, a socket or a loop of links with the extension is passed
        // over like a foreign file.
        FILE* file = OT_openRegularFile(path.c_str());
        if (!file)
            return nullptr;
        const size_t got = std::fread(header, sizeof(unsigned int), OTChunk::kHeaderWords, file);
        std::fclose(file);
        if (got != OTChunk::kHeaderWords)
            return nullptr;
    }
    // The type is tested before the size, so a foreign file with a wild first word is passed over
    // and cannot end the scan.
    if (!OTChunk::isAcceptedType(header[4]))
        return nullptr;
    // Both bounds are accepted: 10 and 500000 words pass, 9 and 500001 end the scan. The upper
    // bound also limits what readWords allocates.
    if (header[0] < kMinFileWords || header[0] > kMaxFileWords) {
        sizeOutOfRange = true;
        return nullptr;
    }

    std::unique_ptr<OTChunkEntry> entry;
    // Path-only entries return here, so the format and tag tests below do not apply to them.
    if (pathOnly) {
        entry = std::make_unique<OTChunkEntry>();
        entry->entryName = getFileNameWithoutExtension(fileName);
        entry->name = path;
        return entry;
    }
    bool tooShort = false;
    unsigned int* words = readWords(path, header[0], tooShort);
    if (tooShort)
        shortFiles.push_back(fileName);
    if (!words)
        return nullptr;
    entry = std::make_unique<OTChunkEntry>(words, header[0]);
    entry->entryName = getFileNameWithoutExtension(fileName);
    entry->measureOnly = false;
    entry->readHeader(true);
    if (entry->type == OTChunk::kTypeWithDescription) {
        // The description is dropped at the end of the block; it is read so that the words behind
        // it come next.
        OTPresetDescription description;
        description.getFromChunk(*entry, false);
    }
    entry->getInt();  // position
    const int format = entry->getInt();
    const int contentVersion = entry->getInt();
    // The tag word is read only from content version 2 on; at version 1 the comparison alone
    // decides and no further word is taken.
    const bool tagMatches = contentVersion < kContentVersionWithTag || entry->getInt() == pluginTag;
    if (entry->hasOverrun() || format < minimumFormat || !tagMatches)
        return nullptr;
    entry->position = 0;
    return entry;
}

void OTChunkBank::scanPath(char* folderPath, std::string extension, int minimumFormat, int pluginTag,
                           bool pathOnly)
{
    if (!folderPath)
        return;
    catseperatorifnotthere(folderPath);
    // clear() names the bank "empty", so it must run before the folder's name is set.
    clear();
    const std::string folder = folderPath;
    name = getFolderName(folder);

    std::vector<std::string> names;
    OT_ScanFolder(folder.c_str(), names, kOTFolderTypeFiles);
    std::sort(names.begin(), names.end(), OT_basenameCompareUp);

    for (const std::string& fileName : names) {
        if (!compareextension(fileName.c_str(), extension.c_str()))
            continue;
        bool sizeOutOfRange = false;
        std::unique_ptr<OTChunkEntry> entry =
            readEntry(folder + fileName, fileName, minimumFormat, pluginTag, pathOnly, sizeOutOfRange);
        if (sizeOutOfRange) {
            scanEndedAt = fileName;
            break;  // later files of the folder are not looked at
        }
        if (!entry)
            continue;
        entries.push_back(std::move(entry));
        // Refused files do not count toward the 128, and stopping here leaves scanEndedAt empty.
        if (entries.size() >= kMaxEntries)
            break;
    }
    if (!shortFiles.empty()) {
        std::string list;
        for (const std::string& fileName : shortFiles)
            list += (list.empty() ? "" : ", ") + fileName;
        OTMSGBOX("Presets shorter than their headers say were left out of %s: %s", name.c_str(), list.c_str());
        shortFiles.clear();
    }
}
