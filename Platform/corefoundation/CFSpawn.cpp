#include "corefoundation/CFSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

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
