#pragma once
// Starts a worker thread running a plain function, and sets shared ints atomically.

#include <pthread.h>

// One compare-and-swap from the value just read to value; true when it took place (false
// when another thread changed the int in between).
bool setVolatileInt(int volatile* target, int value);

class OTThreadHelper
{
public:
    OTThreadHelper() = default;
    OTThreadHelper(const OTThreadHelper&) = delete;
    OTThreadHelper& operator=(const OTThreadHelper&) = delete;
    ~OTThreadHelper() = default;

    // Starts a thread with default attributes running function(argument); true on success.
    bool startThread(void (*function)(void*), void* argument);
    // Waits for the last started thread to end; false when none is running.
    bool joinThread();
    bool setValue(int volatile* target, int value);

private:
    pthread_t thread{};
    bool started = false;
};
