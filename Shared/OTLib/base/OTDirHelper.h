#pragma once
// OTDirHelper: one entry of a folder listing, and the kinds of entries a listing takes.

#include <string>

// What OT_ScanFolder lists: files (everything that is not a folder), folders, or both.
enum OTFolderTypes
{
    kOTFolderTypeBoth = 0,
    kOTFolderTypeFiles = 1,
    kOTFolderTypeFolders = 2
};

struct OTDirHelper
{
    std::string folder;     // the listed folder, ending with "/"
    std::string name;       // the entry's name without folder
    bool isFolder = false;
    bool flag = false;      // false when listed; free for the caller's use
};
