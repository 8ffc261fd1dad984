// Loaded first into a program by a test (LD_PRELOAD): once the program's first write into a file
// whose path ends in $PLEXIMA_TEST_FILL_SUFFIX is done, another writer takes every block left on
// that file's disk (a file $PLEXIMA_TEST_FILL_FILE grown, and synced, until it grows no more), as
// a download started at that instant would.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileOpenAs.h"

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

std::atomic<bool> s_filled{false};

WriteCall nextWrite()
{
    static const auto next = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
    return next;
}

// Whether the descriptor's file is the one named.
bool isTheFile(int descriptor)
{
    const char* suffix = std::getenv("PLEXIMA_TEST_FILL_SUFFIX");
    if (!suffix || !*suffix)
        return false;
    char target[4096];
    const size_t length = preloaded::fileOpenAs(descriptor, target, sizeof(target)), ending = std::strlen(suffix);
    return length >= ending && std::strcmp(target + length - ending, suffix) == 0;
}

void fillTheDisk(WriteCall write)
{
    const char* name = std::getenv("PLEXIMA_TEST_FILL_FILE");
    const int fill = name ? ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (fill < 0)
        return;
    static char block[4096];
    std::memset(block, 'f', sizeof(block));
    for (int round = 0; round < 20; ++round) {
        ssize_t added = 0;
        for (ssize_t put; (put = write(fill, block, sizeof(block))) > 0;)
            added += put;
        (void)::fsync(fill);
        if (added == 0)
            break;
    }
    ::close(fill);
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count)
{
    const WriteCall next = nextWrite();
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const ssize_t put = next(descriptor, bytes, count);
    if (put > 0 && !s_filled.load() && isTheFile(descriptor) && !s_filled.exchange(true)) {
        const int kept = errno;
        fillTheDisk(next);
        errno = kept;
    }
    return put;
}
