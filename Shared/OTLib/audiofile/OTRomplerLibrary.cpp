#include "OTLib/audiofile/OTRomplerLibrary.h"

#include <cstring>
#include <new>
#include <vector>

#include "OTLib/audiofile/OTRompler.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTRegistry.h"

namespace {
const char kRomExtension[] = ".otr";
}

void OTRomplerLibrary::listFiles(const std::string& folder, const std::string& label)
{
    std::vector<std::string> files;
    OT_ScanFolder(folder.c_str(), files, kOTFolderTypeFiles);
    const size_t extensionLength = std::strlen(kRomExtension);
    for (const std::string& file : files) {
        if (file.size() < 3 || file.compare(file.size() - 2, 2, kRomExtension + extensionLength - 2) != 0)
            continue;
        RompleNamePath entry;
        entry.name = getFileNameWithoutExtension(file);
        entry.folder = label;
        entries.push_back(entry);
    }
}

void OTRomplerLibrary::scanLibrary(bool force)
{
    std::list<RompleNamePath> inUse;
    for (const RompleNamePath& entry : entries)
        if (entry.refCount != 0)
            inUse.push_back(entry);

    char stored[OTRegistry::kTextCapacity] = "";
    getkeyvalue(settingsKey.c_str(), stored);
    std::string folder = stored;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!force && folder == scannedFolder)
        return;

    entries.clear();
    rootFolder = folder;
    std::vector<std::string> subFolders;
    OT_ScanFolder(folder.c_str(), subFolders, kOTFolderTypeFolders);
    for (const std::string& sub : subFolders)
        listFiles(folder + sub + "/", sub);
    listFiles(folder, "none");
    scannedFolder = folder;
    entries.splice(entries.end(), inUse);
}

OTRomplerLibrary::RompleNamePath* OTRomplerLibrary::findRomplByName(const char* text)
{
    if (!text)
        return nullptr;
    for (RompleNamePath& entry : entries)
        if (entry.name == text)
            return &entry;
    return nullptr;
}

OTRomplerLibrary::RompleNamePath* OTRomplerLibrary::findRomplByInstance(OTRompler* rompler)
{
    if (!rompler)
        return nullptr;
    for (RompleNamePath& entry : entries)
        if (entry.rompler == rompler)
            return &entry;
    return nullptr;
}

OTRompler* OTRomplerLibrary::exchange(OTRompler* current, const char* wanted, bool deleteNow)
{
    RompleNamePath* old = findRomplByInstance(current);
    RompleNamePath* next = findRomplByName(wanted);
    if (old == next)
        return current;
    if (old) {
        if (old->refCount-- == 1) {
            if (deleteNow)
                delete old->rompler;
            else
                trash.push_back(old->rompler);
            old->rompler = nullptr;
        }
    }
    if (!next)
        return nullptr;
    if (next->rompler) {
        ++next->refCount;
        return next->rompler;
    }
    auto* rompler = new (std::nothrow) OTRompler;
    if (!rompler)
        return nullptr;
    std::string file = rootFolder;
    if (next->folder != "none")
        file += next->folder;
    if (file.empty() || file.back() != '/')
        file += '/';
    file += next->name + kRomExtension;
    rompler->loadOTRom(file.c_str());
    next->refCount = 1;
    next->rompler = rompler;
    return rompler;
}

void OTRomplerLibrary::removeRef(OTRompler* rompler)
{
    RompleNamePath* entry = findRomplByInstance(rompler);
    if (!entry)
        return;
    if (entry->refCount-- == 1) {
        delete entry->rompler;
        entry->rompler = nullptr;
    }
}

void OTRomplerLibrary::cleanup()
{
    for (OTRompler* rompler : trash)
        delete rompler;
    trash.clear();
}
