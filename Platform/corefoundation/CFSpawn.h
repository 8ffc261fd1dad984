#pragma once
// CFSpawn: starting the desktop's helper programs (the file chooser, notice boxes, the opener).
// A helper is started with an argument vector, never a shell, and its own chatter (GTK and dconf
// warnings, the opener's attempts) stays off the terminal: its standard output and error go to
// /dev/null unless the caller takes its standard output for an answer. A signal the program
// ignores for its own writes (SIGXFSZ, SIGPIPE) is at its default in the helper.
// The helpers that belong to a window (its file choosers and boxes, the dialogs) are known while
// they run, so that they end with it; the thread that waits for a dialog's answer can go on with
// its own work meanwhile (a window keeps drawing and hears its stops) and give the dialog up.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CFSpawn
{
public:
    // Starts args[0] (looked up on PATH when it has no "/") with the other arguments. Its standard
    // output goes to answerFd when that is not -1, else to /dev/null; its standard error always
    // goes to /dev/null. Returns 0 with the child's id in pid, or the system's reason.
    static int start(const std::vector<std::string>& args, pid_t& pid, int answerFd = -1);

    // Waits for the child to end, through interruptions; returns its wait status.
    static int wait(pid_t pid);

    // Waits for the child on a thread of its own, so that the caller goes on at once and the child
    // leaves no zombie; ended (when given) is then called on that thread with the wait status.
    static void reapInBackground(pid_t pid, std::function<void(int status)> ended = {});

    // ---- dialogs ----
    // Starts a dialog as start does; it counts among the open dialogs until it is waited for.
    static int startDialog(const std::vector<std::string>& args, pid_t& pid, int answerFd = -1);

    // What a thread does while it waits for a dialog's answer: called with the descriptor the
    // answer comes on, it does the thread's own work and returns once that descriptor may be
    // readable (or sooner, to be called again); false gives the dialog up.
    using DialogWait = std::function<bool(int answerDescriptor)>;
    // Installs the wait for the calling thread; empty: the thread just waits.
    static void setDialogWait(DialogWait wait);

    // Runs a dialog and waits for it to end; its standard output (at most maxOutput bytes kept)
    // is the answer. Returns 0 with the dialog's wait status, the system's reason when it could
    // not be started, or ECANCELED when the thread's wait gave it up (the dialog is then ended).
    static int runDialog(const std::vector<std::string>& args, std::string& answer, int& status,
                         size_t maxOutput = 1 << 20);

    // Whether the process is one of the open dialogs.
    static bool isOpenDialog(pid_t pid);

    // Ends every open dialog (SIGTERM); async-signal-safe.
    static void endDialogs();
};
