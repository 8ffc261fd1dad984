#pragma once
// Every entry below a folder with what it holds, links not followed, to tell after a run which
// files it created, changed or removed.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Relative name to content: a file's bytes, "link to TARGET" or "folder".
using FolderListing = std::map<std::string, std::string>;

inline FolderListing listFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    FolderListing entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            entries[name] = "folder";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            entries[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return entries;
}

// The names of the entries changed or removed, then those added (marked "(new)").
inline std::vector<std::string> changedEntries(const FolderListing& before, const FolderListing& after)
{
    std::vector<std::string> names;
    for (const auto& [name, content] : before)
        if (!after.count(name) || after.at(name) != content)
            names.push_back(name);
    for (const auto& [name, content] : after)
        if (!before.count(name))
            names.push_back(name + " (new)");
    return names;
}

}  // namespace testsupport
