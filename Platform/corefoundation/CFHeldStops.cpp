#include "corefoundation/CFHeldStops.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

namespace {

// The writes under way and the first stop one of them held (0 while none).
std::atomic<int> s_holders{0};
std::atomic<int> s_held{0};
static_assert(std::atomic<int>::is_always_lock_free, "a handler reads and writes them");

sigset_t stops()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, number);
    return set;
}

} // namespace

CFHeldStops::CFHeldStops()
{
    const sigset_t held = stops();
    pthread_sigmask(SIG_BLOCK, &held, &before);
    s_holders.fetch_add(1, std::memory_order_acq_rel);
}

CFHeldStops::~CFHeldStops()
{
    const int kept = errno;
    const bool last = s_holders.fetch_sub(1, std::memory_order_acq_rel) == 1;
    // A stop sent to this thread meanwhile is taken here, once the mask is restored.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const int held = last ? s_held.exchange(0, std::memory_order_acq_rel) : 0;
    if (held != 0)
        ::raise(held);
    errno = kept;
}

bool CFHeldStops::holds(int number)
{
    if (s_holders.load(std::memory_order_acquire) == 0)
        return false;
    int none = 0;
    s_held.compare_exchange_strong(none, number, std::memory_order_acq_rel);
    // The last write may have ended between the two looks: the stop is then taken now.
    return s_holders.load(std::memory_order_acquire) != 0 || s_held.exchange(0, std::memory_order_acq_rel) == 0;
}
