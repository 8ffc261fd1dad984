// Loaded first into a program by a test (LD_PRELOAD): every sync (fsync, fdatasync) or every
// close (close, fclose) of a file whose path starts with $PLEXIMA_TEST_FAIL_PREFIX fails with an
// input/output error, as a disk's write error or a network share's delayed one shows there;
// $PLEXIMA_TEST_FAIL_CALL says which of the two ("sync" or "close"). A close that fails so has
// closed the file all the same, as the system's does.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileOpenAs.h"

namespace {

// Whether the calls named fail on the descriptor's file.
bool fails(const char* call, int descriptor)
{
    const char* asked = std::getenv("PLEXIMA_TEST_FAIL_CALL");
    const char* prefix = std::getenv("PLEXIMA_TEST_FAIL_PREFIX");
    if (!asked || !prefix || !*prefix || std::strcmp(asked, call) != 0 || descriptor < 0)
        return false;
    char target[4096];
    return preloaded::fileOpenAs(descriptor, target, sizeof(target)) > 0 && std::strncmp(target, prefix, std::strlen(prefix)) == 0;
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
