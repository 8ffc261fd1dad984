#pragma once
// CFHeldStops: the stops (SIGINT, SIGTERM, SIGHUP, SIGQUIT) held off while a file is written
// over in place, so that a stop ends the process with the old file or the new one whole, never
// a cut one. While one lives, the stops are blocked on its thread; a stop that reaches another
// thread is held by that thread's handler when it asks holds() first. The last one to go takes
// the stops held meanwhile. A stop left to its default action on another thread is not held.

#include <csignal>

class CFHeldStops
{
public:
    CFHeldStops();
    ~CFHeldStops();
    CFHeldStops(const CFHeldStops&) = delete;
    CFHeldStops& operator=(const CFHeldStops&) = delete;

    // For a stop's handler, async-signal-safe: true when the stop (number) is held until the
    // write under way ends, the handler then returning at once; false when no write holds it.
    static bool holds(int number);

private:
    sigset_t before;
};
