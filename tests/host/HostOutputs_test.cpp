// plexima-host render's outputs as a user meets them: an output that is standard output gets
// the audio (or the state) alone while the status lines go to standard error; a reader that
// stops early ends the render with one line naming the write error; a replaced file keeps its
// permission bits; a state that cannot be written is refused with the system's reason; a
// render (or any whole-file save) stopped by a signal leaves no partial or temporary file; the
// longest names and leftovers of an earlier process stop no output; a user's rights are kept (a
// writable file in a folder they may not write is written in place, a read-only one is
// refused, and a stop while its room is set aside leaves it as it was); an output named by a descriptor is written through it, or refused when the caller
// did not open it; a standard stream the caller closed takes no file the render opens; no
// output takes the place of another, of an input or of the plug-in's own files, also under a
// name only a folder that folds case or drops the dots and spaces at a name's end takes as
// theirs, whatever each spelling shows, also from a working folder past the system's path limit,
// nor where such a folder cannot be asked (it takes no new entry, its path is near the system's
// limit) and its file system may fold them, while names no folder could take as one cost their
// folder no probe folder, a read-only folder is said to take nothing and one that cannot hold a
// name is said to, asked of the name alone too (exFAT's characters, a folder of ASCII names),
// before the render's work and the editor's window, and so is a folder that takes no new file of
// any name (no inode left, a quota, a full FAT root folder), with its own reason; a failed write
// is a name refused only where its folder takes a plain name; where a name made to ask a folder
// cannot be removed, it is said and no further name is made there (and the outputs are refused
// before the work where it cannot be renamed either), and a later command of the same user takes
// it up, also one run at the same time and after a stop as it asks, while another user's file
// under that name steers nothing; an asking keeps whole under its name an output another run
// wrote into the very file it made, puts no file back over a newer one where the disk renames
// only by replacing (saying where the older one stays), and puts back, or says, what a run killed
// as it asked left aside; runs of one user ask a folder one at a time, many at once and whatever their
// environments, a waiting one saying for whom (on btrfs too), for 60 seconds at most, a stop
// ending the wait, and one while it asks taking the lock's file with it, while neither a folder
// another user holds locked nor a stranger's lock where the user's locks would be holds anything
// up (that the runs are then not kept apart said once, with whose folder it is, or the folder on
// a full disk); a run with another user's HOME or a
// relative one makes nothing there; a name another process took away before its removal is
// removed; a long name a
// nearly full FAT root folder has no room for is said so wherever a short name still goes in; an
// output whose disk says it has less room than the output takes, in whole blocks, or none at all
// (through FUSE too), is refused before the work and the window; an output that fails
// after the work leaves
// the old files of both outputs as they were, also a state written in place that finds no room
// or passes the file size limit (a staged write in place holds its room until its commit, and
// gives it back when abandoned; one whose name another run takes away meanwhile is named again,
// beside a file that took the name since, or fails), and where its file system cannot hold that room through the copy
// (btrfs, overlayfs) its old bytes are kept whole aside meanwhile, put back or said where they
// are when another writer starves the copy, and refused before the work where no copy fits or
// the old bytes cannot be copied for a reason of the file's own, that reason named, and what such
// a write says of its old bytes stays off the line of another file; a save whose sync or close
// fails leaves no hidden file unsaid, and one whose sync fails once its new file took the old
// one's place says what became of it, the state still following OUT; a
// file a failed or stopped render cannot remove is said, a stop closing it first (no hidden
// file of FUSE's stays); an output something is mounted on, that may only be appended to or that
// is immutable is refused before the work with its reason, and so is a new one in an immutable folder, for root and the
// folder's owner alike; and in a folder that may only be added to, a file is written in place
// and a new one refused, nothing left behind there. A state whose MIDI map replaces the one
// learned says so, naming the map file it saved (never into another user's folder, which is
// said); one that may be a file the command reads or writes is not saved.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostAudioFile.h"
#include "HostInputFile.h"
#include "HostOutputFile.h"
#include "HostStopCleanup.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFSpawn.h"
#include "corefoundation/CFUnfinishedFile.h"
#include "host/HostProgramTest.h"
#include "support/FatRootFolder.h"
#include "support/FileMark.h"
#include "support/FolderListing.h"
#include "support/LoopDisk.h"

namespace {

namespace fs = std::filesystem;

using hosttest::NoCoreFiles;
using testsupport::FileMark;
using hosttest::Outcome;

// The signals a user stops a command with.
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text that end with the given one.
size_t linesEndingWith(const std::string& text, const std::string& end)
{
    size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        count += line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    return count;
}

// How a refusal of a name its folder cannot hold ends, after the name: the system's reason, the
// folder and what to do.
std::string unheldLine(int reason, const std::string& folder)
{
    return "': " + std::string(std::strerror(reason)) + " (its folder '" + folder +
           "' cannot hold that name: give it a name in UTF-8 without \\ : * ? \" < > | or control characters, in ASCII " +
           "alone where the folder takes no more, or write it to another folder)\n";
}

// A RIFF/WAVE header of 16-bit stereo at 44.1 kHz announcing dataBytes of samples.
std::string stereoHeader(uint32_t dataBytes)
{
    std::string w;
    auto word = [&w](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    w += "RIFF";
    word(36 + dataBytes, 4);
    w += "WAVEfmt ";
    for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{{16, 4}, {1, 2}, {2, 2}, {44100, 4}, {44100 * 4, 4}, {4, 2}, {16, 2}})
        word(value, bytes);
    w += "data";
    word(dataBytes, 4);
    return w;
}

// A MIDI map file as the plug-in writes it: controller 7 learned for parameter 9, or nothing.
std::string mapFile(bool learned)
{
    const float tempo = 120.0f, rate = 44100.0f;
    std::vector<uint32_t> words = {0, 16, 0, 0, 26101977, 102, 18467};
    std::memcpy(&words[2], &tempo, 4);
    std::memcpy(&words[3], &rate, 4);
    for (int i = 0; i < 128; ++i) {
        const bool controller = learned && i == 7;
        words.push_back(controller ? 1 : 0);
        if (controller)
            words.push_back(9);
        words.push_back(0);
    }
    words[0] = static_cast<uint32_t>(words.size());
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

// How long a test waits at most for what a command it runs says or does, or holds a lock for it:
// a guard against a hang, never a verdict.
constexpr auto kHangGuard = std::chrono::minutes(3);

// Why a test that gives the host places of locks of its own is skipped (see withOwnLockPlaces).
constexpr const char* kNoOwnLockPlaces = "gives the host a /run/user and a /tmp of its own, which needs root and a /run/user";

// A flock held on a file or folder by a child process, as the user given (another one needs
// root) and under the command's name given, from the moment it is made until it goes, or until
// kHangGuard has passed, so that a command that waits for it never waits for good.
class HeldLock {
public:
    HeldLock(const std::string& target, uid_t user, const char* name)
    {
        int ready[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        const int guard = static_cast<int>(std::chrono::milliseconds(kHangGuard).count());
        pid = ::fork();
        if (pid == 0) {
            // Only calls a forked child of a threaded process may make.
            ::close(release[1]);
            const bool asUser = user == ::geteuid() || (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
            const int held = asUser && ::prctl(PR_SET_NAME, name) == 0 ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0 || ::write(ready[1], "1", 1) != 1)
                ::_exit(1);
            struct pollfd wait = {release[0], POLLIN, 0};
            while (::poll(&wait, 1, guard) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char byte = 0;
        held = pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~HeldLock()
    {
        if (release[1] >= 0)
            ::close(release[1]);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    pid_t pid = -1;
    bool held = false;

private:
    int release[2] = {-1, -1};
};

// What a command reads from descriptor until a line ends (or, lineOnly false, until it closes),
// for kHangGuard at most.
std::string readFrom(int descriptor, bool lineOnly)
{
    const auto limit = std::chrono::steady_clock::now() + kHangGuard;
    std::string text;
    for (auto now = std::chrono::steady_clock::now(); now < limit; now = std::chrono::steady_clock::now()) {
        struct pollfd ready = {descriptor, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now).count();
        if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        char byte = 0;
        const ssize_t got = ::read(descriptor, &byte, 1);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (got == 1)
            text += byte;
        if (lineOnly && byte == '\n')
            break;
    }
    return text;
}

// The file of the user's lock on asking folder in the folder of locks given (made as the host
// makes it: the user's own, closed to others).
std::string userLockOn(const std::string& locks, const std::string& folder)
{
    struct stat asked {};
    if (::stat(folder.c_str(), &asked) != 0)
        return "";
    fs::create_directories(locks);
    fs::permissions(locks, fs::perms::owner_all);
    const std::string lock = locks + "/folder-" + std::to_string(major(asked.st_dev)) + "-" +
                             std::to_string(minor(asked.st_dev)) + "-" + std::to_string(asked.st_ino) + ".lock";
    std::ofstream{lock};
    return lock;
}

// The mounts a test makes, undone (in the reverse order) when it goes, before its disks go.
struct Mounts {
    std::vector<std::string> at;
    ~Mounts()
    {
        for (auto folder = at.rbegin(); folder != at.rend(); ++folder)
            ::umount2(folder->c_str(), MNT_DETACH);
    }
};

// Fills a disk to the last block the process may take with the file given: it grows in rounds,
// each synced, until one adds nothing (a file system gives back the room it kept for writes once
// they reach the disk). False when the disk still takes a block.
bool fillBlocks(const std::string& file)
{
    const int fill = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fill < 0)
        return false;
    const std::string block(1024, 'f');
    bool full = false;
    for (int round = 0; round < 10 && !full; ++round) {
        ssize_t added = 0;
        for (ssize_t put; (put = ::write(fill, block.data(), block.size())) > 0;)
            added += put;
        if (errno != ENOSPC || ::fsync(fill) != 0)
            break;
        full = added == 0;
    }
    ::close(fill);
    return full;
}

// Fills a disk (mounted at folder) to its last block, as another writer would, with a file
// "other-writer" (see fillBlocks).
void fillAsAnotherWriter(const std::string& folder)
{
    (void)fillBlocks(folder + "/other-writer");
}

// Fills a disk (mounted at folder) to its last block and its last inode: a file "fill" takes the
// blocks (see fillBlocks), then empty files take the inodes (those made before stay). False when
// the disk still takes a block or a new file.
bool fillBlocksAndInodes(const std::string& folder)
{
    const bool full = fillBlocks(folder + "/fill");
    for (int i = 0; full && i < 1000; ++i) {
        const int made = ::open((folder + "/inode" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made < 0)
            return errno == ENOSPC;
        ::close(made);
    }
    return false;
}

class HostOutputs : public hosttest::HostProgramTest {
protected:
    void TearDown() override
    {
        if (!mounted.empty())
            ::umount2(mounted.c_str(), MNT_DETACH);
        HostProgramTest::TearDown();
    }

    // The plug-in's default MIDI map in the private home.
    std::string mapPath() const { return path("home/Documents/Orvik Tone/Plexima/Midi Maps/Default.otm"); }

    // The later runs are nobody's when the test runs as root, whose rights pass over a file's
    // mode: the test's folder opened to it, its home and the folders named made its own.
    void runAsNobody(const std::vector<std::string>& own)
    {
        if (::geteuid() != 0)
            return;
        constexpr uid_t kNobody = 65534;
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        for (const std::string& name : own)
            ASSERT_EQ(::chown(path(name).c_str(), kNobody, kNobody), 0) << name;
        for (const auto& entry : fs::recursive_directory_iterator(path("home")))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        ASSERT_EQ(::chown(path("home").c_str(), kNobody, kNobody), 0);
    }

    void SetUp() override
    {
        HostProgramTest::SetUp();
        // A second of a sine: its render is larger than what a pipe holds.
        writeSine("in.wav", 1);
    }

    // The host runs as the user given (with its group), in the test's folder opened to it, with
    // a home of its own.
    void runAs(uid_t user)
    {
        const std::string id = std::to_string(user);
        launcher = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        for (const std::string& own : {path("home"), path("home/config")})
            ASSERT_EQ(::chown(own.c_str(), user, user), 0);
    }

    // The names in a folder that start with a dot: what a save would leave behind.
    static std::vector<std::string> hiddenEntries(const std::string& folder)
    {
        std::vector<std::string> hidden;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] == '.')
                hidden.push_back(entry.path().filename().string());
        return hidden;
    }

    // A command line run on a folder (in the test's): the command, then options as they are,
    // "in.wav" and "out.wav" the test's own files and every other name in the folder.
    std::vector<std::string> commandIn(const std::string& folder, const std::vector<std::string>& line) const
    {
        std::vector<std::string> args = {line[0]};
        for (size_t i = 1; i < line.size(); ++i) {
            const std::string& arg = line[i];
            args.push_back(arg.rfind("--", 0) == 0 ? arg : arg == "in.wav" || arg == "out.wav" ? path(arg) : path(folder + "/" + arg));
        }
        return args;
    }

    // The line of a command refusing an output: the option and its name in the folder ("OUT.wav
    // 'd/x.wav", the folder's path put before the name), then end.
    // A Latin-1 name as a line says it: its letters beyond ASCII are no UTF-8, written out.
    static std::string writtenOut(std::string name)
    {
        for (const auto& [raw, shown] : {std::pair<std::string, std::string>{"\xE9", "\\xe9"}, {"\xC9", "\\xc9"}})
            for (size_t at = name.find(raw); at != std::string::npos; at = name.find(raw, at + shown.size()))
                name.replace(at, raw.size(), shown);
        return name;
    }

    std::string refusalIn(const std::string& command, const std::string& folder, const std::string& refused,
                          const std::string& end) const
    {
        const size_t quote = refused.find('\'');
        return "plexima-host " + command + ": cannot write " + refused.substr(0, quote + 1) + path(folder + "/") +
               refused.substr(quote + 1) + end;
    }

    // A folder made below the test's, its path 4072 bytes long: the short names the tests give
    // in it stay within the system's limit of 4095 bytes, a probe folder's (27 with its slash)
    // would pass it.
    std::string deepFolder(const std::string& name) const
    {
        std::string folder = path(name);
        while (folder.size() + 201 < 4072)
            folder += "/" + std::string(200, 'x');
        folder += "/" + std::string(4072 - folder.size() - 1, 'y');
        fs::create_directories(folder);
        return folder;
    }

    // Runs the host (its outcome into outcome) and gives the names made in the folder meanwhile.
    std::vector<std::string> namesMadeIn(const std::string& folder, const std::vector<std::string>& args, Outcome& outcome)
    {
        std::vector<std::string> made;
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) {
            ADD_FAILURE() << "no watch on " << folder << ": " << std::strerror(errno);
            if (watch >= 0)
                ::close(watch);
            return made;
        }
        outcome = run(args);
        alignas(inotify_event) char events[1 << 16];
        for (ssize_t got; (got = ::read(watch, events, sizeof(events))) > 0;)
            for (const char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    made.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        ::close(watch);
        return made;
    }

    // What the same render gives into files of their own.
    void renderReference()
    {
        fs::create_directories(path("reference"));
        const Outcome outcome = run({"render", path("in.wav"), path("reference/out.wav"), "--save-state", path("reference/state")});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        referenceWav = fileBytes(path("reference/out.wav"));
        referenceState = fileBytes(path("reference/state"));
        ASSERT_EQ(referenceWav.rfind("RIFF", 0), 0u);
        ASSERT_GT(referenceWav.size(), size_t{1} << 17);
        ASSERT_FALSE(referenceState.empty());
    }

    // A long render into a folder of its own (OUT and --save-state), started and seen writing
    // its partial file: hours of silence held sparsely, so that it is far from done. The process id, or -1 with a
    // failure.
    pid_t startLongRender(const std::string& folder)
    {
        if (!fs::exists(path("long.wav"))) {
            const uint32_t dataBytes = 0xE0000000u;
            write("long.wav", stereoHeader(dataBytes));
            fs::resize_file(path("long.wav"), 44 + uint64_t{dataBytes});
        }
        fs::create_directories(folder);
        const pid_t pid = start({"render", path("long.wav"), folder + "/out.wav", "--save-state", folder + "/state"});
        if (pid <= 0) {
            ADD_FAILURE() << "the host did not start";
            return -1;
        }
        // The partial file, the folder's first entry, appears once the instance is ready
        // (seconds under the sanitizers).
        bool partial = false, ended = false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!partial && !ended && std::chrono::steady_clock::now() < limit) {
            partial = !fs::is_empty(folder);
            int status = 0;
            ended = !partial && ::waitpid(pid, &status, WNOHANG) == pid;
            if (!partial && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!partial) {
            ADD_FAILURE() << (ended ? "the render ended before its partial file was seen" : "no partial file within the limit");
            if (!ended)
                finish(::kill(pid, SIGKILL) == 0 ? pid : -1);
            return -1;
        }
        return pid;
    }

    // Runs a program that mounts a file system in user space at a folder of the test's (made) and
    // goes into the background once the mount is there, in place of the one mounted before;
    // false where it cannot.
    bool mountInUserSpace(std::vector<std::string> args, const std::string& at)
    {
        if (!mounted.empty() && ::umount2(mounted.c_str(), 0) != 0)
            return false;
        mounted.clear();
        fs::create_directories(at);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = -1;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        mounted = at;
        return true;
    }

#ifdef PLEXIMA_DOT_DROPPING_FOLDER
    // Mounts the folder that drops the dots and spaces at a name's end (its options before its
    // folders) over "backing" at "dropping"; false where FUSE cannot mount it.
    bool mountDroppingFolder(std::vector<std::string> args)
    {
        fs::create_directories(path("backing"));
        args.insert(args.begin(), PLEXIMA_DOT_DROPPING_FOLDER);
        args.push_back(path("backing"));
        args.push_back(path("dropping"));
        return mountInUserSpace(args, path("dropping"));
    }
#endif

    // A btrfs disk of 200 MiB (about its least), mounted at "btrfs" while it lives.
    std::unique_ptr<testsupport::LoopDisk> btrfsDisk() const
    {
        return std::make_unique<testsupport::LoopDisk>(path("btrfs.img"), 200,
                                                       std::vector<std::string>{"/usr/sbin/mkfs.btrfs", "-q", "-f"},
                                                       std::vector<std::string>{"/usr/bin/mount", "-t", "btrfs"}, path("btrfs"));
    }

    // An ext4 disk of 8 MiB with few inodes, mounted at "tiny" while it lives.
    std::unique_ptr<testsupport::LoopDisk> tinyDisk() const
    {
        return std::make_unique<testsupport::LoopDisk>(path("tiny.img"), 8,
                                                       std::vector<std::string>{"/usr/sbin/mkfs.ext4", "-q", "-F", "-N", "32"},
                                                       std::vector<std::string>{"/usr/bin/mount", "-t", "ext4"}, path("tiny"));
    }

    // The host runs with a /run/user and a /tmp of its own (a mount namespace of its own): "run"
    // and "tmp" in the test's folder, made, so that where it keeps the user's locks is the test's
    // alone. The options of env given ("--unset=NAME", "--chdir=FOLDER"), then its NAME=VALUE
    // entries, apply over the test's environment (HOME too). False where it cannot be so (it
    // needs root, and a /run/user).
    bool withOwnLockPlaces(const std::vector<std::string>& env = {})
    {
        if (::geteuid() != 0 || !fs::is_directory("/run/user"))
            return false;
        fs::create_directories(path("run"));
        fs::create_directories(path("tmp"));
        if (::chmod(path("tmp").c_str(), 01777) != 0)
            return false;
        // A tree that lies under /tmp (a clone made there) would be hidden by the host's own
        // /tmp: its top folder there is bound in at the same place first.
        const std::string here = fs::canonical(path("tmp")).string();
        const std::string top = here.rfind("/tmp/", 0) == 0 ? here.substr(0, here.find('/', 5)) : "";
        launcher = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                    "mount --rbind \"$0\" /run/user && { [ -z \"$2\" ] || { mkdir -p \"$1${2#/tmp}\" && "
                    "mount --bind \"$2\" \"$1${2#/tmp}\"; }; } && mount --rbind \"$1\" /tmp && shift 2 && exec \"$@\"",
                    path("run"), path("tmp"), top, "/usr/bin/env"};
        for (const bool options : {true, false})
            for (const std::string& entry : env)
                if ((entry[0] == '-') == options)
                    launcher.push_back(entry);
        return true;
    }

    // The runs started from now on (into .wav outputs) say on a FIFO the test reads from said
    // when each begins and ends asking a folder ("enter PID", "leave PID"), and are held still
    // after each begin until the test writes a byte to release (see CountTheAskings.cpp). Both
    // are open both ways, so that neither ends while runs come and go. False where they cannot be
    // made.
    bool heldStillAsTheyAsk(int& said, int& release)
    {
        const std::string log = path("askings.fifo"), go = path("go.fifo");
        if (::mkfifo(log.c_str(), 0600) != 0 || ::mkfifo(go.c_str(), 0600) != 0)
            return false;
        said = ::open(log.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        release = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
        environment = hosttest::preloading(PLEXIMA_COUNT_THE_ASKINGS);
        environment.insert(environment.end(),
                           {"PLEXIMA_TEST_ASKINGS_LOG=" + log, "PLEXIMA_TEST_ASKINGS_GO=" + go, "PLEXIMA_TEST_ASKING_ENDS=.wav"});
        return said >= 0 && release >= 0;
    }

    // Starts the host as start does, its standard error a pipe (a FIFO in the test's folder) that
    // the test reads from errors (see readFrom), which it closes: the process id, or -1.
    pid_t startWithErrorsOnAPipe(const std::vector<std::string>& args, int& errors)
    {
        const std::string fifo = path("errors.fifo");
        ::unlink(fifo.c_str());
        errors = ::mkfifo(fifo.c_str(), 0600) == 0 ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        descriptors = {hosttest::CallerDescriptor{2, fifo, O_WRONLY}};
        const pid_t pid = errors < 0 ? -1 : start(args);
        descriptors.clear();
        return pid;
    }

    // Starts the host as start does, held still at the points given (see PauseAfterARename.cpp:
    // "AFTER_MAKING=new.wav" and the like) through the FIFO NAME.pause in the test's folder (made),
    // its standard output and error into NAME.out and NAME.err: the process id, or -1.
    pid_t startPausing(const std::vector<std::string>& args, const std::string& name, const std::vector<std::string>& holds)
    {
        const std::string fifo = path(name + ".pause");
        if (!fs::exists(fifo) && ::mkfifo(fifo.c_str(), 0600) != 0)
            return -1;
        environment = hosttest::preloading(PLEXIMA_PAUSE_AFTER_A_RENAME);
        for (const std::string& hold : holds)
            environment.push_back("PLEXIMA_TEST_PAUSE_" + hold);
        environment.push_back("PLEXIMA_TEST_PAUSE_FIFO=" + fifo);
        descriptors = {hosttest::CallerDescriptor{1, path(name + ".out"), O_WRONLY | O_CREAT | O_TRUNC},
                       hosttest::CallerDescriptor{2, path(name + ".err"), O_WRONLY | O_CREAT | O_TRUNC}};
        const pid_t pid = start(args);
        environment.clear();
        descriptors.clear();
        return pid;
    }

    // Whether a started child ended (it stays unreaped for finish).
    static bool ended(pid_t pid)
    {
        siginfo_t info {};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }

    // Waits until the run started as NAME (see startPausing) is held, its mark then taken away
    // for its next hold: where it is held ("AFTER_MAKING" and the like), or empty where it ended
    // first.
    std::string heldAt(const std::string& name, pid_t pid) const
    {
        const std::string mark = path(name + ".pause.paused");
        const auto limit = std::chrono::steady_clock::now() + kHangGuard;
        std::string hold;
        // The mark is made before its hold is written into it.
        while ((hold = fileBytes(mark)).empty() && !ended(pid) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fs::remove(mark);
        return hold;
    }

    // Lets the run started as NAME (process pid) go on from where it is held; nothing where it
    // ended.
    void resume(const std::string& name, pid_t pid) const
    {
        const std::string fifo = path(name + ".pause");
        const auto limit = std::chrono::steady_clock::now() + kHangGuard;
        int go = -1;
        while ((go = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO && !ended(pid) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (go >= 0) {
            (void)!::write(go, "go", 2);
            ::close(go);
        }
    }

    // What the run started as NAME ended with, what it said on standard error as its outcome's err.
    Outcome finishPausing(const std::string& name, pid_t pid) const
    {
        Outcome outcome = finish(pid);
        outcome.out = fileBytes(path(name + ".out"));
        outcome.err = fileBytes(path(name + ".err"));
        return outcome;
    }

    std::string referenceWav, referenceState;
    std::string mounted;  // a bind mount the test made, undone in its teardown
};

TEST_F(HostOutputs, AnOutputThatIsStandardOutputGetsItsBytesAloneAndTheStatusGoesToStandardError)
{
    renderReference();
    struct Case {
        const char* name;
        std::string out, state;  // the render's OUT and --save-state
        bool piped;               // standard output a pipe the test reads, or the file "stdout"
        bool wantsState;          // standard output should carry the state, else the audio
    };
    const Case cases[] = {
        {"OUT /dev/stdout", "/dev/stdout", path("state"), true, false},
        {"OUT /proc/self/fd/1", "/proc/self/fd/1", path("state"), true, false},
        {"--save-state /dev/stdout", path("out.wav"), "/dev/stdout", true, true},
        {"OUT the file standard output is sent to", path("stdout"), path("state"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> args = {"render", path("in.wav"), c.out, "--save-state", c.state};
        const Outcome outcome = c.piped ? runIntoPipe(args) : run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string& expected = c.wantsState ? referenceState : referenceWav;
        EXPECT_EQ(outcome.out.size(), expected.size());
        EXPECT_TRUE(outcome.out == expected) << "standard output holds other bytes than the output alone";
        EXPECT_EQ(linesEndingWith(outcome.err, "  wrote " + c.out), 1u) << outcome.err;
        EXPECT_EQ(linesEndingWith(outcome.err, "  saved state " + c.state + " (" + std::to_string(referenceState.size()) + " bytes)"), 1u)
            << outcome.err;
    }
}

TEST_F(HostOutputs, AReaderThatStopsEarlyEndsTheRenderWithOneLineNamingTheWriteError)
{
    renderReference();
    const Outcome outcome = runIntoPipe({"render", path("in.wav"), "/dev/stdout"}, 1000);
    EXPECT_EQ(outcome.status, 1) << "128 + " << outcome.status - 128 << " would be a signal";
    EXPECT_EQ(outcome.out, referenceWav.substr(0, 1000));
    EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: could not write all of OUT.wav '/dev/stdout': Broken pipe"), 1u) << outcome.err;
    EXPECT_EQ(outcome.err.find("wrote"), std::string::npos) << outcome.err;
}

TEST_F(HostOutputs, AReplacedOutputKeepsItsPermissionBits)
{
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        const std::string files[] = {path("out.wav"), path("state")};
        for (const std::string& file : files) {
            std::ofstream(file) << "old";
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        }
        const Outcome outcome = run({"render", path("in.wav"), files[0], "--save-state", files[1]});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            struct stat replaced {};
            ASSERT_EQ(::stat(file.c_str(), &replaced), 0);
            EXPECT_NE(fileBytes(file), "old");
            EXPECT_EQ(replaced.st_mode & 07777, mode);
        }
    }
}

TEST_F(HostOutputs, AStateThatCannotBeWrittenIsRefusedWithTheSystemsReason)
{
    struct Case {
        std::string state;
        const char* reason;
    };
    const Case cases[] = {{path("in.wav/state"), "Not a directory"}, {path("missing/state"), "No such file or directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const Outcome outcome = run({"render", path("in.wav"), path("out.wav"), "--save-state", c.state});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: cannot write --save-state '" + c.state + "': " + c.reason), 1u)
            << outcome.err;
    }
}

TEST_F(HostOutputs, ARenderStoppedByAnyStopLeavesNoPartialOrTemporaryFile)
{
    // SIGQUIT's default action would leave a core file in the test's working folder.
    const NoCoreFiles noCore;
    for (const int number : hosttest::stopSignals()) {
        // A render takes SIGPIPE as a write error on its output, never as a stop.
        if (number == SIGPIPE || hosttest::sanitizerTakes(number))
            continue;
        SCOPED_TRACE(strsignal(number));
        const std::string folder = path("stop-" + std::to_string(number));
        const pid_t pid = startLongRender(folder);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, number), 0);
        const Outcome outcome = finish(pid);
        EXPECT_EQ(outcome.status, 128 + number) << "the exit status names the signal";
        for (const auto& entry : fs::directory_iterator(folder))
            ADD_FAILURE() << "left behind: " << entry.path().filename().string();
    }
}

TEST_F(HostOutputs, AStopInsideAWholeFileSaveTakesItsTemporaryFileWithIt)
{
    // The plug-in's MIDI map, saved as it goes, stopped while its bytes are on their way.
    const std::string folder = path("home/Midi Maps"), map = folder + "/Default.otm";
    fs::create_directories(folder);
    const NoCoreFiles noCore;
    for (const int number : hosttest::stopSignals()) {
        SCOPED_TRACE(strsignal(number));
        write("home/Midi Maps/Default.otm", "old");
        EXPECT_EXIT(
            {
                struct sigaction fallback = {};
                fallback.sa_handler = SIG_DFL;
                ::sigaction(number, &fallback, nullptr);
                host::removeUnfinishedFilesOnStop();
                CFAtomicFile save;
                // Stopped only once the temporary file is there beside the map.
                if (save.open(map.c_str()) && std::fputs("new", save.file()) >= 0 &&
                    std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 2)
                    ::raise(number);
                std::_Exit(3);
            },
            ::testing::KilledBySignal(number), "");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"Default.otm"});
        EXPECT_EQ(fileBytes(map), "old");
    }
}

TEST_F(HostOutputs, AStopTakesAnArmedFolderWithAllItHoldsButNothingItsLinksLeadTo)
{
    write("kept", "a file outside");
    fs::create_directories(path("outside"));
    write("outside/inner", "a file in a folder outside");
    for (const int number : kStops) {
        SCOPED_TRACE(strsignal(number));
        const std::string folder = path("armed");
        EXPECT_EXIT(
            {
                struct sigaction fallback = {};
                fallback.sa_handler = SIG_DFL;
                ::sigaction(number, &fallback, nullptr);
                host::removeUnfinishedFilesOnStop();
                fs::create_directories(folder + "/a/b/c");
                CFUnfinishedFile armed;
                armed.armFolder(folder);
                std::ofstream(folder + "/top") << "x";
                std::ofstream(folder + "/a/b/c/deep") << "x";
                for (int i = 0; i < 300; ++i)  // more than one reading of the folder holds
                    std::ofstream(folder + "/a/many-" + std::to_string(i)) << "x";
                fs::create_symlink(path("kept"), folder + "/a/link-to-file");
                fs::create_directory_symlink(path("outside"), folder + "/a/b/link-to-folder");
                ::raise(number);
                std::_Exit(3);
            },
            ::testing::KilledBySignal(number), "");
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(fileBytes(path("kept")), "a file outside");
        EXPECT_EQ(fileBytes(path("outside/inner")), "a file in a folder outside");
    }
}

TEST_F(HostOutputs, OutputsWithTheLongestNamesAreWritten)
{
    // 255 bytes each, the longest name a folder takes.
    const std::string out = std::string(251, 'o') + ".wav", state = std::string(255, 's');
    const Outcome outcome = run({"render", path("in.wav"), path(out), "--save-state", path(state)});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fileBytes(path(out)).rfind("RIFF", 0), 0u);
    EXPECT_FALSE(fileBytes(path(state)).empty());
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path().filename().string();
}

TEST_F(HostOutputs, FilesLeftByAnEarlierProcessOfTheSameIdStopNoSave)
{
    // A killed process's leftovers, named after the id this render gets.
    int release = -1;
    const pid_t pid = startHeld({"render", path("in.wav"), path("out.wav"), "--save-state", path("state")}, release);
    ASSERT_GT(pid, 0);
    std::vector<std::string> leftovers;
    for (const char* name : {"out.wav.partial-", "state.tmp-"})
        for (int n = 0; n < 64; ++n)
            leftovers.push_back(name + std::to_string(pid) + "-" + std::to_string(n));
    for (const std::string& leftover : leftovers)
        write(leftover, "leftover");
    ASSERT_EQ(::write(release, "g", 1), 1);
    ::close(release);
    const Outcome outcome = finish(pid);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fileBytes(path("out.wav")).rfind("RIFF", 0), 0u);
    EXPECT_FALSE(fileBytes(path("state")).empty());
    for (const std::string& leftover : leftovers)
        EXPECT_EQ(fileBytes(path(leftover)), "leftover") << leftover;
}

TEST_F(HostOutputs, AUsersWritableFileInAFolderTheyMayNotWriteIsWrittenInPlaceAndTheirReadOnlyFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the host as another user, which needs root";
    renderReference();
    // The host runs as nobody, in the test's folder opened to it; "locked" takes no new file.
    constexpr uid_t kNobody = 65534;
    launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    fs::create_directories(path("locked"));
    fs::create_directories(path("open"));
    for (const std::string& own : {path("open"), path("home"), path("home/config")})
        ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    for (const auto& [name, mode] : std::vector<std::pair<std::string, mode_t>>{
             {"locked/out.wav", 0644}, {"locked/state", 0644}, {"open/out.wav", 0444}, {"open/state", 0444}}) {
        write(name, "old");
        ASSERT_EQ(::chown(path(name).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
    }

    struct Case {
        const char* what;
        std::string out, state;
        // The message of a refusal (exit status 1), empty when both are written.
        std::string refusal;
    };
    const Case cases[] = {
        {"writable files in a folder that takes no new file", "locked/out.wav", "locked/state", ""},
        {"a read-only output", "open/out.wav", "open/new-state", "cannot write OUT.wav '" + path("open/out.wav") + "': Permission denied"},
        {"a read-only state", "open/new.wav", "open/state", "cannot write --save-state '" + path("open/state") + "': Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat before[2] {};
        ::stat(path(c.out).c_str(), &before[0]);
        ::stat(path(c.state).c_str(), &before[1]);
        const Outcome outcome = run({"render", path("in.wav"), path(c.out), "--save-state", path(c.state)});
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_TRUE(fileBytes(path(c.out)) == referenceWav);
            EXPECT_TRUE(fileBytes(path(c.state)) == referenceState);
            // In place: the same files, not new ones under their names.
            for (int f = 0; f < 2; ++f) {
                struct stat after {};
                ASSERT_EQ(::stat(path(f == 0 ? c.out : c.state).c_str(), &after), 0);
                EXPECT_EQ(after.st_ino, before[f].st_ino);
            }
        } else {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: " + c.refusal), 1u) << outcome.err;
        }
    }
    // The read-only files are as they were, and nothing else was left anywhere.
    EXPECT_EQ(fileBytes(path("open/out.wav")), "old");
    EXPECT_EQ(fileBytes(path("open/state")), "old");
    for (const char* folder : {"locked", "open"})
        for (const auto& entry : fs::directory_iterator(path(folder)))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path().string();
}

TEST_F(HostOutputs, AWriteInPlaceOnAFullDiskLeavesTheOldFileByteForByteAndOneThatFitsIsWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as another user, which needs root";
    // Eight seconds: 1.4 MB as 16-bit samples, 2.8 MB as float.
    writeSine("eight.wav", 8);
    const Outcome reference = run({"render", path("eight.wav"), path("eight-rendered.wav")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string rendered = fileBytes(path("eight-rendered.wav"));
    // A 2 MiB disk, its folder taking no new file from the user.
    const std::string disk = path("disk");
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    constexpr uid_t kNobody = 65534;
    runAs(kNobody);

    struct Case {
        const char* what;
        std::vector<std::string> args;  // after "render"
        std::string file;               // the file written in place
        bool fits;
    };
    const std::string out = disk + "/out.wav", song = disk + "/song.wav";
    const Case cases[] = {
        {"OUT larger than the disk's room", {path("eight.wav"), out, "--float"}, out, false},
        {"OUT = IN, larger than the disk's room", {song, song, "--float"}, song, false},
        {"OUT = IN, of the same size", {song, song}, song, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(disk.c_str(), 0755), 0);
        fs::remove(out);
        fs::remove(song);
        fs::copy_file(path("in.wav"), out);
        fs::copy_file(path("eight.wav"), song);
        for (const std::string& file : {out, song})
            ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(disk.c_str(), 0555), 0);
        const std::string before = fileBytes(c.file);
        struct stat was {};
        ASSERT_EQ(::stat(c.file.c_str(), &was), 0);
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = run(args);
        struct stat is {};
        ASSERT_EQ(::stat(c.file.c_str(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino) << "not written in place";
        if (c.fits) {
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_TRUE(fileBytes(c.file) == rendered);
        } else {
            // The disk says so: refused before the work.
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err.rfind("plexima-host render: cannot write OUT.wav '" + c.file +
                                            "': No space left on device (written over in place it takes ",
                                        0),
                      0u)
                << outcome.err;
            EXPECT_EQ(outcome.out, "") << "the work started";
            const std::string after = fileBytes(c.file);
            EXPECT_TRUE(after == before) << "the old file changed: " << after.size() << " bytes, " << before.size() << " before";
            EXPECT_TRUE(is.st_mtim.tv_sec == was.st_mtim.tv_sec && is.st_mtim.tv_nsec == was.st_mtim.tv_nsec)
                << "the modification time moved";
        }
        EXPECT_EQ(hiddenEntries(disk), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, AFileToBeWrittenInPlaceWhereNoRoomCanBeSetAsideIsRefusedBeforeTheWork)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as another user, which needs root";
    // A file system that sets no space aside, its folder taking no new file from the user.
    const std::string disk = path("no-room");
    fs::create_directories(disk);
    if (::mount("ramfs", disk.c_str(), "ramfs", MS_NOSUID | MS_NODEV, nullptr) != 0)
        GTEST_SKIP() << "no ramfs can be mounted here: " << std::strerror(errno);
    mounted = disk;
    ASSERT_EQ(::chmod(disk.c_str(), 0755), 0);
    constexpr uid_t kNobody = 65534;
    fs::create_directories(path("open"));
    ASSERT_EQ(::chown(path("open").c_str(), kNobody, kNobody), 0);
    for (const char* name : {"no-room/out.wav", "no-room/state"}) {
        write(name, "old");
        ASSERT_EQ(::chown(path(name).c_str(), kNobody, kNobody), 0);
    }
    runAs(kNobody);
    const std::string why =
        ": Operation not supported (it would be written over in place, and its file system sets no room aside for that)\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"render", path("in.wav"), path("no-room/out.wav")}, "plexima-host render: cannot write OUT.wav '" + path("no-room/out.wav") + "'" + why},
        {{"render", path("in.wav"), path("open/new.wav"), "--save-state", path("no-room/state")},
         "plexima-host render: cannot write --save-state '" + path("no-room/state") + "'" + why},
        {{"edit", "--save-state", path("no-room/state")}, "plexima-host edit: cannot write --save-state '" + path("no-room/state") + "'" + why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "") << "the work started";
        EXPECT_TRUE(fs::is_empty(path("open")));
        for (const char* name : {"no-room/out.wav", "no-room/state"})
            EXPECT_EQ(fileBytes(path(name)), "old") << name;
    }
}

// The disk another writer fills during a write in place (see fillTheDisk); empty once filled.
std::string g_diskToFill;

// Fills the disk at g_diskToFill to its last block, once (see fillBlocks).
void fillTheDisk()
{
    const std::string folder = std::exchange(g_diskToFill, std::string());
    if (!folder.empty())
        fillAsAnotherWriter(folder);
}

// Lowers the process's file size limit below a write in place's second piece, once (when set):
// neither the rest of the new bytes nor the old ones go in after that.
bool g_limitToLower = false;
void lowerTheFileSizeLimit()
{
    rlimit limit{};
    if (std::exchange(g_limitToLower, false) && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = 1 << 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// The path a line names after words, up to the next quote; empty where it names none.
std::string pathAfter(const std::string& line, const std::string& words)
{
    const size_t at = line.find(words);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + words.size();
    return line.substr(from, line.find('\'', from) - from);
}

// Where a line about a write in place that failed says the old bytes are kept, if not in place.
const std::string kKeptWhole = "its old bytes are kept whole in '";

TEST_F(HostOutputs, AWriteInPlaceThatAnotherWriterStarvesLeavesTheOldBytesWhereItsLineSays)
{
    // On btrfs, which puts every block written in a new place, and on overlayfs, which does not
    // say how it writes, the room set aside for a write over a file is only a proof that it was
    // free: another writer that fills the disk after the first piece cuts the copy. The old
    // bytes are then put back in the file, the room the cut copy took being free again; where
    // the file size limit keeps them out too, they are whole where the reason's words say.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts file systems, which needs root";
    const auto disk = btrfsDisk();
    const testsupport::LoopDisk& btrfs = *disk;
    // Overlayfs over a small tmpfs, its upper layer taking what is written.
    const std::string layers = path("layers");
    fs::create_directories(layers);
    const bool layered = ::mount("tmpfs", layers.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") == 0;
    Mounts unmount;
    bool overlaid = false;
    if (layered) {
        unmount.at.push_back(layers);
        for (const char* layer : {"lower", "upper", "work"})
            fs::create_directories(layers + "/" + layer);
        fs::create_directories(path("overlay"));
        const std::string options = "lowerdir=" + layers + "/lower,upperdir=" + layers + "/upper,workdir=" + layers + "/work";
        overlaid = ::mount("overlay", path("overlay").c_str(), "overlay", 0, options.c_str()) == 0;
        if (overlaid)
            unmount.at.push_back(path("overlay"));
    }
    if (!btrfs.ok() && !overlaid)
        GTEST_SKIP() << "neither btrfs (" << btrfs.why() << ") nor overlayfs here";
    // The copy of the old bytes stays in the test's folder.
    fs::create_directories(path("kept"));
    const char* const tmpWas = std::getenv("TMPDIR");
    const std::string tmpKept = tmpWas ? tmpWas : "";
    ::setenv("TMPDIR", path("kept").c_str(), 1);
    std::string old(1 << 20, '\0'), fresh(3 << 20, 'n');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>('a' + i % 23);
    struct Case {
        const char* what;
        std::string folder;
        bool ok;
        // The file size limit lowered after the first piece, as a test of a copy that cannot be
        // put back: the old bytes are then where the line says, never in the file.
        bool limited;
    };
    const Case cases[] = {
        {"btrfs", path("btrfs"), btrfs.ok(), false},
        {"overlayfs", path("overlay"), overlaid, false},
        {"btrfs, the file size limit lowered", path("btrfs"), btrfs.ok(), true},
    };
    for (const Case& c : cases) {
        if (!c.ok)
            continue;
        SCOPED_TRACE(c.what);
        const std::string& folder = c.folder;
        const std::string file = folder + "/o.wav";
        {
            std::ofstream(file, std::ios::binary) << old;
        }
        ::sync();
        std::FILE* from = std::tmpfile();
        ASSERT_TRUE(from && std::fwrite(fresh.data(), 1, fresh.size(), from) == fresh.size() && std::fflush(from) == 0);
        const int to = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(to, 0);
        rlimit limitWas{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limitWas), 0);
        const auto xfszWas = ::signal(SIGXFSZ, SIG_IGN);
        if (c.limited)
            g_limitToLower = true;
        else
            g_diskToFill = folder;
        CFAtomicFile::setInPlaceObserver(c.limited ? lowerTheFileSizeLimit : fillTheDisk);
        const bool written = CFAtomicFile::writeInPlace(fileno(from), to);
        const int reason = errno;
        const std::string line = std::strerror(reason) + CFAtomicFile::inPlaceNote();
        // What it said is its own: a later write that fails says its own reason alone.
        EXPECT_FALSE(CFAtomicFile::replaceWith(path("nothing"), path("nowhere/o.wav")));
        EXPECT_STREQ(CFAtomicFile::failureReason(), std::strerror(ENOENT));
        CFAtomicFile::setInPlaceObserver(nullptr);
        ::setrlimit(RLIMIT_FSIZE, &limitWas);
        ::signal(SIGXFSZ, xfszWas);
        ::close(to);
        std::fclose(from);
        EXPECT_TRUE(g_diskToFill.empty() && !g_limitToLower) << "the copy ended before its first piece";
        EXPECT_FALSE(written) << "the copy was not cut";
        EXPECT_EQ(reason, c.limited ? EFBIG : ENOSPC) << line;
        const std::string kept = pathAfter(line, kKeptWhole);
        EXPECT_EQ(kept.empty(), !c.limited) << line;
        // The old bytes are back in the file: the reason needs no words after it.
        if (!c.limited) {
            EXPECT_EQ(line, std::strerror(ENOSPC));
        }
        const std::string where = kept.empty() ? file : kept;
        const std::string there = fileBytes(where);
        EXPECT_TRUE(there == old) << "not the old bytes in " << where << " (" << line << "): " << there.size() << " bytes, "
                                  << std::count(there.begin(), there.end(), 'n') << " of them new";
        // A copy left whole says so by its mode, apart from one a SIGKILL cut while it was made.
        struct stat copy {};
        if (!kept.empty()) {
            EXPECT_TRUE(::stat(kept.c_str(), &copy) == 0 && (copy.st_mode & 07777) == S_IRUSR)
                << kept << " is not read-only: its mode is " << std::oct << (copy.st_mode & 07777);
        }
        // Nothing more is left than what the line names.
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(path("kept")))
            entries += entry.path().string() != kept;
        EXPECT_EQ(entries, 0u) << "a copy of the old bytes left unsaid";
        if (!kept.empty())
            fs::remove(kept);
        fs::remove(folder + "/other-writer");
        fs::remove(file);
    }
    if (tmpWas)
        ::setenv("TMPDIR", tmpKept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(HostOutputs, AnOutputWrittenInPlaceOnBtrfsKeepsItsOldBytesFromAnotherWriterOrIsRefusedBeforeTheWork)
{
    // In a folder of a btrfs disk that takes no new file from the user, an output is written
    // over in place, its old bytes kept meanwhile in the temporary folder: one that cannot take
    // them refuses the render before its work; another writer that fills the disk once the copy
    // has begun leaves the old bytes where the line says; and the temporary folder is left as it
    // was.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts file systems and runs the host as another user, which needs root";
    renderReference();
    const auto disk = btrfsDisk();
    const testsupport::LoopDisk& btrfs = *disk;
    if (!btrfs.ok())
        GTEST_SKIP() << "no btrfs disk here: " << btrfs.why();
    const std::string small = path("small-tmp");
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=1777") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    mounted = small;
    constexpr uid_t kNobody = 65534;
    const std::string folder = path("btrfs/d"), out = folder + "/o.wav";
    fs::create_directories(folder);
    fs::create_directories(path("roomy-tmp"));
    ASSERT_EQ(::chmod(path("roomy-tmp").c_str(), 01777), 0);
    const std::string old(300000, 'o');
    write("btrfs/d/o.wav", old);
    ASSERT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    runAs(kNobody);

    environment = {"TMPDIR=" + small};
    const Outcome refused = run({"render", path("in.wav"), out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "plexima-host render: cannot write OUT.wav '" + out +
                               "': No space left on device (it would be written over in place on a file system that cannot "
                               "hold the room for that, and no whole copy of its old bytes can be kept in '" +
                               small + "' meanwhile)\n");
    EXPECT_EQ(refused.out, "") << "the work started";
    EXPECT_TRUE(fileBytes(out) == old);

#ifdef PLEXIMA_FILL_THE_DISK_AFTER_A_WRITE
    fs::create_directories(path("btrfs/other"));
    ASSERT_EQ(::chmod(path("btrfs/other").c_str(), 0777), 0);
    const char* preloaded = std::getenv("LD_PRELOAD");
    const char* options = std::getenv("ASAN_OPTIONS");
    environment = {"TMPDIR=" + path("roomy-tmp"),
                   "LD_PRELOAD=" + std::string(PLEXIMA_FILL_THE_DISK_AFTER_A_WRITE) +
                       (preloaded && *preloaded ? ":" + std::string(preloaded) : ""),
                   "PLEXIMA_TEST_FILL_SUFFIX=/d/o.wav", "PLEXIMA_TEST_FILL_FILE=" + path("btrfs/other/fill"),
                   // A host built with AddressSanitizer would refuse a library loaded before its runtime.
                   "ASAN_OPTIONS=" + (options && *options ? std::string(options) + ":" : std::string()) +
                       "verify_asan_link_order=0"};
    const Outcome starved = run({"render", path("in.wav"), out});
    EXPECT_TRUE(fs::exists(path("btrfs/other/fill"))) << "no other writer came";
    EXPECT_EQ(starved.status, 1);
    const std::string line = "plexima-host render: could not write all of OUT.wav '" + out + "': No space left on device";
    const size_t said = starved.err.find(line);
    ASSERT_NE(said, std::string::npos) << starved.err;
    const std::string starvedLine = starved.err.substr(said, starved.err.find('\n', said) - said);
    const std::string kept = pathAfter(starvedLine, kKeptWhole);
    EXPECT_TRUE(fileBytes(kept.empty() ? out : kept) == old) << "the old bytes are not where the line says: " << starved.err;
    // Put back in the file, they need no words after the reason.
    if (kept.empty()) {
        EXPECT_EQ(starvedLine, line) << starved.err;
    }
    if (!kept.empty())
        fs::remove(kept);
    fs::remove(path("btrfs/other/fill"));
    ::sync();
#endif

    environment = {"TMPDIR=" + path("roomy-tmp")};
    const Outcome written = run({"render", path("in.wav"), out});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(fileBytes(out) == referenceWav);
    EXPECT_TRUE(fs::is_empty(path("roomy-tmp"))) << "the copy of the old bytes was left";
    EXPECT_TRUE(fs::is_empty(small));
    EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
}

TEST_F(HostOutputs, WhatAWriteInPlaceOnBtrfsSaysOfItsOldBytesStaysOffTheLineOfAnotherFile)
{
    // OUT written over in place on btrfs keeps a copy of its old bytes meanwhile; once written,
    // nothing of that is said on a later line of the run: the state's rename, failing after it,
    // is said with its own reason alone.
#ifndef PLEXIMA_FAIL_A_SYNC_OR_CLOSE
    GTEST_SKIP() << "no library to fail a rename with";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as another user, which needs root";
    renderReference();
    const auto disk = btrfsDisk();
    if (!disk->ok())
        GTEST_SKIP() << "no btrfs disk here: " << disk->why();
    constexpr uid_t kNobody = 65534;
    const std::string folder = path("btrfs/d"), out = folder + "/o.wav", state = path("st/x.state"), roomy = path("roomy-tmp");
    fs::create_directories(folder);
    fs::create_directories(path("st"));
    fs::create_directories(roomy);
    ASSERT_EQ(::chmod(roomy.c_str(), 01777), 0);
    write("btrfs/d/o.wav", std::string(300000, 'o'));
    write("st/x.state", "an old state");
    for (const std::string& own : {out, path("st"), state})
        ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    runAs(kNobody);
    environment = hosttest::preloading(PLEXIMA_FAIL_A_SYNC_OR_CLOSE);
    environment.insert(environment.end(), {"TMPDIR=" + roomy, "PLEXIMA_TEST_FAIL_CALL=rename", "PLEXIMA_TEST_FAIL_PREFIX=" + state});
    const Outcome outcome = run({"render", path("in.wav"), out, "--save-state", state});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host render: cannot write --save-state '" + state + "': Input/output error\n");
    EXPECT_TRUE(fileBytes(out) == referenceWav) << "OUT was not written in place";
    EXPECT_EQ(fileBytes(state), "an old state");
    EXPECT_TRUE(fs::is_empty(roomy)) << "the copy of the old bytes was left";
#endif
}

TEST_F(HostOutputs, AnOutputOnBtrfsWhoseOldBytesCannotBeCopiedIsRefusedBeforeTheWorkForItsOwnReason)
{
    // Where the old bytes of a file written over in place on btrfs cannot be copied aside for a
    // reason of the file's own (the user may not read it, it passes the file size limit, /proc,
    // through which a file open for writing only is read, is not mounted), the render is
    // refused before its work with that reason, the file as it was: the temporary folder, which
    // has room and rights, is not blamed. The write itself, asked all the same, says the same.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as another user, which needs root";
    const auto disk = btrfsDisk();
    if (!disk->ok())
        GTEST_SKIP() << "no btrfs disk here: " << disk->why();
    constexpr uid_t kNobody = 65534;
    const std::string folder = path("btrfs/d"), out = folder + "/o.wav", roomy = path("roomy-tmp");
    fs::create_directories(folder);
    fs::create_directories(roomy);
    ASSERT_EQ(::chmod(roomy.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    runAs(kNobody);
    const std::vector<std::string> asNobody = launcher;
    environment = {"TMPDIR=" + roomy};
    // The render's output takes 176444 bytes; the old file 300000.
    const std::string old(300000, 'o'), limit = "200000";
    const std::string inPlace = " (it would be written over in place on a file system that cannot hold the room for that, and ";
    const std::string unread = inPlace + "its old bytes cannot be read for a copy kept meanwhile";
    struct Case {
        const char* what;
        std::vector<std::string> before;  // what the host is started through before it runs as the user
        mode_t mode;
        int reason;
        std::string said;
    };
    const Case cases[] = {
        {"a file the user may not read", {}, 0200, EACCES, unread + ": this user may not read it)"},
        {"an old file past the file size limit", {"/usr/bin/prlimit", "--fsize=" + limit, "--"}, 0600, EFBIG,
         inPlace + "its old bytes pass the file size limit: no whole copy of them can be kept meanwhile)"},
        {"no /proc",
         {"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c", "umount -l /proc && exec \"$0\" \"$@\""},
         0600, ENOENT, unread + ": '/proc', through which a file open for writing only is read, is not mounted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's own runtime reads /proc at the end of every process: without it, it
        // fails there, whatever the host said.
        if (c.reason == ENOENT)
            continue;
#endif
        write("btrfs/d/o.wav", old);
        ASSERT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
        launcher = c.before;
        launcher.insert(launcher.end(), asNobody.begin(), asNobody.end());
        const Outcome refused = run({"render", path("in.wav"), out});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "plexima-host render: cannot write OUT.wav '" + out + "': " + std::strerror(c.reason) + c.said + "\n");
        EXPECT_EQ(refused.out, "") << "the work started";
        EXPECT_TRUE(fileBytes(out) == old);
        EXPECT_TRUE(fs::is_empty(roomy)) << "a copy of the old bytes was left";
    }

    // The write itself, asked all the same, says the same: past the limit, and as the user who
    // may not read the file (root may).
    for (const Case& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(std::string("the write itself: ") + c.what);
        write("btrfs/d/o.wav", old);
        ASSERT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
        EXPECT_EXIT(
            {
                ::setenv("TMPDIR", roomy.c_str(), 1);
                ::signal(SIGXFSZ, SIG_IGN);
                std::FILE* from = std::tmpfile();
                const std::string fresh(100000, 'n');
                rlimit lowered{};
                bool made = from && std::fwrite(fresh.data(), 1, fresh.size(), from) == fresh.size() && std::fflush(from) == 0 &&
                            ::getrlimit(RLIMIT_FSIZE, &lowered) == 0;
                lowered.rlim_cur = std::stoul(limit);
                if (c.reason == EFBIG)
                    made = made && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
                else
                    made = made && ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
                const int to = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
                const bool refused = made && to >= 0 && !CFAtomicFile::writeInPlace(fileno(from), to);
                std::_Exit(refused && errno == c.reason && CFAtomicFile::inPlaceNote() == c.said ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(fileBytes(out) == old);
        EXPECT_TRUE(fs::is_empty(roomy)) << "a copy of the old bytes was left";
    }
}

TEST_F(HostOutputs, AnOutputOnBtrfsWhoseCopyCannotBeMarkedReadOnlyInTheTemporaryFolderIsRefusedBeforeTheWork)
{
    // The copy of the old bytes kept while a file on btrfs is written over in place is made
    // read-only once whole: in a temporary folder on a disk that keeps no file modes (fusefat
    // refuses the mark, exFAT takes it and shows the file as every user's still) no copy could be
    // told whole, nor kept from the disk's other users, so the render is refused before its work,
    // with why, and nothing is left there.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts file systems, which needs root";
    const auto disk = btrfsDisk();
    if (!disk->ok())
        GTEST_SKIP() << "no btrfs disk here: " << disk->why();
    // Written in place: its folder may only be added to.
    fs::create_directories(path("btrfs/adding"));
    const FileMark appendOnly(path("btrfs/adding"), FS_APPEND_FL);
    if (!appendOnly.set)
        GTEST_SKIP() << "no folder can be marked append-only here";
    const std::string out = path("btrfs/adding/o.wav"), old(300000, 'o');
    struct Case {
        const char* what;
        std::vector<std::string> format, mounter;
        std::string folder;
        int reason;
    };
    const Case cases[] = {
        {"a FAT stick through fusefat", {"/usr/sbin/mkfs.fat", "-F", "16"}, {"/usr/bin/fusefat", "-o", "rw+"}, "stick", ENOSYS},
        {"exFAT through FUSE", {"/usr/sbin/mkfs.exfat"}, {"/usr/sbin/mount.exfat-fuse"}, "exfat", EOPNOTSUPP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::LoopDisk tmp(path(c.folder + ".img"), 16, c.format, c.mounter, path(c.folder));
        if (!tmp.ok()) {
            std::fprintf(stderr, "left out, %s: %s\n", c.what, tmp.why().c_str());
            continue;
        }
        write("btrfs/adding/o.wav", old);
        environment = {"TMPDIR=" + path(c.folder)};
        const Outcome refused = run({"render", path("in.wav"), out});
        environment.clear();
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "plexima-host render: cannot write OUT.wav '" + out + "': " + std::strerror(c.reason) +
                                   " (it would be written over in place on a file system that cannot hold the room for "
                                   "that, and a copy of its old bytes kept in '" + path(c.folder) +
                                   "' meanwhile cannot be made read-only there, as its disk keeps no file modes: set "
                                   "TMPDIR to a folder on a disk that keeps them)\n");
        EXPECT_EQ(refused.out, "") << "the work started";
        EXPECT_TRUE(fileBytes(out) == old);
        EXPECT_TRUE(fs::is_empty(path(c.folder))) << "a file was left in the temporary folder";
    }
}

TEST_F(HostOutputs, FilesOnADiskWithNoInodeLeftAreWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    renderReference();
    const std::string disk = path("no-inode");
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,nr_inodes=8") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    mounted = disk;
    for (const char* name : {"out.wav", "state"})
        write("no-inode/" + std::string(name), "old");
    struct stat before {};
    ASSERT_EQ(::stat((disk + "/out.wav").c_str(), &before), 0);
    // Every inode taken.
    for (int i = 0; i < 100; ++i)
        if (!std::ofstream(disk + "/filler" + std::to_string(i)))
            break;
    ASSERT_FALSE(std::ofstream(disk + "/one-more")) << "the disk still takes new files";
    const Outcome outcome = run({"render", path("in.wav"), disk + "/out.wav", "--save-state", disk + "/state"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fileBytes(disk + "/out.wav") == referenceWav);
    EXPECT_TRUE(fileBytes(disk + "/state") == referenceState);
    struct stat after {};
    ASSERT_EQ(::stat((disk + "/out.wav").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(HostOutputs, AWritePastTheFileSizeLimitIsRefusedWithItsReasonAndLeavesNoTemporaryFile)
{
    // The render's 16-bit output holds 176 kB; the settings a first use stores, some 5 kB.
    const std::string settings = path("home/config/com.orviktone.Plexima.prefs");
    struct Case {
        const char* limit;
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {"100000", {"render", path("in.wav"), path("out.wav")},
         "plexima-host render: could not write all of OUT.wav '" + path("out.wav") + "': File too large"},
        {"1000", {"content-folders"}, "plexima-host content-folders: cannot store the settings in '" + settings + "': File too large"},
        // The first use's settings and the output both past the limit.
        {"1000", {"render", path("in.wav"), path("out.wav")},
         "plexima-host render: could not write all of OUT.wav '" + path("out.wav") + "': File too large"},
        // A node's output takes shape in an unnamed staging file first: the limit stops that one.
        {"4064", {"render", path("in.wav"), "/dev/null", "--save-state", path("s.state")},
         "plexima-host render: could not write all of OUT.wav '/dev/null': File too large (in its staging copy, an unnamed file in "
         "/tmp where it takes shape before it goes there)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " under a limit of " + c.limit + " bytes");
        fs::remove_all(path("home"));
        fs::create_directories(path("home/config"));
        launcher = {"/usr/bin/prlimit", std::string("--fsize=") + c.limit, "--"};
        const Outcome outcome = run(c.args);
        launcher.clear();
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_EQ(linesEndingWith(outcome.err, c.said), 1u) << outcome.err;
        EXPECT_FALSE(fs::exists(path("out.wav")));
        EXPECT_EQ(hiddenEntries(root), std::vector<std::string>{});
        EXPECT_EQ(hiddenEntries(path("home/config")), std::vector<std::string>{});
    }

    // A write in place that the limit would cut (its new bytes made before the limit came down)
    // is refused before the first byte changes.
    const std::string old(1000, 'o'), fresh(300000, 'n');
    write("in-place.wav", old);
    EXPECT_EXIT(
        {
            ::signal(SIGXFSZ, SIG_IGN);
            std::FILE* from = std::tmpfile();
            const int to = ::open(path("in-place.wav").c_str(), O_WRONLY | O_CLOEXEC);
            rlimit limit{};
            const bool made = from && to >= 0 && std::fwrite(fresh.data(), 1, fresh.size(), from) == fresh.size() &&
                              std::fflush(from) == 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0;
            limit.rlim_cur = 100000;
            const bool refused = made && ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !CFAtomicFile::writeInPlace(fileno(from), to);
            std::_Exit(refused && errno == EFBIG ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string after = fileBytes(path("in-place.wav"));
    EXPECT_TRUE(after == old) << after.size() << " bytes, " << std::count(after.begin(), after.end(), 'n') << " of them new";
}

// Where the stop a test sends meets a write in place.
enum class StopSent {
    // Raised on the writing thread after the first piece is in the file.
    onTheWritingThread,
    // Sent to the process after the first piece, taken by a thread that blocks no stop.
    fromAnotherThread,
    // Taken by another thread's handler, which decides that the process ends by it, just before
    // the hold begins: the write starts while the handler has yet to end the process, which it
    // does once the write's first piece is in the file (or sooner).
    justBeforeTheHold,
};

// The stop a test sends during a write in place; the host's handler the last case wraps, and its
// pipes: the handler's word that the write may start, the write's word that its first piece is in.
int g_stopDuringCopy = 0;
struct sigaction g_hostsHandler = {};
int g_writeMayStart[2] = {-1, -1};
int g_firstPieceIn[2] = {-1, -1};

// The thread's mask with every stop blocked or unblocked.
void maskStops(int how)
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : hosttest::stopSignals())
        sigaddset(&stops, stop);
    ::pthread_sigmask(how, &stops, nullptr);
}

// The host's handler (the default action where there is none), then (the first time) the write
// let start and its first piece awaited before the handler returns, which ends the process.
void decideThenWaitForTheWrite(int number, siginfo_t* info, void* context)
{
    if ((g_hostsHandler.sa_flags & SA_SIGINFO) != 0) {
        g_hostsHandler.sa_sigaction(number, info, context);
    } else if (g_hostsHandler.sa_handler != SIG_DFL && g_hostsHandler.sa_handler != SIG_IGN) {
        g_hostsHandler.sa_handler(number);
    } else {
        // No handler of the host's: the default action ends the process once this one returns.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(number, &fallback, nullptr);
        ::raise(number);
    }
    if (std::exchange(g_stopDuringCopy, 0) == 0)
        return;
    char word = 1;
    if (::write(g_writeMayStart[1], &word, 1) == 1)
        (void)!::read(g_firstPieceIn[0], &word, 1);
}

// In a death test's child: the stop number taken by the host's handler, which a writer's
// observer then sends once (see the two below).
void stopAsTheHostTakesIt(int number)
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(number, &fallback, nullptr);
    host::removeUnfinishedFilesOnStop();
    g_stopDuringCopy = number;
}

// An observer that raises the stop on the writing thread.
void stopOnTheWritingThread()
{
    if (g_stopDuringCopy != 0)
        ::raise(std::exchange(g_stopDuringCopy, 0));
}

// An observer that sends the stop to the process from a thread that takes the stops, as one
// started before the write would.
void stopFromAnotherThread()
{
    std::thread([] {
        maskStops(SIG_UNBLOCK);
        if (g_stopDuringCopy != 0)
            ::kill(::getpid(), std::exchange(g_stopDuringCopy, 0));
    }).join();
}

// Writes the bytes fresh over the file in place, as a save that found its folder closed does.
void writeInPlace(const std::string& fresh, const std::string& file)
{
    std::FILE* from = std::tmpfile();
    const int to = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (from && to >= 0 && std::fwrite(fresh.data(), 1, fresh.size(), from) == fresh.size() && std::fflush(from) == 0)
        CFAtomicFile::writeInPlace(fileno(from), to);
}

TEST_F(HostOutputs, AStopDuringAWriteInPlaceEndsTheProcessWithTheNewFileWhole)
{
    // The default action of SIGQUIT, SIGABRT, SIGXCPU and the faults' signals would leave a core
    // file in the test's working folder.
    const NoCoreFiles noCore;
    const std::string file = path("in-place.wav");
    write("in-place.wav", "old");
    const int probe = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    const bool setsAside = probe >= 0 && ::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    ::close(probe);
    if (!setsAside)
        GTEST_SKIP() << "the test's file system sets no space aside, and no write in place starts on it";
    // Several pieces of the copy each; the new file longer than the old, then shorter.
    const std::string contents[][2] = {{std::string(100000, 'o'), std::string(300000, 'n')},
                                       {std::string(300000, 'o'), std::string(150000, 'n')}};
    const char* const sent[] = {"on the writing thread", "from another thread", "just before the hold"};
    for (const int number : hosttest::stopSignals()) {
        for (const StopSent way : {StopSent::onTheWritingThread, StopSent::fromAnotherThread, StopSent::justBeforeTheHold}) {
            const std::string& old = contents[static_cast<int>(way) % 2][0];
            const std::string& fresh = contents[static_cast<int>(way) % 2][1];
            SCOPED_TRACE(::testing::Message() << strsignal(number) << ", sent " << sent[static_cast<int>(way)]);
            write("in-place.wav", old);
            EXPECT_EXIT(
                {
                    stopAsTheHostTakesIt(number);
                    // Once, after the first piece is in the file.
                    if (way == StopSent::fromAnotherThread)
                        CFAtomicFile::setInPlaceObserver(stopFromAnotherThread);
                    else if (way == StopSent::onTheWritingThread)
                        CFAtomicFile::setInPlaceObserver(stopOnTheWritingThread);
                    if (way == StopSent::justBeforeTheHold) {
                        // The stop goes to a thread of its own, whose handler waits for the write.
                        ::sigaction(number, nullptr, &g_hostsHandler);
                        struct sigaction wrapped = g_hostsHandler;
                        wrapped.sa_sigaction = decideThenWaitForTheWrite;
                        wrapped.sa_flags |= SA_SIGINFO;
                        if (::pipe(g_writeMayStart) != 0 || ::pipe(g_firstPieceIn) != 0 ||
                            ::sigaction(number, &wrapped, nullptr) != 0)
                            std::_Exit(4);
                        maskStops(SIG_BLOCK);
                        std::thread([] {
                            maskStops(SIG_UNBLOCK);
                            for (;;)
                                ::pause();
                        }).detach();
                        CFAtomicFile::setInPlaceObserver([] {
                            char word = 1;
                            if (::write(g_firstPieceIn[1], &word, 1) == 1)
                                for (;;)
                                    ::pause();
                        });
                        char word = 0;
                        if (::kill(::getpid(), number) != 0 || ::read(g_writeMayStart[0], &word, 1) != 1)
                            std::_Exit(4);
                    }
                    writeInPlace(fresh, file);
                    std::_Exit(3);
                },
                ::testing::KilledBySignal(number), "");
            // The window's stop ends the process before the first byte changes.
            const std::string after = fileBytes(file);
            EXPECT_TRUE(after == (way == StopSent::justBeforeTheHold ? old : fresh))
                << after.size() << " bytes, " << std::count(after.begin(), after.end(), 'n') << " of them new";
        }
    }
}

TEST_F(HostOutputs, AStopDuringAWriteInPlaceOnBtrfsEndsWithTheNewFileWholeAndNoCopyOfTheOldLeft)
{
    // Where the old bytes are kept aside during the copy, a stop still waits for the new file to
    // be whole, and the copy of the old bytes goes before the process ends.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    const NoCoreFiles noCore;
    const auto disk = btrfsDisk();
    const testsupport::LoopDisk& btrfs = *disk;
    if (!btrfs.ok())
        GTEST_SKIP() << "no btrfs disk here: " << btrfs.why();
    fs::create_directories(path("kept"));
    const std::string file = path("btrfs/in-place.wav"), old(300000, 'o'), fresh(500000, 'n');
    for (const int number : kStops) {
        for (const StopSent way : {StopSent::onTheWritingThread, StopSent::fromAnotherThread}) {
            SCOPED_TRACE(::testing::Message() << strsignal(number)
                                              << (way == StopSent::onTheWritingThread ? ", on the writing thread" : ", from another thread"));
            write("btrfs/in-place.wav", old);
            EXPECT_EXIT(
                {
                    stopAsTheHostTakesIt(number);
                    ::setenv("TMPDIR", path("kept").c_str(), 1);
                    CFAtomicFile::setInPlaceObserver(way == StopSent::fromAnotherThread ? stopFromAnotherThread
                                                                                        : stopOnTheWritingThread);
                    writeInPlace(fresh, file);
                    std::_Exit(3);
                },
                ::testing::KilledBySignal(number), "");
            const std::string after = fileBytes(file);
            EXPECT_TRUE(after == fresh) << after.size() << " bytes, " << std::count(after.begin(), after.end(), 'n') << " of them new";
            EXPECT_TRUE(fs::is_empty(path("kept"))) << "a copy of the old bytes was left";
        }
    }
}

TEST_F(HostOutputs, AStopWhileRoomIsSetAsideForAWriteInPlaceLeavesTheFileAsItWas)
{
    // The default action of SIGQUIT would leave a core file in the test's working folder.
    const NoCoreFiles noCore;
    // A file in a folder that may only be added to: written in place, for root too.
    fs::create_directories(path("added-to"));
    const std::string file = path("added-to/in-place.wav"), old(100000, 'o'), fresh(600000, 'n');
    const struct timespec longAgo[2] = {{978307200, 0}, {978307200, 0}};
    const int probe = ::open(path("probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool setsAside = probe >= 0 && ::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    ::close(probe);
    fs::remove(path("probe"));
    if (!setsAside)
        GTEST_SKIP() << "the test's file system sets no space aside, and no write in place starts on it";
    const FileMark addedTo(path("added-to"), FS_APPEND_FL);
    if (!addedTo.set)
        GTEST_SKIP() << "the test's file system marks no folder append-only";
    // The check before the work (a block at the file's start), and the write's own setting
    // aside of its new size, past the old end.
    enum class Room { Checked, SetAsideForTheWrite };
    for (const int number : kStops) {
        for (const Room room : {Room::Checked, Room::SetAsideForTheWrite}) {
            for (const StopSent way : {StopSent::onTheWritingThread, StopSent::fromAnotherThread}) {
                SCOPED_TRACE(::testing::Message() << strsignal(number) << (room == Room::Checked ? ", checked" : ", set aside")
                                                  << (way == StopSent::onTheWritingThread ? ", on the writing thread" : ", from another thread"));
                write("added-to/in-place.wav", old);
                ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), longAgo, 0), 0);
                struct stat was {};
                ASSERT_EQ(::stat(file.c_str(), &was), 0);
                EXPECT_EXIT(
                    {
                        stopAsTheHostTakesIt(number);
                        CFAtomicFile::setRoomObserver(way == StopSent::fromAnotherThread ? stopFromAnotherThread
                                                                                         : stopOnTheWritingThread);
                        if (room == Room::Checked)
                            CFAtomicFile::inPlaceWritePossible(file);
                        else
                            writeInPlace(fresh, file);
                        std::_Exit(3);
                    },
                    ::testing::KilledBySignal(number), "");
                struct stat is {};
                ASSERT_EQ(::stat(file.c_str(), &is), 0);
                EXPECT_TRUE(fileBytes(file) == old) << "the old bytes changed";
                EXPECT_EQ(is.st_size, was.st_size);
                EXPECT_EQ(is.st_blocks, was.st_blocks) << "room left set aside past the end";
                EXPECT_TRUE(is.st_mtim.tv_sec == was.st_mtim.tv_sec && is.st_mtim.tv_nsec == was.st_mtim.tv_nsec)
                    << "the modification time moved to " << is.st_mtim.tv_sec;
            }
        }
    }
}

TEST_F(HostOutputs, AWritableFileOfAnotherUserInAStickyFolderIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the host as another user, which needs root";
    renderReference();
    // /tmp's rights: anyone creates files, but only a file's owner renames over it.
    const std::string sticky = path("sticky");
    fs::create_directories(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    constexpr uid_t kNobody = 65534;
    for (const char* name : {"sticky/out.wav", "sticky/state"}) {
        write(name, "old");
        ASSERT_EQ(::chown(path(name).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(path(name).c_str(), 0666), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path("sticky/out.wav").c_str(), &before), 0);
    runAs(65533);
    const Outcome outcome = run({"render", path("in.wav"), path("sticky/out.wav"), "--save-state", path("sticky/state")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fileBytes(path("sticky/out.wav")) == referenceWav);
    EXPECT_TRUE(fileBytes(path("sticky/state")) == referenceState);
    struct stat after {};
    ASSERT_EQ(::stat(path("sticky/out.wav").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(hiddenEntries(sticky), std::vector<std::string>{});
}

TEST_F(HostOutputs, AnOutputNamedByADescriptorIsWrittenThroughItAndOneTheCallerDidNotOpenIsRefused)
{
    renderReference();
    const std::string song = path("song.wav");
    fs::copy_file(path("in.wav"), song);
    const std::string input = fileBytes(song);
    ASSERT_EQ(::symlink("/dev/fd/3", path("fd3-link").c_str()), 0);
    using hosttest::CallerDescriptor;
    const CallerDescriptor closed3{3, ""}, closedOut{1, ""};
    const CallerDescriptor onFile{3, path("fd3"), O_WRONLY | O_CREAT | O_TRUNC};
    const CallerDescriptor onLog{1, path("log"), O_WRONLY | O_APPEND};
    struct Case {
        const char* name;
        std::string out, state;  // OUT, and --save-state unless empty
        CallerDescriptor descriptor;
        int refused;             // the descriptor refused, or -1
        std::string file, before; // the file the descriptor is on and what it holds before
        bool wantsState;          // the file then holds before and the state, else the audio
    };
    const std::string earlier = "earlier lines of the log\n";
    const Case cases[] = {
        {"OUT /dev/fd/3, not open", "/dev/fd/3", "", closed3, 3, "", "", false},
        {"OUT /proc/self/fd/3, not open", "/proc/self/fd/3", "", closed3, 3, "", "", false},
        {"OUT a link to /dev/fd/3, not open", path("fd3-link"), "", closed3, 3, "", "", false},
        {"--save-state /dev/fd/3, not open", path("out.wav"), "/dev/fd/3", closed3, 3, "", "", false},
        {"OUT /dev/stdout, standard output closed", "/dev/stdout", "", closedOut, 1, "", "", false},
        {"OUT /dev/fd/3 onto a file", "/dev/fd/3", "", onFile, -1, path("fd3"), "", false},
        {"--save-state /dev/fd/3 onto a file", path("out.wav"), "/dev/fd/3", onFile, -1, path("fd3"), "", true},
        {"OUT /dev/stdout appended to a log", "/dev/stdout", "", onLog, -1, path("log"), earlier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& file : {path("out.wav"), path("fd3"), path("log")})
            fs::remove(file);
        if (!c.before.empty())
            std::ofstream(c.file, std::ios::binary) << c.before;
        std::vector<std::string> args = {"render", song, c.out};
        if (!c.state.empty())
            args.insert(args.end(), {"--save-state", c.state});
        descriptors = {c.descriptor};
        const Outcome outcome = run(args);
        EXPECT_TRUE(fileBytes(song) == input) << "the input changed";
        if (c.refused >= 0) {
            EXPECT_EQ(outcome.status, 1);
            const std::string named = c.state.empty() ? c.out : c.state;
            EXPECT_EQ(outcome.err, "plexima-host render: '" + named + "' names descriptor " + std::to_string(c.refused) +
                                       ", which the caller did not open\n");
            EXPECT_FALSE(fs::exists(path("out.wav")));
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string written = fileBytes(c.file);
        EXPECT_TRUE(written == c.before + (c.wantsState ? referenceState : referenceWav))
            << written.size() << " bytes in " << c.file;
    }

    // The editor's --save-state is refused before its window opens.
    descriptors = {closed3};
    const Outcome edit = run({"edit", "--save-state", "/dev/fd/3"});
    EXPECT_EQ(edit.status, 1);
    EXPECT_EQ(edit.err, "plexima-host edit: '/dev/fd/3' names descriptor 3, which the caller did not open\n");

    // Every other file written whole (library saves, preferences) goes through the same writer:
    // a descriptor open onto a log for appending gets the bytes after the log's own.
    std::ofstream(path("appended"), std::ios::binary) << earlier;
    const int log = ::open(path("appended").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    struct stat before {}, after {};
    ASSERT_EQ(::fstat(log, &before), 0);
    const std::string payload = "the bytes of a library save";
    EXPECT_TRUE(CFAtomicFile::writeWhole(("/dev/fd/" + std::to_string(log)).c_str(), payload.data(), payload.size()));
    ::close(log);
    ASSERT_EQ(::stat(path("appended").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(fileBytes(path("appended")), earlier + payload);
}

TEST_F(HostOutputs, AStandardStreamTheCallerClosedTakesNoFileAndTheRenderStaysTheSame)
{
    renderReference();
    const std::vector<int> closings[] = {{2}, {0, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : closings) {
        std::string name = "closed";
        descriptors.clear();
        for (const int number : closed) {
            name += " " + std::to_string(number);
            descriptors.push_back({number, ""});
        }
        SCOPED_TRACE(name);
        fs::remove(path("out.wav"));
        const Outcome outcome = run({"render", path("in.wav"), path("out.wav")});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(fileBytes(path("out.wav")) == referenceWav) << "the output differs from a render with every stream open";
        // Looked at while it writes: each stream the caller closed is /dev/null, never a file
        // the render opened (the progress text would go into it).
        const pid_t pid = startLongRender(path("long-" + std::to_string(closed.size())));
        ASSERT_GT(pid, 0);
        for (const int number : closed) {
            const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(number);
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(link, error).string(), "/dev/null") << "descriptor " << number;
        }
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(finish(pid).status, 128 + SIGTERM);
    }
}

TEST_F(HostOutputs, NoOutputTakesThePlaceOfAnotherOrOfAnInputButAWavRenderedInPlaceAndAStateSavedOverItself)
{
    renderReference();
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after "render", names in the case's folder
        bool refused;
        const char* rendered;  // a file that then holds the render, or nothing
    };
    const Case cases[] = {
        {"two outputs not there yet", {"song.wav", "same.wav", "--save-state", "same.wav"}, true, nullptr},
        {"an output and a link to it", {"song.wav", "out.wav", "--save-state", "out-link"}, true, nullptr},
        {"the state over the input", {"song.wav", "out.wav", "--save-state", "song.wav"}, true, nullptr},
        {"the state over a symbolic link to the input", {"song.wav", "out.wav", "--save-state", "sym.wav"}, true, nullptr},
        {"the state over a hard link to the input", {"song.wav", "out.wav", "--save-state", "hard.wav"}, true, nullptr},
        {"OUT over the state loaded", {"song.wav", "state", "--state", "state"}, true, nullptr},
        {"OUT over the preset", {"song.wav", "p.otpg", "--preset", "p.otpg"}, true, nullptr},
        {"the state over the MIDI list", {"song.wav", "out.wav", "--midi", "list.midi", "--save-state", "list.midi"}, true, nullptr},
        {"OUT and the state over the input", {"song.wav", "song.wav", "--save-state", "song.wav"}, true, nullptr},
        {"two new outputs, one by '..' after a link", {"song.wav", "d1/sub/../x.wav", "--save-state", "d2/x.wav"}, true, nullptr},
        {"two new outputs, one by a dangling link to such a path", {"song.wav", "dangling", "--save-state", "d2/x.wav"}, true, nullptr},
        {"OUT = IN", {"song.wav", "song.wav"}, false, "song.wav"},
        {"OUT a link to IN", {"song.wav", "sym.wav"}, false, "song.wav"},
        {"the state saved over the one loaded", {"song.wav", "out.wav", "--state", "state", "--save-state", "state"}, false, "out.wav"},
    };
    // Every entry of a folder and its folders: a link's target, a file's bytes.
    auto snapshot = [](const std::string& folder) {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            entries[fs::relative(entry.path(), folder).string()] =
                entry.is_symlink()     ? "-> " + fs::read_symlink(entry.path()).string()
                : entry.is_directory() ? "a folder"
                                       : fileBytes(entry.path().string());
        return entries;
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = path("case-" + std::to_string(++number));
        fs::create_directories(folder);
        const std::string song = folder + "/song.wav";
        fs::copy_file(path("in.wav"), song);
        ASSERT_EQ(::symlink("song.wav", (folder + "/sym.wav").c_str()), 0);
        ASSERT_EQ(::link(song.c_str(), (folder + "/hard.wav").c_str()), 0);
        ASSERT_EQ(::symlink("out.wav", (folder + "/out-link").c_str()), 0);
        std::ofstream(folder + "/state", std::ios::binary) << referenceState;
        std::ofstream(folder + "/p.otpg", std::ios::binary) << "a preset the check comes before";
        std::ofstream(folder + "/list.midi", std::ios::binary) << "0.5 90 3C 64\n";
        // d1/sub/.. is d2, as the system follows the link before going up.
        fs::create_directories(folder + "/d1");
        fs::create_directories(folder + "/d2/deep");
        ASSERT_EQ(::symlink("../d2/deep", (folder + "/d1/sub").c_str()), 0);
        ASSERT_EQ(::symlink("d1/sub/../x.wav", (folder + "/dangling").c_str()), 0);
        const std::map<std::string, std::string> before = snapshot(folder);
        std::vector<std::string> args = {"render"};
        for (const std::string& arg : c.args)
            args.push_back(arg.rfind("--", 0) == 0 ? arg : folder + "/" + arg);
        const Outcome outcome = run(args);
        if (c.refused) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err.rfind("plexima-host render: ", 0), 0u) << outcome.err;
            EXPECT_NE(outcome.err.find(" the same file"), std::string::npos) << outcome.err;
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "more than one line: " << outcome.err;
            EXPECT_TRUE(snapshot(folder) == before) << "a file changed or appeared";
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(fileBytes(folder + "/" + c.rendered) == referenceWav);
        EXPECT_EQ(fs::read_symlink(folder + "/sym.wav").string(), "song.wav");
    }
}

TEST_F(HostOutputs, TwoNewOutputsInOneFolderMountedUnderTwoNamesAreTheSameFile)
{
    fs::create_directories(path("bm1"));
    fs::create_directories(path("bm2"));
    if (::mount(path("bm1").c_str(), path("bm2").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    mounted = path("bm2");
    const Outcome outcome = run({"render", path("in.wav"), path("bm1/x.wav"), "--save-state", path("bm2/x.wav")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host render: OUT.wav '" + path("bm1/x.wav") + "' and --save-state '" + path("bm2/x.wav") +
                               "' are the same file\n");
    EXPECT_TRUE(fs::is_empty(path("bm1")));
}

TEST_F(HostOutputs, NamesAFolderTakesAsOneAreOneFileThereAndTwoWhereItTellsThemApart)
{
    renderReference();
    // The test's own folder tells case apart: two files.
    fs::create_directories(path("apart"));
    const Outcome apart = run({"render", path("in.wav"), path("apart/X.wav"), "--save-state", path("apart/x.wav")});
    ASSERT_EQ(apart.status, 0) << apart.err;
    EXPECT_TRUE(fileBytes(path("apart/X.wav")) == referenceWav);
    EXPECT_TRUE(fileBytes(path("apart/x.wav")) == referenceState);
    EXPECT_EQ(hiddenEntries(path("apart")), std::vector<std::string>{});

    // An exFAT disk, as on the cards and sticks musicians carry, here through FUSE (which also
    // gives one file another number under each spelling of its name).
    const testsupport::LoopDisk disk(path("exfat.img"), 64, {"/usr/sbin/mkfs.exfat"}, {"/usr/sbin/mount.exfat-fuse"},
                                     path("exfat"));
    if (!disk.ok())
        GTEST_SKIP() << "no exFAT disk here: " << disk.why();
    // The plug-in's MIDI maps on the disk too.
    fs::create_directories(fs::path(mapPath()).parent_path().parent_path());
    fs::create_directories(path("exfat/maps"));
    ASSERT_EQ(::symlink(path("exfat/maps").c_str(), fs::path(mapPath()).parent_path().c_str()), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;  // a command and its arguments: "in.wav" the test's, the others on the disk
        const char* rendered;           // the file then holding the render; null when refused
        // First looked at under one spelling (as ls -l does), then changed through another: a
        // file added to, a folder's times set back (as a copy keeping times does). Each spelling
        // keeps attributes of its own a while.
        const char* seen = nullptr;
        const char* changed = nullptr;
        // How the refusal's line ends: the folder takes the two names as one, or (the file the
        // line names) it cannot hold that name.
        const char* unheld = nullptr;
    };
    const std::string folder = path("exfat/d");
    const Case cases[] = {
        {"two new names in two cases", {"render", "in.wav", "d/X.wav", "--save-state", "d/x.wav"}, nullptr},
        {"two new names in mixed cases", {"render", "in.wav", "d/New.WAV", "--save-state", "d/new.wav"}, nullptr},
        {"a letter beyond ASCII in two cases", {"render", "in.wav", "d/\xC3\x84.wav", "--save-state", "d/\xC3\xA4.wav"}, nullptr},
        {"one folder in two spellings", {"render", "in.wav", "d/x.wav", "--save-state", "D/x.wav"}, nullptr},
        {"the state over the input in another spelling", {"render", "d/Take.WAV", "d/out.wav", "--save-state", "d/take.wav"}, nullptr},
        {"OUT over the state loaded in another spelling", {"render", "d/Take.WAV", "d/SONG.state", "--state", "d/Song.state"}, nullptr},
        {"the state over OUT, one spelling seen before the other changed",
         {"render", "in.wav", "d/Take.wav", "--save-state", "d/TAKE.wav"}, nullptr, "d/TAKE.wav", "d/Take.wav"},
        {"the state over the input, one spelling seen before the other changed",
         {"render", "d/Take.wav", "d/out.wav", "--save-state", "d/TAKE.wav"}, nullptr, "d/TAKE.wav", "d/Take.wav"},
        {"new names in a folder seen in one spelling before its times changed through the other",
         {"render", "in.wav", "d/x.wav", "--save-state", "D/x.wav"}, nullptr, "D", "d"},
        {"the editor's state over the default MIDI map, one spelling seen before the other changed",
         {"edit", "--save-state", "maps/DEFAULT.otm"}, nullptr, "maps/DEFAULT.otm", "maps/Default.otm"},
        {"OUT = IN in another spelling", {"render", "d/Take.WAV", "d/take.wav"}, "d/take.wav"},
        // Latin-1, no UTF-8: no name exFAT holds.
        {"OUT named in Latin-1", {"render", "in.wav", "d/Caf\xE9.wav", "--save-state", "d/b.wav"}, nullptr, nullptr, nullptr,
         "OUT.wav 'd/Caf\\xe9.wav"},
        {"the state named in Latin-1", {"render", "in.wav", "d/a.wav", "--save-state", "d/Caf\xE9.state"}, nullptr, nullptr,
         nullptr, "--save-state 'd/Caf\\xe9.state"},
        {"two names in Latin-1, in two cases", {"render", "in.wav", "d/Caf\xE9.wav", "--save-state", "d/CAF\xC9.wav"}, nullptr,
         nullptr, nullptr, "OUT.wav 'd/Caf\\xe9.wav"},
        {"two names apart", {"render", "in.wav", "d/a.wav", "--save-state", "d/b.wav"}, "d/a.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(path("in.wav"), folder + "/Take.WAV");
        std::ofstream(folder + "/Song.state", std::ios::binary) << referenceState;
        std::ofstream(path("exfat/maps/Default.otm"), std::ios::binary) << mapFile(false);
        struct stat seen {};
        ASSERT_TRUE(!c.seen || ::stat((path("exfat/") + c.seen).c_str(), &seen) == 0) << c.seen;
        const std::string changed = c.changed ? path("exfat/") + c.changed : std::string();
        if (!changed.empty() && fs::is_directory(changed)) {
            const timespec hourAgo = {std::time(nullptr) - 3600, 0}, times[2] = {hourAgo, hourAgo};
            ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
        } else if (!changed.empty()) {
            std::ofstream(changed, std::ios::binary | std::ios::app) << "more";
        }
        const testsupport::FolderListing before = testsupport::listFolder(path("exfat"));
        const std::vector<std::string> args = commandIn("exfat", c.args);
        const Outcome outcome = run(args);
        if (!c.rendered) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err.rfind("plexima-host " + args[0] + ": ", 0), 0u) << outcome.err;
            if (c.unheld) {
                EXPECT_EQ(outcome.err, refusalIn(args[0], "exfat", c.unheld, unheldLine(EILSEQ, folder)));
            } else {
                EXPECT_EQ(linesEndingWith(outcome.err, " (their folder takes the two names as one)"), 1u) << outcome.err;
            }
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "more than one line: " << outcome.err;
            EXPECT_EQ(outcome.out, "") << "the work started";
            EXPECT_TRUE(testsupport::listFolder(path("exfat")) == before) << "a file changed or appeared";
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(fileBytes(path("exfat/") + c.rendered) == referenceWav);
        EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
    }
    EXPECT_TRUE(fileBytes(folder + "/b.wav") == referenceState);
    EXPECT_EQ(testsupport::listFolder(folder).size(), 4u);
}

TEST_F(HostOutputs, ANameExfatTakesInNoNameIsRefusedBeforeTheWorkAndTheWindow)
{
    // exFAT takes no name with \ : * ? " < > | or a control character, and none past 255
    // bytes; through FUSE it says of the first that there is no such file. Each is refused
    // before the render's work, before the editor's window (no display is given: one asked for
    // would be missed instead), and an old OUT beside a refused state stays as it was.
    const testsupport::LoopDisk disk(path("exfat.img"), 64, {"/usr/sbin/mkfs.exfat"}, {"/usr/sbin/mount.exfat-fuse"},
                                     path("exfat"));
    if (!disk.ok())
        GTEST_SKIP() << "no exFAT disk here: " << disk.why();
    const std::string folder = path("exfat/d");
    fs::create_directories(folder);
    fs::copy_file(path("in.wav"), folder + "/Take.wav");
    const std::string take = fileBytes(folder + "/Take.wav");
    const std::string noSuchName = unheldLine(ENOENT, folder);
    const std::string tooLong = "': File name too long (its folder '" + folder +
                                "' cannot hold a name that long: give it a shorter one, or write it to another folder)\n";
    const std::string longest = "d/" + std::string(252, 'x') + ".state";
    struct Case {
        std::vector<std::string> args;  // a command and its arguments: "in.wav" the test's, the others on the disk
        std::string refused;            // the option and the name refused
        std::string end;                // the line after the name
    };
    const Case cases[] = {
        {{"edit", "--save-state", "d/take 1: final.state"}, "--save-state 'd/take 1: final.state", noSuchName},
        {{"edit", "--save-state", "d/a?b.state"}, "--save-state 'd/a?b.state", noSuchName},
        {{"edit", "--save-state", "d/a*b.state"}, "--save-state 'd/a*b.state", noSuchName},
        {{"edit", "--save-state", "d/a|b.state"}, "--save-state 'd/a|b.state", noSuchName},
        {{"edit", "--save-state", "d/a\x01" "b.state"}, "--save-state 'd/a\\x01b.state", noSuchName},
        {{"edit", "--save-state", longest}, "--save-state '" + longest, tooLong},
        {{"render", "in.wav", "d/Take.wav", "--save-state", "d/a?b.state"}, "--save-state 'd/a?b.state", noSuchName},
        {{"render", "in.wav", "d/take 1: final.wav"}, "OUT.wav 'd/take 1: final.wav", noSuchName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const testsupport::FolderListing before = testsupport::listFolder(path("exfat"));
        const Outcome outcome = run(commandIn("exfat", c.args));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, refusalIn(c.args[0], "exfat", c.refused, c.end));
        EXPECT_EQ(outcome.out, "") << "the work started";
        EXPECT_TRUE(testsupport::listFolder(path("exfat")) == before) << "a file changed or appeared";
        EXPECT_TRUE(fileBytes(folder + "/Take.wav") == take) << "the old OUT was replaced";
    }
}

TEST_F(HostOutputs, AnOutputThatFailsAfterTheWorkLeavesTheOldFilesOfAllOutputsAsTheyWere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    if (!fs::exists("/usr/bin/bindfs"))
        GTEST_SKIP() << "no bindfs here";
    // A disk of 64 KiB, too small for the render, reached through FUSE, which does not say its
    // room for sure: OUT passes the checks before the work and fails after it, while the state,
    // beside an old file of its own, could be written.
    fs::create_directories(path("backing"));
    if (::mount("tmpfs", path("backing").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{path("backing")};
    ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", path("backing"), path("disk")}, path("disk")));
    fs::create_directories(path("open"));
    write("open/Take.wav", "old OUT");
    write("open/take.state", "old state");
    const Outcome outcome = run({"render", path("in.wav"), path("disk/Take.wav"), "--save-state", path("open/take.state")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host render: could not write all of OUT.wav '" + path("disk/Take.wav") +
                               "': No space left on device\n");
    EXPECT_EQ(fileBytes(path("open/Take.wav")), "old OUT");
    EXPECT_EQ(fileBytes(path("open/take.state")), "old state");
    EXPECT_EQ(hiddenEntries(path("open")), std::vector<std::string>{});
    EXPECT_EQ(hiddenEntries(path("disk")), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(path("disk/Take.wav")));
}

TEST_F(HostOutputs, AnOutputANearlyFullFatStickCannotTakeThroughFusefatIsSaidWithTheDisksReason)
{
    // A FAT stick through fusefat says it has room, and answers "Operation not permitted" to a
    // write that finds none left: OUT fails after the work, and its line says that the disk is
    // full, as where the system says so itself.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    const testsupport::LoopDisk stick(path("stick.img"), 16, {"/usr/sbin/mkfs.fat", "-F", "16"},
                                      {"/usr/bin/fusefat", "-o", "rw+"}, path("stick"));
    if (!stick.ok())
        GTEST_SKIP() << "no FAT stick through fusefat here: " << stick.why();
    // All but 64 KiB taken: less than the render's 176 KiB.
    struct statvfs room {};
    ASSERT_EQ(::statvfs(path("stick").c_str(), &room), 0);
    const uint64_t free = uint64_t{room.f_bavail} * room.f_frsize;
    ASSERT_GT(free, uint64_t{1} << 20);
    {
        std::ofstream filler(path("stick/FILLER"), std::ios::binary);
        const std::string block(1 << 16, 'f');
        for (uint64_t left = free - (uint64_t{1} << 16); left > 0;) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
            filler.write(block.data(), static_cast<std::streamsize>(part));
            left -= part;
        }
        ASSERT_TRUE(filler.flush());
    }
    const std::string out = path("stick/T.WAV");
    const Outcome outcome = run({"render", path("in.wav"), out});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host render: could not write all of OUT.wav '" + out +
                               "': Operation not permitted (its disk is full)\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(hiddenEntries(path("stick")), std::vector<std::string>{});
}

TEST_F(HostOutputs, AnOutputOnADiskThatSaysItIsFullIsRefusedBeforeTheWorkAndTheWindowThroughFuseToo)
{
    // A disk that does not say its room for sure (through FUSE) still says when it has none: a
    // FAT stick through fusefat, which makes a new file there and refuses every write into it
    // ("Operation not permitted"), and a tmpfs through bindfs, full to its last byte, which a new
    // empty file still fits on. Each output there is refused with the disk's reason before the
    // render's work and the editor's window (no display is given: one asked for would be missed
    // instead), and nothing is left there.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts file systems, which needs root";
    struct Disk {
        const char* what;
        const char* folder;
        bool fat;  // a FAT stick, else a tmpfs of 64 KiB through bindfs
        int full;  // what a write meets there once it is full
    };
    const Disk disks[] = {
        {"a FAT stick through fusefat", "stick", true, EPERM},
        {"a tmpfs through bindfs", "disk", false, ENOSPC},
    };
    const std::vector<std::vector<std::string>> lines = {
        {"render", "in.wav", "o.wav"},
        {"render", "in.wav", "out.wav", "--save-state", "x.state"},
        {"edit", "--save-state", "e.state"},
    };
    std::string missing;
    for (const Disk& d : disks) {
        SCOPED_TRACE(d.what);
        std::optional<testsupport::LoopDisk> stick;
        Mounts backing;
        if (d.fat) {
            stick.emplace(path("stick.img"), 16, std::vector<std::string>{"/usr/sbin/mkfs.fat", "-F", "16"},
                          std::vector<std::string>{"/usr/bin/fusefat", "-o", "rw+"}, path(d.folder));
            if (!stick->ok()) {
                missing += std::string(missing.empty() ? "" : "; ") + d.what + ": " + stick->why();
                continue;
            }
        } else {
            fs::create_directories(path("backing"));
            if (!fs::exists("/usr/bin/bindfs") || ::mount("tmpfs", path("backing").c_str(), "tmpfs", 0, "size=64k") != 0) {
                missing += std::string(missing.empty() ? "" : "; ") + d.what + ": no bindfs, or no tmpfs mounted";
                continue;
            }
            backing.at.push_back(path("backing"));
            ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", path("backing"), path(d.folder)}, path(d.folder)));
        }
        {
            const int filler = ::open(path(std::string(d.folder) + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(filler, 0) << std::strerror(errno);
            const std::string block(4096, 'x');
            while (::write(filler, block.data(), block.size()) > 0) {
            }
            EXPECT_EQ(errno, d.full) << std::strerror(errno);
            ::close(filler);
        }
        struct statvfs room {};
        ASSERT_EQ(::statvfs(path(d.folder).c_str(), &room), 0);
        ASSERT_EQ(room.f_bfree, 0u) << "the disk still says it has room";
        for (const std::vector<std::string>& line : lines) {
            const bool out = line.size() == 3 && line[0] == "render";
            const std::string refused = (out ? "OUT.wav '" : "--save-state '") + line[out ? 2 : line.size() - 1];
            SCOPED_TRACE(line[0] + " " + refused);
            const testsupport::FolderListing before = testsupport::listFolder(path(d.folder));
            const Outcome outcome = run(commandIn(d.folder, line));
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, refusalIn(line[0], d.folder, refused, "': No space left on device (its disk is full)\n"));
            EXPECT_TRUE(!out || outcome.out.empty()) << "the instance was made: " << outcome.out;
            EXPECT_FALSE(fs::exists(path("out.wav")));
            EXPECT_TRUE(testsupport::listFolder(path(d.folder)) == before) << "a file changed or appeared";
        }
        if (!mounted.empty()) {
            ASSERT_EQ(::umount2(mounted.c_str(), 0), 0) << std::strerror(errno);
            mounted.clear();
        }
    }
    if (!missing.empty())
        GTEST_SKIP() << missing;
}

TEST_F(HostOutputs, AStateWrittenInPlaceThatFindsNoRoomLeavesTheOldOutAsItWas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as other users, which needs root";
    // A disk of 8 MiB with few inodes, its empty states written in place: it takes no new file,
    // or their folders take none from the user.
    const auto disk = tinyDisk();
    if (!disk->ok())
        GTEST_SKIP() << disk->why();
    constexpr uid_t kNobody = 65534, kOther = 65533;
    fs::create_directories(path("tiny/locked"));
    fs::create_directories(path("tiny/sticky"));
    fs::create_directories(path("open"));
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    for (const char* state : {"tiny/s.state", "tiny/locked/s.state", "tiny/sticky/s.state"}) {
        write(state, "");
        ASSERT_EQ(::chown(path(state).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(path(state).c_str(), 0666), 0);
    }
    ASSERT_EQ(::chmod(path("tiny/locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(path("tiny/sticky").c_str(), 01777), 0);
    ASSERT_TRUE(fillBlocksAndInodes(path("tiny")));
    // A hundredth of a second: its OUT (1808 bytes) passes under a limit that the state (4064) meets.
    writeSine("short.wav", 0.01);

    struct Case {
        const char* what;
        uid_t user;        // 0: the test's own
        std::string state;
        std::string input;
        std::string limit; // the file size limit, none when empty: the disk, which says it is full, refuses it before the work
        const char* reason;
    };
    const Case cases[] = {
        {"no inode left", 0, "tiny/s.state", "in.wav", "", "No space left on device"},
        {"a folder that takes no new file", kNobody, "tiny/locked/s.state", "in.wav", "", "No space left on device"},
        {"a sticky folder, the state another user's", kOther, "tiny/sticky/s.state", "in.wav", "", "No space left on device"},
        {"a file size limit the state passes", 0, "tiny/s.state", "short.wav", "4000", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Room for the state, the inodes still all taken: only the limit stops it, after the work.
        if (!c.limit.empty()) {
            ASSERT_EQ(::truncate(path("tiny/fill").c_str(), 0), 0);
        }
        write("open/T.wav", "old OUT");
        ASSERT_EQ(::chmod(path("open/T.wav").c_str(), 0666), 0);
        launcher.clear();
        if (c.user != 0)
            runAs(c.user);
        if (!c.limit.empty())
            launcher.insert(launcher.begin(), {"/usr/bin/prlimit", "--fsize=" + c.limit, "--"});
        const Outcome outcome = run({"render", path(c.input), path("open/T.wav"), "--save-state", path(c.state)});
        EXPECT_EQ(outcome.status, 1);
        const std::string said = "plexima-host render: cannot write --save-state '" + path(c.state) + "': " + c.reason;
        if (c.limit.empty()) {
            EXPECT_EQ(outcome.err.rfind(said + " (written over in place it takes ", 0), 0u) << outcome.err;
        } else {
            EXPECT_EQ(outcome.err, said + "\n");
        }
        EXPECT_EQ(outcome.out.find("wrote"), std::string::npos) << outcome.out;
        const std::string out = fileBytes(path("open/T.wav"));
        EXPECT_TRUE(out == "old OUT") << "OUT replaced: " << out.size() << " bytes";
        EXPECT_EQ(fileBytes(path(c.state)), "");
        EXPECT_EQ(hiddenEntries(path("open")), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, AnOutputLargerThanTheRoomItsDiskSaysItHasIsRefusedBeforeTheWorkAndTheWindow)
{
    // A disk of 8 MiB whose blocks a file took while inodes are left: a new file is still made
    // there, and only its bytes would find no room, after the work. The room is what the process
    // may take: filled by another user, the blocks ext4 keeps for root stay free, and root's
    // render is refused only where it could not take them (a disk made to keep them for another
    // user). A disk that does not say its room for sure (through FUSE) is left to the write.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as another user, which needs root";
    renderReference();
    const auto disk = tinyDisk();
    if (!disk->ok())
        GTEST_SKIP() << disk->why();
    constexpr uid_t kRoot = 0, kNobody = 65534;
    const bool fuse = fs::exists("/usr/bin/bindfs");
    const std::string folder = path("tiny/d");
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    fs::create_directories(path("open"));
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    // A second of 16-bit stereo: 44 bytes of header and 176400 of samples.
    const uint64_t wavBytes = 176444;
    struct Case {
        const char* what;
        uid_t filler, user;
        std::vector<std::string> line;  // "new.wav" and "new.state" on the disk
        const char* refused;            // the output refused, or none: it is written
        bool throughFuse;
        bool mayFit;                    // refused only where the user cannot write it either
        uid_t keptFor;                  // the user the disk keeps its blocks for root for, root when 0
    };
    const Case cases[] = {
        {"render", kRoot, kRoot, {"render", "in.wav", "new.wav"}, "OUT.wav", false, false, 0},
        {"render's state", kRoot, kRoot, {"render", "in.wav", "out.wav", "--save-state", "new.state"}, "--save-state", false, false, 0},
        {"edit's state", kRoot, kRoot, {"edit", "in.wav", "--save-state", "new.state"}, "--save-state", false, false, 0},
        {"render by the user who filled it", kNobody, kNobody, {"render", "in.wav", "new.wav"}, "OUT.wav", false, false, 0},
        {"render by root on a disk another user filled", kNobody, kRoot, {"render", "in.wav", "new.wav"}, "OUT.wav", false, true, 0},
        {"render through FUSE", kRoot, kRoot, {"render", "in.wav", "new.wav"}, nullptr, true, false, 0},
        {"render by the user the disk keeps root's blocks for", kRoot, kNobody, {"render", "in.wav", "new.wav"}, "OUT.wav", false,
         true, kNobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.throughFuse && !fuse)
            continue;
        for (const char* name : {"new.wav", "new.state", "fill"})
            fs::remove(folder + "/" + name);
        fs::remove(path("out.wav"));
        const std::string keptFor = "resuid=" + std::to_string(c.keptFor);
        ASSERT_EQ(::mount(nullptr, path("tiny").c_str(), nullptr, MS_REMOUNT, keptFor.c_str()), 0) << std::strerror(errno);
        ::sync();
        ASSERT_EQ(::seteuid(c.filler), 0);
        const bool full = fillBlocks(folder + "/fill");
        ASSERT_EQ(::seteuid(kRoot), 0);
        ASSERT_TRUE(full);
        std::string at = folder;
        if (c.throughFuse) {
            ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", path("tiny"), path("fused")}, path("fused")));
            at = path("fused/d");
        }
        std::vector<std::string> args = {c.line[0]};
        for (size_t i = 1; i < c.line.size(); ++i) {
            const std::string& arg = c.line[i];
            args.push_back(arg.rfind("new.", 0) == 0 ? at + "/" + arg : arg.rfind("--", 0) == 0 ? arg : path(arg));
        }
        launcher.clear();
        if (c.user != kRoot)
            runAs(c.user);
        const Outcome outcome = run(args);
        if (c.throughFuse) {
            ASSERT_EQ(::umount2(mounted.c_str(), 0), 0);
            mounted.clear();
        }
        if (!c.refused) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.out, "") << "refused before the work: " << outcome.err;
            continue;
        }
        if (c.mayFit && outcome.status == 0) {
            EXPECT_TRUE(fileBytes(folder + "/new.wav") == referenceWav);
            continue;
        }
        if (c.mayFit) {
            // A file of that size does not fit for the host's user either.
            ASSERT_EQ(::seteuid(c.user), 0);
            const int trial = ::open((folder + "/trial").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            const std::string bytes(wavBytes, 't');
            const bool fits = trial >= 0 && ::write(trial, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                              ::fsync(trial) == 0;
            if (trial >= 0)
                ::close(trial);
            ASSERT_EQ(::seteuid(kRoot), 0);
            fs::remove(folder + "/trial");
            EXPECT_FALSE(fits) << "refused, though it fits: " << outcome.err;
        }
        const std::string file = c.refused == std::string("OUT.wav") ? folder + "/new.wav" : folder + "/new.state";
        const std::string start = "plexima-host " + c.line[0] + ": cannot write " + c.refused + " '" + file +
                                  "': No space left on device (it takes ";
        EXPECT_EQ(outcome.status, 1);
        ASSERT_EQ(outcome.err.rfind(start, 0), 0u) << outcome.err;
        // The bytes it takes, and the room its disk has: less.
        unsigned long long takes = 0, room = 0;
        char end = 0;
        ASSERT_EQ(std::sscanf(outcome.err.c_str() + start.size(), "%llu bytes, and its disk has %llu bytes free%c", &takes,
                              &room, &end),
                  3)
            << outcome.err;
        EXPECT_EQ(end, ')');
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "more than the line";
        if (c.refused == std::string("OUT.wav")) {
            EXPECT_EQ(takes, wavBytes);
            EXPECT_EQ(outcome.out, "") << "the work started";
        } else {
            EXPECT_EQ(takes, referenceState.size());
            EXPECT_EQ(outcome.out.find("rendering"), std::string::npos) << outcome.out;
            EXPECT_EQ(outcome.out.find("window"), std::string::npos) << outcome.out;
        }
        EXPECT_LT(room, takes);
        for (const std::string& name : {folder + "/new.wav", folder + "/new.state", path("out.wav")})
            EXPECT_FALSE(fs::exists(name)) << name;
        EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, TwoOutputsThatFitTheRoomOfTheirDiskByTheirBytesButNotInWholeBlocksAreRefusedBeforeTheWork)
{
    // A file takes whole blocks of its disk: on a tmpfs of 4 KiB pages, an OUT of 10 pages and 4
    // bytes takes 11, and the state beside it (less than a page) one more. A disk of 11 pages has
    // room for their bytes, and not for the two: the state is refused before the work, which would
    // otherwise fill the disk with OUT and fail after it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    renderReference();
    constexpr uint64_t kPage = 4096;
    // 10230 frames of 16-bit stereo: 40920 bytes of samples after the header's 44.
    const uint32_t samples = 40920;
    write("exact.wav", stereoHeader(samples) + std::string(samples, '\0'));
    const uint64_t outBytes = 44 + samples, stateBytes = referenceState.size();
    ASSERT_EQ(outBytes % kPage, 4u);
    ASSERT_LE(stateBytes, kPage);
    const uint64_t room = (outBytes + kPage - 1) / kPage * kPage;
    ASSERT_LE(outBytes + stateBytes, room) << "their bytes fit";
    fs::create_directories(path("pages"));
    if (::mount("tmpfs", path("pages").c_str(), "tmpfs", 0, ("size=" + std::to_string(room)).c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const Mounts pages{{path("pages")}};
    const Outcome outcome = run({"render", path("exact.wav"), path("pages/new.wav"), "--save-state", path("pages/new.state")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host render: cannot write --save-state '" + path("pages/new.state") +
                               "': No space left on device (it takes " + std::to_string(stateBytes) + " bytes beside the " +
                               std::to_string(room) + " OUT.wav takes there, and its disk has " + std::to_string(room) +
                               " bytes free)\n");
    EXPECT_EQ(outcome.out.find("rendering"), std::string::npos) << "the work started: " << outcome.out;
    EXPECT_TRUE(fs::is_empty(path("pages")));
}

TEST_F(HostOutputs, AStagedWriteInPlaceHoldsItsRoomUntilItsCommitAndGivesItBackWhenAbandoned)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    // A disk that takes no new file: every save is written over its file in place.
    const auto disk = tinyDisk();
    if (!disk->ok())
        GTEST_SKIP() << disk->why();
    const std::string file = path("tiny/in-place"), old(3000, 'o'), fresh(100000, 'n');
    write("tiny/in-place", old);
    ASSERT_TRUE(fillBlocksAndInodes(path("tiny")));
    const struct timespec longAgo[2] = {{978307200, 0}, {978307200, 0}};
    // A second of silence as 16-bit stereo: 176444 bytes.
    const std::vector<float> silence(2 * 44100, 0.0f);
    struct stat was {};
    // The old file as it was: its bytes, size, modification time and, when room is asked for
    // too, the room it takes.
    auto asItWas = [&](const char* when, bool room) {
        struct stat is {};
        ASSERT_EQ(::stat(file.c_str(), &is), 0);
        EXPECT_TRUE(fileBytes(file) == old) << when << ": the old bytes changed";
        EXPECT_EQ(is.st_size, was.st_size) << when;
        EXPECT_TRUE(is.st_mtim.tv_sec == was.st_mtim.tv_sec && is.st_mtim.tv_nsec == was.st_mtim.tv_nsec)
            << when << ": the modification time moved to " << is.st_mtim.tv_sec;
        if (room) {
            EXPECT_EQ(is.st_blocks, was.st_blocks) << when << ": the room it takes changed";
        }
    };
    for (const bool audio : {false, true}) {
        SCOPED_TRACE(audio ? "a render's audio" : "a whole-file save");
        CFAtomicFile save;
        host::AudioWriter writer;
        std::string error;
        auto stage = [&] {
            if (!audio)
                return save.stageWhole(file.c_str(), fresh.data(), fresh.size());
            return writer.open(file, 44100, 2, SF_FORMAT_PCM_16, 44100, error) && writer.write(silence.data(), 44100) &&
                   writer.stage(error);
        };
        // Room for the new file, the old one as it was.
        ASSERT_EQ(::truncate(path("tiny/fill").c_str(), 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), longAgo, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &was), 0);

        // Staged, the room is the file's, and goes when the save is abandoned.
        ASSERT_TRUE(stage()) << error;
        struct stat staged {};
        ASSERT_EQ(::stat(file.c_str(), &staged), 0);
        EXPECT_GT(staged.st_blocks, was.st_blocks + 150) << "no room set aside";
        asItWas("staged", false);
        audio ? writer.abandon() : save.abandon();
        asItWas("abandoned", true);

        // On the full disk the stage fails, the old file as it was.
        ASSERT_TRUE(fillBlocksAndInodes(path("tiny")));
        EXPECT_FALSE(stage());
        EXPECT_NE((audio ? error : std::string(CFAtomicFile::failureReason())).find("No space left on device"), std::string::npos)
            << error;
        asItWas("refused", true);

        // Staged with room, then the disk filled: the commit writes into the room kept for it.
        ASSERT_EQ(::truncate(path("tiny/fill").c_str(), 0), 0);
        ASSERT_TRUE(stage()) << error;
        ASSERT_TRUE(fillBlocksAndInodes(path("tiny")));
        EXPECT_TRUE(audio ? writer.finish(error) : save.commit()) << (audio ? error : CFAtomicFile::failureReason());
        const std::string written = fileBytes(file);
        EXPECT_TRUE(audio ? written.size() == 44 + 4 * 44100 && written.rfind("RIFF", 0) == 0 : written == fresh)
            << written.size() << " bytes";
        write("tiny/in-place", old);
    }
}

// A file written in place whose name another run takes away after the first piece (see
// takeTheName); empty once taken.
std::string g_nameToTake;
// What else happens meanwhile: the inodes of "filler0" and "filler1" in its folder are freed, or
// not, and another file takes the name.
enum class Meanwhile { inodesFreed, nameRetaken, nothingFreed };
Meanwhile g_meanwhile = Meanwhile::inodesFreed;

void takeTheName()
{
    const std::string file = std::exchange(g_nameToTake, std::string());
    if (file.empty())
        return;
    const std::string folder = file.substr(0, file.rfind('/'));
    ::unlink(file.c_str());
    if (g_meanwhile != Meanwhile::nothingFreed) {
        ::unlink((folder + "/filler0").c_str());
        ::unlink((folder + "/filler1").c_str());
    }
    if (g_meanwhile == Meanwhile::nameRetaken)
        std::ofstream(file) << "newer";
}

TEST_F(HostOutputs, AFileWrittenInPlaceWhoseNameIsTakenMeanwhileIsNamedAgainBesideANewerOneOrFails)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    // A second of silence as 16-bit stereo: 176444 bytes.
    const std::vector<float> silence(2 * 44100, 0.0f);
    const std::string fresh(100000, 'n');
    Mounts disks;
    int disk = 0;
    for (const bool audio : {false, true}) {
        for (const Meanwhile meanwhile : {Meanwhile::inodesFreed, Meanwhile::nameRetaken, Meanwhile::nothingFreed}) {
            SCOPED_TRACE(std::string(audio ? "a render's audio, " : "a whole-file save, ") +
                         (meanwhile == Meanwhile::inodesFreed   ? "its name free"
                          : meanwhile == Meanwhile::nameRetaken ? "its name retaken"
                                                                : "no inode for a new file"));
            // A disk with no inode left for a new file: the old file is written in place.
            const std::string folder = path("few" + std::to_string(disk++)), file = folder + "/o.wav";
            fs::create_directories(folder);
            ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,nr_inodes=16"), 0)
                << std::strerror(errno);
            disks.at.push_back(folder);
            std::ofstream(file) << "old";
            int taken = 0;
            while (taken < 100 && std::ofstream(folder + "/filler" + std::to_string(taken)))
                ++taken;
            ASSERT_GT(taken, 2);
            g_nameToTake = file;
            g_meanwhile = meanwhile;
            CFAtomicFile::setInPlaceObserver(takeTheName);
            CFAtomicFile save;
            host::AudioWriter writer;
            std::string error;
            const bool written =
                audio ? writer.open(file, 44100, 2, SF_FORMAT_PCM_16, 44100, error) &&
                            writer.write(silence.data(), 44100) && writer.finish(error)
                      : save.stageWhole(file.c_str(), fresh.data(), fresh.size()) && save.commit();
            if (!audio)
                error = CFAtomicFile::failureReason();
            const std::string beside = audio ? writer.writtenBeside() : CFAtomicFile::writtenBeside();
            CFAtomicFile::setInPlaceObserver(nullptr);
            EXPECT_TRUE(g_nameToTake.empty()) << "the write was not in place";
            if (meanwhile == Meanwhile::nothingFreed) {
                EXPECT_FALSE(written) << "the bytes went into a file no name leads to";
                EXPECT_NE(error.find("another process removed it while it was written, and its bytes could not be put "
                                     "into a new file under its name or beside it"),
                          std::string::npos)
                    << error;
                EXPECT_FALSE(fs::exists(file));
                continue;
            }
            ASSERT_TRUE(written) << error;
            EXPECT_EQ(beside.empty(), meanwhile == Meanwhile::inodesFreed) << beside;
            if (meanwhile == Meanwhile::nameRetaken) {
                EXPECT_EQ(fileBytes(file), "newer") << "the newer file under the name was replaced";
                EXPECT_EQ(CFAtomicFile::folderOf(beside), folder);
            }
            const std::string bytes = fileBytes(beside.empty() ? file : beside);
            EXPECT_TRUE(audio ? bytes.size() == 44 + 4 * 44100 && bytes.rfind("RIFF", 0) == 0 : bytes == fresh)
                << bytes.size() << " bytes";
        }
    }
}

TEST_F(HostOutputs, InAWorkingFolderPastTheSystemsPathLimitNamesAFolderTakesAsOneAreStillOneFile)
{
    renderReference();
    // The exFAT disk above, with a working folder 18 folders of 240 characters deep: no path of
    // it fits the system's limit, relative names reach it all the same.
    const testsupport::LoopDisk disk(path("exfat.img"), 64, {"/usr/sbin/mkfs.exfat"}, {"/usr/sbin/mount.exfat-fuse"},
                                     path("exfat"));
    if (!disk.ok())
        GTEST_SKIP() << "no exFAT disk here: " << disk.why();
    const std::string level(240, 'w');
    int folder = ::open(path("exfat").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string enter = "cd " + path("exfat");
    for (int i = 0; i < 18 && folder >= 0; ++i) {
        ASSERT_EQ(::mkdirat(folder, level.c_str(), 0755), 0) << std::strerror(errno);
        const int inner = ::openat(folder, level.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = inner;
        enter += " && cd " + level;
    }
    ASSERT_GE(folder, 0) << std::strerror(errno);
    // The host starts there, as from a shell whose working folder it is.
    launcher = {"/bin/bash", "-c", enter + " && exec \"$0\" \"$@\""};
    const auto bytesThere = [folder](const std::string& name) {
        std::string bytes;
        const int file = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[1 << 16];
        for (ssize_t got; file >= 0 && (got = ::read(file, buffer, sizeof(buffer))) > 0;)
            bytes.append(buffer, static_cast<size_t>(got));
        if (file >= 0)
            ::close(file);
        return bytes;
    };
    const std::string take = fileBytes(path("in.wav"));
    struct Case {
        const char* name;
        std::vector<std::string> args;  // a command and its arguments, names in the working folder but the test's WAV
        const char* rendered;           // the file then holding the render; null when refused
    };
    const Case cases[] = {
        {"the state over the input in another spelling", {"render", "take.wav", "out.wav", "--save-state", "TAKE.wav"}, nullptr},
        {"two new names in two cases", {"render", path("in.wav"), "Take.wav", "--save-state", "TAKE.wav"}, nullptr},
        {"the editor's state over its loop in another spelling", {"edit", "take.wav", "--save-state", "TAKE.wav"}, nullptr},
        {"two names apart", {"render", "take.wav", "a.wav", "--save-state", "b.state"}, "a.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"take.wav", "out.wav", "Take.wav", "a.wav", "b.state"})
            ::unlinkat(folder, name, 0);
        const int copy = ::openat(folder, "take.wav", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(copy, 0) << std::strerror(errno);
        ASSERT_EQ(::write(copy, take.data(), take.size()), static_cast<ssize_t>(take.size()));
        ::close(copy);
        const Outcome outcome = run(c.args);
        if (!c.rendered) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(linesEndingWith(outcome.err, " (their folder takes the two names as one)"), 1u) << outcome.err;
            EXPECT_TRUE(bytesThere("take.wav") == take) << "the input was written over";
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(bytesThere(c.rendered) == referenceWav);
        EXPECT_TRUE(bytesThere("b.state") == referenceState);
    }
    ::close(folder);
}

TEST_F(HostOutputs, NamesNoFolderCouldTakeAsOneAreToldApartWithoutAProbeInTheirFolder)
{
    // A probe folder would change the folder's times and wake whatever watches it.
    fs::create_directories(path("pf"));
    Outcome outcome;
    const std::vector<std::string> made =
        namesMadeIn(path("pf"), {"render", path("in.wav"), path("pf/a.wav"), "--save-state", path("pf/b.state")}, outcome);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(made.empty()) << "the watch saw not even the outputs come";
    for (const std::string& name : made)
        EXPECT_NE(name.rfind(".plexima-host-probe.", 0), 0u) << name;
}

TEST_F(HostOutputs, NamesApartOnlyByDotsOrSpacesAtTheirEndAreAskedOfTheirFolder)
{
    // vfat, the kernel's exFAT and SMB shares drop them (SMB shares the spaces too), and take
    // the two names as one; this folder keeps them, and the two are two files, the probe gone
    // again.
    renderReference();
    for (const char* second : {"Take.wav.", "Take.wav ", "Take.wav. ."}) {
        SCOPED_TRACE(std::string("'") + second + "'");
        fs::remove_all(path("pf"));
        fs::create_directories(path("pf"));
        Outcome outcome;
        const std::vector<std::string> made = namesMadeIn(
            path("pf"), {"render", path("in.wav"), path("pf/Take.wav"), "--save-state", path("pf/" + std::string(second))}, outcome);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(std::count_if(made.begin(), made.end(),
                                [](const std::string& name) { return name.rfind(".plexima-host-probe.", 0) == 0; }),
                  1)
            << "no probe asked the folder";
        EXPECT_TRUE(fileBytes(path("pf/Take.wav")) == referenceWav);
        EXPECT_TRUE(fileBytes(path("pf/" + std::string(second))) == referenceState);
        EXPECT_EQ(hiddenEntries(path("pf")), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, NamesApartOnlyByDotsOrSpacesAtTheirEndAreOneFileWhereTheFolderDropsThem)
{
#ifndef PLEXIMA_DOT_DROPPING_FOLDER
    GTEST_SKIP() << "built without libfuse, for the folder that drops dots and spaces at a name's end";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system in user space, which needs root";
    renderReference();
    // A folder that drops them as SMB shares do (vfat and the kernel's exFAT, the dots), over
    // "backing".
    if (!mountDroppingFolder({}))
        GTEST_SKIP() << "cannot mount the folder through FUSE here";
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after "render": "in.wav" the test's, the others in the folder
    };
    const Case cases[] = {
        {"two new names, a dot at the end", {"in.wav", "d/Take.wav", "--save-state", "d/Take.wav."}},
        {"two new names, a space at the end", {"in.wav", "d/Take.wav", "--save-state", "d/Take.wav "}},
        {"the state over the input, a dot at the end", {"d/Song.wav", "d/out.wav", "--save-state", "d/Song.wav."}},
        {"one folder in two spellings", {"in.wav", "d/x.wav", "--save-state", "d./x.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("backing/d"));
        fs::create_directories(path("backing/d"));
        fs::copy_file(path("in.wav"), path("backing/d/Song.wav"));
        const testsupport::FolderListing before = testsupport::listFolder(path("backing"));
        std::vector<std::string> render = {"render"};
        render.insert(render.end(), c.args.begin(), c.args.end());
        const Outcome outcome = run(commandIn("dropping", render));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err.rfind("plexima-host render: ", 0), 0u) << outcome.err;
        EXPECT_EQ(linesEndingWith(outcome.err, " (their folder takes the two names as one)"), 1u) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "more than one line: " << outcome.err;
        EXPECT_EQ(outcome.out, "") << "the work started";
        EXPECT_TRUE(testsupport::listFolder(path("backing")) == before) << "a file changed or appeared";
    }
    // Names it keeps apart are two files.
    const Outcome apart = run({"render", path("in.wav"), path("dropping/d/a.wav"), "--save-state", path("dropping/d/a.wav.state")});
    ASSERT_EQ(apart.status, 0) << apart.err;
    EXPECT_TRUE(fileBytes(path("backing/d/a.wav")) == referenceWav);
    EXPECT_TRUE(fileBytes(path("backing/d/a.wav.state")) == referenceState);
#endif
}

TEST_F(HostOutputs, ANameAFolderRefusesOnlyWhenItIsMadeIsSaidSoBeforeTheWork)
{
#ifndef PLEXIMA_DOT_DROPPING_FOLDER
    GTEST_SKIP() << "built without libfuse, for the folder that makes no name beyond ASCII";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system in user space, which needs root";
    // A folder that finds no such name when asked for it and makes none, as the kernel's vfat
    // takes a name that is no UTF-8 ("Invalid argument") and fusefat one beyond ASCII
    // ("Operation not permitted"): a name alone is asked of it as two that may be one are.
    struct Case {
        const char* name;
        std::vector<std::string> args;  // a command and its arguments: "in.wav" and "out.wav" the test's, the others in the folder
        const char* refused;            // the option and the name refused
    };
    const Case cases[] = {
        {"two names that may be one", {"render", "in.wav", "d/Caf\xE9.wav", "--save-state", "d/CAF\xE9.wav"}, "OUT.wav 'd/Caf\\xe9.wav"},
        {"the state alone", {"render", "in.wav", "out.wav", "--save-state", "d/Caf\xC3\xA9.state"}, "--save-state 'd/Caf\xC3\xA9.state"},
        {"OUT alone", {"render", "in.wav", "d/Caf\xC3\xA9.wav"}, "OUT.wav 'd/Caf\xC3\xA9.wav"},
        {"the editor's state", {"edit", "--save-state", "d/Caf\xC3\xA9.state"}, "--save-state 'd/Caf\xC3\xA9.state"},
    };
    for (const auto& [option, reason] : {std::pair{"--ascii-only", EINVAL}, std::pair{"--ascii-only=EPERM", EPERM}}) {
        SCOPED_TRACE(option);
        if (!mounted.empty()) {
            ASSERT_EQ(::umount2(mounted.c_str(), 0), 0) << std::strerror(errno);
            mounted.clear();
        }
        if (!mountDroppingFolder({option}))
            GTEST_SKIP() << "cannot mount the folder through FUSE here";
        fs::create_directories(path("backing/d"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const testsupport::FolderListing before = testsupport::listFolder(path("backing"));
            const Outcome outcome = run(commandIn("dropping", c.args));
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, refusalIn(c.args[0], "dropping", c.refused, unheldLine(reason, path("dropping/d"))));
            EXPECT_EQ(outcome.out, "") << "the work started";
            EXPECT_FALSE(fs::exists(path("out.wav")));
            EXPECT_TRUE(testsupport::listFolder(path("backing")) == before) << "a file changed or appeared";
        }
    }
#endif
}

TEST_F(HostOutputs, AFolderThatTakesNoNewFileIsRefusedWithItsOwnReasonBeforeTheWorkAndTheWindow)
{
    // A small ext4 disk filled and with no inode left, a btrfs subvolume at its quota and a full
    // root folder of FAT16 through fusefat (which answers "Operation not permitted" to any new
    // name there, as it does to a name beyond ASCII anywhere) take no new file of any name: each
    // output there is refused with the folder's reason, never as a name it cannot hold, before
    // the render's work and the editor's window (no display is given: one asked for would be
    // missed instead).
    struct Disk {
        const char* what;
        long megabytes;
        std::vector<std::string> format, mounter;
        const char* folder;  // where the outputs go on it: the disk itself or a subvolume made there
        bool filled;         // its bytes taken before its inodes
        int reason;          // what a new file meets there
        const char* more;    // said after "takes no new file"
    };
    const std::string btrfs = "/usr/bin/btrfs";
    const Disk disks[] = {
        {"ext4 with no inode left", 8, {"/usr/sbin/mkfs.ext4", "-q", "-N", "16"}, {"/usr/bin/mount", "-t", "ext4"}, "disk", true,
         ENOSPC, ": its disk has no inode left"},
        {"btrfs at its quota", 200, {"/usr/sbin/mkfs.btrfs", "-q", "-f"}, {"/usr/bin/mount", "-t", "btrfs"}, "disk/limited", true,
         EDQUOT, ""},
        {"a full FAT16 root folder", 16, {"/usr/sbin/mkfs.fat", "-F", "16", "-r", "16"}, {"/usr/bin/fusefat", "-o", "rw+"}, "disk",
         false, EPERM, ""},
    };
    const std::vector<std::vector<std::string>> lines = {
        {"render", "in.wav", "new.wav"},
        {"render", "in.wav", "out.wav", "--save-state", "new.state"},
        {"edit", "--save-state", "new.state"},
    };
    std::string missing;
    for (const Disk& d : disks) {
        SCOPED_TRACE(d.what);
        const testsupport::LoopDisk disk(path("disk.img"), d.megabytes, d.format, d.mounter, path("disk"));
        if (!disk.ok()) {
            missing += std::string(missing.empty() ? "" : "; ") + d.what + ": " + disk.why();
            continue;
        }
        const std::string folder = path(d.folder);
        if (folder != path("disk")) {
            const std::vector<std::vector<std::string>> commands = {
                {btrfs, "subvolume", "create", folder}, {btrfs, "quota", "enable", path("disk")}, {btrfs, "qgroup", "limit", "1m", folder}};
            for (const std::vector<std::string>& command : commands) {
                pid_t pid = 0;
                ASSERT_EQ(CFSpawn::start(command, pid), 0) << command[1];
                const int status = CFSpawn::wait(pid);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command[1] << " " << command[2];
            }
        }
        if (d.filled) {
            std::ofstream fill(folder + "/fill", std::ios::binary);
            const std::string block(1 << 16, 'f');
            for (long i = 0; i < d.megabytes * 16 && fill.write(block.data(), block.size()).flush(); ++i) {
            }
        }
        ::sync();
        int refused = 0;
        for (int i = 0; i < 1000 && refused == 0; ++i) {
            const int made = ::open((folder + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            refused = made < 0 ? errno : 0;
            if (made >= 0)
                ::close(made);
        }
        ASSERT_EQ(refused, d.reason) << std::strerror(refused);
        for (const std::vector<std::string>& line : lines) {
            const std::string refusedName = line[0] == "edit" || line.size() > 3 ? "--save-state 'new.state" : "OUT.wav 'new.wav";
            SCOPED_TRACE(line[0] + " " + refusedName);
            const testsupport::FolderListing before = testsupport::listFolder(folder);
            const Outcome outcome = run(commandIn(d.folder, line));
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, refusalIn(line[0], d.folder, refusedName,
                                             "': " + std::string(std::strerror(d.reason)) + " (its folder '" + folder +
                                                 "' takes no new file" + d.more + ")\n"));
            EXPECT_EQ(outcome.out, "") << "the work started";
            EXPECT_FALSE(fs::exists(path("out.wav")));
            EXPECT_TRUE(testsupport::listFolder(folder) == before) << "a file changed or appeared";
        }
    }
    if (!missing.empty())
        GTEST_SKIP() << missing;
}

TEST_F(HostOutputs, ALongNameANearlyFullFatRootFolderHasNoRoomForIsSaidSoBeforeTheWorkAndTheWindow)
{
    // A root folder of FAT16 (through fusefat) filled but for a few entries: a plain ASCII name of
    // 63 bytes takes more of them than are left. Where a short name still goes in (two entries
    // left, or room for the hidden name of 26 bytes the host asks a folder with), the line before
    // the render's work and the editor's window says that the folder has no room left for a name
    // that long, never that it cannot hold that name (as the end of edit weighs it: against a
    // plain name as long) nor that it takes no new file, and a short name is written there right
    // after. Where no name goes in (one entry left, fewer than any name takes through fusefat),
    // the folder takes no new file, the short name neither.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system, which needs root";
    renderReference();
    struct Fill {
        const char* what;
        int left;  // the entries left; 0: room for a hidden name of 26 bytes and not of 63
        bool shortNameTaken;
    };
    const Fill fills[] = {
        {"one entry left", 1, false},
        {"two entries left", 2, true},
        {"room for a hidden name of 26 bytes", 0, true},
    };
    const std::string wav = std::string(59, 'w') + ".wav", state = std::string(57, 's') + ".state";
    const std::vector<std::vector<std::string>> lines = {
        {"render", "in.wav", wav},
        {"render", "in.wav", "out.wav", "--save-state", state},
        {"edit", "--save-state", state},
    };
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.what);
        // An image of its own: the last one's fusefat may still hold its own.
        const std::string image = path("disk" + std::to_string(f.left) + ".img");
        const testsupport::LoopDisk disk(image, 16, {"/usr/sbin/mkfs.fat", "-F", "16", "-r", "16"},
                                         {"/usr/bin/fusefat", "-o", "rw+"}, path("disk"));
        if (!disk.ok())
            GTEST_SKIP() << disk.why();
        ASSERT_TRUE(f.left == 0 ? testsupport::fillRootFolderButAShortName(path("disk"))
                                : testsupport::fillRootFolderButEntries(path("disk"), image, f.left));
        const std::string why = "': Operation not permitted (its folder '" + path("disk") + "' " +
                                (f.shortNameTaken ? "has no room left for a name that long: give it a shorter one, or write "
                                                    "it to another folder)\n"
                                                  : "takes no new file)\n");
        for (const std::vector<std::string>& line : lines) {
            const std::string refused = line.size() == 3 && line[0] == "render" ? "OUT.wav '" + wav : "--save-state '" + state;
            SCOPED_TRACE(line[0] + " " + refused);
            const testsupport::FolderListing before = testsupport::listFolder(path("disk"));
            const Outcome outcome = run(commandIn("disk", line));
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, refusalIn(line[0], "disk", refused, why));
            EXPECT_EQ(outcome.out, "") << "the work started";
            EXPECT_FALSE(fs::exists(path("out.wav")));
            EXPECT_TRUE(testsupport::listFolder(path("disk")) == before) << "a file changed or appeared";
        }
        const Outcome shortName = run(commandIn("disk", {"render", "in.wav", "T.WAV"}));
        if (f.shortNameTaken) {
            EXPECT_EQ(shortName.status, 0) << shortName.err;
            EXPECT_EQ(shortName.err, "");
            // Its bytes are fusefat's to keep: it misplaces those written after a file's start is
            // written again, as a WAV's header is.
            EXPECT_EQ(fileBytes(path("disk/T.WAV")).size(), referenceWav.size());
        } else {
            EXPECT_EQ(shortName.status, 1);
            EXPECT_EQ(shortName.err, refusalIn("render", "disk", "OUT.wav 'T.WAV", why));
        }
    }
}

TEST_F(HostOutputs, WhereANameMadeToAskAFolderCannotBeRemovedItIsSaidAndNoOtherNameIsMadeThere)
{
    // Through bindfs: a folder where files may be made and never removed (--delete-deny), and a
    // sticky one where each file made belongs to another user (--create-for-user), so that the
    // caller may neither remove nor rename it. What stays of asking the folder has a hidden name
    // of its own and is said; no output takes its mode or is refused for it. Where a file made
    // cannot be renamed either, as the write renames its temporary file, the outputs are refused
    // before the work, every time. Each later run takes up what the first one left, its own: the
    // folder holds one such file however often it is asked. A file another user owns is no run's
    // to take up, even where each file made there shows another user as its owner: each run
    // there leaves its own, and the earlier ones stay as they are.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system in user space and runs the host as nobody, which needs root";
    if (!fs::exists("/usr/bin/bindfs"))
        GTEST_SKIP() << "no bindfs here";
    renderReference();
    const mode_t umaskWas = ::umask(022);
    struct Case {
        const char* what;
        std::string option;
        bool othersFiles;  // run as nobody in a sticky folder
        int runs;
        bool written;
    };
    const Case cases[] = {
        {"no file removed", "--delete-deny", false, 3, true},
        {"each file another user's", "--create-for-user=4242", true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string backing = path("kept-" + std::string(c.othersFiles ? "others" : "deny")) + "/d";
        fs::create_directories(backing);
        if (c.othersFiles) {
            ASSERT_EQ(::chmod(backing.c_str(), 01777), 0);
            ASSERT_NO_FATAL_FAILURE(runAsNobody({}));
        }
        ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", c.option, CFAtomicFile::folderOf(backing), path("kept")}, path("kept")))
            << "bindfs " << c.option;
        const std::string folder = path("kept/d");
        std::string first;                 // what the first run left
        std::vector<std::string> earlier;  // what the runs before left
        for (int time = 1; time <= c.runs; ++time) {
            SCOPED_TRACE(time);
            // Outputs not there yet, as after a try that was refused.
            const std::string wav = "/new" + std::to_string(time) + ".wav", state = "/new" + std::to_string(time) + ".state";
            const Outcome outcome = run({"render", path("in.wav"), folder + wav, "--save-state", folder + state});
            const std::vector<std::string> left = hiddenEntries(backing);
            ASSERT_EQ(left.size(), c.othersFiles ? static_cast<size_t>(time) : 1u)
                << "no further name after one that stayed, in this run or a later one";
            if (time == 1)
                first = left[0];
            EXPECT_NE(std::find(left.begin(), left.end(), first), left.end()) << "what the first run left was taken";
            // What this run left: the one there before it, or its own.
            std::string own = first;
            for (const std::string& name : left)
                if (std::find(earlier.begin(), earlier.end(), name) == earlier.end())
                    own = name;
            earlier = left;
            const std::string said = "plexima-host render: warning: '" + folder + "/" + own +
                                     "' was left behind: it was made to ask its folder about a name and could not be "
                                     "removed (Operation not permitted)\n";
            if (c.written) {
                EXPECT_EQ(outcome.status, 0) << outcome.err;
                EXPECT_EQ(outcome.err, said);
                EXPECT_TRUE(fileBytes(backing + wav) == referenceWav);
                EXPECT_TRUE(fileBytes(backing + state) == referenceState);
                for (const std::string& name : {wav, state}) {
                    struct stat info {};
                    ASSERT_EQ(::stat((backing + name).c_str(), &info), 0) << name;
                    EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
                }
            } else {
                EXPECT_EQ(outcome.status, 1);
                EXPECT_EQ(outcome.err, said + "plexima-host render: cannot write OUT.wav '" + folder + wav +
                                           "': Operation not permitted (a file made in its folder '" + folder +
                                           "' can be neither renamed nor removed there)\n");
                EXPECT_EQ(outcome.out, "") << "the work started";
                EXPECT_FALSE(fs::exists(backing + wav));
                EXPECT_FALSE(fs::exists(backing + state));
            }
        }
        // Two runs at once: the first held still once it has renamed what was left away, as the
        // write renames its temporary file, the second started meanwhile. Neither takes what the
        // other is doing for a refusal or leaves one more: the folder still holds the one file.
        if (c.written) {
            const std::string fifo = path("pause");
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
            environment = hosttest::preloading(PLEXIMA_PAUSE_AFTER_A_RENAME);
            environment.push_back("PLEXIMA_TEST_PAUSE_AFTER_RENAMING=" + first);
            environment.push_back("PLEXIMA_TEST_PAUSE_FIFO=" + fifo);
            // Each says what it says into a place of its own.
            descriptors = {hosttest::CallerDescriptor{2, path("first.err"), O_WRONLY | O_CREAT | O_TRUNC}};
            const pid_t held = start({"render", path("in.wav"), folder + "/first.wav", "--save-state", folder + "/first.state"});
            environment.clear();
            descriptors.clear();
            ASSERT_GT(held, 0);
            // A child that ended stays unreaped for finish.
            const auto ended = [](pid_t pid) {
                siginfo_t info {};
                return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
            };
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            while (!fs::exists(fifo + ".paused") && !ended(held) && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(fs::exists(fifo + ".paused")) << "the first run was not held after renaming what was left";
            // The second waits for the first to be done asking the folder, and says so.
            int errors = -1;
            const pid_t second =
                startWithErrorsOnAPipe({"render", path("in.wav"), folder + "/second.wav", "--save-state", folder + "/second.state"},
                                       errors);
            ASSERT_GT(second, 0);
            const std::string waited = readFrom(errors, true);
            {
                std::ofstream go(fifo);
                go << "go";
            }
            const std::string secondErr = waited + readFrom(errors, false);
            ::close(errors);
            EXPECT_EQ(waited, "plexima-host render: waiting for '" + folder + "', which another of your programs (pid " +
                                  std::to_string(held) + ", plexima-host) is asking about a name: 60 seconds at most\n");
            for (const auto& [run, name] : {std::pair{finish(held), "/first"}, std::pair{finish(second), "/second"}}) {
                SCOPED_TRACE(name);
                const std::string err = std::string(name) == "/second" ? secondErr.substr(waited.size()) : fileBytes(path("first.err"));
                EXPECT_EQ(run.status, 0) << err;
                EXPECT_EQ(err, "plexima-host render: warning: '" + folder + "/" + first +
                                   "' was left behind: it was made to ask its folder about a name and could not be "
                                   "removed (Operation not permitted)\n");
                EXPECT_TRUE(fileBytes(backing + name + ".wav") == referenceWav);
                EXPECT_TRUE(fileBytes(backing + name + ".state") == referenceState);
            }
            EXPECT_EQ(hiddenEntries(backing), std::vector<std::string>{first});
        }
        // Where names can be removed again, what was left goes with the next asking.
        if (c.written) {
            const Outcome later = run({"render", path("in.wav"), backing + "/later.wav"});
            EXPECT_EQ(later.status, 0) << later.err;
            EXPECT_EQ(later.err, "");
            EXPECT_EQ(hiddenEntries(backing), std::vector<std::string>{});
        }
    }
    ::umask(umaskWas);
}

TEST_F(HostOutputs, AnAskingRemovesOnlyTheNameItMadeNotTheFinishedFileAnotherRunRenamedOntoIt)
{
    // Two renders of one name at once: the second one asks the folder while the first one
    // renders, and makes the asked name there; the first one's finished file takes that name
    // before the second one removes what it made (a slow share). The finished file stays, and
    // its "wrote" line holds.
    renderReference();
    const std::string out = path("new.wav");
    const std::vector<std::string> args = {"render", path("in.wav"), out};
    // The first run, held with its file rendered, just before it takes the name.
    const pid_t first = startPausing(args, "first", {"BEFORE_RENAMING_ONTO=new.wav"});
    ASSERT_GT(first, 0);
    ASSERT_EQ(heldAt("first", first), "BEFORE_RENAMING_ONTO") << "the first run was not held before its rename";
    // The second one asks the folder, and is held with the asked name made there.
    const pid_t second = startPausing(args, "second", {"BEFORE_RENAMING_ONTO=new.wav", "AFTER_MAKING=new.wav"});
    ASSERT_GT(second, 0);
    if (heldAt("second", second) != "AFTER_MAKING") {
        resume("first", first);
        finish(first);
        FAIL() << "the second run was not held after making the asked name";
    }
    resume("first", first);
    const Outcome firstRun = finishPausing("first", first);
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_NE(firstRun.out.find("wrote " + out), std::string::npos) << firstRun.out;
    struct stat finished {};
    ASSERT_EQ(::stat(out.c_str(), &finished), 0);
    // The second one's asking ends; it is held again with its own file rendered.
    resume("second", second);
    const bool secondHeld = heldAt("second", second) == "BEFORE_RENAMING_ONTO";
    struct stat found {};
    EXPECT_TRUE(::stat(out.c_str(), &found) == 0 && found.st_ino == finished.st_ino) << "the finished file was taken away";
    EXPECT_TRUE(fileBytes(out) == referenceWav);
    EXPECT_EQ(hiddenEntries(root).size(), 1u) << "only the second run's own temporary file";
    if (secondHeld)
        resume("second", second);
    const Outcome secondRun = finishPausing("second", second);
    EXPECT_EQ(secondRun.status, 0);
    EXPECT_EQ(secondRun.err, "");
    EXPECT_TRUE(fileBytes(out) == referenceWav);
}

TEST_F(HostOutputs, AnAskingLeavesTheOutputAnotherRunWroteIntoTheFileItMade)
{
    // A run that finds the asked name made writes its output into that very file: another user's
    // in a shared folder (it may not replace it there), or any on a disk with no inode left for a
    // new file. The asking run, stopped while it is held, must leave that output whole, and one
    // written before it looks again never off its name (it is held once more if it moves it).
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system and runs the host as nobody, which needs root";
    renderReference();
    const std::vector<std::string> asRoot = launcher;
    ASSERT_NO_FATAL_FAILURE(runAsNobody({}));
    const std::vector<std::string> asNobody = launcher;
    launcher = asRoot;
    struct Case {
        const char* what;
        const char* folder;
        bool shared;       // a sticky folder anybody may write, the writer nobody; else a disk of one inode left
        const char* hold;  // where the asking is held while the other run writes
        bool writtenBeforeItLooks;
    };
    const Case cases[] = {
        {"another user's run in a shared folder, before the made file is moved", "shared", true, "BEFORE_RENAMING=new.wav", false},
        {"a run on a disk with one inode left, as the file is made", "one", false, "AFTER_MAKING=new.wav", true},
    };
    Mounts disks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = path(c.folder), out = folder + "/new.wav";
        fs::create_directories(folder);
        if (c.shared) {
            ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        } else {
            ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,nr_inodes=16"), 0)
                << std::strerror(errno);
            disks.at.push_back(folder);
            // Every inode taken but one.
            int taken = 0;
            while (taken < 100 && std::ofstream(folder + "/filler" + std::to_string(taken)))
                ++taken;
            ASSERT_GT(taken, 0);
            ASSERT_TRUE(fs::remove(folder + "/filler0"));
        }
        // The made file is one anybody may write.
        const mode_t umaskWas = ::umask(0);
        const pid_t asking =
            startPausing({"render", path("in.wav"), out}, std::string(c.folder) + "-asking", {c.hold, "AFTER_RENAMING=new.wav"});
        ::umask(umaskWas);
        ASSERT_GT(asking, 0);
        ASSERT_EQ(heldAt(std::string(c.folder) + "-asking", asking), std::string(c.hold).substr(0, std::string(c.hold).find('=')));
        ASSERT_EQ(::kill(asking, SIGTERM), 0);
        if (c.shared)
            launcher = asNobody;
        const Outcome writer = run({"render", path("in.wav"), out});
        launcher = asRoot;
        resume(std::string(c.folder) + "-asking", asking);
        if (!heldAt(std::string(c.folder) + "-asking", asking).empty()) {
            EXPECT_FALSE(c.writtenBeforeItLooks) << "the output written into the made file was moved off its name";
            resume(std::string(c.folder) + "-asking", asking);
        }
        const Outcome asker = finishPausing(std::string(c.folder) + "-asking", asking);
        EXPECT_EQ(writer.status, 0) << writer.err;
        EXPECT_EQ(linesEndingWith(writer.out, "  wrote " + out), 1u) << writer.out;
        EXPECT_EQ(asker.status, 128 + SIGTERM) << asker.err;
        EXPECT_EQ(asker.err, "");
        EXPECT_TRUE(fileBytes(out) == referenceWav) << "the output written into the made file was lost";
        EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, WhereADiskRenamesOnlyByReplacingAnAskingPutsNoFileBackOverANewerOne)
{
    // bindfs refuses a rename that may not replace: three renders of one name, the first one's
    // file landing on the name a slow asking made, the second one's (newer, of another input)
    // landing while that asking is about to put the first one's back. The newer file keeps the
    // name; the older one, where it cannot go back, stays aside and is said.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system in user space, which needs root";
    if (!fs::exists("/usr/bin/bindfs"))
        GTEST_SKIP() << "no bindfs here";
    renderReference();
    writeSine("longer.wav", 3);
    fs::create_directories(path("newer"));
    ASSERT_EQ(run({"render", path("longer.wav"), path("newer/out.wav")}).status, 0);
    const std::string newer = fileBytes(path("newer/out.wav"));
    ASSERT_NE(newer.size(), referenceWav.size());
    struct Case {
        const char* what;
        const char* hold;  // the asking's second hold, where the newer file lands
        bool said;         // the older file stays aside, said
    };
    const Case cases[] = {
        {"as the name is seen free", "AFTER_FINDING_FREE=new.wav", false},
        {"after the older file is moved aside", "AFTER_RENAMING=new.wav", true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = std::to_string(++round);
        const std::string backing = path("fb" + n);
        fs::create_directories(backing);
        ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", backing, path("fused")}, path("fused")));
        const std::string out = path("fused/new.wav");
        // The older and the newer run, each held with its file rendered before it takes the name.
        const pid_t older = startPausing({"render", path("in.wav"), out}, "older" + n, {"BEFORE_RENAMING_ONTO=new.wav"});
        ASSERT_GT(older, 0);
        ASSERT_EQ(heldAt("older" + n, older), "BEFORE_RENAMING_ONTO");
        const pid_t latest = startPausing({"render", path("longer.wav"), out}, "newer" + n, {"BEFORE_RENAMING_ONTO=new.wav"});
        ASSERT_GT(latest, 0);
        ASSERT_EQ(heldAt("newer" + n, latest), "BEFORE_RENAMING_ONTO");
        // The slow asking, held with the name made, and at last before it takes the name itself,
        // where it is stopped: it writes nothing of its own.
        const pid_t asking = startPausing({"render", path("in.wav"), out}, "asking" + n,
                                          {"AFTER_MAKING=new.wav", c.hold, "BEFORE_RENAMING_ONTO=new.wav"});
        ASSERT_GT(asking, 0);
        ASSERT_EQ(heldAt("asking" + n, asking), "AFTER_MAKING");
        resume("older" + n, older);
        const Outcome olderRun = finishPausing("older" + n, older);
        resume("asking" + n, asking);
        std::string at = heldAt("asking" + n, asking);
        if (c.said) {
            EXPECT_EQ(at, "AFTER_RENAMING");
        }
        resume("newer" + n, latest);
        const Outcome newerRun = finishPausing("newer" + n, latest);
        if (at != "BEFORE_RENAMING_ONTO") {
            resume("asking" + n, asking);
            at = heldAt("asking" + n, asking);
        }
        EXPECT_EQ(at, "BEFORE_RENAMING_ONTO") << fileBytes(path("asking" + n + ".err"));
        ASSERT_EQ(::kill(asking, SIGTERM), 0);
        resume("asking" + n, asking);
        const Outcome asker = finishPausing("asking" + n, asking);
        for (const Outcome* run : {&olderRun, &newerRun}) {
            EXPECT_EQ(run->status, 0) << run->err;
            EXPECT_EQ(linesEndingWith(run->out, "  wrote " + out), 1u) << run->out;
        }
        EXPECT_EQ(asker.status, 128 + SIGTERM) << asker.err;
        EXPECT_TRUE(fileBytes(backing + "/new.wav") == newer) << "the newer file lost its name";
        const std::vector<std::string> left = hiddenEntries(backing);
        if (!c.said) {
            EXPECT_EQ(left, std::vector<std::string>{});
            EXPECT_EQ(asker.err, "");
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(fileBytes(backing + "/" + left[0]) == referenceWav) << "the older file is not whole aside";
        EXPECT_EQ(asker.err, "plexima-host render: warning: '" + path("fused/" + left[0]) +
                                 "' holds the file another program wrote as '" + out +
                                 "' while this one asked its folder about that name, and it could not be put back (File "
                                 "exists)\n");
    }
}

TEST_F(HostOutputs, AFileARunKilledWhileAskingLeftAsideGoesBackUnderItsNameOrIsSaid)
{
    // A run killed (SIGKILL) with another run's finished file moved off the name it asked about
    // leaves that file aside. The next asking of the folder, by a run of another name, puts it
    // back where its name is free; where a newer file took the name, it says where the file is
    // and what it holds.
    renderReference();
    struct Case {
        const char* what;
        const char* newer;  // what the name holds by then, if anything
    };
    const Case cases[] = {{"the name free", nullptr}, {"a newer file under the name", "newer bytes"}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = std::to_string(++round);
        const std::string folder = path("killed" + n), out = folder + "/new.wav";
        fs::create_directories(folder);
        const pid_t finishing = startPausing({"render", path("in.wav"), out}, "finishing" + n, {"BEFORE_RENAMING_ONTO=new.wav"});
        ASSERT_GT(finishing, 0);
        ASSERT_EQ(heldAt("finishing" + n, finishing), "BEFORE_RENAMING_ONTO");
        const pid_t asking =
            startPausing({"render", path("in.wav"), out}, "asking" + n, {"AFTER_MAKING=new.wav", "AFTER_RENAMING=new.wav"});
        ASSERT_GT(asking, 0);
        ASSERT_EQ(heldAt("asking" + n, asking), "AFTER_MAKING");
        resume("finishing" + n, finishing);
        const Outcome finished = finishPausing("finishing" + n, finishing);
        EXPECT_EQ(finished.status, 0) << finished.err;
        resume("asking" + n, asking);
        ASSERT_EQ(heldAt("asking" + n, asking), "AFTER_RENAMING");
        ASSERT_EQ(::kill(asking, SIGKILL), 0);
        EXPECT_EQ(finishPausing("asking" + n, asking).status, 128 + SIGKILL);
        const std::vector<std::string> aside = hiddenEntries(folder);
        ASSERT_EQ(aside.size(), 1u);
        if (c.newer)
            write("killed" + n + "/new.wav", c.newer);
        const Outcome later = run({"render", path("in.wav"), folder + "/other.wav"});
        EXPECT_EQ(later.status, 0) << later.err;
        EXPECT_TRUE(fileBytes(folder + "/other.wav") == referenceWav);
        if (!c.newer) {
            EXPECT_EQ(later.err, "");
            EXPECT_TRUE(fileBytes(out) == referenceWav) << "the finished file is not back under its name";
            EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(later.err, "plexima-host render: warning: '" + folder + "/" + aside[0] + "' holds a file of " +
                                 std::to_string(referenceWav.size()) + " bytes that another program wrote as '" + out +
                                 "' while a run which has ended asked its folder about that name, and it could not be put "
                                 "back (File exists)\n");
        EXPECT_EQ(fileBytes(out), c.newer);
        EXPECT_TRUE(fileBytes(folder + "/" + aside[0]) == referenceWav);
    }
}

TEST_F(HostOutputs, AStopWhileAFolderThatDeletesNothingIsAskedLeavesOnlyTheNameLaterRunsTakeUp)
{
    // Behind bindfs --delete-deny a name made to ask the folder stays: a run stopped as it asks
    // leaves it under the probe's own name, which the next run takes up instead of leaving a
    // second one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system in user space, which needs root";
    if (!fs::exists("/usr/bin/bindfs"))
        GTEST_SKIP() << "no bindfs here";
    const std::string backing = path("dd-backing"), folder = path("dd");
    fs::create_directories(backing);
    ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", "--delete-deny", backing, folder}, folder));
    const pid_t stopped = startPausing({"render", path("in.wav"), folder + "/new.wav"}, "stopped",
                                       {"AFTER_MAKING=.plexima-host-probe"});
    ASSERT_GT(stopped, 0);
    ASSERT_EQ(heldAt("stopped", stopped), "AFTER_MAKING");
    ASSERT_EQ(::kill(stopped, SIGTERM), 0);
    resume("stopped", stopped);
    EXPECT_EQ(finishPausing("stopped", stopped).status, 128 + SIGTERM);
    EXPECT_EQ(hiddenEntries(backing), std::vector<std::string>{".plexima-host-probe"});
    const Outcome later = run({"render", path("in.wav"), folder + "/other.wav"});
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(later.err, "plexima-host render: warning: '" + folder +
                             "/.plexima-host-probe' was left behind: it was made to ask its folder about a name and could "
                             "not be removed (Operation not permitted)\n");
    EXPECT_EQ(hiddenEntries(backing), std::vector<std::string>{".plexima-host-probe"});
}

TEST_F(HostOutputs, WhereAFailedRenderCannotRemoveItsOutputsFileItSaysWhereItIs)
{
    // Behind bindfs --delete-deny no file may be removed: a render whose state fails after the
    // work (on a full disk, past the file size limit) leaves its output's whole new file there,
    // and says it, as it says the name it made to ask the folder.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts file systems, which needs root";
    if (!fs::exists("/usr/bin/bindfs"))
        GTEST_SKIP() << "no bindfs here";
    const auto disk = tinyDisk();
    if (!disk->ok())
        GTEST_SKIP() << disk->why();
    const std::string backing = path("bdd-backing");
    fs::create_directories(backing + "/d");
    ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", "--delete-deny", backing, path("bdd")}, path("bdd")));
    fs::create_directories(path("tiny/d"));
    fs::create_directories(path("open"));
    // The tiny disk's blocks taken, its inodes left: the state's file is made, its bytes find no
    // room. Reached through bindfs, whose room the host does not judge before the work, so that
    // the state fails after it.
    fillAsAnotherWriter(path("tiny"));
    Mounts fused;
    {
        fs::create_directories(path("tinyb"));
        std::string tiny = path("tiny"), tinyb = path("tinyb"), program = "/usr/bin/bindfs";
        char* argv[] = {program.data(), tiny.data(), tinyb.data(), nullptr};
        pid_t pid = 0;
        int status = -1;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "bindfs " << tiny;
        fused.at.push_back(tinyb);
    }
    // A hundredth of a second: its OUT (1808 bytes) passes under a limit that the state (4064) meets.
    writeSine("short.wav", 0.01);
    struct Case {
        const char* what;
        std::string input, state, limit, reason;
    };
    const Case cases[] = {
        {"a full disk", "in.wav", path("tinyb/d/s.state"), "", "No space left on device"},
        {"a file size limit", "short.wav", path("open/s.state"), "4000", "File too large"},
    };
    const std::string folder = path("bdd/d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = hiddenEntries(backing + "/d");
        launcher.clear();
        if (!c.limit.empty())
            launcher = {"/usr/bin/prlimit", "--fsize=" + c.limit, "--"};
        const Outcome outcome = run({"render", path(c.input), folder + "/x.wav", "--save-state", c.state});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: cannot write --save-state '" + c.state + "': " + c.reason), 1u)
            << outcome.err;
        std::vector<std::string> left = hiddenEntries(backing + "/d");
        for (const std::string& old : before)
            std::erase(left, old);
        EXPECT_FALSE(fs::exists(backing + "/d/x.wav"));
        // Each file that stays is said, the output's new one as what it was for.
        size_t outputs = 0;
        for (const std::string& name : left) {
            const std::string said = "plexima-host render: warning: '" + folder + "/" + name + "' was left behind: ",
                              end = " and could not be removed (Operation not permitted)";
            const size_t output = linesEndingWith(outcome.err, said + "it was written to take the place of '" + folder + "/x.wav'" + end);
            outputs += output;
            EXPECT_EQ(output + linesEndingWith(outcome.err, said + "it was made to ask its folder about a name" + end), 1u)
                << name << " unsaid in:\n"
                << outcome.err;
        }
        EXPECT_EQ(outputs, 1u) << "the output's new file was removed after all";
        EXPECT_EQ(hiddenEntries(path("open")), std::vector<std::string>{});
        EXPECT_EQ(hiddenEntries(path("tiny/d")), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, ASaveWhoseSyncOrCloseFailsRemovesItsHiddenFileOrSaysIt)
{
    // A disk's write error, or a network share's delayed one, shows only at the sync or the close
    // of the hidden file a save takes shape in: the save fails with that reason and the old file
    // stays, and the hidden file goes, or is said where its folder deletes nothing (bindfs
    // --delete-deny). The state and the settings are saved so, as presets and maps are.
#ifndef PLEXIMA_FAIL_A_SYNC_OR_CLOSE
    GTEST_SKIP() << "no library to fail a sync or a close with";
#else
    const bool fuse = ::geteuid() == 0 && fs::exists("/usr/bin/bindfs");
    const std::string backing = path("bdd-backing");
    for (const std::string& folder : {backing, path("fds"), path("bdd")})
        fs::create_directories(folder);
    if (fuse) {
        ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", "--delete-deny", backing, path("bdd")}, path("bdd")));
    }
    const std::string settings = path("home/config/com.orviktone.Plexima.prefs");
    struct Case {
        const char* what;
        const char* call;
        // The folder the save goes to, and where its entries are seen (behind bindfs, its backing).
        std::string folder, seen;
        bool ok;
    };
    const Case cases[] = {
        {"the state's sync failing", "sync", path("fds"), path("fds"), true},
        {"the state's close failing", "close", path("fds"), path("fds"), true},
        {"the state's sync failing where nothing is removed", "sync", path("bdd"), backing, fuse},
        {"the state's close failing where nothing is removed", "close", path("bdd"), backing, fuse},
        {"the settings' sync failing", "sync", path("home/config"), path("home/config"), true},
    };
    const std::string old = "an old file";
    for (const Case& c : cases) {
        if (!c.ok)
            continue;
        SCOPED_TRACE(c.what);
        const bool state = c.folder != path("home/config");
        // An old state to keep (written where the folder's entries are seen, as bindfs may hold
        // on to what it saw); the settings are stored on a first use.
        const std::string saved = state ? c.folder + "/x.state" : settings;
        if (state)
            std::ofstream(c.seen + "/x.state", std::ios::binary) << old;
        else
            fs::remove(saved);
        environment = hosttest::preloading(PLEXIMA_FAIL_A_SYNC_OR_CLOSE);
        environment.push_back("PLEXIMA_TEST_FAIL_CALL=" + std::string(c.call));
        environment.push_back("PLEXIMA_TEST_FAIL_PREFIX=" + fs::canonical(c.folder).string() + "/." +
                              fs::path(saved).filename().string().substr(0, 5));
        const Outcome outcome = state ? run({"render", path("in.wav"), path("out.wav"), "--save-state", saved})
                                      : run({"content-folders"});
        environment.clear();
        EXPECT_EQ(outcome.status, 1);
        const std::string line = state ? "plexima-host render: cannot write --save-state '" + saved + "'"
                                       : "plexima-host content-folders: cannot store the settings in '" + saved + "'";
        EXPECT_EQ(linesEndingWith(outcome.err, line + ": Input/output error"), 1u) << outcome.err;
        EXPECT_EQ(state ? fileBytes(saved) : std::to_string(fs::exists(saved)), state ? old : "0") << "the old file changed";
        EXPECT_FALSE(fs::exists(path("out.wav")));
        // Nothing stays unsaid: what the folder keeps is named, once.
        const std::vector<std::string> left = hiddenEntries(c.seen);
        for (const std::string& name : left)
            EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: warning: '" + c.folder + "/" + name +
                                                       "' was left behind: it was written to take the place of '" + saved +
                                                       "' and could not be removed (Operation not permitted)"),
                      1u)
                << name << " unsaid in:\n"
                << outcome.err;
        EXPECT_EQ(left.size(), c.seen == c.folder ? 0u : 1u) << "the folder deleted something after all";
        for (const std::string& name : left)
            fs::remove(c.seen + "/" + name);
    }
#endif
}

TEST_F(HostOutputs, ASyncThatFailsOnceTheNewFileTookTheOldOnesPlaceIsSaidSoAndTheStateStillFollowsOut)
{
    // Once the new file has the old one's name, or its bytes are written over it in place, the
    // old one cannot be kept: a sync that fails then (the folder's after the rename, the file's
    // after a write in place) is said as what became of the file, the state is still written
    // after OUT so that the pair stays together, and the command fails. The MIDI map says it
    // alike, and counts as saved.
#ifndef PLEXIMA_FAIL_A_SYNC_OR_CLOSE
    GTEST_SKIP() << "no library to fail a sync with";
#else
    renderReference();
    const std::string folderUnsynced = "' was written, but its folder could not be synced: a power loss may bring back the "
                                       "old file (Input/output error)\n";
    const std::string bytesUnsynced = "' was written, but it could not be synced: its new bytes are in the file but may "
                                      "not be on the disk (Input/output error)\n";
    // A state with controller 7 learned, which replaces a map that has none.
    fs::create_directories(fs::path(mapPath()).parent_path());
    std::ofstream(mapPath(), std::ios::binary) << mapFile(true);
    const Outcome learning = run({"render", path("in.wav"), path("learned.wav"), "--save-state", path("learned.state")});
    ASSERT_EQ(learning.status, 0) << learning.err;
    // Written in place where the folder may only be added to, which root alone may mark.
    fs::create_directories(path("adding"));
    write("adding/old.wav", "an old render");
    write("adding/old.state", "an old state");
    const FileMark appendOnly(path("adding"), FS_APPEND_FL);
    fs::create_directories(path("sv"));
    // On btrfs a write in place keeps a copy of the old bytes (in "kept"); where every sync of the
    // file fails, the old bytes are put back from it, and only their last sync fails.
    const auto disk = btrfsDisk();
    fs::create_directories(path("btrfs/adding"));
    const FileMark btrfsAppendOnly(path("btrfs/adding"), FS_APPEND_FL);
    fs::create_directories(path("kept"));
    const std::string onBtrfs = path("btrfs/adding/old.wav");
    struct Case {
        const char* what;
        bool ok;
        const char* call;
        std::string prefix;  // where the call fails
        std::vector<std::string> args;
        int status;
        std::string err;
        // What each file holds after.
        std::vector<std::pair<std::string, std::string>> files;
    };
    const std::string oldWav = path("sv/old.wav"), oldState = path("sv/old.state");
    // Where a line names the copy of the old bytes (its name is the system's to choose).
    const std::string kCopy = "COPY";
    const Case cases[] = {
        {"OUT and the state over an old pair, their folder's sync failing", true, "folder-sync", path("sv"),
         {"render", path("in.wav"), oldWav, "--save-state", oldState}, 1,
         "plexima-host render: OUT.wav '" + oldWav + folderUnsynced + "plexima-host render: --save-state '" + oldState +
             folderUnsynced,
         {{oldWav, referenceWav}, {oldState, referenceState}}},
        {"a state alone in a folder whose sync fails", true, "folder-sync", path("sv"),
         {"render", path("in.wav"), path("out.wav"), "--save-state", oldState}, 1,
         "plexima-host render: --save-state '" + oldState + folderUnsynced,
         {{path("out.wav"), referenceWav}, {oldState, referenceState}}},
        {"OUT written in place, its sync failing", appendOnly.set, "sync", path("adding/old.wav"),
         {"render", path("in.wav"), path("adding/old.wav"), "--save-state", path("adding/old.state")}, 1,
         "plexima-host render: OUT.wav '" + path("adding/old.wav") + bytesUnsynced,
         {{path("adding/old.wav"), referenceWav}, {path("adding/old.state"), referenceState}}},
        {"OUT written in place on btrfs, every sync of it failing", disk->ok() && btrfsAppendOnly.set, "sync", onBtrfs,
         {"render", path("in.wav"), onBtrfs, "--save-state", path("btrfs/adding/old.state")}, 1,
         "plexima-host render: could not write all of OUT.wav '" + onBtrfs + "': Input/output error (its old bytes were put back "
             "from a copy but could not be synced: the copy stays whole in '" + kCopy + "')\n",
         {{onBtrfs, "an old render"}, {path("btrfs/adding/old.state"), "an old state"}}},
        {"the MIDI map a state replaces, its folder's sync failing", true, "folder-sync",
         fs::path(mapPath()).parent_path().string(), {"render", path("in.wav"), path("out.wav"), "--state", path("learned.state")},
         0, "plexima-host render: the MIDI map '" + mapPath() + folderUnsynced, {{mapPath(), mapFile(true)}}},
    };
    for (const Case& c : cases) {
        if (!c.ok) {
            std::fprintf(stderr, "left out, no folder can be marked append-only here: %s\n", c.what);
            continue;
        }
        SCOPED_TRACE(c.what);
        for (const char* folder : {"sv", "adding", "btrfs/adding"}) {
            if (!fs::exists(path(folder)))
                continue;
            write(std::string(folder) + "/old.wav", "an old render");
            write(std::string(folder) + "/old.state", "an old state");
        }
        std::ofstream(mapPath(), std::ios::binary | std::ios::trunc) << mapFile(false);
        fs::remove(path("out.wav"));
        environment = hosttest::preloading(PLEXIMA_FAIL_A_SYNC_OR_CLOSE);
        environment.push_back("PLEXIMA_TEST_FAIL_CALL=" + std::string(c.call));
        environment.push_back("PLEXIMA_TEST_FAIL_PREFIX=" + c.prefix);
        environment.push_back("TMPDIR=" + path("kept"));
        const Outcome outcome = run(c.args);
        environment.clear();
        EXPECT_EQ(outcome.status, c.status);
        // A copy the line names is whole and read-only, and all that is left.
        const std::string copy = pathAfter(outcome.err, "the copy stays whole in '");
        std::string err = c.err;
        if (const size_t at = err.find("'" + kCopy + "'"); at != std::string::npos && !copy.empty())
            err.replace(at + 1, kCopy.size(), copy);
        EXPECT_EQ(outcome.err, err);
        if (!copy.empty()) {
            struct stat kept {};
            EXPECT_TRUE(::stat(copy.c_str(), &kept) == 0 && (kept.st_mode & 07777) == S_IRUSR) << copy;
            EXPECT_EQ(fileBytes(copy), "an old render");
            fs::remove(copy);
        }
        EXPECT_TRUE(fs::is_empty(path("kept")));
        for (const auto& [file, bytes] : c.files)
            EXPECT_TRUE(fileBytes(file) == bytes) << file << " does not hold what its line says";
        // Only what was done in full is said done.
        EXPECT_EQ(outcome.out.find("  wrote " + c.args[2]) != std::string::npos, c.err.find("OUT.wav") == std::string::npos)
            << outcome.out;
        // A state follows an OUT that was written, synced or not.
        EXPECT_EQ(outcome.out.find("saved state") != std::string::npos, c.args.size() > 3 && c.args[3] == "--save-state" &&
                                                                            c.err.find("--save-state") == std::string::npos &&
                                                                            c.err.find("could not write") == std::string::npos)
            << outcome.out;
        for (const char* folder : {"sv", "adding"})
            EXPECT_EQ(hiddenEntries(path(folder)), std::vector<std::string>{}) << folder;
    }
#endif
}

TEST_F(HostOutputs, ARenderStoppedWhereNoFileIsRemovedLeavesNoHiddenFileAndSaysItsOutputs)
{
    // Behind bindfs --delete-deny, a file removed while open would be renamed ".fuse_hidden..."
    // and could never be removed after: a stop closes the output's file first, and says that it
    // stays.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file system in user space, which needs root";
    if (!fs::exists("/usr/bin/bindfs"))
        GTEST_SKIP() << "no bindfs here";
    const std::string backing = path("bdd-backing");
    fs::create_directories(backing + "/d");
    ASSERT_TRUE(mountInUserSpace({"/usr/bin/bindfs", "--delete-deny", backing, path("bdd")}, path("bdd")));
    const std::string folder = path("bdd/d");
    // Long enough to be stopped on its way (its samples read as silence).
    const uint32_t dataBytes = 0xE0000000u;
    write("long.wav", stereoHeader(dataBytes));
    fs::resize_file(path("long.wav"), 44 + uint64_t{dataBytes});
    // The output's file is being written once a new one holds bytes.
    // Names the host renames meanwhile (the probe's leftover) may be gone when looked at.
    auto written = [&](const std::vector<std::string>& before) {
        std::error_code error;
        for (auto entry = fs::directory_iterator(backing + "/d", error); !error && entry != fs::directory_iterator();
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            std::error_code gone;
            if (name.rfind(".out.wav.", 0) == 0 && std::find(before.begin(), before.end(), name) == before.end() &&
                fs::file_size(entry->path(), gone) > 0 && !gone)
                return true;
        }
        return false;
    };
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        const std::vector<std::string> before = hiddenEntries(backing + "/d");
        const pid_t pid = start({"render", path("long.wav"), folder + "/out.wav"});
        ASSERT_GT(pid, 0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        int status = 0;
        bool ended = false;
        while (!written(before) && !ended && std::chrono::steady_clock::now() < limit) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(ended) << "the render ended before its output's file was seen";
        ASSERT_EQ(::kill(pid, number), 0);
        const Outcome outcome = finish(pid);
        EXPECT_EQ(outcome.status, 128 + number) << outcome.err;
        std::vector<std::string> left = hiddenEntries(backing + "/d");
        for (const std::string& old : before)
            std::erase(left, old);
        size_t outputs = 0;
        for (const std::string& name : left) {
            EXPECT_NE(name.rfind(".fuse_hidden", 0), 0u) << "a removed open file stays hidden: " << name;
            const std::string said = "plexima-host render: warning: '" + folder + "/" + name + "' was left behind: ",
                              end = " and could not be removed (Operation not permitted)";
            const size_t output = linesEndingWith(outcome.err, said + "it was unfinished when the command was stopped" + end);
            outputs += output;
            EXPECT_EQ(output + linesEndingWith(outcome.err, said + "it was made to ask its folder about a name" + end), 1u)
                << name << " unsaid in:\n"
                << outcome.err;
        }
        EXPECT_EQ(outputs, 1u) << "the output's file was removed after all";
    }
}

TEST_F(HostOutputs, AFolderAnotherUserHoldsLockedHoldsNoCommandUp)
{
    // Any program may lock a folder it can read, another user's too: a shared one (sticky, 1777,
    // as /tmp) and one of the user's own that others may read. Neither holds up a render, its
    // state or the start of edit, which go on without a word of waiting.
    if (::geteuid() != 0)
        GTEST_SKIP() << "locks the folder as another user, which needs root";
    renderReference();
    constexpr uid_t kOther = 4242;
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    for (const auto& [folder, mode] : {std::pair{"shared", 01777}, std::pair{"mine", 0755}}) {
        SCOPED_TRACE(folder);
        fs::create_directories(path(folder));
        ASSERT_EQ(::chmod(path(folder).c_str(), static_cast<mode_t>(mode)), 0);
        const HeldLock stranger(path(folder), kOther, "stranger");
        ASSERT_TRUE(stranger.held) << "the other user took no lock on the folder";
        for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
                 {"render", "in.wav", "new.wav"}, {"render", "in.wav", "o.wav", "--save-state", "x.state"}, {"edit", "--save-state", "e.state"}}) {
            SCOPED_TRACE(line.back());
            const std::vector<std::string> args = commandIn(folder, line);
            // A command held up by the lock ends only when the stranger lets go: the first one
            // ends the test.
            const Outcome outcome = run(args);
            if (line[0] == "edit") {
                // Past its checks, it meets no display.
                ASSERT_EQ(outcome.err, "plexima-host edit: no X display: DISPLAY is not set\n");
                continue;
            }
            ASSERT_EQ(outcome.err, "");
            EXPECT_EQ(outcome.status, 0);
            EXPECT_TRUE(fileBytes(args[2]) == referenceWav);
            EXPECT_TRUE(line.size() < 5 || fileBytes(args[4]) == referenceState);
        }
    }
}

TEST_F(HostOutputs, AFolderTheUsersOtherRunAsksIsWaitedForAndTheWaitIsSaid)
{
    // Two runs of one user ask a folder about names one after the other, whatever their
    // environments say: the lock is a file of the user's own, in /run/user/UID/plexima-host where
    // that is the user's folder that nobody else may enter, else in /tmp/plexima-host-UID. A render
    // that finds it held says it waits, and for whom (its command's name written out, a newline
    // too), also where the lock is on btrfs, whose files show a device of their own and whose locks
    // the disk's (a lock on a file of another disk with the same inode names nobody else), and
    // writes its outputs once the lock is let go.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    renderReference();
    fs::create_directories(path("locked"));
    for (const char* own : {"xdg", "cache", "home-b"}) {
        fs::create_directories(path(own));
        ASSERT_EQ(::chmod(path(own).c_str(), 0700), 0);
    }
    const std::string runtime = path("run/" + std::to_string(::geteuid()));
    struct Case {
        const char* what;
        mode_t runtime;  // 0: none
        bool btrfs;
        std::vector<std::string> env;
        std::string locks;
    };
    const Case cases[] = {
        {"no runtime folder", 0, false, {"XDG_RUNTIME_DIR=" + path("xdg")}, path("tmp/plexima-host-" + std::to_string(::geteuid()))},
        {"a runtime folder of the user's own", 0700, false, {"HOME=" + path("home-b"), "XDG_CACHE_HOME=" + path("cache")}, runtime + "/plexima-host"},
        {"a runtime folder others may enter", 0755, false, {"--unset=HOME", "XDG_RUNTIME_DIR=" + path("xdg")},
         path("tmp/plexima-host-" + std::to_string(::geteuid()))},
        {"a runtime folder on btrfs", 0700, true, {}, runtime + "/plexima-host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("locked/out.wav"));
        fs::remove(path("locked/state"));
        fs::remove_all(runtime);
        std::unique_ptr<testsupport::LoopDisk> disk;
        if (c.btrfs) {
            disk = std::make_unique<testsupport::LoopDisk>(path("btrfs.img"), 200,
                                                           std::vector<std::string>{"/usr/sbin/mkfs.btrfs", "-q", "-f"},
                                                           std::vector<std::string>{"/usr/bin/mount", "-t", "btrfs"}, runtime);
            if (!disk->ok()) {
                std::printf("no btrfs disk here, its case is left out: %s\n", disk->why().c_str());
                continue;
            }
        }
        if (c.runtime != 0) {
            fs::create_directories(runtime);
            ASSERT_EQ(::chmod(runtime.c_str(), c.runtime), 0);
        }
        ASSERT_TRUE(withOwnLockPlaces(c.env));
        const std::string lock = userLockOn(c.locks, path("locked"));
        // A file of another disk under the lock's inode number, locked too.
        Mounts mounts;
        std::unique_ptr<HeldLock> decoy;
        struct stat locked {};
        ASSERT_EQ(::stat(lock.c_str(), &locked), 0);
        if (c.btrfs) {
            fs::create_directories(path("decoy"));
            ASSERT_EQ(::mount("tmpfs", path("decoy").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,nr_inodes=2048"), 0);
            mounts.at.push_back(path("decoy"));
            std::string same;
            struct stat made {};
            for (int i = 0; same.empty() && i < 2000; ++i) {
                const std::string file = path("decoy/" + std::to_string(i));
                std::ofstream{file};
                if (::stat(file.c_str(), &made) == 0 && made.st_ino == locked.st_ino)
                    same = file;
            }
            ASSERT_FALSE(same.empty()) << "no file of inode " << locked.st_ino << " on the other disk";
            decoy = std::make_unique<HeldLock>(same, ::geteuid(), "decoy");
            ASSERT_TRUE(decoy->held);
        }
        int errors = -1;
        pid_t render = -1;
        {
            const HeldLock other(lock, ::geteuid(), "lock\nholder");
            ASSERT_TRUE(other.held);
            render = startWithErrorsOnAPipe({"render", path("in.wav"), path("locked/out.wav"), "--save-state", path("locked/state")},
                                            errors);
            ASSERT_GT(render, 0);
            EXPECT_EQ(readFrom(errors, true), "plexima-host render: waiting for '" + path("locked") +
                                                  "', which another of your programs (pid " + std::to_string(other.pid) +
                                                  ", lock\\x0aholder) is asking about a name: 60 seconds at most\n");
            EXPECT_FALSE(fs::exists(path("locked/out.wav"))) << "written while the lock was held";
        }
        const std::string rest = readFrom(errors, false);
        ::close(errors);
        const Outcome outcome = finish(render);
        EXPECT_EQ(outcome.status, 0) << rest;
        EXPECT_EQ(rest, "");
        EXPECT_TRUE(fileBytes(path("locked/out.wav")) == referenceWav);
        EXPECT_TRUE(fileBytes(path("locked/state")) == referenceState);
        EXPECT_FALSE(fs::exists(lock)) << "the lock's file stayed after the render let it go";
        decoy.reset();
    }
}

TEST_F(HostOutputs, ALockFileAStrangerHoldsWhereTheUsersLocksWouldBeHoldsNothingUpAndTheRunsApartAreSaidOnce)
{
    // The user's locks are kept only in a folder that is theirs alone: not in one others may enter
    // (a stranger may have made and locked a file there), nor in one another user made first
    // (anybody may make any name in /tmp), whether root runs, who may enter it, or a user, who
    // may not, nor through a link. A stranger's lock there holds no render up; that the user's
    // runs are then not kept apart is said once, however many folders the command asks.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    renderReference();
    constexpr uid_t kOther = 4242, kNobody = 65534;
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    const std::vector<std::string> lockPlaces = launcher;
    struct Case {
        const char* what;
        uid_t user;          // the host's
        std::string folder;  // where the locks' files are, in tmp; empty: the user's own name
        mode_t mode;
        uid_t owner;
        bool link;  // tmp/NAME leads there
        const char* why;
    };
    const Case cases[] = {
        {"a folder made open to others", ::geteuid(), "", 0777, ::geteuid(), false, "others may enter it"},
        {"a folder another user made first", ::geteuid(), "", 0700, kOther, false, "it is another user's"},
        {"a folder another user made first, a user runs", kNobody, "", 0700, kOther, false, "it is another user's"},
        {"a link to a stranger's folder", ::geteuid(), "stranger", 0700, kOther, true, "it is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "plexima-host-" + std::to_string(c.user);
        launcher = lockPlaces;
        if (c.user != ::geteuid())
            launcher.insert(launcher.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(c.user),
                                             "--regid=" + std::to_string(c.user), "--clear-groups"});
        for (const auto& entry : fs::directory_iterator(path("tmp")))
            fs::remove_all(entry.path());
        for (const char* folder : {"asked", "asked-too"}) {
            fs::remove_all(path(folder));
            fs::create_directories(path(folder));
            ASSERT_EQ(::chown(path(folder).c_str(), c.user, c.user), 0);
        }
        const std::string locks = path("tmp/" + (c.folder.empty() ? name : c.folder));
        fs::create_directories(locks);
        if (c.link)
            fs::create_directory_symlink(c.folder, path("tmp/" + name));
        const std::string lock = userLockOn(locks, path("asked"));
        ASSERT_EQ(::chmod(locks.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(locks.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chown(lock.c_str(), kOther, kOther), 0);
        const HeldLock stranger(lock, kOther, "stranger");
        ASSERT_TRUE(stranger.held);
        const Outcome outcome = run({"render", path("in.wav"), path("asked/out.wav"), "--save-state", path("asked-too/state")});
        EXPECT_EQ(outcome.err, "plexima-host render: warning: your runs at the same time are not kept apart as they ask a "
                               "folder about names: '/tmp/" + name + "' cannot hold their locks (" + c.why + ")\n");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(fileBytes(path("asked/out.wav")) == referenceWav);
        EXPECT_TRUE(fileBytes(path("asked-too/state")) == referenceState);
        EXPECT_TRUE(fs::exists(lock)) << "the stranger's file was taken away";
    }
}

TEST_F(HostOutputs, ALockFolderOnAFullDiskIsNamedAsThePlaceThatCannotHoldTheLocks)
{
    // The folder of the user's locks is there, but its disk takes no new file: the line names
    // that folder, and the render is as ever.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    renderReference();
    ASSERT_EQ(::mount("tmpfs", path("tmp").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "nr_inodes=64,mode=1777"), 0)
        << std::strerror(errno);
    mounted = path("tmp");
    const std::string name = "plexima-host-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(path("tmp/" + name).c_str(), 0700), 0);
    // Where the test's tree lies under /tmp, the host's /tmp holds the way to it (see withOwnLockPlaces).
    const std::string here = fs::canonical(root).string();
    if (here.rfind("/tmp/", 0) == 0)
        fs::create_directories(path("tmp") + here.substr(4, here.find('/', 5) - 4));
    for (int filler = 0; ::mknod(path("tmp/" + std::to_string(filler)).c_str(), S_IFREG | 0600, 0) == 0; ++filler) {
    }
    ASSERT_EQ(errno, ENOSPC);
    fs::create_directories(path("asked"));
    const Outcome outcome = run({"render", path("in.wav"), path("asked/out.wav")});
    EXPECT_EQ(outcome.err, "plexima-host render: warning: your runs at the same time are not kept apart as they ask a "
                           "folder about names: '/tmp/" + name + "' cannot hold their locks (No space left on device)\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(fileBytes(path("asked/out.wav")) == referenceWav);
}

TEST_F(HostOutputs, ManyRunsOfTheUserFromTwoEnvironmentsAskAFolderOneAtATime)
{
    // Twelve renders into one folder at once, half from one environment (HOME, XDG_RUNTIME_DIR,
    // XDG_CACHE_HOME) and half from another: each is held still while it asks the folder until
    // every other run is either asking too or was seen to find the lock taken since, and no two
    // ever ask at once, however often the lock's file is removed and made anew as its holders let
    // go. Each writes its output, and neither a hidden name nor a lock's file stays.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    // A tenth of a second each, so that twelve renders at once stay light on a busy machine.
    writeSine("short.wav", 0.1);
    const Outcome reference = run({"render", path("short.wav"), path("short-reference.wav")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string rendered = fileBytes(path("short-reference.wav"));
    fs::create_directories(path("asked"));
    for (const char* own : {"xdg-a", "xdg-b", "cache-b", "home-b"}) {
        fs::create_directories(path(own));
        ASSERT_EQ(::chmod(path(own).c_str(), 0700), 0);
    }
    const std::vector<std::string> environments[] = {
        {"XDG_RUNTIME_DIR=" + path("xdg-a")},
        {"--unset=XDG_RUNTIME_DIR", "HOME=" + path("home-b"), "XDG_RUNTIME_DIR=" + path("xdg-b"), "XDG_CACHE_HOME=" + path("cache-b")},
    };
    int said = -1, release = -1;
    ASSERT_TRUE(heldStillAsTheyAsk(said, release));
    struct Run {
        pid_t pid = -1;
        int errors = -1;
        std::string err;
        bool inside = false, released = false, done = false, ended = false;
        long blocked = -1;  // the number of the last line saying it found the lock taken
    };
    constexpr int kRuns = 12;
    std::vector<Run> runs(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_TRUE(withOwnLockPlaces(environments[i % 2]));
        const std::string fifo = path("errors-" + std::to_string(i) + ".fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        runs[i].errors = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        descriptors = {hosttest::CallerDescriptor{2, fifo, O_WRONLY}};
        runs[i].pid = start({"render", path("short.wav"), path("asked/a" + std::to_string(i) + ".wav")});
        descriptors.clear();
        ASSERT_GT(runs[i].pid, 0);
    }
    const auto byPid = [&runs](pid_t pid) {
        return std::find_if(runs.begin(), runs.end(), [pid](const Run& run) { return run.pid == pid; });
    };
    int most = 0, entered = 0, inside = 0;
    long lines = 0, lastEnter = 0;
    std::string pending;
    const auto limit = std::chrono::steady_clock::now() + kHangGuard;
    while (std::any_of(runs.begin(), runs.end(), [](const Run& run) { return !run.ended; })) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            std::string states;
            for (const Run& run : runs)
                states += std::to_string(run.pid) + (run.inside ? " asking" : run.done ? " done" : " before") +
                          (run.ended ? ", ended: " : ": ") + run.err + "\n";
            FAIL() << "the runs did not end within the guard (" << most << " asked at once at most):\n" << states;
        }
        std::vector<struct pollfd> ready = {{said, POLLIN, 0}};
        for (const Run& run : runs)
            if (!run.ended)
                ready.push_back({run.errors, POLLIN, 0});
        ASSERT_GE(::poll(ready.data(), ready.size(), static_cast<int>(left)), 0);
        char bytes[4096];
        for (ssize_t got; (got = ::read(said, bytes, sizeof(bytes))) > 0;)
            pending.append(bytes, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::istringstream line(pending.substr(0, end));
            std::string word;
            pid_t pid = -1;
            line >> word >> pid;
            const auto run = byPid(pid);
            ASSERT_NE(run, runs.end()) << pending.substr(0, end);
            ++lines;
            if (word == "blocked") {
                run->blocked = lines;
                continue;
            }
            lastEnter = word == "enter" ? lines : lastEnter;
            run->inside = word == "enter";
            run->done = word == "leave";
            run->released = false;
            inside += run->inside ? 1 : -1;
            entered += run->inside;
            most = std::max(most, inside);
        }
        for (Run& run : runs) {
            if (run.ended)
                continue;
            ssize_t got = 0;
            while ((got = ::read(run.errors, bytes, sizeof(bytes))) > 0)
                run.err.append(bytes, static_cast<size_t>(got));
            run.ended = got == 0;
        }
        // Those asking go on once no other run can come to ask unseen: each is asking too, done, or
        // found the lock taken since the last one began asking.
        const bool settled = std::all_of(runs.begin(), runs.end(), [lastEnter](const Run& run) {
            return run.ended || run.done || run.inside || run.blocked > lastEnter;
        });
        for (Run& run : runs)
            if (settled && run.inside && !run.released) {
                ASSERT_EQ(::write(release, "g", 1), 1);
                run.released = true;
            }
    }
    ::close(said);
    ::close(release);
    EXPECT_EQ(most, 1) << "runs asked the folder at once";
    EXPECT_EQ(entered, kRuns);
    for (int i = 0; i < kRuns; ++i) {
        ::close(runs[i].errors);
        const Outcome outcome = finish(runs[i].pid);
        EXPECT_EQ(outcome.status, 0) << runs[i].err;
        EXPECT_TRUE(fileBytes(path("asked/a" + std::to_string(i) + ".wav")) == rendered) << i << ": " << runs[i].err;
    }
    EXPECT_EQ(hiddenEntries(path("asked")), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(path("tmp/plexima-host-" + std::to_string(::geteuid())))) << "a lock's file stayed";
    environment.clear();
}

TEST_F(HostOutputs, AStopEndsTheWaitForAFolderTheUsersOtherRunAsks)
{
    // While a command waits for the user's other run to be done asking a folder, a stop ends the
    // wait at once and the command as a stop ends it there: a render by the signal with nothing
    // written, edit with its state saved (the folder then asked without the lock), no word of
    // the wait's end.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    renderReference();
    fs::create_directories(path("locked"));
    const std::string lock = userLockOn(path("tmp/plexima-host-" + std::to_string(::geteuid())), path("locked"));
    struct Case {
        const char* command;
        int stop;
    };
    const Case cases[] = {{"render", SIGINT}, {"render", SIGTERM}, {"edit", SIGINT}, {"edit", SIGTERM}, {"edit", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.stop));
        const HeldLock other(lock, ::geteuid(), "holder");
        ASSERT_TRUE(other.held);
        const bool render = std::string(c.command) == "render";
        const std::vector<std::string> args =
            render ? std::vector<std::string>{"render", path("in.wav"), path("locked/out.wav"), "--save-state", path("locked/state")}
                   : std::vector<std::string>{"edit", "--save-state", path("locked/state")};
        int errors = -1;
        const pid_t pid = startWithErrorsOnAPipe(args, errors);
        ASSERT_GT(pid, 0);
        const std::string waiting = readFrom(errors, true);
        EXPECT_EQ(waiting.rfind("plexima-host " + std::string(c.command) + ": waiting for '" + path("locked") + "'", 0), 0u)
            << waiting;
        ASSERT_EQ(::kill(pid, c.stop), 0);
        const std::string rest = readFrom(errors, false);
        ::close(errors);
        const Outcome outcome = finish(pid);
        EXPECT_EQ(rest, "") << "the stop did not end the wait";
        if (render) {
            EXPECT_EQ(outcome.status, 128 + c.stop);
            EXPECT_TRUE(fs::is_empty(path("locked"))) << "the render left a file";
        } else {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(linesEndingWith(outcome.out, "saved state " + path("locked/state") + " (" +
                                                       std::to_string(fs::file_size(path("locked/state"))) + " bytes)"),
                      1u)
                << outcome.out;
            fs::remove(path("locked/state"));
        }
    }
}

TEST_F(HostOutputs, TheWaitForAFolderTheUsersOtherRunAsksEndsAfterAMinute)
{
    // A run held longer than any asking takes is held by something else: after 60 seconds (the
    // host's clock made to pass them at once) the command says so and asks the folder without
    // the lock, writing its outputs while the lock is still held. A wait without its bound would
    // last as long as the lock is held: the test's guard then ends it, in minutes.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    renderReference();
    fs::create_directories(path("locked"));
    const std::string lock = userLockOn(path("tmp/plexima-host-" + std::to_string(::geteuid())), path("locked"));
    const HeldLock other(lock, ::geteuid(), "holder");
    ASSERT_TRUE(other.held);
    environment = hosttest::preloading(PLEXIMA_LEAP_ONCE_A_LOCK_IS_TAKEN);
    int errors = -1;
    const pid_t render =
        startWithErrorsOnAPipe({"render", path("in.wav"), path("locked/out.wav"), "--save-state", path("locked/state")}, errors);
    environment.clear();
    ASSERT_GT(render, 0);
    const std::string waiting = readFrom(errors, true), stopped = readFrom(errors, true);
    if (stopped.empty())
        ::kill(render, SIGKILL);
    const std::string rest = readFrom(errors, false);
    ::close(errors);
    const Outcome outcome = finish(render);
    EXPECT_EQ(outcome.status, 0) << rest;
    EXPECT_EQ(waiting + stopped + rest,
              "plexima-host render: waiting for '" + path("locked") + "', which another of your programs (pid " +
                  std::to_string(other.pid) + ", holder) is asking about a name: 60 seconds at most\n" +
                  "plexima-host render: stopped waiting for '" + path("locked") + "' after 60 seconds: asking it all the same\n");
    EXPECT_TRUE(fileBytes(path("locked/out.wav")) == referenceWav);
    EXPECT_TRUE(fileBytes(path("locked/state")) == referenceState);
    EXPECT_TRUE(fs::exists(lock)) << "the lock's file was taken from its holder";
}

TEST_F(HostOutputs, AStopWhileARenderAsksAFolderTakesTheLocksFileWithIt)
{
    // A render stopped while it holds the lock on a folder it asks (held still there) ends by the
    // stop, and the lock's file goes with its other unfinished files: nothing stays in the folder
    // of locks, nor in the folder asked.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    const NoCoreFiles noCores;
    fs::create_directories(path("asked"));
    int said = -1, release = -1;
    ASSERT_TRUE(heldStillAsTheyAsk(said, release));
    const std::string locks = path("tmp/plexima-host-" + std::to_string(::geteuid()));
    for (const int number : kStops) {
        SCOPED_TRACE(strsignal(number));
        const pid_t pid = start({"render", path("in.wav"), path("asked/out.wav")});
        ASSERT_GT(pid, 0);
        const std::string entered = readFrom(said, true);
        EXPECT_EQ(entered, "enter " + std::to_string(pid) + "\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(locks), fs::directory_iterator()), 1) << "no lock's file while it asks";
        ASSERT_EQ(::kill(pid, number), 0);
        ASSERT_EQ(::write(release, "g", 1), 1);
        const Outcome outcome = finish(pid);
        EXPECT_EQ(outcome.status, 128 + number) << outcome.err;
        EXPECT_TRUE(fs::is_empty(locks)) << "the lock's file stayed";
        EXPECT_TRUE(fs::is_empty(path("asked"))) << "the render left a file";
        // What the render said after the stop, if anything.
        char rest[256];
        while (::read(said, rest, sizeof(rest)) > 0) {
        }
    }
    environment.clear();
    ::close(said);
    ::close(release);
}

TEST_F(HostOutputs, ARunWithAnotherUsersHomeOrARelativeOneMakesNothingThereNorWhereItStarts)
{
    // Root run with another user's HOME (sudo -E, su without -) makes nothing in their home: no
    // folder of settings, no cache, which their own programs could not add to after; a relative
    // HOME makes nothing in the folder the command is started in. The render is as ever.
    if (!withOwnLockPlaces())
        GTEST_SKIP() << kNoOwnLockPlaces;
    renderReference();
    constexpr uid_t kOther = 4242;
    for (const char* folder : {"theirs", "started", "out"})
        fs::create_directories(path(folder));
    ASSERT_EQ(::chown(path("theirs").c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chmod(path("theirs").c_str(), 0755), 0);
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::string untouched;
    };
    const Case cases[] = {
        {"another user's home", {"--unset=XDG_CONFIG_HOME", "HOME=" + path("theirs")}, path("theirs")},
        {"a relative home", {"--unset=XDG_CONFIG_HOME", "--chdir=" + path("started"), "HOME=."}, path("started")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(withOwnLockPlaces(c.env));
        const Outcome outcome = run({"render", path("in.wav"), path("out/out.wav")});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(fileBytes(path("out/out.wav")) == referenceWav);
        std::vector<std::string> made;
        for (const auto& entry : fs::recursive_directory_iterator(c.untouched))
            made.push_back(entry.path().string());
        EXPECT_EQ(made, std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, AFileUnderTheNameThatAsksAFolderIsLeftAloneWhereTheAskingDidNotLeaveIt)
{
    // Only an empty file of one name that the user owns is what an earlier asking of theirs
    // left; anything else under that name is someone's, and stays as it is, steering nothing: a
    // file with bytes, and in a shared folder (sticky, 1777, as /tmp) another user's empty file,
    // whether the host runs as root, who could remove it, or as a user who may neither remove
    // nor rename it. Each command that asks the folder writes its outputs there.
    renderReference();
    constexpr uid_t kRoot = 0, kNobody = 65534, kOther = 4242;
    struct Case {
        const char* what;
        std::string bytes;
        uid_t owner, user;  // the file's, and the host's
    };
    const Case cases[] = {
        {"a file of the user's with bytes", "mine", ::geteuid(), ::geteuid()},
        {"another user's empty file, root runs", "", kNobody, kRoot},
        {"another user's empty file, a user runs", "", kOther, kNobody},
    };
    const std::string probe = path("shared/.plexima-host-probe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.user != ::geteuid() && ::geteuid() != 0)
            continue;
        fs::remove_all(path("shared"));
        fs::create_directories(path("shared"));
        ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
        write("shared/.plexima-host-probe", c.bytes);
        ASSERT_EQ(::chown(probe.c_str(), c.owner, c.owner), 0) << std::strerror(errno);
        launcher.clear();
        if (c.user != ::geteuid()) {
            ASSERT_NO_FATAL_FAILURE(runAs(c.user));
        }
        const std::vector<std::vector<std::string>> lines = {
            {"render", "in.wav", "shared/new.wav"},
            {"render", "in.wav", "shared/out.wav", "--save-state", "shared/x.state"},
            {"edit", "--save-state", "shared/e.state"},
        };
        for (const std::vector<std::string>& line : lines) {
            SCOPED_TRACE(line.back());
            std::vector<std::string> args = {line[0]};
            for (size_t i = 1; i < line.size(); ++i)
                args.push_back(line[i].rfind("--", 0) == 0 ? line[i] : path(line[i]));
            const Outcome outcome = run(args);
            if (line[0] == "edit") {
                // Past its checks, it meets no display.
                EXPECT_EQ(outcome.err, "plexima-host edit: no X display: DISPLAY is not set\n");
                continue;
            }
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(outcome.err, "");
            EXPECT_TRUE(fileBytes(path(line[2])) == referenceWav);
            EXPECT_TRUE(line.size() < 5 || fileBytes(path(line[4])) == referenceState);
        }
        struct stat left {};
        ASSERT_EQ(::lstat(probe.c_str(), &left), 0) << "the file was removed";
        EXPECT_EQ(left.st_uid, c.owner);
        EXPECT_EQ(fileBytes(probe), c.bytes);
        EXPECT_EQ(hiddenEntries(path("shared")), std::vector<std::string>{".plexima-host-probe"});
    }
    launcher.clear();
}

TEST_F(HostOutputs, ANameAFolderWatcherTakesAwayBeforeItsRemovalCountsAsRemoved)
{
    // A folder watcher (a sync client, an indexer) may take a new file away the moment it
    // appears, so that each name made to ask the folder is gone when it is removed: nothing was
    // left behind, and the folder is no less one whose names can be renamed and removed.
    renderReference();
    const std::string folder = fs::canonical(root).string() + "/watched", taken = path("taken");
    fs::create_directories(folder);
    fs::create_directories(taken);
    environment = hosttest::preloading(PLEXIMA_TAKEN_BEFORE_REMOVAL);
    environment.push_back("PLEXIMA_TEST_WATCHED_FOLDER=" + folder);
    environment.push_back("PLEXIMA_TEST_TAKEN_INTO=" + taken);
    const Outcome outcome = run({"render", path("in.wav"), folder + "/new.wav", "--save-state", folder + "/new.state"});
    environment.clear();
    EXPECT_FALSE(fs::is_empty(taken)) << "the watcher took nothing away";
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(fileBytes(folder + "/new.wav") == referenceWav);
    EXPECT_TRUE(fileBytes(folder + "/new.state") == referenceState);
    EXPECT_EQ(hiddenEntries(folder), std::vector<std::string>{});
}

TEST_F(HostOutputs, AFailedWriteIsARefusedNameOnlyWhereItsFolderTakesAPlainName)
{
    // What a write that failed met, asked of its folder when the session's state is kept
    // elsewhere: an immutable folder or one that may only be added to answers "Operation not
    // permitted" to any name, a removed one "No such file or directory", and no lack of room is
    // about a name; the same answers from a folder that takes a plain name are the name's, but
    // where a file has the name, which the folder holds then. A name too long is weighed against
    // a short plain one. The asking leaves nothing behind.
    if (::geteuid() != 0)
        GTEST_SKIP() << "marks folders immutable and append-only, which needs root";
    for (const char* folder : {"plain", "frozen", "adding"})
        fs::create_directories(path(folder));
    std::ofstream(path("plain/older.state")) << "older";
    const FileMark frozen(path("frozen"), FS_IMMUTABLE_FL), adding(path("adding"), FS_APPEND_FL);
    if (!frozen.set || !adding.set)
        GTEST_SKIP() << "the test's file system marks no folder immutable or append-only: " << std::strerror(errno);
    struct Case {
        const char* file;
        int reason;
        bool refusedName;
    };
    const Case cases[] = {
        {"plain/take.state", EINVAL, true},  {"plain/take.state", EPERM, true},   {"plain/take.state", ENOENT, true},
        {"plain/take.state", EILSEQ, true},  {"plain/take.state", ENOSPC, false}, {"plain/take.state", EDQUOT, false},
        {"frozen/take.state", EPERM, false}, {"adding/take.state", EPERM, false}, {"gone/take.state", ENOENT, false},
        {"plain/older.state", EPERM, false}, {"plain/older.state", EINVAL, false},
    };
    const std::string tooLong = "plain/" + std::string(300, 't') + ".state";
    const testsupport::FolderListing before = testsupport::listFolder(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + std::strerror(c.reason));
        EXPECT_EQ(host::folderRefusedName(path(c.file), c.reason), c.refusedName);
    }
    EXPECT_TRUE(host::folderRefusedName(path(tooLong), ENAMETOOLONG));
    EXPECT_TRUE(testsupport::listFolder(root) == before) << "a file changed or appeared";
}

TEST_F(HostOutputs, NamesAFolderMayTakeAsOneAreRefusedBeforeTheWorkWhereItCannotBeAskedAndOnlyThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts file systems and runs the host as another user, which needs root";
    renderReference();
    const std::string take = fileBytes(path("in.wav"));
    // An exFAT disk as above, its folders taking no new entry from the user (0555), its files
    // open to all; and ext4, which folds no name but in a folder marked to.
    const testsupport::LoopDisk exfat(path("exfat.img"), 64, {"/usr/sbin/mkfs.exfat"},
                                      {"/usr/sbin/mount.exfat-fuse", "-o", "dmask=0222,fmask=0"}, path("exfat"));
    if (!exfat.ok())
        GTEST_SKIP() << "no exFAT disk here: " << exfat.why();
    const testsupport::LoopDisk ext4(path("ext4.img"), 64, {"/usr/sbin/mkfs.ext4", "-q", "-F"}, {"/usr/bin/mount", "-t", "ext4"},
                                     path("ext4"));
    if (!ext4.ok())
        GTEST_SKIP() << "no ext4 disk here: " << ext4.why();
    // More file systems where the machine makes them: XFS, also made to fold ASCII case, btrfs,
    // ext4 with folding folders (which the kernel may not know).
    const testsupport::LoopDisk xfs(path("xfs.img"), 300, {"/usr/sbin/mkfs.xfs", "-q", "-f"}, {"/usr/bin/mount", "-t", "xfs"},
                                    path("xfs"));
    const testsupport::LoopDisk xfsFolding(path("xfs-ci.img"), 300, {"/usr/sbin/mkfs.xfs", "-q", "-f", "-n", "version=ci"},
                                           {"/usr/bin/mount", "-t", "xfs"}, path("xfs-ci"));
    const auto disk = btrfsDisk();
    const testsupport::LoopDisk& btrfs = *disk;
    const testsupport::LoopDisk ext4Folding(path("ext4-cf.img"), 64, {"/usr/sbin/mkfs.ext4", "-q", "-F", "-O", "casefold"},
                                            {"/usr/bin/mount", "-t", "ext4"}, path("ext4-cf"));
    // The mounts made here, undone before the disks go.
    Mounts mounts;
    const auto readOnlyView = [&mounts, this](const std::string& of, const std::string& at) {
        fs::create_directories(path(of));
        fs::create_directories(path(at));
        if (::mount(path(of).c_str(), path(at).c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounts.at.push_back(path(at));
        return ::mount(nullptr, path(at).c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    };
    ASSERT_TRUE(readOnlyView("ext4/rw", "ext4-ro")) << std::strerror(errno);
    ASSERT_TRUE(readOnlyView("exfat/rw", "exfat-ro")) << std::strerror(errno);
    fs::create_directories(path("tmpfs"));
    const bool tmpfs = ::mount("tmpfs", path("tmpfs").c_str(), "tmpfs", 0, "size=16m") == 0;
    if (tmpfs)
        mounts.at.push_back(path("tmpfs"));
    // An overlay of ext4 folders, as a container's: it holds any bytes in a name, and what it
    // folds is its layers' to say.
    for (const char* layer : {"ext4/lower", "ext4/upper", "ext4/work", "overlay"})
        fs::create_directories(path(layer));
    const std::string layers = "lowerdir=" + path("ext4/lower") + ",upperdir=" + path("ext4/upper") + ",workdir=" + path("ext4/work");
    const bool overlay = ::mount("overlay", path("overlay").c_str(), "overlay", 0, layers.c_str()) == 0;
    if (overlay)
        mounts.at.push_back(path("overlay"));
    // A folder that folds case, given to the folders made below it.
    bool folding = false;
    if (ext4Folding.ok()) {
        fs::create_directories(path("ext4-cf/f"));
        const int folder = ::open(path("ext4-cf/f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        folding = folder >= 0 && ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
                  ::ioctl(folder, FS_IOC_SETFLAGS, &(flags |= FS_CASEFOLD_FL)) == 0;
        if (folder >= 0)
            ::close(folder);
    }
    constexpr uid_t kNobody = 65534;
    enum class Kind { Deep, Locked, ReadOnly };
    // What a file system may take as one name: nothing but the same bytes, names alike but for
    // the case of ASCII letters, also of other letters and their forms, or anything a folder
    // may fold (dots and spaces at the end too).
    enum class Folds { Nothing, AsciiCase, Letters, Anything };
    struct Place {
        const char* name;
        Kind kind;
        const char* base;  // a folder of its own for each case is made below it
        bool openToAll;    // on the exFAT disk, where every file is open to all
        Folds folds;
        const char* reason;
        bool there = true;       // the machine made its file system
        bool utf8Only = false;   // it holds no name that is not UTF-8
    };
    const Place all[] = {
        {"an ext4 folder, its path near the system's limit", Kind::Deep, "ext4/deep", false, Folds::Nothing, "File name too long"},
        {"an ext4 folder that takes no new entry", Kind::Locked, "ext4/locked", false, Folds::Nothing, "Permission denied"},
        {"an ext4 folder on a read-only mount", Kind::ReadOnly, "ext4", false, Folds::Nothing, ""},
        {"an exFAT folder, its path near the system's limit", Kind::Deep, "exfat/deep", true, Folds::Anything, "File name too long",
         true, true},
        {"an exFAT folder that takes no new entry", Kind::Locked, "exfat/locked", true, Folds::Anything, "Permission denied", true,
         true},
        {"an exFAT folder on a read-only mount", Kind::ReadOnly, "exfat", true, Folds::Anything, "", true, true},
        {"an XFS folder that takes no new entry", Kind::Locked, "xfs/locked", false, Folds::Nothing, "Permission denied", xfs.ok()},
        {"a folder on XFS made to fold ASCII case, its path near the system's limit", Kind::Deep, "xfs-ci/deep", false,
         Folds::AsciiCase, "File name too long", xfsFolding.ok()},
        {"a btrfs folder that takes no new entry", Kind::Locked, "btrfs/locked", false, Folds::Nothing, "Permission denied",
         btrfs.ok()},
        {"a tmpfs folder that takes no new entry", Kind::Locked, "tmpfs/locked", false, Folds::Nothing, "Permission denied",
         tmpfs},
        {"an ext4 folder that folds case, its path near the system's limit", Kind::Deep, "ext4-cf/f/deep", false, Folds::Letters,
         "File name too long", folding},
        {"an ext4 folder that folds case and takes no new entry", Kind::Locked, "ext4-cf/f/locked", false, Folds::Letters,
         "Permission denied", folding},
        {"an overlay folder that takes no new entry", Kind::Locked, "overlay/locked", false, Folds::Anything, "Permission denied",
         overlay},
    };
    for (const Place& place : all)
        if (!place.there)
            std::fprintf(stderr, "left out, its file system cannot be made here: %s\n", place.name);
    runAs(kNobody);
    const std::vector<std::string> asUser = launcher;
    // What the two names a command is given differ by.
    enum class Pair { Apart, AsciiCase, Letters, EndDots };
    struct Case {
        const char* name;
        std::vector<std::string> args;  // a command and its arguments: "in.wav" the test's, the other names in the place's folder
        Pair pair;
        std::string a, b;     // the two names the line gives
        std::string refusal;  // the line's start, after "plexima-host COMMAND: ", with A and B for the names
        bool utf8 = true;     // every name is UTF-8
    };
    const std::string outputs = "OUT.wav 'A' and --save-state 'B' may be the same file";
    const std::string overInput = "--save-state 'B' may be the same file as the input file 'A'";
    const std::vector<Case> cases = {
        {"two cases", {"render", "in.wav", "Take.wav", "--save-state", "TAKE.wav"}, Pair::AsciiCase, "Take.wav", "TAKE.wav", outputs},
        {"a dot at the end", {"render", "in.wav", "Take.wav", "--save-state", "Take.wav."}, Pair::EndDots, "Take.wav", "Take.wav.",
         outputs},
        {"a space at the end", {"render", "in.wav", "Take.wav", "--save-state", "Take.wav "}, Pair::EndDots, "Take.wav", "Take.wav ",
         outputs},
        {"the state over the input in another spelling", {"render", "Take.wav", "out.wav", "--save-state", "TAKE.wav"},
         Pair::AsciiCase, "Take.wav", "TAKE.wav", overInput},
        {"the editor's state over its loop, a dot at the end", {"edit", "Take.wav", "--save-state", "Take.wav."}, Pair::EndDots,
         "Take.wav", "Take.wav.", overInput},
        {"a letter beyond ASCII in two cases", {"render", "in.wav", "\xC3\x84.wav", "--save-state", "\xC3\xA4.wav"}, Pair::Letters,
         "\xC3\x84.wav", "\xC3\xA4.wav", outputs},
        {"a letter composed and decomposed", {"render", "in.wav", "\xC3\x89.wav", "--save-state", "E\xCC\x81.wav"}, Pair::Letters,
         "\xC3\x89.wav", "E\xCC\x81.wav", outputs},
        {"a dotless i and I", {"render", "in.wav", "\xC4\xB1.wav", "--save-state", "I.wav"}, Pair::Letters, "\xC4\xB1.wav",
         "I.wav", outputs},
        {"a letter beyond ASCII beside another name", {"render", "in.wav", "\xC3\x89.wav", "--save-state", "b.state"}, Pair::Apart,
         "", "", ""},
        // Letters only their compatibility forms make one: a full-width A and A, a Roman numeral
        // one and I, the ligature ij and the letters i and j.
        {"a full-width letter and its ASCII one", {"render", "in.wav", "\xEF\xBC\xA1.wav", "--save-state", "A.wav"}, Pair::Apart,
         "", "", ""},
        {"a Roman numeral and the letter it looks like", {"render", "in.wav", "\xE2\x85\xA0.wav", "--save-state", "I.wav"},
         Pair::Apart, "", "", ""},
        {"a ligature and its letters", {"render", "in.wav", "\xC4\xB3.wav", "--save-state", "ij.wav"}, Pair::Apart, "", "", ""},
        // Latin-1, no UTF-8.
        {"a name that is no UTF-8 beside another name", {"render", "in.wav", "Caf\xE9.wav", "--save-state", "b.state"}, Pair::Apart,
         "Caf\xE9.wav", "b.state", "", false},
        {"a name that is no UTF-8 and its twin in other ASCII cases",
         {"render", "in.wav", "Caf\xE9.wav", "--save-state", "CAF\xE9.wav"}, Pair::AsciiCase, "Caf\xE9.wav", "CAF\xE9.wav", outputs,
         false},
        {"a name that is no UTF-8 and its twin in Latin-1's other cases",
         {"render", "in.wav", "Caf\xE9.wav", "--save-state", "CAF\xC9.wav"}, Pair::AsciiCase, "Caf\xE9.wav", "CAF\xC9.wav", outputs,
         false},
    };
    const auto folds = [](Folds place, Pair pair) {
        return pair != Pair::Apart &&
               (place == Folds::Anything || (place == Folds::Letters && pair != Pair::EndDots) ||
                (place == Folds::AsciiCase && pair == Pair::AsciiCase));
    };
    int number = 0;
    for (const Place& place : all) {
        if (!place.there)
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(place.name) + ", " + c.name);
            // A fresh folder (where the test makes the files, and where the command names them),
            // every name the command is given a file there, a copy of the test's WAV.
            const std::string own = std::string(place.base) + "-" + std::to_string(++number);
            const std::string made = place.kind == Kind::Deep       ? deepFolder(own)
                                     : place.kind == Kind::ReadOnly ? path(std::string(place.base) + "/rw/" + std::to_string(number))
                                                                    : path(own);
            const std::string folder =
                place.kind == Kind::ReadOnly ? path(std::string(place.base) + "-ro/" + std::to_string(number)) : made;
            fs::create_directories(made);
            // The names the place cannot hold (those with a byte beyond ASCII) are no files there.
            const bool unheld = !c.utf8 && place.utf8Only;
            std::vector<std::string> args = {c.args[0]};
            std::string state;  // the file --save-state names
            for (const std::string& arg : std::vector<std::string>(c.args.begin() + 1, c.args.end())) {
                if (arg.rfind("--", 0) == 0 || arg == "in.wav") {
                    args.push_back(arg == "in.wav" ? path(arg) : arg);
                    continue;
                }
                const bool ascii = std::all_of(arg.begin(), arg.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
                if (unheld && !ascii) {
                    args.push_back(folder + "/" + arg);
                    continue;
                }
                fs::copy_file(path("in.wav"), made + "/" + arg, fs::copy_options::overwrite_existing);
                ASSERT_TRUE(place.openToAll || ::chown((made + "/" + arg).c_str(), kNobody, kNobody) == 0);
                args.push_back(folder + "/" + arg);
                if (args[args.size() - 2] == "--save-state")
                    state = made + "/" + arg;
            }
            if (place.kind == Kind::Locked) {
                ASSERT_EQ(::chmod(made.c_str(), 0555), 0);
            }
            const testsupport::FolderListing before = testsupport::listFolder(made);
            launcher = place.kind == Kind::Locked ? asUser : std::vector<std::string>{};
            const Outcome outcome = run(args);
            if (place.kind == Kind::ReadOnly) {
                // Nothing could be written there, whatever the names: said first.
                EXPECT_EQ(outcome.status, 1);
                EXPECT_EQ(outcome.err.rfind("plexima-host " + c.args[0] + ": cannot write ", 0), 0u) << outcome.err;
                EXPECT_NE(outcome.err.find(": Read-only file system"), std::string::npos) << outcome.err;
                EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "more than one line: " << outcome.err;
                EXPECT_TRUE(testsupport::listFolder(made) == before) << "a file changed or appeared";
                continue;
            }
            if (unheld) {
                // Said as what it is, whatever other name it may be taken as.
                EXPECT_EQ(outcome.status, 1);
                EXPECT_EQ(outcome.err,
                          "plexima-host " + c.args[0] + ": cannot write OUT.wav '" + folder + "/" + writtenOut(c.a) +
                              unheldLine(EILSEQ, folder));
                EXPECT_EQ(outcome.out.size(), 0u) << "the work started";
                EXPECT_TRUE(testsupport::listFolder(made) == before) << "a file changed or appeared";
                continue;
            }
            if (!folds(place.folds, c.pair)) {
                // No name lost: every file still there, each holding what it should.
                EXPECT_EQ(outcome.err.find("the same file"), std::string::npos) << outcome.err;
                // No window here to edit in; no input read from a path as long as the deep
                // folder's (the audio library takes no name that long); no write in place on
                // the exFAT disk, which sets no room aside for one.
                if (c.args[0] == "edit" || (place.kind == Kind::Deep && c.args[1] != "in.wav") ||
                    (place.openToAll && place.kind == Kind::Locked))
                    continue;
                EXPECT_EQ(outcome.status, 0) << outcome.err;
                const testsupport::FolderListing after = testsupport::listFolder(made);
                EXPECT_EQ(after.size(), before.size()) << "a file came or went";
                // The render and the state whole, an input as it was.
                const std::string out = made + "/" + c.args[2];
                for (const auto& [name, bytes] : after)
                    EXPECT_TRUE(bytes == (made + "/" + name == state ? referenceState
                                          : made + "/" + name == out ? referenceWav
                                                                     : take))
                        << name;
                continue;
            }
            std::string refusal = c.refusal;
            refusal.replace(refusal.find("'A'") + 1, 1, folder + "/" + writtenOut(c.a));
            refusal.replace(refusal.find("'B'") + 1, 1, folder + "/" + writtenOut(c.b));
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err.rfind("plexima-host " + c.args[0] + ": " + refusal + ": their folder may take the two names as one" +
                                            " and cannot be asked (" + place.reason + "); give them names apart",
                                        0),
                      0u)
                << outcome.err;
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "more than one line: " << outcome.err;
            EXPECT_EQ(outcome.out.size(), 0u) << "the work started";
            EXPECT_TRUE(testsupport::listFolder(made) == before) << "a file changed or appeared";
        }
    }
}

TEST_F(HostOutputs, ThePlugInsSettingsAndMidiMapAreNoOutputWhateverNameLeadsThere)
{
    // The first use is done: the settings file is there.
    renderReference();
    const std::string settings = path("home/config/com.orviktone.Plexima.prefs");
    const std::string settingsBytes = fileBytes(settings);
    ASSERT_FALSE(settingsBytes.empty());
    fs::create_directories(fs::path(mapPath()).parent_path());
    fs::create_directories(path("open"));
    ASSERT_EQ(::symlink(settings.c_str(), path("settings-link").c_str()), 0);
    const std::string byDots = path("home/config/../config/com.orviktone.Plexima.prefs");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string refusal;   // after "plexima-host COMMAND: "
        bool settingsThere;
        std::string mapLink;   // the map a link to this path; else mapFile(true) there, or (with "-") nothing
    };
    const std::string isSettings = "' is the plug-in's settings file '" + settings + "'";
    const std::string isMap = "' is the plug-in's default MIDI map '" + mapPath() + "'";
    const Case cases[] = {
        {"OUT the settings file", {"render", path("in.wav"), settings}, "OUT.wav '" + settings + isSettings, true, ""},
        {"the state a link to the settings file", {"render", path("in.wav"), path("open/new.wav"), "--save-state", path("settings-link")},
         "--save-state '" + path("settings-link") + isSettings, true, ""},
        {"OUT the settings file by '..'", {"render", path("in.wav"), byDots}, "OUT.wav '" + byDots + isSettings, true, ""},
        {"OUT the settings file before the first use", {"render", path("in.wav"), settings}, "OUT.wav '" + settings + isSettings, false, ""},
        {"the editor's state the settings file", {"edit", "--save-state", settings}, "--save-state '" + settings + isSettings, true, ""},
        {"OUT the default MIDI map", {"render", path("in.wav"), mapPath()}, "OUT.wav '" + mapPath() + isMap, true, ""},
        {"the state the default MIDI map, not there yet", {"render", path("in.wav"), path("open/new.wav"), "--save-state", mapPath()},
         "--save-state '" + mapPath() + isMap, true, "-"},
        {"OUT where the map's link leads, not there yet", {"render", path("in.wav"), path("open/new.wav")},
         "OUT.wav '" + path("open/new.wav") + isMap, true, path("open/new.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(settings, std::ios::binary) << settingsBytes;
        if (!c.settingsThere)
            fs::remove(settings);
        fs::remove(mapPath());
        if (c.mapLink.empty()) {
            std::ofstream(mapPath(), std::ios::binary) << mapFile(true);
        } else if (c.mapLink != "-") {
            ASSERT_EQ(::symlink(c.mapLink.c_str(), mapPath().c_str()), 0);
        }
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "plexima-host " + c.args[0] + ": " + c.refusal + "\n");
        EXPECT_EQ(outcome.out, "") << "the work started";
        EXPECT_EQ(fs::exists(settings), c.settingsThere);
        EXPECT_TRUE(!c.settingsThere || fileBytes(settings) == settingsBytes);
        EXPECT_TRUE(!c.mapLink.empty() || fileBytes(mapPath()) == mapFile(true));
        EXPECT_EQ(fs::exists(fs::symlink_status(mapPath())), c.mapLink != "-");
        EXPECT_TRUE(fs::is_empty(path("open")));
    }
}

TEST_F(HostOutputs, AnOutputSomethingIsMountedOnOrThatMayOnlyBeAppendedToOrIsImmutableIsRefusedBeforeTheWork)
{
    // Each with its own reason, in the words of the end of edit for a file so marked.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a file and marks files append-only and immutable, which needs root";
    fs::create_directories(path("open"));
    write("source", "mounted here");
    write("open/mounted", "old");
    write("open/append-only", "old");
    write("open/immutable", "old");
    if (::mount(path("source").c_str(), path("open/mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{path("open/mounted")};
    const FileMark appendOnly(path("open/append-only"), FS_APPEND_FL), immutable(path("open/immutable"), FS_IMMUTABLE_FL);
    if (!appendOnly.set || !immutable.set)
        GTEST_SKIP() << "the test's file system marks no file append-only or immutable: " << std::strerror(errno);
    struct Case {
        const char* name;
        std::string out, state;  // the state empty: none saved
        std::string refusal;     // after "cannot write "
    };
    const std::string mounted = path("open/mounted"), appended = path("open/append-only"), frozen = path("open/immutable"),
                      fresh = path("open/new.wav");
    const std::string busy = "': Device or resource busy (something is mounted on it)";
    const std::string onlyAppended = "': Operation not permitted (it may only be appended to)";
    const std::string isImmutable = "': Operation not permitted (it is immutable)";
    const Case cases[] = {
        {"OUT something is mounted on", mounted, "", "OUT.wav '" + mounted + busy},
        {"the state something is mounted on", fresh, mounted, "--save-state '" + mounted + busy},
        {"OUT append-only", appended, "", "OUT.wav '" + appended + onlyAppended},
        {"the state append-only", fresh, appended, "--save-state '" + appended + onlyAppended},
        {"OUT immutable", frozen, "", "OUT.wav '" + frozen + isImmutable},
        {"the state immutable", fresh, frozen, "--save-state '" + frozen + isImmutable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"render", path("in.wav"), c.out};
        if (!c.state.empty())
            args.insert(args.end(), {"--save-state", c.state});
        const Outcome render = run(args);
        EXPECT_EQ(render.status, 1);
        EXPECT_EQ(render.err, "plexima-host render: cannot write " + c.refusal + "\n");
        EXPECT_EQ(render.out, "") << "the render started";
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(fileBytes(mounted), "mounted here");
        EXPECT_EQ(fileBytes(appended), "old");
        EXPECT_EQ(fileBytes(frozen), "old");
        EXPECT_EQ(hiddenEntries(path("open")), std::vector<std::string>{});
        if (c.state.empty())
            continue;
        const Outcome edit = run({"edit", "--save-state", c.state});
        EXPECT_EQ(edit.status, 1);
        EXPECT_EQ(edit.err, "plexima-host edit: cannot write " + c.refusal + "\n");
    }
}

TEST_F(HostOutputs, ANewFileInAnImmutableFolderIsRefusedBeforeTheWorkWithItsReasonForRootAndTheOwnerAlike)
{
    // A folder marked immutable (chattr +i) takes no new name from anyone, whatever its rights
    // say: the line says so, as it says it of an immutable file, before the render's work and the
    // editor's window, and so does the end of edit.
    if (::geteuid() != 0)
        GTEST_SKIP() << "marks a folder immutable and runs the host as its owner, which needs root";
    constexpr uid_t kRoot = 0, kOwner = 65534;
    fs::create_directories(path("frozen"));
    fs::create_directories(path("open"));
    ASSERT_EQ(::chown(path("frozen").c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    const FileMark immutable(path("frozen"), FS_IMMUTABLE_FL);
    if (!immutable.set)
        GTEST_SKIP() << "the test's file system marks no folder immutable: " << std::strerror(errno);
    struct Line {
        std::vector<std::string> args;
        std::string refused;  // the option and its file
    };
    const std::string wav = path("frozen/new.wav"), state = path("frozen/new.state");
    const Line lines[] = {
        {{"render", path("in.wav"), wav}, "OUT.wav '" + wav},
        {{"render", path("in.wav"), path("open/out.wav"), "--save-state", state}, "--save-state '" + state},
        {{"edit", "--save-state", state}, "--save-state '" + state},
    };
    for (const uid_t user : {kRoot, kOwner}) {
        SCOPED_TRACE(user == kRoot ? "root" : "the folder's owner");
        launcher.clear();
        if (user != kRoot)
            runAs(user);
        for (const Line& line : lines) {
            SCOPED_TRACE(line.args[0] + " " + line.refused);
            const Outcome outcome = run(line.args);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, "plexima-host " + line.args[0] + ": cannot write " + line.refused +
                                       "': Operation not permitted (its folder '" + path("frozen") + "' is immutable)\n");
            EXPECT_EQ(outcome.out, "") << "the work started";
            EXPECT_TRUE(fs::is_empty(path("frozen")));
            EXPECT_TRUE(fs::is_empty(path("open")));
        }
    }
    // The end of edit says it so of a save that met it there.
    EXPECT_EQ(host::fileOrDiskRefusal(state, EPERM), " (its folder '" + path("frozen") + "' is immutable)");
}

TEST_F(HostOutputs, InAFolderThatMayOnlyBeAddedToAFileIsWrittenInPlaceANewOneRefusedAndNothingIsLeft)
{
    // No name made in such a folder can be renamed or removed: a temporary file or a probe made
    // there would stay for good.
    if (::geteuid() != 0)
        GTEST_SKIP() << "marks a folder append-only, which needs root";
    renderReference();
    fs::create_directories(path("adding"));
    write("adding/out.wav", "old");
    write("adding/state", "old");
    const FileMark appendOnly(path("adding"), FS_APPEND_FL);
    if (!appendOnly.set)
        GTEST_SKIP() << "the test's file system marks no folder append-only: " << std::strerror(errno);
    const std::string refused = "': Operation not permitted (its folder may only be added to)\n";
    struct Case {
        const char* what;
        std::string out, state;
        std::string refusal;  // after "cannot write "; empty when both are written
    };
    const Case cases[] = {
        {"OUT and the state there", "adding/out.wav", "adding/state", ""},
        {"a new OUT", "adding/new.wav", "", "OUT.wav '" + path("adding/new.wav") + refused},
        {"a new state", "adding/out.wav", "adding/new-state", "--save-state '" + path("adding/new-state") + refused},
        {"a new OUT and a new state", "adding/new.wav", "adding/new-state", "OUT.wav '" + path("adding/new.wav") + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("adding/out.wav", "old");
        std::vector<std::string> args = {"render", path("in.wav"), path(c.out)};
        if (!c.state.empty())
            args.insert(args.end(), {"--save-state", path(c.state)});
        const Outcome outcome = run(args);
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_TRUE(fileBytes(path(c.out)) == referenceWav);
            EXPECT_TRUE(fileBytes(path(c.state)) == referenceState);
        } else {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, "plexima-host render: cannot write " + c.refusal);
            EXPECT_EQ(outcome.out, "") << "the render started";
            EXPECT_TRUE(fileBytes(path("adding/out.wav")) == "old") << "the old file changed";
        }
        EXPECT_FALSE(fs::exists(path("adding/new.wav")));
        EXPECT_FALSE(fs::exists(path("adding/new-state")));
        EXPECT_EQ(hiddenEntries(path("adding")), std::vector<std::string>{});
    }
}

TEST_F(HostOutputs, AnOutputThatCannotBeSavedIsRefusedBeforeAnyWorkAndNothingIsWritten)
{
    fs::create_directories(path("open/a folder"));
    write("open/read-only", "old");
    ASSERT_EQ(::chmod(path("open/read-only").c_str(), 0444), 0);
    write("open/read", "read here");
    ASSERT_EQ(::symlink("loop", path("open/loop").c_str()), 0);
    // A socket's node, which anyone may write by its mode but no one opens.
    ASSERT_EQ(::mknod(path("open/socket").c_str(), S_IFSOCK | 0666, 0), 0);
    ASSERT_EQ(::chmod(path("open/socket").c_str(), 0666), 0);
    runAsNobody({"open", "open/read-only"});
    struct Case {
        const char* name;
        std::string out, state;  // the state empty: none saved
        std::string refusal;     // after "cannot write "
        hosttest::CallerDescriptor descriptor;
    };
    const hosttest::CallerDescriptor none{9, ""}, readOnly{3, path("open/read"), O_RDONLY};
    const Case cases[] = {
        {"the state in a missing folder", "open/new.wav", "open/missing/s.state", "--save-state '" + path("open/missing/s.state") + "': No such file or directory", none},
        {"the state a folder", "open/new.wav", "open/a folder", "--save-state '" + path("open/a folder") + "': Is a directory", none},
        {"the state a loop of links", "open/new.wav", "open/loop", "--save-state '" + path("open/loop") + "': Too many levels of symbolic links", none},
        {"the state a read-only file", "open/new.wav", "open/read-only", "--save-state '" + path("open/read-only") + "': Permission denied", none},
        {"the state a descriptor open for reading", "open/new.wav", "/dev/fd/3",
         "--save-state '/dev/fd/3': Bad file descriptor (descriptor 3 is open for reading only)", readOnly},
        {"the state a socket", "open/new.wav", "open/socket",
         "--save-state '" + path("open/socket") + "': No such device or address (it is a socket: name a file)", none},
        {"OUT in a missing folder", "open/missing/new.wav", "open/new.state", "OUT.wav '" + path("open/missing/new.wav") + "': No such file or directory", none},
        {"OUT a socket", "open/socket", "open/new.state", "OUT.wav '" + path("open/socket") + "': No such device or address (it is a socket: name a file)", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        descriptors = {c.descriptor};
        const std::string state = c.state[0] == '/' ? c.state : path(c.state);
        const Outcome render = run({"render", path("in.wav"), path(c.out), "--save-state", state});
        EXPECT_EQ(render.status, 1);
        EXPECT_EQ(render.err, "plexima-host render: cannot write " + c.refusal + "\n");
        EXPECT_EQ(render.out, "") << "the render started";
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(path("open")))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"a folder", "loop", "read", "read-only", "socket"}));
        EXPECT_EQ(fileBytes(path("open/read-only")), "old");
        if (c.out != "open/new.wav")
            continue;
        // The editor's state, refused before the window (and any X display) is asked for.
        const Outcome edit = run({"edit", "--save-state", state});
        EXPECT_EQ(edit.status, 1);
        EXPECT_EQ(edit.err, "plexima-host edit: cannot write " + c.refusal + "\n");
    }
}

// The host started in a working folder that was removed before it: a state named in it cannot
// be made, which it finds before the work.
TEST_F(HostOutputs, AStateInAWorkingFolderThatWasRemovedIsRefusedBeforeTheWork)
{
    fs::create_directories(path("gone"));
    launcher = {"/bin/sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$@\"", path("gone")};
    const std::string refusal = "cannot write --save-state 's.state': No such file or directory (its folder has been removed)\n";
    const Outcome render = run({"render", path("in.wav"), path("out.wav"), "--save-state", "s.state"});
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(render.err, "plexima-host render: " + refusal);
    EXPECT_EQ(render.out, "") << "the render started";
    EXPECT_FALSE(fs::exists(path("out.wav")));
    fs::create_directories(path("gone"));
    const Outcome edit = run({"edit", "--save-state", "s.state"});
    EXPECT_EQ(edit.status, 1);
    EXPECT_EQ(edit.err, "plexima-host edit: " + refusal);
}

TEST_F(HostOutputs, TheMidiMapIsSavedOnlyWhenItChangedAndNeverOntoTheRendersFiles)
{
    renderReference();
    fs::create_directories(fs::path(mapPath()).parent_path());
    const std::string song = path("song.wav");
    fs::copy_file(path("in.wav"), song);
    const std::string input = fileBytes(song);
    // A state that has a controller learned: loaded, it changes a map that has none.
    std::ofstream(mapPath(), std::ios::binary) << mapFile(true);
    const std::string learned = path("learned.state");
    const Outcome learning = run({"render", song, path("learned.wav"), "--save-state", learned});
    ASSERT_EQ(learning.status, 0) << learning.err;
    const std::string learnedBytes = fileBytes(learned);
    // No probe can be made in it, on the exFAT disk, which may take the two names as one.
    const testsupport::LoopDisk disk(path("exfat.img"), 64, {"/usr/sbin/mkfs.exfat"}, {"/usr/sbin/mount.exfat-fuse"},
                                     path("exfat"));
    const std::string deep = deepFolder(disk.ok() ? "exfat/deep" : "deep");
    const std::string deepLearned = deep + "/learned.state";
    fs::copy_file(learned, deepLearned);
    struct Case {
        const char* name;
        std::string link;   // the map a link to this file, else a file of the user's
        std::string state;  // a state loaded; none when empty
        std::string out;
        std::string kept;   // why the map was not saved, as the line says; empty when it was not to be
    };
    const Case cases[] = {
        {"the map a link to the input, changed by the state", song, learned, path("o1.wav"),
         "it is the same file as the input file '" + song + "'"},
        {"the map a link to the state that changes it", learned, learned, path("o2.wav"),
         "it is the same file as the state file '" + learned + "'"},
        {"the map a file of the user's, unchanged", "", "", path("o3.wav"), ""},
        {"the map a link to a name that may be the state's, in a folder that cannot be asked", deep + "/LEARNED.state",
         deepLearned, path("o4.wav"),
         "it may be the same file as the state file '" + deepLearned +
             "' (their folder may take the two names as one and cannot be asked)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state == deepLearned && !disk.ok()) {
            std::fprintf(stderr, "left out, no exFAT disk here (%s): %s\n", disk.why().c_str(), c.name);
            continue;
        }
        fs::remove(mapPath());
        if (c.link.empty()) {
            std::ofstream(mapPath(), std::ios::binary) << "the user's map";
        } else {
            ASSERT_EQ(::symlink(c.link.c_str(), mapPath().c_str()), 0);
        }
        std::vector<std::string> args = {"render", song, c.out};
        if (!c.state.empty())
            args.insert(args.end(), {"--state", c.state});
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // (A map the link leads to is no map, which the plug-in says as it starts.)
        const std::string notSaved = "plexima-host render: the MIDI map '" + mapPath() + "' was not saved";
        if (c.kept.empty())
            EXPECT_EQ(outcome.err.find(notSaved), std::string::npos) << outcome.err;
        else
            EXPECT_EQ(linesEndingWith(outcome.err, notSaved + ": " + c.kept), 1u) << outcome.err;
        EXPECT_TRUE(fileBytes(song) == input) << "the input changed";
        EXPECT_TRUE(fileBytes(learned) == learnedBytes && fileBytes(deepLearned) == learnedBytes) << "the state changed";
        EXPECT_TRUE(fileBytes(c.out) == referenceWav) << "OUT is not the render";
        if (c.link.empty())
            EXPECT_EQ(fileBytes(mapPath()), "the user's map");
        else
            EXPECT_EQ(fs::read_symlink(mapPath()).string(), c.link);
    }
    EXPECT_EQ(testsupport::listFolder(deep).size(), 1u) << "the map was saved where the state may be";

    // A state with no controller learned changes a map that has one; a read-only map is not
    // saved over, and said so.
    fs::remove(mapPath());
    std::ofstream(mapPath(), std::ios::binary) << mapFile(true);
    ASSERT_EQ(::chmod(mapPath().c_str(), 0444), 0);
    fs::create_directories(path("open"));
    runAsNobody({"open"});
    const Outcome outcome = run({"render", song, path("open/out.wav"), "--state", path("reference/state")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "plexima-host render: the MIDI map '" + mapPath() + "' was not saved: Permission denied\n");
    EXPECT_TRUE(fileBytes(mapPath()) == mapFile(true));
}

TEST_F(HostOutputs, AStateWhoseMidiMapReplacesTheLearnedOneSaysSoNamingTheFileAPresetKeepsIt)
{
    writeSine("in.wav", 0.2);
    fs::create_directories(fs::path(mapPath()).parent_path());
    // A state saved while controller 7 was learned, loaded where nothing is learned.
    std::ofstream(mapPath(), std::ios::binary) << mapFile(true);
    const std::string learned = path("learned.state");
    const Outcome learning = run({"render", path("in.wav"), path("learned.wav"), "--save-state", learned});
    ASSERT_EQ(learning.status, 0) << learning.err;
    std::ofstream(mapPath(), std::ios::binary | std::ios::trunc) << mapFile(false);
    const std::string said = "  the state's MIDI map replaced the one learned in the editor: saved to " + mapPath();
    struct Case {
        const char* name;
        const char* option;
        bool replaced;
    };
    const Case cases[] = {
        {"the same file as a preset keeps the learned map", "--preset", false},
        {"the state replaces it", "--state", true},
        {"a state whose map is the one learned changes nothing", "--state", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = fileBytes(mapPath());
        const Outcome outcome = run({"render", path("in.wav"), path("out.wav"), c.option, learned});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(linesEndingWith(outcome.out, said), c.replaced ? 1u : 0u) << outcome.out;
        EXPECT_EQ(outcome.out.find("MIDI map") != std::string::npos, c.replaced) << outcome.out;
        EXPECT_EQ(fileBytes(mapPath()) != before, c.replaced);
    }
    // edit takes the state's map alike and says so as it saves it, when the state loads: here
    // before it ends for want of a display.
    std::ofstream(mapPath(), std::ios::binary | std::ios::trunc) << mapFile(false);
    const Outcome editing = run({"edit", "--state", learned});
    EXPECT_EQ(linesEndingWith(editing.out, said), 1u) << editing.out << editing.err;
    EXPECT_EQ(fileBytes(mapPath()), mapFile(true));

    // Root run with another user's HOME (sudo -E) leaves them no map of root's they could not
    // save over: theirs stays as it is, and why is said.
    if (::geteuid() != 0)
        return;
    constexpr uid_t kOther = 4242;
    for (const char* command : {"render", "edit"}) {
        SCOPED_TRACE(command);
        fs::remove(mapPath());
        std::ofstream(mapPath(), std::ios::binary) << mapFile(false);
        for (const auto& entry : fs::recursive_directory_iterator(path("home")))
            ASSERT_EQ(::lchown(entry.path().c_str(), kOther, kOther), 0) << entry.path();
        ASSERT_EQ(::chown(path("home").c_str(), kOther, kOther), 0);
        const Outcome theirs = std::string(command) == "render"
                                   ? run({"render", path("in.wav"), path("out.wav"), "--state", learned})
                                   : run({"edit", "--state", learned});
        EXPECT_NE(theirs.err.find("plexima-host " + std::string(command) + ": the MIDI map '" + mapPath() +
                                  "' was not saved: its folder is another user's\n"),
                  std::string::npos)
            << theirs.err;
        EXPECT_EQ(fileBytes(mapPath()), mapFile(false));
        for (const auto& entry : fs::recursive_directory_iterator(path("home"))) {
            struct stat info {};
            ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, kOther) << entry.path();
        }
    }
}

}  // namespace
