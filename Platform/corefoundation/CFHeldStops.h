#pragma once
// CFHeldStops: the stops held off while a file is written over in place (and while room is set
// aside in it for that), so that a stop ends the process with the old file as it was or the new
// one whole, never a cut one. The stops are the signals
// whose default action ends the process and that another process may send (see stops()); SIGKILL
// cannot be held. A fault's signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) is held
// when a process sent it; raised by the thread's own instruction failing, it ends the process at
// once, which no mask or handler can put off.
// While one lives, the stops are blocked on its thread; a stop that reaches another thread is
// held by that thread's handler when it asks holds() first. The last one to go raises the stop
// held meanwhile. A hold and a handler see each other in one atomic step: a stop that a handler
// took before the hold began (the process then ending by it) ends the process before the hold's
// first byte. A stop left to its default action on another thread is not held.

#include <csignal>

class CFHeldStops
{
public:
    // Blocks the stops on this thread. When a handler on another thread is already ending the
    // process by a stop, this thread takes that stop at once and the caller never resumes.
    CFHeldStops();
    ~CFHeldStops();
    CFHeldStops(const CFHeldStops&) = delete;
    CFHeldStops& operator=(const CFHeldStops&) = delete;

    // For a stop's handler, async-signal-safe: true when the stop (number) is held until the
    // writes under way end, the handler then returning at once; false when no write holds it,
    // the handler then ending the process by it (no write starts from then on).
    static bool holds(int number);
    // Whether a stop came since the hold began, which ends the process as the last hold goes: a
    // write not begun yet is better left undone, its file put back as it was.
    bool stopWaiting() const;

    // The stops: SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    // SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, the real-time signals and the
    // faults' signals. SIGXFSZ, which a write past the file size limit raises, is for the
    // program to ignore (the write then fails with EFBIG, as a full disk fails one).
    static sigset_t stops();
    // Whether a stop's handler was called for a fault of the interrupted instruction (a fault's
    // signal that no process sent): the process cannot go on, and the stop is never held.
    static bool isFault(int number, const siginfo_t* info);

private:
    sigset_t before;
};
