#pragma once
// Folder functions of the widget library's file handling: whether a folder exists, creating one
// (owner-only permissions), the deliberately inert delete calls, and a listing of names.

#include <string>
#include <vector>

// True when the path's status can be read and it is a folder.
bool OT_folderExists(const char* path);
// Creates one folder with permissions 0700; true when the folder exists afterwards.
bool OT_createFolder(const char* path);
// Delete nothing and answer false.
bool OT_deleteFolder(const char* path);
bool OT_deleteFile(const char* path);
// Appends the sub-folder names (when withFolders is above 0), then the file names; names only,
// unsorted, without names starting with ".".
void OT_ScanFolderForFiles(const char* path, std::vector<std::string>& names, int withFolders);
