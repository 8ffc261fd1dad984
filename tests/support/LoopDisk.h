#pragma once
// A file system of its own for a test: an image file in the test's folder, formatted, put on a
// free loop device and mounted on a folder, by the kernel or by a program in user space (FUSE);
// all of it undone when the disk goes, also when the test fails. Where the machine cannot (not
// root, no loop device or FUSE, a tool missing), why() says so for the test's skip.

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class LoopDisk {
public:
    // An image of the given size at image, formatted by format (a program and its options, the
    // image appended), mounted on folder (made) by mounter (a program and its options, the
    // device and the folder appended; "/usr/bin/mount -t TYPE" for the kernel's own).
    LoopDisk(const std::string& image, long megabytes, std::vector<std::string> format, std::vector<std::string> mounter,
             const std::string& folder)
        : folder(folder)
    {
        if (::geteuid() != 0) {
            reason = "a loop device and a mount need root";
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const int file = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool sized = file >= 0 && ::ftruncate(file, megabytes << 20) == 0;
        if (file >= 0)
            ::close(file);
        format.push_back(image);
        std::string device;
        if (!sized || error) {
            reason = "no image at " + image + ": " + std::strerror(errno);
        } else if (!run(format)) {
            reason = "cannot format the image with " + format.front();
        } else if (!run({"/usr/sbin/losetup", "--find", "--show", image}, &device) || device.empty()) {
            reason = "no free loop device";
        } else {
            loop = device;
            mounter.push_back(loop);
            mounter.push_back(folder);
            mount = mounter;
            if (!run(mounter))
                reason = "cannot mount it with " + mounter.front();
            else
                mounted = true;
        }
    }
    ~LoopDisk()
    {
        if (mounted && ::umount2(folder.c_str(), 0) != 0)
            ::umount2(folder.c_str(), MNT_DETACH);
        // A file system in user space may still hold the device: it goes when that lets go.
        if (!loop.empty())
            run({"/usr/sbin/losetup", "--detach", loop});
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool ok() const { return mounted; }
    // Unmounts the disk and mounts it again as it was first mounted (the file system then reads
    // what reached the image, as after a restart); false when it cannot.
    bool remount()
    {
        if (!mounted || ::umount2(folder.c_str(), 0) != 0)
            return false;
        mounted = run(mount);
        return mounted;
    }
    const std::string& why() const { return reason; }

private:
    // Runs a program (a path, or a name found on PATH), its standard output into out (its last line break cut) or
    // nowhere, its standard error nowhere; true when it exits 0.
    static bool run(const std::vector<std::string>& args, std::string* out = nullptr)
    {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int ends[2] = {-1, -1};
        if (out && ::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (out)
            posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (out) {
            ::close(ends[1]);
            char buffer[256];
            for (ssize_t got; started && (got = ::read(ends[0], buffer, sizeof(buffer))) > 0;)
                out->append(buffer, static_cast<size_t>(got));
            ::close(ends[0]);
            if (!out->empty() && out->back() == '\n')
                out->pop_back();
        }
        int status = 0;
        return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string folder, loop, reason;
    std::vector<std::string> mount; // the mounter with its device and folder
    bool mounted = false;
};

}  // namespace testsupport
