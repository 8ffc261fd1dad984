// Loaded first into a program by a test (LD_PRELOAD): the file system of the new file at
// $PLEXIMA_TEST_CUT_PATH (a whole path) is stopped as a power cut stops it right after one step
// of making that file, $PLEXIMA_TEST_CUT_AFTER: "create" (an open made it, under that name or
// without a name in its folder), "write" (its first write), "sync" (its first fsync) or "link"
// (a link gave a file that name). What the journal holds then reaches the disk and nothing more
// (XFS's shutdown with the log flushed, which ext4 takes too): what the program did before is on
// the disk as the kernel had committed it, and every call after fails. "power cut after STEP"
// is written to standard error once done, so that the test knows the step came.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using OpenCall = int (*)(const char*, int, ...);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using SyncCall = int (*)(int);
using LinkCall = int (*)(int, const char*, int, const char*, int);

// The descriptor of the file being made; -1 before it is made and once the power is cut.
std::atomic<int> made{-1};

template <typename Call>
Call next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// The calls this library stands before, each found at its first call (which may come before
// this library's own initialisers run).
OpenCall nextOpen()
{
    static const auto call = next<OpenCall>("open");
    return call;
}
WriteCall nextWrite()
{
    static const auto call = next<WriteCall>("write");
    return call;
}
SyncCall nextSync()
{
    static const auto call = next<SyncCall>("fsync");
    return call;
}
LinkCall nextLink()
{
    static const auto call = next<LinkCall>("linkat");
    return call;
}

// What a call that has no next one answers.
int missing()
{
    errno = ENOSYS;
    return -1;
}

const char* cutPath()
{
    const char* path = std::getenv("PLEXIMA_TEST_CUT_PATH");
    return path && *path == '/' ? path : nullptr;
}

bool cutsAfter(const char* step)
{
    const char* asked = std::getenv("PLEXIMA_TEST_CUT_AFTER");
    return asked && std::strcmp(asked, step) == 0;
}

// Cuts the power of the file system that descriptor is on, after step; errno is kept.
void cut(int descriptor, const char* step)
{
    const int kept = errno;
    constexpr unsigned long kShutDown = _IOR('X', 125, std::uint32_t);
    std::uint32_t flushTheLog = 1;
    const bool down = ::ioctl(descriptor, kShutDown, &flushTheLog) == 0;
    made = -1;
    const std::string said = std::string(down ? "power cut after " : "no power cut after ") + step + "\n";
    if (nextWrite())
        nextWrite()(STDERR_FILENO, said.data(), said.size());
    errno = kept;
}

// Whether an open makes the file at the cut path: under its name, or without one in its folder.
bool makesTheFile(const char* path, int flags)
{
    const char* target = cutPath();
    if (!path || !target)
        return false;
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        const char* slash = std::strrchr(target, '/');
        const size_t folder = slash == target ? 1 : static_cast<size_t>(slash - target);
        return std::strlen(path) == folder && std::strncmp(path, target, folder) == 0;
    }
    return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && std::strcmp(path, target) == 0;
}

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
    const int opened = nextOpen() ? nextOpen()(path, flags, mode) : missing();
    if (opened >= 0 && makesTheFile(path, flags)) {
        made = opened;
        if (cutsAfter("create"))
            cut(opened, "create");
    }
    return opened;
}

// The name a program built for large files calls: the same call where files are 64-bit anyway.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count)
{
    const ssize_t put = nextWrite() ? nextWrite()(descriptor, bytes, count) : missing();
    if (descriptor >= 0 && descriptor == made && cutsAfter("write"))
        cut(descriptor, "write");
    return put;
}

extern "C" int fsync(int descriptor)
{
    const int synced = nextSync() ? nextSync()(descriptor) : missing();
    if (descriptor >= 0 && descriptor == made && cutsAfter("sync"))
        cut(descriptor, "sync");
    return synced;
}

// Only a new name given as a whole path is looked at.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    const int linked = nextLink() ? nextLink()(fromFolder, from, toFolder, to, flags) : missing();
    const int descriptor = made;
    if (linked == 0 && descriptor >= 0 && cutPath() && std::strcmp(to, cutPath()) == 0 && cutsAfter("link"))
        cut(descriptor, "link");
    return linked;
}
