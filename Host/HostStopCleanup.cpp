#include "HostStopCleanup.h"

#include <signal.h>

#include <cerrno>

#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFSpawn.h"
#include "corefoundation/CFUnfinishedFile.h"

namespace host {

namespace {

void removeAndStop(int number, siginfo_t* info, void*)
{
    // A file being written over in place is finished first; the stop is taken then.
    if (!CFHeldStops::isFault(number, info) && CFHeldStops::holds(number))
        return;
    const int kept = errno;
    CFUnfinishedFile::removeAll();
    // A window's boxes and choosers go with it.
    CFSpawn::endDialogs();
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
    const sigset_t stops = CFHeldStops::stops();
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction before = {};
        if (sigismember(&stops, number) != 1 || ::sigaction(number, nullptr, &before) != 0 ||
            (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_sigaction = removeAndStop;
        action.sa_flags = SA_SIGINFO;
        // A second stop waits until the first has decided: held, or the end of the process.
        action.sa_mask = stops;
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace host
