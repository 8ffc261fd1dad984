#include "HostAskingAlone.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "HostStopCleanup.h"
#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFPrintableText.h"

namespace host {

namespace {

// How long a run waits for another one of the user's to be done asking a folder: far longer than
// any asking takes (a few names made and removed), so that a run held longer is held by
// something else, which the line then names; the folder is then asked without waiting.
constexpr int kAskingWaitSeconds = 60;
// How often a waiting run tries the lock again; a stop wakes it at once.
constexpr long kAskingRetryNanoseconds = 20'000'000;

// How the command's lines start: "plexima-host render: ".
std::string commandSaid()
{
    const char* command = stoppedCommand();
    return "plexima-host" + std::string(command ? " " : "") + (command ? command : "") + ": ";
}

// Says, once in a process, that the user's runs are not kept apart as they ask folders: place
// cannot hold their locks, for the reason given.
void sayRunsNotKeptApart(const std::string& place, const std::string& why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr,
                 "%swarning: your runs at the same time are not kept apart as they ask a folder about names: '%s' "
                 "cannot hold their locks (%s)\n",
                 commandSaid().c_str(), CFPrintableText(place).c_str(), why.c_str());
    std::fflush(stderr);
}

// The folder of a user's locks, open, and its path; or why it cannot be had.
struct LocksFolder {
    int descriptor = -1;
    std::string path;
    std::string why;
};

// The folder named name in base (at basePath), made 0700 where missing, when it can hold the
// effective user's locks: their own, no link, that nobody else may enter, so that no other user
// can hold a lock in it or keep one from being taken. One another user made first (anybody may
// make any name in /tmp) is never used.
LocksFolder ownFolderIn(int base, const std::string& basePath, const std::string& name)
{
    LocksFolder locks;
    locks.path = basePath + "/" + name;
    if (base < 0 || (::mkdirat(base, name.c_str(), 0700) != 0 && errno != EEXIST)) {
        locks.why = std::strerror(errno);
        return locks;
    }
    const int folder = ::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int reason = errno;
    struct stat info {};
    const bool seen = folder < 0 && ::fstatat(base, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (folder < 0)
        // One another user closed to the user says whose it is, as it says so to root.
        locks.why = seen && S_ISLNK(info.st_mode)     ? "it is a link"
                    : seen && info.st_uid != ::geteuid() ? "it is another user's"
                                                       : std::strerror(reason);
    else if (::fstat(folder, &info) != 0)
        locks.why = std::strerror(errno);
    else if (info.st_uid != ::geteuid())
        locks.why = "it is another user's";
    else if ((info.st_mode & 077) != 0)
        locks.why = "others may enter it";
    else {
        locks.descriptor = folder;
        return locks;
    }
    if (folder >= 0)
        ::close(folder);
    return locks;
}

// The folder of the effective user's locks on asking folders, found by their id alone, so that
// every run of theirs finds the one folder whatever its environment says (a desktop's terminal, a
// cron job, an ssh login, sudo -E): plexima-host in /run/user/UID where that is the user's own
// folder that nobody else may enter (their runtime folder while they have a session), else
// /tmp/plexima-host-UID.
LocksFolder userLocksFolder()
{
    const std::string user = std::to_string(::geteuid());
    const std::string runtime = "/run/user/" + user;
    const int runtimeFolder = ::open(runtime.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    const bool own = runtimeFolder >= 0 && ::fstat(runtimeFolder, &info) == 0 && info.st_uid == ::geteuid() &&
                     (info.st_mode & 077) == 0;
    const int base = own ? runtimeFolder : ::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const LocksFolder locks = own ? ownFolderIn(base, runtime, "plexima-host") : ownFolderIn(base, "/tmp", "plexima-host-" + user);
    if (runtimeFolder >= 0)
        ::close(runtimeFolder);
    if (!own && base >= 0)
        ::close(base);
    return locks;
}

// The device numbers of the file system of the file open as descriptor as its mount shows them
// (/proc/self/mountinfo), which /proc/locks names it by too: a btrfs subvolume gives its files a
// device of its own. False where they cannot be found.
bool mountDevice(int descriptor, unsigned& deviceMajor, unsigned& deviceMinor)
{
    struct statx about {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_MNT_ID, &about) != 0 || (about.stx_mask & STATX_MNT_ID) == 0)
        return false;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ..."
        std::istringstream fields(line);
        unsigned long long id = 0, parent = 0;
        std::string device;
        if (fields >> id >> parent >> device && id == about.stx_mnt_id)
            return std::sscanf(device.c_str(), "%u:%u", &deviceMajor, &deviceMinor) == 2;
    }
    return false;
}

// The process that holds a flock on the file open as descriptor, as /proc/locks names it, with
// its command's name where /proc lets it be read: " (pid N, name)", " (pid N)", or empty. A lock
// is matched by the file's inode and its device, as the file or its mount shows it; where none
// matches so, by the inode alone when one lock alone has it.
std::string lockHolder(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return "";
    unsigned mountMajor = major(info.st_dev), mountMinor = minor(info.st_dev);
    if (!mountDevice(descriptor, mountMajor, mountMinor)) {
        mountMajor = major(info.st_dev);
        mountMinor = minor(info.st_dev);
    }
    std::ifstream locks("/proc/locks");
    std::string holder, byInode;
    int inodeAlone = 0;
    for (std::string line; holder.empty() && std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END", the device in hex; a
        // waiter's has "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        unsigned lockMajor = 0, lockMinor = 0;
        unsigned long long inode = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK" ||
            std::strtol(pid.c_str(), nullptr, 10) <= 0 ||
            std::sscanf(where.c_str(), "%x:%x:%llu", &lockMajor, &lockMinor, &inode) != 3 || inode != info.st_ino)
            continue;
        if ((lockMajor == major(info.st_dev) && lockMinor == minor(info.st_dev)) ||
            (lockMajor == mountMajor && lockMinor == mountMinor))
            holder = pid;
        byInode = pid;
        ++inodeAlone;
    }
    if (holder.empty() && inodeAlone == 1)
        holder = byInode;
    if (holder.empty())
        return "";
    std::ifstream comm("/proc/" + holder + "/comm", std::ios::binary);
    std::string name{std::istreambuf_iterator<char>(comm), std::istreambuf_iterator<char>()};
    // The kernel ends it with a newline of its own; one in the name itself is written out.
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name.empty() ? " (pid " + holder + ")" : " (pid " + holder + ", " + CFPrintableText(name) + ")";
}

// The monotonic clock's seconds; negative when it cannot be read.
double monotonicSeconds()
{
    struct timespec now {};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return -1;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

AskingAlone::AskingAlone(int inside, const std::string& folder)
{
    struct stat asked {};
    if (::fstat(inside, &asked) != 0)
        return;
    const LocksFolder place = userLocksFolder();
    if (place.descriptor < 0) {
        sayRunsNotKeptApart(place.path, place.why);
        return;
    }
    locks = place.descriptor;
    locksPath = place.path;
    name = "folder-" + std::to_string(major(asked.st_dev)) + "-" + std::to_string(minor(asked.st_dev)) + "-" +
           std::to_string(asked.st_ino) + ".lock";
    path = place.path + "/" + name;
    // A stop is taken only in the sleep between two tries, so that none comes unseen between
    // a look and the sleep, nor between taking the lock and arming its removal.
    const sigset_t stops = CFHeldStops::stops();
    sigset_t before;
    const bool blocked = ::pthread_sigmask(SIG_BLOCK, &stops, &before) == 0;
    const int file = take(folder, blocked ? &before : nullptr);
    if (file >= 0)
        ::close(file);
    if (blocked)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

AskingAlone::~AskingAlone()
{
    if (descriptor >= 0) {
        // Removed before it is let go, so that a run waiting on it takes the name's next file;
        // one whose removal is refused stays, to be taken again by the next run. A stop waits
        // meanwhile: once the name is gone, the name's next file may be another run's.
        const CFHeldStops held;
        ::unlinkat(locks, name.c_str(), 0);
        unfinished.disarm();
        ::close(descriptor);
    }
    if (locks >= 0)
        ::close(locks);
}

int AskingAlone::take(const std::string& folder, const sigset_t* asleep)
{
    const std::string said = commandSaid();
    const double deadline = monotonicSeconds() + kAskingWaitSeconds;
    bool waiting = false;
    // How many files in a row were no longer under the name once held.
    int gone = 0;
    for (int file = -1;;) {
        if (file < 0 &&
            (file = ::openat(locks, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                             0600)) < 0) {
            sayRunsNotKeptApart(locksPath, std::strerror(errno));
            return -1;
        }
        if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
            if (stillNamed(file)) {
                descriptor = file;
                // A stop from now on takes it with the command's other unfinished files.
                unfinished.arm(path);
                return -1;
            }
            // Its holder removed it as it let go: the name's next file is the lock, tried at
            // once. A file system that showed an open file another number than the one under
            // its name would have every next one so: it is then tried as a held one is.
            ::close(file);
            file = -1;
            if (++gone == 1)
                continue;
        } else if (errno != EWOULDBLOCK) {
            sayRunsNotKeptApart(locksPath, std::strerror(errno));
            return file;
        } else {
            gone = 0;
            // A stop ends every wait, the one it came in and any later one; a folder that
            // stayed locked past the bound is asked at once from then on.
            if (stopTaken() || std::find(givenUp().begin(), givenUp().end(), name) != givenUp().end())
                return file;
            if (!waiting) {
                std::fprintf(stderr,
                             "%swaiting for '%s', which another of your programs%s is asking about a name: %d "
                             "seconds at most\n",
                             said.c_str(), CFPrintableText(folder).c_str(), lockHolder(file).c_str(),
                             kAskingWaitSeconds);
                std::fflush(stderr);
                waiting = true;
            }
        }
        const double now = monotonicSeconds();
        if (now < 0 || now >= deadline) {
            std::fprintf(stderr, "%sstopped waiting for '%s' after %d seconds: asking it all the same\n", said.c_str(),
                         CFPrintableText(folder).c_str(), kAskingWaitSeconds);
            givenUp().push_back(name);
            return file;
        }
        const struct timespec retry = {0, kAskingRetryNanoseconds};
        if (::ppoll(nullptr, 0, &retry, asleep) < 0 && errno != EINTR)
            return file;
    }
}

std::vector<std::string>& AskingAlone::givenUp()
{
    static std::vector<std::string> names;
    return names;
}

bool AskingAlone::stillNamed(int file) const
{
    struct stat held {}, named {};
    return ::fstat(file, &held) == 0 && ::fstatat(locks, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace host
