#pragma once
// The notices the program shows about a file it cannot load, word for word, for a path: each
// names the file and its folder and says what became of it and what to do.

#include <string>

namespace file_notices {

// "name" in "folder".
inline std::string quoted(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "\"" + path + "\"";
    return "\"" + path.substr(slash + 1) + "\" in \"" + (slash == 0 ? std::string("/") : path.substr(0, slash)) + "\"";
}

inline std::string noValidFormat(const std::string& path)
{
    return "This is no valid Plexima format: " + quoted(path) +
           " is not a file Plexima saved, or it is damaged, so it was not loaded. Choose another file, or move this "
           "one out of that folder.";
}

inline std::string notPlexima(const std::string& path)
{
    return "This is not a Plexima file: " + quoted(path) +
           " holds no Plexima setting, or it is damaged, so it was not loaded. Choose another file, or move this one "
           "out of that folder.";
}

inline std::string wrongVersion(const std::string& path)
{
    return "wrong plugin version: " + quoted(path) +
           " holds a setting of another version of Plexima, which this one cannot read, so it was not loaded. Load it "
           "in the version that saved it.";
}

// what: "preset", "midi map".
inline std::string newerVersion(const std::string& what, const std::string& path)
{
    return what + " was written with a newer version of Plexima: " + quoted(path) +
           " was not loaded. Update Plexima to load it.";
}

inline std::string newerContent(const std::string& path)
{
    return "This Preset was written with a newer version, please update Plexima: " + quoted(path) +
           " was not loaded.";
}

}  // namespace file_notices
