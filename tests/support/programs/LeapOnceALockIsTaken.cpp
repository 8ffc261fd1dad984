// Loaded first into a program by a test (LD_PRELOAD): its monotonic clock leaps an hour ahead the
// first time a flock that may not wait finds the lock taken, so that whatever the program bounds
// that wait by has passed at its next look, with no test waiting that long; a later wait takes
// its own time.

#include <dlfcn.h>
#include <sys/file.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

using FlockCall = int (*)(int, int);
using ClockCall = int (*)(clockid_t, struct timespec*);

std::atomic<bool> g_leapt{false};

}  // namespace

extern "C" int flock(int descriptor, int operation)
{
    const auto next = reinterpret_cast<FlockCall>(::dlsym(RTLD_NEXT, "flock"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(descriptor, operation);
    if (result != 0 && errno == EWOULDBLOCK && (operation & LOCK_NB) != 0)
        g_leapt.store(true);
    return result;
}

extern "C" int clock_gettime(clockid_t clock, struct timespec* now)
{
    const auto next = reinterpret_cast<ClockCall>(::dlsym(RTLD_NEXT, "clock_gettime"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(clock, now);
    if (result == 0 && clock == CLOCK_MONOTONIC && g_leapt.load())
        now->tv_sec += 3600;
    return result;
}
