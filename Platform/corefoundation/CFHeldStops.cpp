#include "corefoundation/CFHeldStops.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

namespace {

// The holds under way, the stop ending the process and the first stop a hold put off, in one
// word, so that a handler and a hold that begins or ends on another thread see each other's
// step whole: a handler either holds its stop or ends the process, never both, and no hold
// begins once the process is ending.
//   bits 0-7: the stop held (0 while none); bits 8-15: the stop ending the process (0 while
//   none); bits 16 and up: the holds under way.
std::atomic<unsigned> s_stops{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "a handler reads and writes it");
static_assert(NSIG <= 0x100, "a signal's number fits in a byte");

constexpr unsigned kHeldStop = 0xFFu;
constexpr unsigned kEndingShift = 8;
constexpr unsigned kEndingStop = 0xFFu << kEndingShift;
constexpr unsigned kHoldShift = 16;
constexpr unsigned kOneHold = 1u << kHoldShift;

unsigned holdsIn(unsigned state)
{
    return state >> kHoldShift;
}

// A handler on another thread is ending the process by stop number: this thread, which may not
// change a byte now, takes the same stop, so that the process ends at once and by it. Should
// the stop not end the process here, the ending handler does it.
[[noreturn]] void endBy(int number)
{
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, number);
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    ::raise(number);
    for (;;)
        ::pause();
}

// The signals a fault of an instruction raises, which a process may also send.
constexpr int kFaults[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

} // namespace

bool CFHeldStops::isFault(int number, const siginfo_t* info)
{
    // A signal a process sent (kill, tgkill, sigqueue) carries a code of 0 or below; the
    // system's own for a fault, one above.
    for (const int fault : kFaults)
        if (number == fault)
            return info != nullptr && info->si_code > 0;
    return false;
}

sigset_t CFHeldStops::stops()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO})
        sigaddset(&set, number);
    // Blocked, a fault's signal that the thread's own instruction raises still ends the process
    // at once: only one sent by a process waits.
    for (const int number : kFaults)
        sigaddset(&set, number);
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGPWR
    sigaddset(&set, SIGPWR);
#endif
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        sigaddset(&set, number);
    return set;
}

CFHeldStops::CFHeldStops()
{
    const sigset_t held = stops();
    pthread_sigmask(SIG_BLOCK, &held, &before);
    unsigned state = s_stops.load(std::memory_order_acquire);
    while ((state & kEndingStop) == 0 &&
           !s_stops.compare_exchange_weak(state, state + kOneHold, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
    if ((state & kEndingStop) != 0)
        endBy(static_cast<int>((state & kEndingStop) >> kEndingShift));
}

CFHeldStops::~CFHeldStops()
{
    const int kept = errno;
    unsigned state = s_stops.load(std::memory_order_acquire);
    unsigned next = 0;
    do {
        next = state - kOneHold;
        // The last hold to go takes the stop held meanwhile.
        if (holdsIn(next) == 0)
            next &= ~kHeldStop;
    } while (!s_stops.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire));
    const int held = holdsIn(next) == 0 ? static_cast<int>(state & kHeldStop) : 0;
    // A stop sent to this thread meanwhile is taken here, once the mask is restored.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (held != 0)
        ::raise(held);
    errno = kept;
}

bool CFHeldStops::stopWaiting() const
{
    // Taken by another thread's handler, or sent to this thread (or to the process) and blocked
    // by the hold; one the thread blocked before the hold is not the hold's to raise.
    if ((s_stops.load(std::memory_order_acquire) & kHeldStop) != 0)
        return true;
    sigset_t waiting;
    if (::sigpending(&waiting) != 0)
        return false;
    const sigset_t held = stops();
    for (int number = 1; number < NSIG; ++number)
        if (sigismember(&held, number) == 1 && sigismember(&waiting, number) == 1 && sigismember(&before, number) == 0)
            return true;
    return false;
}

bool CFHeldStops::holds(int number)
{
    if (number <= 0 || number >= NSIG)
        return false;
    unsigned state = s_stops.load(std::memory_order_acquire);
    for (;;) {
        // Another stop already ends the process: this one too.
        if ((state & kEndingStop) != 0)
            return false;
        const bool held = holdsIn(state) != 0;
        // A stop already held ends the process once the writes are done; a second adds nothing.
        if (held && (state & kHeldStop) != 0)
            return true;
        const unsigned next = held ? state | static_cast<unsigned>(number)
                                   : state | (static_cast<unsigned>(number) << kEndingShift);
        if (s_stops.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return held;
    }
}
