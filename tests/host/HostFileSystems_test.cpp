// plexima-host render writing over a file in place (its folder takes no new file from the
// user) on the file systems users keep their audio on, each made small for the test and
// filled to a given room: on copy-on-write disks (btrfs, where every block written goes to a
// new place; XFS, where the blocks a file shares with a reflinked copy do), under a btrfs
// quota and under overlayfs, which does not say how the disk below writes, a write that cannot
// be whole is refused before its first byte, the old file left as it was (bytes, size and
// modification time), and one that fits is written. A file a render replaced (by a rename or
// in place) is whole after a power loss the moment the render is done, on XFS and on ext4 without
// auto_da_alloc.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corefoundation/CFSpawn.h"
#include "host/HostProgramTest.h"
#include "support/LoopDisk.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Outcome;

constexpr uid_t kUser = 65534;

// Another program's mount namespace (a container's, a sandboxed service's), made now and kept
// until this goes: it holds a copy of every mount of this moment.
class NamespaceHeld {
public:
    NamespaceHeld()
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // It says when it is there, then waits for its input to end.
        const char* argv[] = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", "echo && exec cat", nullptr};
        const bool started = ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        release = in[1];
        char said = 0;
        held = started && ::read(out[0], &said, 1) == 1;
        ::close(out[0]);
        if (!started)
            pid = -1;
    }
    ~NamespaceHeld()
    {
        ::close(release);
        int status = 0;
        if (pid > 0)
            ::waitpid(pid, &status, 0);
    }
    NamespaceHeld(const NamespaceHeld&) = delete;
    NamespaceHeld& operator=(const NamespaceHeld&) = delete;
    bool held = false;

private:
    pid_t pid = -1;
    int release = -1;
};

// What a write in place may do at a room.
enum class Expected { Refused, Written, Either };

class HostFileSystems : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounts file systems and runs the host as another user, which needs root";
        // 16-bit stereo at 44.1 kHz: 0.3 MB, 1.2 MB and 2.4 MB.
        const std::vector<std::pair<std::string, double>> songs = {{"short.wav", 1.7}, {"song.wav", 7}, {"long.wav", 14}};
        for (const auto& [name, seconds] : songs)
            ASSERT_NO_FATAL_FAILURE(writeSine(name, seconds));
        fs::create_directories(path("disk"));
        fs::create_directories(path("reference"));
    }
    void TearDown() override
    {
        unmountOverlay();
        disk.reset();
        HostProgramTest::TearDown();
    }

    // A fresh disk at "disk": btrfs of 200 MB, XFS of 300 MB (the least mkfs.xfs makes) with
    // reflinks, or ext4 of 300 MB, mounted with the options given. Empty when mounted, else why
    // not.
    std::string mountDisk(const std::string& type, const std::string& options = "")
    {
        unmountOverlay();
        disk.reset();
        const bool btrfs = type == "btrfs", xfs = type == "xfs";
        std::vector<std::string> format = {"/usr/sbin/mkfs." + type, "-q", btrfs || xfs ? "-f" : "-F"};
        if (xfs)
            format.insert(format.end(), {"-m", "reflink=1"});
        std::vector<std::string> mounter = {"/usr/bin/mount", "-t", type};
        if (!options.empty())
            mounter.insert(mounter.end(), {"-o", options});
        disk.emplace(path("disk.img"), btrfs ? 200 : 300, format, mounter, path("disk"));
        if (!disk->ok())
            return disk->why();
        diskType = btrfs ? BTRFS_SUPER_MAGIC : xfs ? XFS_SUPER_MAGIC : EXT4_SUPER_MAGIC;
        return "";
    }

    // The power lost at once: the disk's file system stopped as a power cut stops it, nothing
    // more written to the image (neither the bytes still in memory nor the journal's last
    // entries). Empty when done, else why not; then the disk is mounted again (see remount) to
    // read what had reached the image.
    std::string losePower()
    {
        // XFS's shutdown, which ext4 takes too, with the flag that flushes nothing.
        constexpr unsigned long kShutDown = _IOR('X', 125, std::uint32_t);
        std::uint32_t flushNothing = 2;
        const int folder = ::open(path("disk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool down = folder >= 0 && ::ioctl(folder, kShutDown, &flushNothing) == 0;
        const std::string why = std::strerror(errno);
        if (folder >= 0)
            ::close(folder);
        return down ? "" : "the file system cannot be shut down here: " + why;
    }

    // A fresh disk as the upper layer of an overlayfs mount at "overlay" (a container's folders
    // on its host's disk), over an empty lower folder: a file made through "overlay" has its
    // blocks on the disk. Empty when mounted, else why not.
    std::string mountOverlay(const std::string& type)
    {
        const std::string why = mountDisk(type);
        if (!why.empty())
            return why;
        for (const char* folder : {"disk/upper", "disk/work", "lower", "overlay"})
            fs::create_directories(path(folder));
        const std::string options = "lowerdir=" + path("lower") + ",upperdir=" + path("disk/upper") + ",workdir=" + path("disk/work");
        if (::mount("overlay", path("overlay").c_str(), "overlay", 0, options.c_str()) != 0)
            return std::string("no overlayfs mount here: ") + std::strerror(errno);
        overlay = true;
        return "";
    }
    void unmountOverlay()
    {
        if (overlay && ::umount2(path("overlay").c_str(), 0) != 0)
            ::umount2(path("overlay").c_str(), MNT_DETACH);
        overlay = false;
    }

    // The bytes free to a user on the disk, once what was freed is freed.
    unsigned long long freeOnDisk() const
    {
        const int folder = ::open(path("disk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct statfs where {};
        const bool known = folder >= 0 && ::syncfs(folder) == 0 && ::fstatfs(folder, &where) == 0;
        if (folder >= 0)
            ::close(folder);
        return known ? static_cast<unsigned long long>(where.f_bavail) * static_cast<unsigned long long>(where.f_bsize) : 0;
    }

    // Takes all the room the disk has left (set aside in a file of its own, no byte written)
    // but room bytes, as a user's nearly full disk: a file of that size made first is removed
    // once the rest is taken, so room bytes are free, give or take what the file system keeps
    // back. The bytes then free. Only the disk mounted for the test is filled.
    unsigned long long fillBut(off_t room)
    {
        struct statfs where {};
        if (::statfs(path("disk").c_str(), &where) != 0 || static_cast<unsigned long>(where.f_type) != diskType) {
            ADD_FAILURE() << "the disk is not mounted";
            return 0;
        }
        const std::string spare = path("disk/room");
        int file = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file >= 0) {
            if (room > 0)
                (void)::fallocate(file, 0, 0, room);
            ::close(file);
        }
        file = ::open(path("disk/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        off_t end = 0;
        for (off_t piece = off_t{64} << 20; file >= 0 && piece >= 4096; piece /= 4)
            while (::fallocate(file, 0, end, piece) == 0)
                end += piece;
        if (file >= 0)
            ::close(file);
        ::unlink(spare.c_str());
        return freeOnDisk();
    }

    // Runs a system tool (no shell), its output dropped: true when it exits 0.
    static bool runTool(const std::vector<std::string>& args)
    {
        pid_t pid = 0;
        if (CFSpawn::start(args, pid) != 0)
            return false;
        const int status = CFSpawn::wait(pid);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static std::string bytesOf(const std::string& file) { return hosttest::wavBytesButPeakTime(file); }

    // What render makes of an input, into a file of its own (the host run as root, before
    // runAsUser).
    std::string rendered(const std::string& input, bool floating)
    {
        const std::string out = path("reference/" + std::string(floating ? "float-" : "") + input);
        if (!fs::exists(out)) {
            std::vector<std::string> args = {"render", path(input), out};
            if (floating)
                args.push_back("--float");
            const Outcome outcome = run(args);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
        }
        return bytesOf(out);
    }

    // The later runs are the user's, in the test's folder opened to them, with a home of
    // their own.
    void runAsUser()
    {
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        for (const std::string& own : {path("home"), path("home/config")})
            ASSERT_EQ(::chown(own.c_str(), kUser, kUser), 0);
    }

    // A folder on the disk that takes no new file from the user, holding their file name, a
    // copy of the test's file from (or, reflinked, a clone of such a copy beside the folder).
    void placeInLockedFolder(const std::string& folder, const std::string& name, const std::string& from, bool reflinked)
    {
        fs::create_directories(folder);
        const std::string file = folder + "/" + name;
        if (reflinked) {
            const std::string original = folder + "/../original.wav";
            fs::copy_file(path(from), original);
            const int source = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
            const int clone = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const bool cloned = source >= 0 && clone >= 0 && ::ioctl(clone, FICLONE, source) == 0;
            const std::string why = std::strerror(errno);
            ::close(source);
            ::close(clone);
            ASSERT_TRUE(cloned) << "no reflinked copy: " << why;
        } else {
            fs::copy_file(path(from), file);
        }
        ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
        ASSERT_EQ(::chown(file.c_str(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        // The copies on the disk before the room is measured.
        const int opened = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ::syncfs(opened);
        ::close(opened);
    }

    // Runs render (its arguments after the command) over the file written in place: written
    // whole (exit 0, the new bytes, the same file) or refused with the reason given (exit 1,
    // the old file byte for byte, its size and, where it is the user's own, its modification
    // time as they were), as expected.
    void expectWholeOrRefused(const std::vector<std::string>& args, const std::string& file, const std::string& fresh,
                              const std::string& reason, Expected expected)
    {
        const std::string old = bytesOf(file);
        struct stat was {};
        ASSERT_EQ(::stat(file.c_str(), &was), 0);
        std::vector<std::string> command = {"render"};
        command.insert(command.end(), args.begin(), args.end());
        const Outcome outcome = run(command);
        struct stat is {};
        ASSERT_EQ(::stat(file.c_str(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino) << "not written in place";
        const std::string now = bytesOf(file);
        if (outcome.status == 0) {
            EXPECT_NE(expected, Expected::Refused) << "written where it cannot fit";
            EXPECT_TRUE(now == fresh) << "not the render: " << now.size() << " bytes, " << fresh.size() << " rendered";
            return;
        }
        EXPECT_NE(expected, Expected::Written) << outcome.err;
        EXPECT_EQ(outcome.status, 1);
        const std::string refusal = "plexima-host render: could not write all of OUT.wav '" + file + "': " + reason + "\n";
        EXPECT_NE(outcome.err.find(refusal), std::string::npos) << outcome.err;
        EXPECT_TRUE(now == old) << "the old file changed: " << now.size() << " bytes, " << old.size() << " before";
        EXPECT_EQ(is.st_size, was.st_size);
        // Only a file's owner may set its modification time back.
        EXPECT_TRUE(was.st_uid != kUser || (is.st_mtim.tv_sec == was.st_mtim.tv_sec && is.st_mtim.tv_nsec == was.st_mtim.tv_nsec))
            << "the modification time moved";
    }

    std::optional<testsupport::LoopDisk> disk;
    unsigned long diskType = 0; // statfs's number of the disk's file system
    bool overlay = false;       // "overlay" mounted over the disk
};

TEST_F(HostFileSystems, ACopyOnWriteDiskTooFullForAWriteInPlaceKeepsTheOldFileAndOneThatFitsIsWritten)
{
    struct Case {
        const char* type;
        const char* what;
        const char* old;    // the test's file the old one is a copy of
        bool sameAsInput;   // OUT = IN, else the input is song.wav
        bool reflinked;     // the old file a clone of a copy beside its folder
        bool floating;
        off_t room;         // bytes free as the render starts
        Expected expected;
    };
    constexpr off_t kKiB = 1024, kBlock = 4096;
    std::vector<Case> cases = {
        // Every block written goes to a new place: the whole new file must fit beside the old.
        {"btrfs", "OUT = IN, 0.25 MB free", "song.wav", true, false, false, 256 * kKiB, Expected::Refused},
        {"btrfs", "OUT = IN, 1 MB free", "song.wav", true, false, false, 1024 * kKiB, Expected::Refused},
        {"btrfs", "OUT = IN, 2 MB free", "song.wav", true, false, false, 2048 * kKiB, Expected::Written},
        {"btrfs", "a shorter OUT growing, 1 MB free", "short.wav", false, false, false, 1024 * kKiB, Expected::Refused},
        {"btrfs", "a longer OUT shrinking, 1 MB free", "long.wav", false, false, false, 1024 * kKiB, Expected::Refused},
        {"btrfs", "a shorter OUT growing, 2 MB free", "short.wav", false, false, false, 2048 * kKiB, Expected::Written},
    };
    // A reflinked copy rendered onto itself as float: its 1.2 MB made its own and 1.2 MB more
    // take about 608 blocks. The rooms step a block at a time across that edge, where a write
    // once found room for all but the copies of the shared blocks.
    constexpr off_t kFirst = 598, kLast = 610;
    for (off_t blocks = kFirst; blocks <= kLast; ++blocks)
        cases.push_back({"xfs", "a reflinked OUT = IN as float", "song.wav", true, true, true, blocks * kBlock,
                         blocks == kFirst ? Expected::Refused : blocks == kLast ? Expected::Written : Expected::Either});
    cases.push_back({"xfs", "a reflinked OUT = IN, 2 MB free", "song.wav", true, true, false, 2048 * kKiB, Expected::Written});

    const std::string rendering[2] = {rendered("song.wav", false), rendered("song.wav", true)};
    ASSERT_NO_FATAL_FAILURE(runAsUser());
    for (const Case& c : cases) {
        const std::string why = mountDisk(c.type);
        if (!why.empty())
            GTEST_SKIP() << why;
        const std::string folder = path("disk/locked"), file = folder + "/" + (c.sameAsInput ? "song.wav" : "out.wav");
        ASSERT_NO_FATAL_FAILURE(placeInLockedFolder(folder, c.sameAsInput ? "song.wav" : "out.wav", c.old, c.reflinked));
        const unsigned long long room = fillBut(c.room);
        SCOPED_TRACE(::testing::Message() << c.type << ", " << c.what << ": " << room << " bytes free");
        std::vector<std::string> args = {c.sameAsInput ? file : path("song.wav"), file};
        if (c.floating)
            args.push_back("--float");
        expectWholeOrRefused(args, file, rendering[c.floating], "No space left on device", c.expected);
    }
}

TEST_F(HostFileSystems, UnderOverlayfsAWriteInPlaceTooLargeForTheDiskBelowKeepsTheOldFileAndOneThatFitsIsWritten)
{
    // overlayfs does not say how the disk below writes: OUT = IN there is written whole or
    // refused whole, whichever folder keeps the user from replacing it.
    enum class Folder { Locked, Sticky };
    struct Case {
        const char* type;
        Folder folder;
        bool reflinked;
        off_t room;
        Expected expected;
    };
    constexpr off_t kMiB = 1 << 20;
    const Case cases[] = {
        {"btrfs", Folder::Locked, false, 1 * kMiB, Expected::Refused},
        {"btrfs", Folder::Locked, false, 2 * kMiB, Expected::Written},
        {"btrfs", Folder::Sticky, false, 1 * kMiB, Expected::Refused},
        {"btrfs", Folder::Sticky, false, 2 * kMiB, Expected::Written},
        // A reflinked copy rendered onto itself as float: its 1.2 MB made its own and 1.2 MB more.
        {"xfs", Folder::Locked, true, 2 * kMiB, Expected::Refused},
        {"xfs", Folder::Locked, true, 3 * kMiB, Expected::Written},
    };
    const std::string rendering[2] = {rendered("song.wav", false), rendered("song.wav", true)};
    ASSERT_NO_FATAL_FAILURE(runAsUser());
    std::string mounted;
    for (const Case& c : cases) {
        if (mounted != c.type) {
            const std::string why = mountOverlay(c.type);
            if (!why.empty())
                GTEST_SKIP() << why;
            mounted = c.type;
        }
        // The disk as it was mounted: the last case's files and filler gone.
        for (const auto& entry : fs::directory_iterator(path("overlay")))
            fs::remove_all(entry.path());
        fs::remove(path("disk/filler"));
        const std::string folder = path(c.folder == Folder::Locked ? "overlay/locked" : "overlay/sticky");
        const std::string file = folder + "/song.wav";
        if (c.folder == Folder::Locked) {
            ASSERT_NO_FATAL_FAILURE(placeInLockedFolder(folder, "song.wav", "song.wav", c.reflinked));
        } else {
            // /tmp's rights: the user creates files there, but renames over no one else's.
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
            fs::copy_file(path("song.wav"), file);
            ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        }
        const unsigned long long room = fillBut(c.room);
        SCOPED_TRACE(::testing::Message() << c.type << (c.folder == Folder::Locked ? ", a locked folder" : ", a sticky folder")
                                          << ": " << room << " bytes free");
        std::vector<std::string> args = {file, file};
        if (c.reflinked)
            args.push_back("--float");
        expectWholeOrRefused(args, file, rendering[c.reflinked], "No space left on device", c.expected);
    }
}

TEST_F(HostFileSystems, AQuotaTooSmallForAWriteInPlaceKeepsTheOldFileAndOneThatFitsIsWritten)
{
    // A 0.3 MB file in a subvolume whose quota is limited, a 2.4 MB render onto it.
    const std::string fresh = rendered("long.wav", false);
    ASSERT_NO_FATAL_FAILURE(runAsUser());
    struct Case {
        const char* limit;
        Expected expected;
    };
    for (const Case& c : {Case{"2600k", Expected::Refused}, Case{"4000k", Expected::Written}}) {
        SCOPED_TRACE(c.limit);
        const std::string why = mountDisk("btrfs");
        if (!why.empty())
            GTEST_SKIP() << why;
        const std::string volume = path("disk/volume");
        const std::vector<std::vector<std::string>> commands = {{"/usr/bin/btrfs", "subvolume", "create", volume},
                                                                {"/usr/bin/btrfs", "quota", "enable", path("disk")},
                                                                {"/usr/bin/btrfs", "qgroup", "limit", c.limit, volume}};
        for (const std::vector<std::string>& command : commands)
            if (!runTool(command))
                GTEST_SKIP() << "no btrfs quota can be set here: " << command[1] << " " << command[2] << " failed";
        const std::string file = volume + "/locked/out.wav";
        ASSERT_NO_FATAL_FAILURE(placeInLockedFolder(volume + "/locked", "out.wav", "short.wav", false));
        expectWholeOrRefused({path("long.wav"), file}, file, fresh, "Disk quota exceeded", c.expected);
    }
}

TEST_F(HostFileSystems, AFileARenderReplacedOutlivesAPowerLossTheMomentTheRenderIsDone)
{
    // Render's output and its state, each over an older file of the user's: renamed over it in
    // a folder of theirs, or written in place in one that takes no new file from them. XFS, and
    // ext4 without auto_da_alloc (which else writes a file renamed over another before the
    // rename), may put a new name on the disk before the bytes it names; ext4's journal left
    // to commit in minutes, as XFS's is.
    struct Case {
        const char* type;
        const char* options;
        bool inPlace;
    };
    const Case cases[] = {
        {"xfs", "", false},
        {"ext4", "noauto_da_alloc,commit=300", false},
        {"xfs", "", true},
        {"ext4", "noauto_da_alloc,commit=300", true},
    };
    const Outcome reference = run({"render", path("song.wav"), path("reference/out.wav"), "--save-state", path("reference/state")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string fresh = bytesOf(path("reference/out.wav")), state = bytesOf(path("reference/state"));
    write("old-state", "an older state");
    ASSERT_NO_FATAL_FAILURE(runAsUser());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << (c.inPlace ? ", written in place" : ", renamed over"));
        const std::string why = mountDisk(c.type, c.options);
        if (!why.empty())
            GTEST_SKIP() << why;
        // The old files, longer and shorter than the new ones, on the disk as the render starts.
        const std::string folder = path(c.inPlace ? "disk/locked" : "disk/open");
        if (c.inPlace) {
            ASSERT_NO_FATAL_FAILURE(placeInLockedFolder(folder, "out.wav", "long.wav", false));
            ASSERT_NO_FATAL_FAILURE(placeInLockedFolder(folder, "state", "old-state", false));
        } else {
            fs::create_directories(folder);
            fs::copy_file(path("long.wav"), folder + "/out.wav");
            fs::copy_file(path("old-state"), folder + "/state");
            for (const std::string& name : {folder, folder + "/out.wav", folder + "/state"})
                ASSERT_EQ(::chown(name.c_str(), kUser, kUser), 0);
            const int opened = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
            ::syncfs(opened);
            ::close(opened);
        }
        const Outcome outcome = run({"render", path("song.wav"), folder + "/out.wav", "--save-state", folder + "/state"});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string lost = losePower();
        if (!lost.empty())
            GTEST_SKIP() << lost;
        ASSERT_TRUE(disk->remount()) << disk->why();
        for (const auto& [name, made] : {std::pair{"out.wav", fresh}, std::pair{"state", state}}) {
            const testsupport::ReadBack read(folder + "/" + name);
            if (read.error) {
                ADD_FAILURE() << read.failure(name);
                continue;
            }
            const std::string now = bytesOf(folder + "/" + name);
            EXPECT_TRUE(now == made) << name << " is not the render's: " << now.size() << " bytes, " << made.size() << " made";
        }
    }
}

// The power loss above reads back what reached the disk, also while a mount namespace made before
// the cut still holds the disk's file system, stopped as the cut left it.
TEST_F(HostFileSystems, APowerLossReadsBackWhatReachedTheDiskWhileAnotherNamespaceHoldsIt)
{
    const std::string synced(300000, 's');
    for (const char* type : {"xfs", "ext4"}) {
        SCOPED_TRACE(type);
        const std::string why = mountDisk(type);
        if (!why.empty())
            GTEST_SKIP() << why;
        write("disk/synced", synced);
        const int file = ::open(path("disk/synced").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::fsync(file), 0) << std::strerror(errno);
        ::close(file);
        const NamespaceHeld other;
        ASSERT_TRUE(other.held) << "no mount namespace made";
        const std::string lost = losePower();
        if (!lost.empty())
            GTEST_SKIP() << lost;
        ASSERT_TRUE(disk->remount()) << disk->why();
        const testsupport::ReadBack read(path("disk/synced"));
        EXPECT_EQ(read.failure("synced"), "");
        EXPECT_TRUE(read.bytes == synced) << read.bytes.size() << " bytes read back";
    }
}

// A disk made again at the same image path while another namespace still holds the one before
// is the new disk's alone: the one before, written to but not synced, writes what it held when
// that namespace ends, and none of it lands on the new disk.
TEST_F(HostFileSystems, ADiskMadeAgainWhereAnotherNamespaceHoldsTheOneBeforeIsWrittenByNoOtherFileSystem)
{
    std::string why = mountDisk("ext4");
    if (!why.empty())
        GTEST_SKIP() << why;
    write("disk/before", std::string(1 << 20, 'b'));
    std::optional<NamespaceHeld> other;
    other.emplace();
    ASSERT_TRUE(other->held) << "no mount namespace made";
    why = mountDisk("ext4");
    ASSERT_EQ(why, "");
    const std::string after(1 << 20, 'a');
    write("disk/after", after);
    const int file = ::open(path("disk/after").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::syncfs(file), 0) << std::strerror(errno);
    ::close(file);
    other.reset();
    ASSERT_TRUE(disk->remount()) << disk->why();
    const testsupport::ReadBack read(path("disk/after"));
    EXPECT_EQ(read.failure("after"), "");
    EXPECT_TRUE(read.bytes == after) << read.bytes.size() << " bytes read back, not all the new disk's";
    EXPECT_FALSE(fs::exists(path("disk/before"))) << "the disk before wrote to the new one";
}

TEST_F(HostFileSystems, AWriteInPlaceRefusedBeforeTheWorkLeavesTheModificationTimeAsItWas)
{
    // OUT would be written in place (its folder takes no new file), the state is read-only:
    // the render is refused before the work, after OUT was found writable.
    for (const char* folder : {"locked", "open"})
        fs::create_directories(path(folder));
    write("locked/out.wav", "old");
    write("open/state", "old");
    ASSERT_EQ(::chmod(path("open/state").c_str(), 0444), 0);
    for (const char* name : {"locked/out.wav", "locked", "open/state", "open"})
        ASSERT_EQ(::chown(path(name).c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);
    const struct timespec longAgo[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("locked/out.wav").c_str(), longAgo, 0), 0);
    ASSERT_NO_FATAL_FAILURE(runAsUser());
    const Outcome outcome = run({"render", path("song.wav"), path("locked/out.wav"), "--save-state", path("open/state")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "plexima-host render: cannot write --save-state '" + path("open/state") + "': Permission denied\n");
    struct stat is {};
    ASSERT_EQ(::stat(path("locked/out.wav").c_str(), &is), 0);
    EXPECT_EQ(is.st_mtim.tv_sec, longAgo[1].tv_sec);
    EXPECT_EQ(is.st_mtim.tv_nsec, 0);
    EXPECT_EQ(bytesOf(path("locked/out.wav")), "old");
}

} // namespace
