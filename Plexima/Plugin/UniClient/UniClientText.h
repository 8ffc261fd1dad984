#pragma once
// Texts and folder names the plug-in's client files share.

#include <string>

// The name the registry, the content folder and the messages use.
inline constexpr const char* kProductName = "Plexima";

// A folder name ending in '/', ready for a file name to be appended; empty stays empty.
inline std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The notice for a file whose header names a newer version: "<what> was written with a newer
// version of Plexima", the file named and what to do.
void tellNewerVersion(const char* what, const std::string& path);
