#include "corefoundation/CFUnfinishedFile.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

enum UnfinishedSlotState { kUnfinishedSlotFree, kUnfinishedSlotFilling, kUnfinishedSlotArmed };

// The handler reads these while the program may be changing them, possibly on another thread:
// a name is read only once its slot says armed, which is set after the name is complete.
struct UnfinishedSlot {
    std::atomic<int> state{kUnfinishedSlotFree};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");

// A render's output, its state and the saves the plug-in's threads may make at once.
UnfinishedSlot unfinishedSlots[32];

} // namespace

void CFUnfinishedFile::arm(const std::string& path)
{
    disarm();
    if (path.empty() || path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < static_cast<int>(sizeof(unfinishedSlots) / sizeof(unfinishedSlots[0])); ++i) {
        int expected = kUnfinishedSlotFree;
        if (!unfinishedSlots[i].state.compare_exchange_strong(expected, kUnfinishedSlotFilling, std::memory_order_acq_rel))
            continue;
        std::memcpy(unfinishedSlots[i].path, path.c_str(), path.size() + 1);
        unfinishedSlots[i].state.store(kUnfinishedSlotArmed, std::memory_order_release);
        slot = i;
        return;
    }
}

void CFUnfinishedFile::disarm()
{
    if (slot >= 0)
        unfinishedSlots[slot].state.store(kUnfinishedSlotFree, std::memory_order_release);
    slot = -1;
}

void CFUnfinishedFile::removeAll()
{
    for (UnfinishedSlot& s : unfinishedSlots)
        if (s.state.load(std::memory_order_acquire) == kUnfinishedSlotArmed)
            ::unlink(s.path);
}
