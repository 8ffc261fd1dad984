#pragma once
// Folder listings and the orderings of preset names and bank folders: numbered names in
// number order, everything else case-insensitively, the maker's own folders first.

#include <string>
#include <vector>

#include "OTLib/base/OTDirHelper.h"

// Appends the names of the folder's entries in the order the file system lists them, without
// names starting with "."; links are not followed (a link is not a folder). A folder that
// cannot be opened, or an empty path, adds nothing.
void OT_ScanFolder(const char* folder, std::vector<std::string>& names, OTFolderTypes kind);
// The same listing as records (folder with "/", name, is-folder flag, flag false).
void OT_ScanFolder(const char* folder, std::vector<OTDirHelper>& records, OTFolderTypes kind);
// Entries not starting with "." that are regular files, plus the folders when withFolders.
int getNumEntriesInFolder(const char* folder, bool withFolders);

// Comes-before relations. Two names starting with digits compare by their leading numbers
// first; otherwise (and for equal numbers, on the rest) the upper-case rule decides.
bool OT_basenameCompareUp(const std::string& a, const std::string& b);
// Names containing "Orvik " first, then the upper-case rule.
bool OT_FolderCompareUp(const OTDirHelper& a, const OTDirHelper& b);
bool OT_FolderCompareUpString(const std::string& a, const std::string& b);

void sortCaseInsensitive(char** texts, unsigned long count);
void sortCaseInsensitive(std::vector<std::string>& texts);
void sortCaseInsensitiveFolders(std::vector<OTDirHelper>& records);
void sortCaseInsensitiveFoldersString(std::vector<std::string>& texts);
