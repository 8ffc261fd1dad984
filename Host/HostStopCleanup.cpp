#include "HostStopCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFSpawn.h"
#include "corefoundation/CFUnfinishedFile.h"

namespace host {

namespace {

// The command's name for the line a stop's clean-up writes; null for none.
const char* s_command = nullptr;

// Set by the handler of a stop the command takes itself; lock-free, so that a handler may set it.
std::atomic<bool> s_stopTaken{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void writeText(const char* text)
{
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t put = ::write(STDERR_FILENO, text, left);
        if (put <= 0 && errno != EINTR)
            return;
        if (put > 0) {
            text += put;
            left -= static_cast<std::size_t>(put);
        }
    }
}

// A file (or folder) the clean-up could not remove, said as the command's other leftovers are,
// in plain writes: the handler may have cut anything short, stdio too.
void sayLeft(const char* shown, int reason)
{
    writeText("plexima-host");
    if (s_command) {
        writeText(" ");
        writeText(s_command);
    }
    writeText(": warning: '");
    writeText(shown);
    writeText("' was left behind: it was unfinished when the command was stopped and could not be removed (");
    const char* why = ::strerrordesc_np(reason);
    writeText(why ? why : "Unknown error");
    writeText(")\n");
}

void removeAndStop(int number, siginfo_t* info, void*)
{
    // A file being written over in place is finished first; the stop is taken then.
    if (!CFHeldStops::isFault(number, info) && CFHeldStops::holds(number))
        return;
    const int kept = errno;
    CFUnfinishedFile::removeAll(sayLeft);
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

void nameStoppedCommand(const char* command)
{
    s_command = command;
}

const char* stoppedCommand()
{
    return s_command;
}

void noteStopTaken()
{
    s_stopTaken.store(true);
}

bool stopTaken()
{
    return s_stopTaken.load();
}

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
