#pragma once
// A file system of its own for a test: an image file in the test's folder, formatted, put on a
// free loop device and mounted on a folder, by the kernel or by a program in user space (FUSE);
// all of it undone when the disk goes, also when the test fails. Where the machine cannot (not
// root, no loop device or FUSE, a tool missing), why() says so for the test's skip.
//
// Any program on the machine may make a mount namespace while the disk is mounted (a container,
// a sandboxed service, another test): it holds a copy of the mount, so the file system outlives
// the test's unmount, unseen, until that namespace ends, and the loop device with it. So every
// disk is formatted in a new file (one that went before at the same path may still be writing
// to the old one), and a file system is never taken to be gone once unmounted.

#include <fcntl.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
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
        : image(image), folder(folder), mounter(mounter)
    {
        if (::geteuid() != 0) {
            reason = "a loop device and a mount need root";
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        ::unlink(image.c_str());
        const int file = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool sized = file >= 0 && ::ftruncate(file, megabytes << 20) == 0;
        if (file >= 0)
            ::close(file);
        format.push_back(image);
        if (!sized || error)
            reason = "no image at " + image + ": " + std::strerror(errno);
        else if (!run(format))
            reason = "cannot format the image with " + format.front();
        else
            mounted = attach(image) && mountWith(mounter);
    }
    ~LoopDisk()
    {
        if (mounted && ::umount2(folder.c_str(), 0) != 0)
            ::umount2(folder.c_str(), MNT_DETACH);
        detach(loop);
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool ok() const { return mounted; }
    // Cuts the disk off and mounts what reached its image, as a restart would find it: unmounted,
    // the image copied (no byte written to it after that) onto a loop device of its own and
    // mounted there as the disk was. A mount of the disk's own device could give back its file
    // system as it was left, however it was stopped, where a namespace still holds it; so the
    // file system mounted is checked to be another. False when it cannot be so, why() saying why.
    bool remount()
    {
        if (!mounted || ::umount2(folder.c_str(), 0) != 0) {
            reason = "cannot unmount " + folder + ": " + std::strerror(errno);
            return false;
        }
        mounted = false;
        // The cut-off disk's device stays bound until the copy is mounted, which so cannot be
        // given its number.
        const std::string cutOff = std::exchange(loop, "");
        const std::string copy = image + ".again";
        ::unlink(copy.c_str());
        const bool copied = run({"/usr/bin/cp", "--reflink=auto", image, copy});
        std::vector<std::string> again = mounter;
        // XFS mounts no second file system of the same identity while the first lives on.
        if (kind == XFS_SUPER_MAGIC)
            again.insert(again.begin() + 1, {"-o", "nouuid"});
        const dev_t was = device;
        mounted = copied && attach(copy) && mountWith(again);
        detach(cutOff);
        if (!copied)
            reason = "cannot copy " + image;
        else if (mounted && device == was)
            reason = "the mount gave back the file system that was cut off";
        return mounted && device != was;
    }
    const std::string& why() const { return reason; }

private:
    // Puts a file on a free loop device; false, with the reason, when it cannot.
    bool attach(const std::string& file)
    {
        std::string device;
        if (!run({"/usr/sbin/losetup", "--find", "--show", file}, &device) || device.empty()) {
            reason = "no free loop device";
            return false;
        }
        loop = device;
        return true;
    }
    // Takes the loop device away; one still held (a file system in user space that has not let
    // go yet, a copy of the mount in another namespace) goes when the last holder lets go.
    static void detach(const std::string& device)
    {
        if (!device.empty())
            run({"/usr/sbin/losetup", "--detach", device});
    }
    // Mounts the loop device on the folder with a mounter, and notes which file system is there
    // while it still answers (once cut off it may not); false, with the reason, when it cannot.
    bool mountWith(std::vector<std::string> with)
    {
        with.push_back(loop);
        with.push_back(folder);
        if (!run(with)) {
            reason = "cannot mount it with " + with.front();
            return false;
        }
        struct stat is {};
        struct statfs what {};
        if (::stat(folder.c_str(), &is) == 0)
            device = is.st_dev;
        if (::statfs(folder.c_str(), &what) == 0)
            kind = static_cast<unsigned long>(what.f_type);
        return true;
    }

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

    std::string image, folder, loop, reason;
    std::vector<std::string> mounter; // the program and its options that mount the disk
    bool mounted = false;
    dev_t device = 0;       // the device number of the file system mounted
    unsigned long kind = 0; // and its type (statfs's number)
};

// A file read back whole from a disk: its bytes, or why they cannot be read (a disk's file
// system that was cut off fails every read), never a short file in place of an error.
struct ReadBack {
    std::string bytes;
    int error = 0; // the failed call's errno; 0 when the whole file was read

    explicit ReadBack(const std::string& file)
    {
        const int opened = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[1 << 16];
        ssize_t got = opened >= 0 ? 1 : -1;
        while (got > 0 && (got = ::read(opened, buffer, sizeof(buffer))) > 0)
            bytes.append(buffer, static_cast<size_t>(got));
        if (got < 0)
            error = errno;
        if (opened >= 0)
            ::close(opened);
    }
    bool absent() const { return error == ENOENT; }
    // "cannot read NAME: REASON", or "" when it was read.
    std::string failure(const std::string& name) const { return error ? "cannot read " + name + ": " + std::strerror(error) : ""; }
};

}  // namespace testsupport
