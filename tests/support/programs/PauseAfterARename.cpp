// Loaded first into a program by a test (LD_PRELOAD): holds the program still in the middle of
// what it does, so that another one runs meanwhile. The first renameat of an entry named
// $PLEXIMA_TEST_PAUSE_AFTER_RENAMING (a bare name) that succeeds, the first renameat of an entry
// named $PLEXIMA_TEST_PAUSE_BEFORE_RENAMING (before it is made), the first openat that makes a
// new entry named $PLEXIMA_TEST_PAUSE_AFTER_MAKING (O_CREAT | O_EXCL) and succeeds, the first
// rename onto a path whose last part is $PLEXIMA_TEST_PAUSE_BEFORE_RENAMING_ONTO (before it is
// made), and the first fstatat that finds no entry named $PLEXIMA_TEST_PAUSE_AFTER_FINDING_FREE
// once a renameat took an entry of that name away, each make the file
// $PLEXIMA_TEST_PAUSE_FIFO.paused, holding the hold's name (AFTER_RENAMING and the like), then
// wait until the test has written to the FIFO $PLEXIMA_TEST_PAUSE_FIFO and closed it; the test
// removes the mark between holds.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using RenameAtCall = int (*)(int, const char*, int, const char*);

bool g_paused = false;
bool g_pausedAfterMaking = false;
bool g_pausedBeforeRenaming = false;
bool g_pausedBeforeRenamingFrom = false;
bool g_pausedAfterFindingFree = false;
bool g_renamedAway = false;

// Whether the environment's variable names name, the path's last part.
bool named(const char* variable, const char* path)
{
    const char* name = std::getenv(variable);
    if (!name || !*name || !path)
        return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

void holdStill(const char* hold)
{
    const char* fifo = std::getenv("PLEXIMA_TEST_PAUSE_FIFO");
    if (!fifo || !*fifo)
        return;
    const int kept = errno;
    const int said = ::open((std::string(fifo) + ".paused").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (said >= 0) {
        (void)!::write(said, hold, std::strlen(hold));
        ::close(said);
    }
    // Opening the FIFO for reading waits for the test's writer; reading ends once it closes.
    const int waiting = ::open(fifo, O_RDONLY | O_CLOEXEC);
    char byte = 0;
    for (ssize_t got = 1; waiting >= 0 && got != 0;) {
        got = ::read(waiting, &byte, 1);
        if (got < 0 && errno != EINTR)
            break;
    }
    if (waiting >= 0)
        ::close(waiting);
    errno = kept;
}

}  // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    const auto next = reinterpret_cast<RenameAtCall>(::dlsym(RTLD_NEXT, "renameat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if (!g_pausedBeforeRenamingFrom && named("PLEXIMA_TEST_PAUSE_BEFORE_RENAMING", from)) {
        g_pausedBeforeRenamingFrom = true;
        holdStill("BEFORE_RENAMING");
    }
    const int result = next(fromFolder, from, toFolder, to);
    if (result == 0 && named("PLEXIMA_TEST_PAUSE_AFTER_FINDING_FREE", from))
        g_renamedAway = true;
    const char* name = std::getenv("PLEXIMA_TEST_PAUSE_AFTER_RENAMING");
    if (result == 0 && !g_paused && name && std::strcmp(from, name) == 0) {
        g_paused = true;
        holdStill("AFTER_RENAMING");
    }
    return result;
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    using OpenAtCall = int (*)(int, const char*, int, ...);
    const auto next = reinterpret_cast<OpenAtCall>(::dlsym(RTLD_NEXT, "openat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    mode_t mode = 0;
    // Only these flags pass a mode, as the C library's own open reads it.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const int result = next(folder, path, flags, mode);
    if (result >= 0 && !g_pausedAfterMaking && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
        named("PLEXIMA_TEST_PAUSE_AFTER_MAKING", path)) {
        g_pausedAfterMaking = true;
        holdStill("AFTER_MAKING");
    }
    return result;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));

extern "C" int rename(const char* from, const char* to)
{
    const auto next = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if (!g_pausedBeforeRenaming && named("PLEXIMA_TEST_PAUSE_BEFORE_RENAMING_ONTO", to)) {
        g_pausedBeforeRenaming = true;
        holdStill("BEFORE_RENAMING_ONTO");
    }
    return next(from, to);
}

extern "C" int fstatat(int folder, const char* path, struct stat* info, int flags)
{
    const auto next = reinterpret_cast<int (*)(int, const char*, struct stat*, int)>(::dlsym(RTLD_NEXT, "fstatat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(folder, path, info, flags);
    if (result != 0 && errno == ENOENT && g_renamedAway && !g_pausedAfterFindingFree &&
        named("PLEXIMA_TEST_PAUSE_AFTER_FINDING_FREE", path)) {
        g_pausedAfterFindingFree = true;
        holdStill("AFTER_FINDING_FREE");
    }
    return result;
}
