// plexima-host content-folders: makes the folders the plug-in looks in for the user's content,
// as an installer would, so that the first preset, Vedorave preset or MIDI map a user saves lands
// where the plug-in's menus find it again. The plug-in itself creates no folder.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "HostArguments.h"
#include "HostCommands.h"
#include "OTLib/base/OTRegistry.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFFolderOwner.h"
#include "corefoundation/CFPreferencesStore.h"
#include "corefoundation/CFPrintableText.h"

namespace host {

namespace {

void contentFoldersUsage(std::FILE* to)
{
    std::fprintf(to, "usage: plexima-host content-folders\n"
                     "  makes the folders the plug-in looks in below the user content folder\n"
                     "  (~/Documents/Orvik Tone/Plexima/: \"Global Presets/User\", \"Effect Presets\" with a\n"
                     "  folder per engine of the effect menu, \"Vedorave Presets\", \"Midi Maps\") where they\n"
                     "  are missing, and prints each one it made; what is there is left as it is. It makes\n"
                     "  nothing in another user's folder (root run with their HOME), nor with a relative HOME\n");
}

// Why an existing path that is not a folder takes none. A dangling link names where it points
// and, through further links, the path that is missing.
std::string notAFolder(const std::string& path)
{
    namespace fs = std::filesystem;
    struct stat reached {};
    if (::stat(path.c_str(), &reached) == 0)
        return std::strerror(ENOTDIR);
    const int cause = errno;
    std::error_code error;
    // A loop of links says so.
    if (cause != ENOENT || !fs::is_symlink(fs::symlink_status(path, error)))
        return std::strerror(cause);
    const fs::path target = fs::read_symlink(path, error);
    std::string words = "it is a link to '" + target.string() + "'";
    fs::path missing = fs::path(path).parent_path() / target;
    int links = 0;
    // The chain ends well before the system's limit of 40 links, or stat would have said so.
    for (; links < 40 && fs::is_symlink(fs::symlink_status(missing, error)); ++links)
        missing = missing.parent_path() / fs::read_symlink(missing, error);
    if (links > 0)
        words += ", which leads to '" + missing.lexically_normal().string() + "'";
    return words + ", which does not exist";
}

// Makes folder (ending in '/') and the folders above it that are missing. made tells whether
// folder itself was made; on failure, the first folder on the way that could not be made
// (ending in '/') and the reason.
bool makeFolder(const std::string& folder, bool& made, std::string& failed, std::string& reason)
{
    made = false;
    for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1)) {
        if (folder[end - 1] == '/')
            continue;
        const std::string step = folder.substr(0, end);
        std::error_code error;
        if (std::filesystem::is_directory(step, error))
            continue;
        const int cause = ::mkdir(step.c_str(), 0777) == 0 ? 0 : errno;
        if (cause == 0 || (cause == EEXIST && std::filesystem::is_directory(step, error))) {
            made = end + 1 == folder.size();
            continue;
        }
        failed = step + "/";
        reason = cause == EEXIST ? notAFolder(step) : std::strerror(cause);
        return false;
    }
    return true;
}

// Why nothing is made at all, or empty: a home from wherever the command starts (a relative
// HOME) would put the folders there; a folder of another user's on the way to the settings or
// to a content folder would get folders of the effective user's (root run with their HOME) that
// their own programs could not add to. Each such folder is named, the topmost only.
std::string whyNothingIsMade()
{
    const std::string settings = CFPreferencesStore::folder();
    if (settings.empty())
        return CFPreferencesStore::noFolderReason();
    std::vector<std::string> folders = OTUniClient::contentFolders();
    folders.push_back(settings);
    std::vector<std::string> theirs;
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/')
            return CFPreferencesStore::noFolderReason();
        const std::string there = CFFolderOwner::firstThere(folder);
        if (there.empty() || !CFFolderOwner::anotherUsers(there))
            continue;
        const auto below = [](const std::string& inner, const std::string& outer) {
            return inner.rfind(outer, 0) == 0 && (outer == "/" || inner.size() == outer.size() || inner[outer.size()] == '/');
        };
        if (std::any_of(theirs.begin(), theirs.end(), [&](const std::string& known) { return below(there, known); }))
            continue;
        theirs.erase(std::remove_if(theirs.begin(), theirs.end(), [&](const std::string& known) { return below(known, there); }),
                     theirs.end());
        theirs.push_back(there);
    }
    std::string names;
    for (const std::string& folder : theirs)
        names += (names.empty() ? "'" : "' and '") + folder;
    if (theirs.size() == 1)
        return names + "' is another user's (run content-folders as that user)";
    return theirs.empty() ? std::string() : names + "' are other users' (run content-folders as each of them)";
}

}  // namespace

int runContentFolders(int argc, char** argv)
{
    int status = 0;
    if (!takesNoOptions("content-folders", argc, argv, contentFoldersUsage, status))
        return status;
    const std::string nothing = whyNothingIsMade();
    if (!nothing.empty()) {
        std::fprintf(stderr, "plexima-host content-folders: made nothing: %s\n", CFPrintableText(nothing).c_str());
        return 1;
    }
    // The plug-in's first use writes the folder settings (and nothing else) the same way. Settings
    // that cannot be kept are said; the folders are still made where a first use puts them.
    if (!OTUniClient::DoRegistry()) {
        const std::string file = CFPreferencesStore::fileForDomain(OTRegistry::domainFor(kProductName).c_str());
        const char* const reason = CFAtomicFile::failureReason();
        // Stored all the same, only not sure to be on the disk.
        if (CFAtomicFile::unsynced() != CFUnsynced::no)
            std::fprintf(stderr, "plexima-host content-folders: the settings in '%s' were %s\n", CFPrintableText(file).c_str(),
                         reason);
        else
            std::fprintf(stderr, "plexima-host content-folders: cannot store the settings in '%s': %s\n",
                         CFPrintableText(file).c_str(), reason);
        status = 1;
    }
    // A folder that could not be made is named once: the folders below it are not tried.
    std::vector<std::string> failures;
    for (const std::string& folder : OTUniClient::contentFolders()) {
        if (std::any_of(failures.begin(), failures.end(),
                        [&folder](const std::string& failed) { return folder.rfind(failed, 0) == 0; }))
            continue;
        bool made = false;
        std::string failed, reason;
        if (makeFolder(folder, made, failed, reason)) {
            if (made)
                std::printf("made %s\n", CFPrintableText(folder).c_str());
            continue;
        }
        std::fprintf(stderr, "plexima-host content-folders: cannot make '%s': %s\n", CFPrintableText(failed).c_str(),
                     CFPrintableText(reason).c_str());
        failures.push_back(failed);
        status = 1;
    }
    return status;
}

}  // namespace host
