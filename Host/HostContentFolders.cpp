// plexima-host content-folders: makes the folders the plug-in looks in for the user's content,
// as an installer would, so that the first preset, Vedorave preset or MIDI map a user saves lands
// where the plug-in's menus find it again. The plug-in itself creates no folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "HostArguments.h"
#include "HostCommands.h"
#include "UniClient/OTUniClient.h"

namespace host {

namespace {

void contentFoldersUsage(std::FILE* to)
{
    std::fprintf(to, "usage: plexima-host content-folders\n"
                     "  makes the folders the plug-in looks in below the user content folder\n"
                     "  (~/Documents/Orvik Tone/Plexima/: \"Global Presets/User\", \"Effect Presets\" with a\n"
                     "  folder per engine of the effect menu, \"Vedorave Presets\", \"Midi Maps\") where they\n"
                     "  are missing, and prints each one it made; what is there is left as it is\n");
}

}  // namespace

int runContentFolders(int argc, char** argv)
{
    int status = 0;
    if (!takesNoOptions("content-folders", argc, argv, contentFoldersUsage, status))
        return status;
    // The plug-in's first use writes the folder settings (and nothing else) the same way.
    OTUniClient::DoRegistry();
    for (const std::string& folder : OTUniClient::contentFolders()) {
        std::string bare = folder;
        while (bare.size() > 1 && bare.back() == '/')
            bare.pop_back();
        std::error_code error;
        if (std::filesystem::create_directories(bare, error)) {
            std::printf("made %s\n", folder.c_str());
        } else if (error || !std::filesystem::is_directory(bare, error)) {
            const std::string reason = error ? error.message() : std::strerror(ENOTDIR);
            std::fprintf(stderr, "plexima-host content-folders: cannot make '%s': %s\n", folder.c_str(), reason.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace host
