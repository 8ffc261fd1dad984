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
