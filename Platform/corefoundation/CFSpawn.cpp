#include "corefoundation/CFSpawn.h"

#include <fcntl.h>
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
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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
