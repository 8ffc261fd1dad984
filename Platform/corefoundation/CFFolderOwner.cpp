/*
 * Tells whether a folder the process can write belongs to another user, and finds the nearest
 * existing folder at or above an absolute path.
 */
#include "corefoundation/CFFolderOwner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CFFolderOwner::anotherUsers(const std::string& folder)
{
    struct stat info {};
    // AT_EACCESS tests the effective ids, matching geteuid; without it the real ids would decide.
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid != ::geteuid() &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string CFFolderOwner::firstThere(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return std::string();
    std::string folder = path;
    for (;;) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) ? folder : std::string();
        if (folder == "/")
            return std::string();
        // The slash stays, so the climb ends at the root: "/a/b" becomes "/a/", stripped to "/a",
        // then "/".
        folder.erase(folder.rfind('/') + 1);
    }
}
