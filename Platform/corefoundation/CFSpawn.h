#pragma once
// CFSpawn: starting the desktop's helper programs (the file chooser, notice boxes, the opener).
// A helper is started with an argument vector, never a shell, and its own chatter (GTK and dconf
// warnings, the opener's attempts) stays off the terminal: its standard output and error go to
// /dev/null unless the caller takes its standard output for an answer. A signal the program
// ignores for its own writes (SIGXFSZ, SIGPIPE) is at its default in the helper.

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
};
