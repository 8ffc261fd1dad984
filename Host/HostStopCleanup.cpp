#include "HostStopCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

enum StopSlotState { kStopSlotFree, kStopSlotFilling, kStopSlotArmed };

// The handler reads these while the program may be changing them, possibly on another thread:
// a name is read only once its slot says armed, which is set after the name is complete.
struct StopSlot {
    std::atomic<int> state{kStopSlotFree};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");

StopSlot stopSlots[4];

void removeAndStop(int number)
{
    const int kept = errno;
    for (StopSlot& s : stopSlots)
        if (s.state.load(std::memory_order_acquire) == kStopSlotArmed)
            ::unlink(s.path);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(number, &fallback, nullptr);
    // Blocked until the handler returns, then delivered with its default action.
    ::raise(number);
    errno = kept;
}

}  // namespace

void removeUnfinishedFilesOnStop()
{
    for (const int number : {SIGINT, SIGTERM}) {
        struct sigaction before = {};
        if (::sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = removeAndStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

void RemovedOnStop::arm(const std::string& path)
{
    disarm();
    if (path.empty() || path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < static_cast<int>(sizeof(stopSlots) / sizeof(stopSlots[0])); ++i) {
        int expected = kStopSlotFree;
        if (!stopSlots[i].state.compare_exchange_strong(expected, kStopSlotFilling, std::memory_order_acq_rel))
            continue;
        std::memcpy(stopSlots[i].path, path.c_str(), path.size() + 1);
        stopSlots[i].state.store(kStopSlotArmed, std::memory_order_release);
        slot = i;
        return;
    }
}

void RemovedOnStop::disarm()
{
    if (slot >= 0)
        stopSlots[slot].state.store(kStopSlotFree, std::memory_order_release);
    slot = -1;
}

}  // namespace host
