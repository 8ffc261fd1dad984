/*
 * Passes a plain function and its argument to a new pthread in a small heap record, and keeps the
 * handle for a later join. The started flag is set only after creation succeeds and cleared by the
 * join, so a second join returns false.
 */
#include "OTLib/base/OTThreadHelper.h"

#include <new>

namespace {

struct ThreadStart
{
    void (*function)(void*);
    void* argument;
};

void* runThread(void* start)
{
    // Copied and freed before the call, so the record does not outlive the start.
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.function(s.argument);
    return nullptr;
}

} // namespace

bool setVolatileInt(int volatile* target, int value)
{
    if (!target)
        return false;
    const int seen = *target;
    return __sync_bool_compare_and_swap(target, seen, value);
}

bool OTThreadHelper::startThread(void (*function)(void*), void* argument)
{
    if (!function)
        return false;
    auto* start = new (std::nothrow) ThreadStart{function, argument};
    if (!start)
        return false;
    pthread_t handle;
    if (pthread_create(&handle, nullptr, runThread, start) != 0)
    {
        // No thread took over the record.
        delete start;
        return false;
    }
    thread = handle;
    started = true;
    return true;
}

bool OTThreadHelper::joinThread()
{
    if (!started)
        return false;
    started = false;
    return pthread_join(thread, nullptr) == 0;
}

bool OTThreadHelper::setValue(int volatile* target, int value)
{
    return setVolatileInt(target, value);
}
