// Loaded first into a program by a test (LD_PRELOAD): an open asked to make a new file
// (O_CREAT | O_EXCL) at a path ending in $PLEXIMA_TEST_STOP_SUFFIX, or a link asked to give a
// file that name (never over another), sends SIGUSR1 to its own thread, as a stop sent in that
// very instant would come: where a file stands already, before the call (which then still meets
// it and fails with EEXIST); else once the call made the name.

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

using LinkCall = int (*)(int, const char*, int, const char*, int);

bool stopsAt(const char* path)
{
    const char* suffix = std::getenv("PLEXIMA_TEST_STOP_SUFFIX");
    if (!path || !suffix || !*suffix)
        return false;
    const size_t length = std::strlen(path), ending = std::strlen(suffix);
    return length >= ending && std::strcmp(path + length - ending, suffix) == 0;
}

// Makes the name at path by make (answering a descriptor or 0, or -1 with errno), the stop sent
// before where a file stands there, else after where it was made.
template <typename Make>
int makeWithAStop(const char* path, Make make)
{
    struct stat there {};
    if (::lstat(path, &there) == 0)
        ::raise(SIGUSR1);
    const int made = make();
    if (made >= 0) {
        const int kept = errno;
        ::raise(SIGUSR1);
        errno = kept;
    }
    return made;
}

int openAsAsked(const char* path, int flags, mode_t mode)
{
    const auto next = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, "open"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) || !stopsAt(path))
        return next(path, flags, mode);
    return makeWithAStop(path, [&] { return next(path, flags, mode); });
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

// Only a new name given from the working folder, or as a whole path, is looked at.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    const auto next = reinterpret_cast<LinkCall>(::dlsym(RTLD_NEXT, "linkat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if ((toFolder != AT_FDCWD && *to != '/') || !stopsAt(to))
        return next(fromFolder, from, toFolder, to, flags);
    return makeWithAStop(to, [&] { return next(fromFolder, from, toFolder, to, flags); });
}
