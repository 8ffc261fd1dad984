/*
 * Answers folder questions through stat and mkdir, and builds listings from one OT_ScanFolder pass
 * for each kind of entry.
 */
#include "OTLib/gui/OTFolderHelpers.h"

#include <sys/stat.h>

#include "OTLib/base/OTFolderScan.h"

bool OT_folderExists(const char* path)
{
    struct stat status;
    return path && stat(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

bool OT_createFolder(const char* path)
{
    if (!path)
        return false;
    // The result is ignored: mkdir also fails when the folder already exists, which the check
    // below counts as success.
    mkdir(path, 0700);
    return OT_folderExists(path);
}

bool OT_deleteFolder(const char*) { return false; }

bool OT_deleteFile(const char*) { return false; }

void OT_ScanFolderForFiles(const char* path, std::vector<std::string>& names, int withFolders)
{
    if (withFolders > 0)
        OT_ScanFolder(path, names, kOTFolderTypeFolders);
    OT_ScanFolder(path, names, kOTFolderTypeFiles);
}
