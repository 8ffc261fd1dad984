// Loaded first into a program by a test (LD_PRELOAD): every sync (fsync, fdatasync), every
// close (close, fclose) or every rename onto a file whose path starts with
// $PLEXIMA_TEST_FAIL_PREFIX fails with an input/output error, as a disk's write error or a
// network share's delayed one shows there; $PLEXIMA_TEST_FAIL_CALL says which ("sync", "close",
// "rename", or "folder-sync": the sync of a folder alone, the files in it synced as usual). A
// close that fails so has closed the file all the same, as the system's does; a rename that fails
// so has renamed nothing.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileOpenAs.h"

namespace {

// Whether the calls named fail on a file of that path.
bool failsOn(const char* call, const char* path)
{
    const char* asked = std::getenv("PLEXIMA_TEST_FAIL_CALL");
    const char* prefix = std::getenv("PLEXIMA_TEST_FAIL_PREFIX");
    return asked && prefix && *prefix && path && std::strcmp(asked, call) == 0 &&
           std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

// Whether the calls named fail on the descriptor's file.
bool fails(const char* call, int descriptor)
{
    if (descriptor < 0)
        return false;
    const char* asked = std::getenv("PLEXIMA_TEST_FAIL_CALL");
    struct stat file {};
    if (std::strcmp(call, "sync") == 0 && asked && std::strcmp(asked, "folder-sync") == 0)
        call = ::fstat(descriptor, &file) == 0 && S_ISDIR(file.st_mode) ? "folder-sync" : "";
    char target[4096];
    return preloaded::fileOpenAs(descriptor, target, sizeof(target)) > 0 && failsOn(call, target);
}

template <typename Call>
Call next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// A sync of the file that fails, else the call's own.
int sync(const char* name, int descriptor)
{
    const auto call = next<int (*)(int)>(name);
    if (fails("sync", descriptor)) {
        errno = EIO;
        return -1;
    }
    return call ? call(descriptor) : (errno = ENOSYS, -1);
}

}  // namespace

extern "C" int fdatasync(int descriptor)
{
    return sync("fdatasync", descriptor);
}

extern "C" int fsync(int descriptor)
{
    return sync("fsync", descriptor);
}

extern "C" int close(int descriptor)
{
    static const auto call = next<int (*)(int)>("close");
    if (!call) {
        errno = ENOSYS;
        return -1;
    }
    const bool failing = fails("close", descriptor);
    const int result = call(descriptor);
    if (!failing)
        return result;
    errno = EIO;
    return -1;
}

extern "C" int fclose(FILE* stream)
{
    static const auto call = next<int (*)(FILE*)>("fclose");
    if (!call) {
        errno = ENOSYS;
        return EOF;
    }
    const bool failing = stream && fails("close", ::fileno(stream));
    const int result = call(stream);
    if (!failing)
        return result;
    errno = EIO;
    return EOF;
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto call = next<int (*)(const char*, const char*)>("rename");
    if (failsOn("rename", to)) {
        errno = EIO;
        return -1;
    }
    return call ? call(from, to) : (errno = ENOSYS, -1);
}
