// Loaded first into a program by a test (LD_PRELOAD): tells the test when the program begins
// asking a folder about names and when it is done, and holds it still in between until the test
// lets it go, so that the test sees every asking that overlaps another. An asking begins as the
// folder's probe (".plexima-host-probe") is made there, or tried, and ends as a name ending in
// $PLEXIMA_TEST_ASKING_ENDS (a name of the program's own, not hidden) is removed, or tried, the
// last name made; or, where the program first moves that name under a name of its own to remove
// it there, as that name is removed; whatever the folder answers, so that two askings at once are seen as such
// where the second meets the first one's probe. Each writes "enter PID" or "leave PID" and a
// newline to the FIFO $PLEXIMA_TEST_ASKINGS_LOG, and after an enter the program reads a byte
// from the FIFO $PLEXIMA_TEST_ASKINGS_GO before it goes on. A flock that may not wait and finds
// the lock taken writes "blocked PID": the program is seen waiting for another.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using OpenAtCall = int (*)(int, const char*, int, ...);
using UnlinkAtCall = int (*)(int, const char*, int);
using FlockCall = int (*)(int, int);
using RenameAtCall = int (*)(int, const char*, int, const char*);

// The name the last name made was moved under, to be removed there; empty when none was.
char movedAside[256];

// The last part of a path.
const char* nameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Writes "WORD PID\n" to the log in one write, which a FIFO keeps whole.
void say(const char* word)
{
    const char* log = std::getenv("PLEXIMA_TEST_ASKINGS_LOG");
    if (!log || !*log)
        return;
    char line[64];
    const int length = std::snprintf(line, sizeof(line), "%s %d\n", word, static_cast<int>(::getpid()));
    const int to = ::open(log, O_WRONLY | O_CLOEXEC);
    if (to < 0)
        return;
    while (::write(to, line, static_cast<size_t>(length)) < 0 && errno == EINTR) {
    }
    ::close(to);
}

// Waits for the test's byte.
void awaitGo()
{
    const char* go = std::getenv("PLEXIMA_TEST_ASKINGS_GO");
    const int from = go && *go ? ::open(go, O_RDONLY | O_CLOEXEC) : -1;
    char byte = 0;
    while (from >= 0 && ::read(from, &byte, 1) < 0 && errno == EINTR) {
    }
    if (from >= 0)
        ::close(from);
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    const auto next = reinterpret_cast<OpenAtCall>(::dlsym(RTLD_NEXT, "openat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int opened = next(folder, path, flags, mode);
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
        std::strcmp(nameOf(path), ".plexima-host-probe") == 0) {
        const int kept = errno;
        say("enter");
        awaitGo();
        errno = kept;
    }
    return opened;
}

// The name a program built for large files calls: the same call where files are 64-bit anyway.
extern "C" int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));

// Whether name is one of the program's own, not hidden, ending in $PLEXIMA_TEST_ASKING_ENDS.
static bool endsAnAsking(const char* name)
{
    const char* ends = std::getenv("PLEXIMA_TEST_ASKING_ENDS");
    const size_t length = std::strlen(name), ending = ends ? std::strlen(ends) : 0;
    return ends && *ends && name[0] != '.' && length >= ending && std::strcmp(name + length - ending, ends) == 0;
}

extern "C" int renameat(int from, const char* path, int to, const char* newPath)
{
    const auto next = reinterpret_cast<RenameAtCall>(::dlsym(RTLD_NEXT, "renameat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(from, path, to, newPath);
    if (result == 0 && endsAnAsking(nameOf(path)) && nameOf(newPath)[0] == '.')
        std::snprintf(movedAside, sizeof(movedAside), "%s", nameOf(newPath));
    return result;
}

extern "C" int unlinkat(int folder, const char* path, int flags)
{
    const auto next = reinterpret_cast<UnlinkAtCall>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(folder, path, flags);
    const char* name = nameOf(path);
    const bool aside = movedAside[0] != '\0' && std::strcmp(name, movedAside) == 0;
    if (aside)
        movedAside[0] = '\0';
    if (aside || endsAnAsking(name)) {
        const int kept = errno;
        say("leave");
        errno = kept;
    }
    return result;
}

extern "C" int flock(int descriptor, int operation)
{
    const auto next = reinterpret_cast<FlockCall>(::dlsym(RTLD_NEXT, "flock"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(descriptor, operation);
    if (result != 0 && errno == EWOULDBLOCK && (operation & LOCK_NB) != 0) {
        say("blocked");
        errno = EWOULDBLOCK;
    }
    return result;
}
