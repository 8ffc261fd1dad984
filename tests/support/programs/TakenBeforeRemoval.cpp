// Loaded first into a program by a test (LD_PRELOAD): stands for a folder watcher that takes
// each new file away the moment it appears. An unlinkat of a bare name in the folder
// $PLEXIMA_TEST_WATCHED_FOLDER (as the system names it) first moves that entry into the folder
// $PLEXIMA_TEST_TAKEN_INTO, so that the removal itself then finds the name gone.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using UnlinkAtCall = int (*)(int, const char*, int);

// The folder a descriptor has open, as the system names it; empty when it cannot be told.
std::string folderOpenAs(int descriptor)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof(target));
    return length > 0 && static_cast<size_t>(length) < sizeof(target) ? std::string(target, static_cast<size_t>(length))
                                                                       : std::string();
}

void takeAway(int folder, const char* name)
{
    const char* watched = std::getenv("PLEXIMA_TEST_WATCHED_FOLDER");
    const char* into = std::getenv("PLEXIMA_TEST_TAKEN_INTO");
    if (!watched || !into || !*watched || !*into || folder == AT_FDCWD || std::strchr(name, '/') ||
        folderOpenAs(folder) != watched)
        return;
    const int kept = errno;
    (void)::renameat(folder, name, AT_FDCWD, (std::string(into) + "/" + name).c_str());
    errno = kept;
}

}  // namespace

extern "C" int unlinkat(int folder, const char* name, int flags)
{
    const auto next = reinterpret_cast<UnlinkAtCall>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if ((flags & AT_REMOVEDIR) == 0)
        takeAway(folder, name);
    return next(folder, name, flags);
}
