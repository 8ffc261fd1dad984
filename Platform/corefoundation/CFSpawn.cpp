#include "corefoundation/CFSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// The open dialogs' ids (0: a free place). Plain atomics, so that a stop's handler can end them.
constexpr int kDialogPlaces = 64;
std::atomic<pid_t> openDialogs[kDialogPlaces];

void rememberDialog(pid_t pid)
{
    for (std::atomic<pid_t>& place : openDialogs) {
        pid_t free = 0;
        if (place.compare_exchange_strong(free, pid))
            return;
    }
}

void forgetDialog(pid_t pid)
{
    for (std::atomic<pid_t>& place : openDialogs) {
        pid_t mine = pid;
        if (place.compare_exchange_strong(mine, 0))
            return;
    }
}

CFSpawn::DialogWait& threadDialogWait()
{
    thread_local CFSpawn::DialogWait wait;
    return wait;
}

// Whether the child has ended; it stays a zombie for wait to reap.
bool hasEnded(pid_t pid)
{
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A dialog given up: asked to go, and made to when it does not within half a second.
void endDialog(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (hasEnded(pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
}

// Reads a dialog's answer to its end. False when the thread's wait gave the dialog up.
bool readAnswer(int descriptor, std::string& answer, size_t maxOutput)
{
    const CFSpawn::DialogWait& wait = threadDialogWait();
    char buffer[4096];
    for (;;) {
        pollfd ready = {descriptor, POLLIN, 0};
        const int count = poll(&ready, 1, wait ? 0 : -1);
        if (count <= 0) {
            if (count < 0 && errno != EINTR)
                return true;
            if (wait && !wait(descriptor))
                return false;
            continue;
        }
        const ssize_t n = read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (answer.size() < maxOutput)
            answer.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

int CFSpawn::start(const std::vector<std::string>& args, pid_t& pid, int answerFd)
{
    if (args.empty())
        return EINVAL;
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (answerFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, answerFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // What the program ignores for its own writes (a write past the file size limit, one into a
    // closed pipe, then fail instead of ending it) is the helper's to decide: it starts with the
    // defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

int CFSpawn::wait(pid_t pid)
{
    // Known ended (a zombie whose id no other process can take yet) before it is forgotten as a
    // dialog: ending the dialogs never reaches a stranger that took the id over.
    siginfo_t info = {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    forgetDialog(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void CFSpawn::reapInBackground(pid_t pid, std::function<void(int status)> ended)
{
    try {
        std::thread([pid, ended = std::move(ended)] {
            const int status = wait(pid);
            if (ended)
                ended(status);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread to spare the child stays a zombie until the process ends; the caller
        // must not wait for a box the user may leave open.
    }
}

int CFSpawn::startDialog(const std::vector<std::string>& args, pid_t& pid, int answerFd)
{
    const int result = start(args, pid, answerFd);
    if (result == 0)
        rememberDialog(pid);
    return result;
}

void CFSpawn::setDialogWait(DialogWait wait)
{
    threadDialogWait() = std::move(wait);
}

int CFSpawn::runDialog(const std::vector<std::string>& args, std::string& answer, int& status, size_t maxOutput)
{
    // Close-on-exec: a box or opener started meanwhile by another thread must not hold the write
    // end, or the answer would not end until that program does.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return errno;
    pid_t pid = 0;
    const int started = startDialog(args, pid, out[1]);
    close(out[1]);
    if (started != 0) {
        close(out[0]);
        return started;
    }
    const bool answered = readAnswer(out[0], answer, maxOutput);
    close(out[0]);
    if (!answered)
        endDialog(pid);
    status = wait(pid);
    return answered ? 0 : ECANCELED;
}

bool CFSpawn::isOpenDialog(pid_t pid)
{
    if (pid <= 0)
        return false;
    for (const std::atomic<pid_t>& place : openDialogs)
        if (place.load() == pid)
            return true;
    return false;
}

void CFSpawn::endDialogs()
{
    for (std::atomic<pid_t>& place : openDialogs) {
        const pid_t pid = place.load();
        if (pid > 0)
            kill(pid, SIGTERM);
    }
}
