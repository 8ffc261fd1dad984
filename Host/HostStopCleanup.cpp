#include "HostStopCleanup.h"

#include <signal.h>

#include <cerrno>

#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFSpawn.h"
#include "corefoundation/CFUnfinishedFile.h"

namespace host {

namespace {

void removeAndStop(int number)
{
    // A file being written over in place is finished first; the stop is taken then.
    if (CFHeldStops::holds(number))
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
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction before = {};
        if (::sigaction(number, nullptr, &before) != 0 || before.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = removeAndStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace host
