/*
 * Gathers static file helpers around a small owner of a name list. Whole-file writes are handed to
 * CFAtomicFile, reads and tests use stdio and stat, and the folder walk lists through
 * OT_ScanFolder, calls itself for sub-folders and reports files to a callback. The instance
 * members only count and free the list, whose arrays and names must come from new[].
 */
#include "OTLib/base/OTFileio.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "OTLib/base/OTFolderScan.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFHomeDirectory.h"

// Five characters per entry just hold "aiff" and its terminator. The bound in getFilterStr has to
// follow the number of entries.
const char OTfileFilterSTR[7][5] = {"NO", "wav", "aif", "aiff", "otr", "otc", "ote"};

namespace {

bool usablePath(const char* path)
{
    return path && std::strlen(path) >= 2;
}

} // namespace

OTFileio::~OTFileio()
{
    deallocfilenames();
}

// The pointers and the count are reset, so a second call, such as the destructor's after an
// explicit one, frees nothing twice.
void OTFileio::deallocfilenames()
{
    if (filenames) {
        for (unsigned long long i = 0; i < count; ++i)
            delete[] filenames[i];
        delete[] filenames;
    }
    delete[] kinds;
    filenames = nullptr;
    kinds = nullptr;
    count = 0;
}

unsigned long OTFileio::countFolder(unsigned long n) const
{
    unsigned long folders = 0;
    // Without a kinds array the result is 0.
    for (unsigned long long i = 0; kinds && i < n && i < count; ++i) {
        if (kinds[i] == 1)
            ++folders;
    }
    return folders;
}

const char* OTFileio::getFilterStr(unsigned int index)
{
    return index < 7 ? OTfileFilterSTR[index] : "";
}

bool OTFileio::writetopath(const char* path, void* data, unsigned long size)
{
    return CFAtomicFile::writeWhole(path, data, size);
}

bool OTFileio::readfrompath(const char* path, void* data, unsigned long size)
{
    if (!usablePath(path) || !data)
        return false;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    // A file longer than size still succeeds, with only its first size bytes read.
    const bool complete = std::fread(data, 1, size, file) == size;
    std::fclose(file);
    return complete;
}

bool OTFileio::testFileForOpenRead(const char* path)
{
    if (!usablePath(path))
        return false;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

unsigned long OTFileio::getFileSizeInBytes(const char* path)
{
    struct stat info;
    // A folder, a missing file and an empty file all give 0, so the result cannot tell them apart.
    if (!path || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<unsigned long>(info.st_size);
}

const char* OTFileio::getTmpPath()
{
    return "/tmp/";
}

const char* OTFileio::getDesktopPath()
{
    // The returned pointer refers to this string, so it must outlive the call; being per thread,
    // it is not overwritten by a call from another thread.
    thread_local std::string path;
    path = CFHomeDirectory::path() + "/Desktop";
    return path.c_str();
}

const char* OTFileio::getPersonalPath()
{
    thread_local std::string path;
    path = CFHomeDirectory::path();
    return path.c_str();
}

int OTFileio::scanvolumes(unsigned long*)
{
    return 0;
}

int OTFileio::createdir(char*)
{
    return 0;
}

int OTFileio::deletefile(char*)
{
    return 0;
}

bool OTFileio::isSupportedAudioFormat(const char* path)
{
    if (!path)
        return false;
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return false;
    std::string extension = dot + 1;
    // Only ASCII letters are raised, so "Mp3" becomes "MP3" whatever the locale.
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return extension == "WAV" || extension == "MP3";
}

void OTFileio::walkthroughFolder(const char* folder, void (*callback)(const char*, void*), void* data,
                                 OTFolderWalkMode mode)
{
    if (!folder || !*folder || !callback)
        return;
    std::string base = folder;
    if (base.back() != '/')
        base += '/';
    if (mode != kOTWalkThisFolder) {
        std::vector<std::string> folders;
        // Links are not listed as folders, so a link back to a parent cannot make the walk
        // endless; it reaches the callback as a file instead.
        OT_ScanFolder(base.c_str(), folders, kOTFolderTypeFolders);
        // One level turns into this folder only for the sub-folders, which ends the recursion
        // there; all levels is passed on unchanged.
        const OTFolderWalkMode inner = mode == kOTWalkOneLevel ? kOTWalkThisFolder : kOTWalkAllLevels;
        for (const std::string& name : folders)
            walkthroughFolder((base + name + "/").c_str(), callback, data, inner);
    }
    std::vector<std::string> files;
    OT_ScanFolder(base.c_str(), files, kOTFolderTypeFiles);
    // The names were collected before the first callback, so no directory is being read while the
    // callback runs.
    for (const std::string& name : files)
        callback((base + name).c_str(), data);
}
