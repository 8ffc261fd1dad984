// Loaded first into a program by a test (LD_PRELOAD): an open asked to make a new file
// (O_CREAT | O_EXCL) at a path ending in $PLEXIMA_TEST_STOP_SUFFIX sends SIGUSR1 to its own
// thread, as a stop sent in that very instant would come: where a file stands already, before
// the open (which then still meets it and fails with EEXIST); else once the open made the file.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenCall = int (*)(const char*, int, ...);

bool stopsHere(const char* path, int flags)
{
    const char* suffix = std::getenv("PLEXIMA_TEST_STOP_SUFFIX");
    if (!path || !suffix || !*suffix || (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL))
        return false;
    const size_t length = std::strlen(path), ending = std::strlen(suffix);
    return length >= ending && std::strcmp(path + length - ending, suffix) == 0;
}

int openAsAsked(const char* path, int flags, mode_t mode)
{
    const auto next = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, "open"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if (!stopsHere(path, flags))
        return next(path, flags, mode);
    struct stat there {};
    if (::lstat(path, &there) == 0)
        ::raise(SIGUSR1);
    const int opened = next(path, flags, mode);
    if (opened >= 0) {
        const int kept = errno;
        ::raise(SIGUSR1);
        errno = kept;
    }
    return opened;
}

// The mode an open is given only when it may make a file.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAsAsked(path, flags, mode);
}

// The name a program built for large files calls: the same call where files are 64-bit anyway.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
