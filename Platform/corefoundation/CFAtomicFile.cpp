#include "corefoundation/CFAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corefoundation/CFHeldStops.h"

namespace {

std::atomic<std::uint64_t> s_temporaryCounter{0};

// What the last save that failed on this thread with no system call failing named; null when
// the last failure was the system's.
thread_local const char* t_unmade = nullptr;

// What the write in place (or its check) that just failed on this thread adds to its reason.
thread_local std::string t_inPlaceNote;

// What the write that just failed on this thread left in its target's place.
thread_local CFUnsynced t_unsynced = CFUnsynced::no;

// Where the write in place that just succeeded on this thread put its bytes when another file
// took its target's name meanwhile; empty otherwise.
thread_local std::string t_writtenBeside;

// A write (or its check) starts: what an earlier one said belongs to that one's line alone.
void startSaying()
{
    t_inPlaceNote.clear();
    t_unsynced = CFUnsynced::no;
    t_writtenBeside.clear();
}

// The files writes made and could not remove, for the program to say.
std::mutex s_leftMutex;
std::vector<CFAtomicFile::LeftBehind> s_left;

// Called after each piece a write in place puts into its file; tests stop the process there.
void (*s_inPlaceObserver)() = nullptr;
// Called once room is set aside, before it is given back or written into; tests stop the process
// there.
void (*s_roomObserver)() = nullptr;

void roomSetAside()
{
    if (s_roomObserver)
        s_roomObserver();
}

bool copyPieces(int from, int to, void (*afterPiece)());

// Bytes of the target's name a temporary name starts with: any valid name, however long, leaves
// room for the rest within the system's limit of 255 bytes.
constexpr std::size_t kTemporaryNameStart = 32;

} // namespace

std::string CFAtomicFile::temporaryNameFor(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::size_t kept = std::min(target.size() - nameAt, kTemporaryNameStart);
    // Whole UTF-8 characters only.
    while (kept > 0 && nameAt + kept < target.size() && (static_cast<unsigned char>(target[nameAt + kept]) & 0xC0) == 0x80)
        --kept;
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bits))) {
        struct timespec now = {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
               static_cast<std::uint64_t>(now.tv_sec);
    }
    bits += s_temporaryCounter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target.substr(0, nameAt) + "." + target.substr(nameAt, kept) + ".";
    for (int i = 0; i < 6; ++i, bits /= 62)
        name += kLetters[bits % 62];
    return name;
}

namespace {

// Names tried before a save gives up on finding a free one.
constexpr int kTemporaryNameAttempts = 100;

// Symbolic links followed before a write gives up, as the system's own limit.
constexpr int kMaximumLinks = 40;

// The descriptors open as the process started, in order; noted once, before any thread.
std::vector<int> s_callersDescriptors;
bool s_callersNoted = false;

// A number of digits alone (no sign, no space); -1 otherwise or past an int.
long long numberOf(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value <= INT_MAX ? value : -1;
}

// The descriptor of this process a path names by its own last step: an entry of /proc/<this
// process>/fd (or of one of its threads), however the folder is reached (/dev/fd,
// /proc/self/fd, /proc/thread-self/fd); -1 for any other path.
int descriptorNamedBy(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const long long number = numberOf(slash == std::string::npos ? path : path.substr(slash + 1));
    if (number < 0)
        return -1;
    const std::string folder = CFAtomicFile::folderOf(path);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return -1;
    std::string where = resolved;
    std::free(resolved);
    const std::string own = "/proc/" + std::to_string(static_cast<long>(::getpid()));
    if (where.rfind(own + "/", 0) != 0)
        return -1;
    where.erase(0, own.size());
    if (where.rfind("/task/", 0) == 0) {
        const std::size_t end = where.find('/', 6);
        if (end == std::string::npos || numberOf(where.substr(6, end - 6)) < 0)
            return -1;
        where.erase(0, end);
    }
    return where == "/fd" ? static_cast<int>(number) : -1;
}

bool isOpenDescriptor(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1;
}

bool handedOver(int descriptor)
{
    if (!isOpenDescriptor(descriptor))
        return false;
    return !s_callersNoted ||
           std::binary_search(s_callersDescriptors.begin(), s_callersDescriptors.end(), descriptor);
}

} // namespace

void CFAtomicFile::noteCallersDescriptors()
{
    s_callersDescriptors.clear();
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const long long number = numberOf(entry->d_name);
            if (number >= 0 && number != own)
                s_callersDescriptors.push_back(static_cast<int>(number));
        }
        ::closedir(folder);
    } else {
        // No /proc: the numbers a caller hands over in practice.
        for (int descriptor = 0; descriptor < 1024; ++descriptor)
            if (isOpenDescriptor(descriptor))
                s_callersDescriptors.push_back(descriptor);
    }
    std::sort(s_callersDescriptors.begin(), s_callersDescriptors.end());
    s_callersNoted = true;
}

CFWriteDestination CFAtomicFile::destinationOf(const std::string& path)
{
    CFWriteDestination destination;
    destination.path = path;
    // The links are followed by name, so that the file they end at is the one replaced; a
    // descriptor's entry on the way is a link whose text (the name a file had, "pipe:[...]")
    // need not be what it has open, so the descriptor itself is taken.
    std::string followed = path;
    for (int links = 0;; ++links) {
        const int descriptor = descriptorNamedBy(followed);
        if (descriptor >= 0) {
            destination.replace = false;
            destination.descriptor = descriptor;
            destination.refused = !handedOver(descriptor);
            return destination;
        }
        if (links == kMaximumLinks) {
            // A loop of links: opened as it is, which fails the way the system reports a loop.
            destination.replace = false;
            return destination;
        }
        struct stat entry;
        if (::lstat(followed.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            break;
        std::string linked(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(followed.c_str(), &linked[0], linked.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= linked.size())
            break;
        linked.resize(static_cast<std::size_t>(length));
        const std::size_t slash = followed.rfind('/');
        if (linked[0] == '/' || slash == std::string::npos)
            followed = linked;
        else
            followed = followed.substr(0, slash + 1) + linked;
    }
    // What the path opens: a node other than a regular file is written into where it is.
    struct stat opened;
    if (::stat(path.c_str(), &opened) == 0 && !S_ISREG(opened.st_mode)) {
        destination.replace = false;
        return destination;
    }
    // A regular file, a missing path or a link to a missing file.
    destination.path = followed;
    return destination;
}

int CFAtomicFile::openUnreplaced(const CFWriteDestination& destination)
{
    startSaying();
    if (destination.refused) {
        errno = EBADF;
        return -1;
    }
    if (destination.descriptor >= 0)
        return ::fcntl(destination.descriptor, F_DUPFD_CLOEXEC, 0);
    return ::open(destination.path.c_str(), O_WRONLY | O_CLOEXEC);
}

CFReplacement CFAtomicFile::startReplacing(const std::string& target, CFUnfinishedFile& unfinished)
{
    startSaying();
    CFReplacement replacement;
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A file the user may not write is theirs to keep: a rename would replace it all the same.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return replacement;
    const bool byRename = replacesByRename(target);
    for (int attempt = 0; byRename && attempt < kTemporaryNameAttempts && replacement.descriptor < 0; ++attempt) {
        replacement.temporary = temporaryNameFor(target);
        unfinished.arm(replacement.temporary);
        replacement.descriptor = ::open(replacement.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (replacement.descriptor >= 0)
            break;
        const int reason = errno;
        unfinished.disarm();
        errno = reason;
        if (reason != EEXIST)
            break;
    }
    if (replacement.descriptor >= 0) {
        // A replaced file keeps its permissions.
        if (exists)
            (void)::fchmod(replacement.descriptor, existing.st_mode & 07777);
        return replacement;
    }
    replacement.temporary.clear();
    const int refused = errno;
    // A folder may also turn the new file away only once it is made: a file system out of
    // inodes (or the user's quota of them) takes none. The in-place write sets its room aside
    // first, so a disk short of blocks still refuses it whole.
    if (exists && (refused == EACCES || refused == EPERM || refused == EROFS || refused == ENOSPC || refused == EDQUOT)) {
        replacement.descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        replacement.inPlace = replacement.descriptor >= 0;
    } else {
        errno = refused;
    }
    return replacement;
}

bool CFAtomicFile::replacesByRename(const std::string& target)
{
    const std::string folder = folderOf(target);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // A temporary file made where no name can be removed would stay for good.
    if (folderOnlyAddedTo(folder)) {
        errno = EPERM;
        return false;
    }
    struct stat where {}, file {};
    const uid_t user = ::geteuid();
    if (::stat(folder.c_str(), &where) != 0 || (where.st_mode & S_ISVTX) == 0 || user == 0 || user == where.st_uid ||
        ::stat(target.c_str(), &file) != 0 || user == file.st_uid)
        return true;
    errno = EPERM;
    return false;
}

bool CFAtomicFile::copyWhole(int from, int to)
{
    return copyPieces(from, to, nullptr);
}

namespace {

bool copyPieces(int from, int to, void (*afterPiece)())
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        if (afterPiece)
            afterPiece();
    }
}

// Whether a file of size bytes may be written under the process's file size limit (ulimit -f);
// false, errno EFBIG, when a write would be cut at the limit.
bool withinFileSizeLimit(off_t size)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        static_cast<rlim_t>(size) <= limit.rlim_cur)
        return true;
    errno = EFBIG;
    return false;
}

// File systems known to write a block over where it lies (ext2, ext3 and ext4 share a number;
// XFS but for the blocks a file shares with a reflinked copy, which its map shows): a write over
// a file there needs room only for the blocks it lacks. Their numbers as statfs gives them. Any
// other is taken to put every block written in a new place, as btrfs, bcachefs and ZFS do and
// as one that does not say how it writes may (overlayfs over any of them, a file system in user
// space): a write over a file there needs room for all it writes.
constexpr unsigned long kInPlaceFileSystems[] = {
    EXT4_SUPER_MAGIC,
    XFS_SUPER_MAGIC,
    TMPFS_MAGIC,
};

bool overwritesInPlace(int descriptor)
{
    struct statfs where {};
    if (::fstatfs(descriptor, &where) != 0)
        return false;
    const unsigned long type = static_cast<unsigned long>(where.f_type) & 0xffffffffUL;
    return std::find(std::begin(kInPlaceFileSystems), std::end(kInPlaceFileSystems), type) != std::end(kInPlaceFileSystems);
}

// fallocate, tried again when a signal cut it short.
int allocateRange(int descriptor, int mode, off_t offset, off_t length)
{
    int result = 0;
    while ((result = ::fallocate(descriptor, mode, offset, length)) != 0 && errno == EINTR) {
    }
    return result;
}

// Setting room aside stamps the file as modified although no byte changed: where the room is
// given back (a refusal, a trial), the modification time the file had is put back. Only its
// owner may set it; for anyone else the time stays as the system left it.
void keepModificationTime(int descriptor, const struct stat& was)
{
    const int kept = errno;
    struct stat now {};
    if (::fstat(descriptor, &now) == 0 &&
        (now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec)) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, was.st_mtim};
        (void)::futimens(descriptor, times);
    }
    errno = kept;
}

// Gives back whatever was set aside past the old file's end; its bytes, its size and its
// modification time stay as they were. errno is kept.
void giveBackRoom(int descriptor, const struct stat& old)
{
    const int kept = errno;
    (void)::ftruncate(descriptor, old.st_size);
    keepModificationTime(descriptor, old);
    errno = kept;
}

// A stretch of a file a write over it cannot put where it is: a hole, which has no block yet,
// or blocks the file shares with a reflinked copy.
struct UnownedStretch
{
    off_t at = 0;
    off_t length = 0;
    bool shared = false;
};

// The unowned stretches of the file's first end bytes, in order, as its file system maps them;
// false when it gives no map.
bool unownedStretches(int descriptor, off_t end, std::vector<UnownedStretch>& stretches)
{
    constexpr unsigned kBatch = 64;
    std::vector<char> room(sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent));
    auto* map = reinterpret_cast<struct fiemap*>(room.data());
    off_t reached = 0;
    for (bool last = false; !last && reached < end;) {
        std::fill(room.begin(), room.end(), '\0');
        map->fm_start = static_cast<std::uint64_t>(reached);
        map->fm_length = static_cast<std::uint64_t>(end - reached);
        map->fm_extent_count = kBatch;
        if (::ioctl(descriptor, FS_IOC_FIEMAP, map) != 0)
            return false;
        const off_t asked = reached;
        for (unsigned i = 0; i < map->fm_mapped_extents && reached < end; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            const off_t from = static_cast<off_t>(extent.fe_logical);
            const off_t to = std::min(end, static_cast<off_t>(extent.fe_logical + extent.fe_length));
            if (from > reached)
                stretches.push_back({reached, std::min(from, end) - reached, false});
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0 && to > std::max(from, reached))
                stretches.push_back({std::max(from, reached), to - std::max(from, reached), true});
            reached = std::max(reached, to);
            last = (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        // No extent further on: the rest is a hole.
        if (reached == asked)
            break;
    }
    if (reached < end)
        stretches.push_back({reached, end - reached, false});
    return true;
}

// Makes the blocks of a stretch the file shares with a reflinked copy its own, the bytes as they
// were. While it copies a piece, the file system sets the piece's room aside once more (XFS):
// on a nearly full disk the pieces shrink, down to a block, so that little more than the copies
// themselves is asked for. False, errno saying why, when even a block finds no room.
bool makeOwn(int descriptor, off_t at, off_t end, off_t block)
{
    off_t piece = off_t{1} << 20;
    while (at < end) {
        const off_t length = std::min(piece, end - at);
        if (allocateRange(descriptor, FALLOC_FL_UNSHARE_RANGE | FALLOC_FL_KEEP_SIZE, at, length) == 0)
            at += length;
        else if ((errno == ENOSPC || errno == EDQUOT) && piece > block)
            piece = std::max(block, piece / 2);
        else
            return false;
    }
    return true;
}

// Makes sure that size bytes can be written over the regular file, whose state old was, from
// its start to its new end with no byte changed yet: a full disk (or a quota) refuses here,
// while the old file is whole. Where its file system does not overwrite in place, the room is
// only the proof that the new size is free, for the caller to give back before the write. False,
// errno saying why, with the file as it was (the room given back, its modification time put
// back).
bool setAsideRoom(int to, off_t size, const struct stat& old, bool overwrites)
{
    if (size == 0)
        return true;
    const off_t block = old.st_blksize > 0 ? old.st_blksize : 4096;
    if (!overwrites) {
        // No block can be made the file's own beforehand: the file system is asked for the
        // whole new size (its free space and the quota it keeps) past the old end.
        const off_t past = (old.st_size + block - 1) / block * block;
        const bool room = allocateRange(to, FALLOC_FL_KEEP_SIZE, past, size) == 0;
        roomSetAside();
        if (!room)
            giveBackRoom(to, old);
        return room;
    }
    // The blocks the bytes written over lack are set aside (a hole's), or made the file's own
    // (those it shares with a reflinked copy, where every byte written would go to a new
    // place), then those the new bytes need past the old end. Only what is missing is asked
    // for: a file system may ask for all the room a request spans, even where blocks are
    // there already (XFS).
    bool set = true;
    std::vector<UnownedStretch> stretches;
    const off_t over = std::min(old.st_size, size);
    if (!unownedStretches(to, over, stretches)) {
        // No map: the whole span, as the file system sees fit.
        set = allocateRange(to, FALLOC_FL_KEEP_SIZE, 0, size) == 0;
    } else {
        bool unshared = false;
        for (const UnownedStretch& stretch : stretches) {
            if (set && stretch.shared)
                set = makeOwn(to, stretch.at, stretch.at + stretch.length, block);
            else if (set)
                set = allocateRange(to, FALLOC_FL_KEEP_SIZE, stretch.at, stretch.length) == 0;
            unshared = unshared || stretch.shared;
        }
        // The copies of shared blocks are made in whole granules, which may reach past the
        // old end: that spare room goes back before the room past the end is asked for.
        if (set && unshared)
            set = ::ftruncate(to, old.st_size) == 0;
        // Past the old end, from its last block, which the file has.
        const off_t from = old.st_size / block * block;
        if (set && size > old.st_size)
            set = allocateRange(to, FALLOC_FL_KEEP_SIZE, from, size - from) == 0;
    }
    roomSetAside();
    // Where the file system sets nothing aside, a write that could be cut half-way is not
    // started at all.
    if (!set)
        giveBackRoom(to, old);
    return set;
}

// Sets aside in to the room the whole of from takes written over it, under a hold of the
// caller's; the modification time the setting aside stamped is put back, so that a write that
// never comes leaves the file as the user saw it. False, errno saying why, with the file as it
// was.
bool reserveRoom(int from, int to, CFRoomSetAside& room)
{
    struct stat source;
    if (::fstat(from, &source) != 0 || !withinFileSizeLimit(source.st_size) || ::fstat(to, &room.old) != 0)
        return false;
    room.size = source.st_size;
    room.overwrites = overwritesInPlace(to);
    if (!setAsideRoom(to, room.size, room.old, room.overwrites))
        return false;
    keepModificationTime(to, room.old);
    room.held = true;
    return true;
}

// Why no whole copy of a file's old bytes can be kept while it is written over in place: the
// temporary folder takes none, or a reason of the file's own.
enum class NoCopy { inTheFolder, unreadable, pastTheLimit, unmarked };

// The words put after the system's reason (reason) for a write in place that no copy of the old
// bytes can be kept for, kept in the folder keptIn: the real cause, which the reason alone does
// not tell.
std::string noCopyNote(NoCopy why, int reason, const std::string& keptIn)
{
    std::string note = " (it would be written over in place on a file system that cannot hold the room for that, and ";
    if (why == NoCopy::inTheFolder)
        return note + "no whole copy of its old bytes can be kept in '" + keptIn + "' meanwhile)";
    if (why == NoCopy::pastTheLimit)
        return note + "its old bytes pass the file size limit: no whole copy of them can be kept meanwhile)";
    if (why == NoCopy::unmarked)
        return note + "a copy of its old bytes kept in '" + keptIn +
               "' meanwhile cannot be made read-only there, as its disk keeps no file modes: set TMPDIR to a folder on a "
               "disk that keeps them)";
    note += "its old bytes cannot be read for a copy kept meanwhile";
    // The file is open for writing only: its bytes are read through /proc, which a container
    // or a chroot may lack.
    if (reason == EACCES)
        return note + ": this user may not read it)";
    if (::access("/proc/self/fd", F_OK) != 0)
        return note + ": '/proc', through which a file open for writing only is read, is not mounted)";
    return note + ")";
}

// A new descriptor (close-on-exec) to read the file open for writing only on to; -1, errno saying
// why, where it cannot be had.
int readerOf(int to)
{
    return ::open(("/proc/self/fd/" + std::to_string(to)).c_str(), O_RDONLY | O_CLOEXEC);
}

// Makes the file open as descriptor read-only for its owner alone, and whether that holds: a disk
// that keeps no file modes refuses it (fusefat) or takes it and shows the file as before (exFAT,
// NTFS), which is said as EOPNOTSUPP.
bool markedReadOnly(int descriptor)
{
    struct stat marked {};
    if (::fchmod(descriptor, S_IRUSR) != 0 || ::fstat(descriptor, &marked) != 0)
        return false;
    if ((marked.st_mode & 07777) == S_IRUSR)
        return true;
    errno = EOPNOTSUPP;
    return false;
}

// Whether a copy of old bytes made in the folder keptIn would keep its read-only mark, tried
// there on an empty file of its own as KeptOldBytes::make marks the copy; false, errno saying why,
// with unmade set where no file can be made there at all.
bool copyMarkableIn(const std::string& keptIn, bool& unmade)
{
    // A stop waits until the file tried is gone.
    const CFHeldStops held;
    std::string name = keptIn + "/plexima-old-bytes-XXXXXX";
    const int trial = ::mkostemp(&name[0], O_CLOEXEC);
    unmade = trial < 0;
    if (unmade)
        return false;
    const bool marked = markedReadOnly(trial);
    const int reason = errno;
    ::close(trial);
    ::unlink(name.c_str());
    errno = reason;
    return marked;
}

// A whole copy of a file's old bytes, kept in the temporary folder while the file is written
// over in place where its file system may hand the room set aside for the write to another
// writer: a write cut off half-way then puts them back, or leaves them there for the user.
// Never armed for a stop's removal: a fault that ends the process mid-copy leaves it too.
class KeptOldBytes
{
public:
    KeptOldBytes() = default;
    KeptOldBytes(const KeptOldBytes&) = delete;
    KeptOldBytes& operator=(const KeptOldBytes&) = delete;
    ~KeptOldBytes()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    // Copies the bytes of the file open (for writing) on to, whose state is old, into a new
    // file of its own there, its room set aside first, and syncs it. False, errno saying why,
    // with no copy left and the words to put after the reason in note.
    bool make(int to, const struct stat& old, std::string& note)
    {
        const std::string keptIn = CFAtomicFile::oldBytesKeptIn();
        // A copy the file size limit would cut is not started.
        if (!withinFileSizeLimit(old.st_size)) {
            note = noCopyNote(NoCopy::pastTheLimit, EFBIG, keptIn);
            return false;
        }
        std::string name = keptIn + "/plexima-old-bytes-XXXXXX";
        descriptor = ::mkostemp(&name[0], O_CLOEXEC);
        if (descriptor < 0) {
            note = noCopyNote(NoCopy::inTheFolder, errno, keptIn);
            return false;
        }
        path = name;
        const int from = readerOf(to);
        if (from < 0) {
            const int reason = errno;
            note = noCopyNote(NoCopy::unreadable, reason, keptIn);
            drop();
            errno = reason;
            return false;
        }
        // Its room first, where the file system sets any aside.
        struct stat copy {};
        bool kept = (old.st_size == 0 || allocateRange(descriptor, FALLOC_FL_KEEP_SIZE, 0, old.st_size) == 0 ||
                     errno == EOPNOTSUPP) &&
                    copyPieces(from, descriptor, nullptr) && ::fsync(descriptor) == 0 && ::fstat(descriptor, &copy) == 0;
        // A file that changed size under the write is no copy of it.
        if (kept && copy.st_size != old.st_size) {
            kept = false;
            errno = EIO;
        }
        // Made read-only once whole and on the disk: what a SIGKILL leaves tells itself apart, a
        // copy still writable having been cut while it was made, before any byte of the file
        // beside it changed.
        bool marked = true;
        if (kept && !markedReadOnly(descriptor)) {
            kept = false;
            marked = false;
        }
        if (kept && ::fsync(descriptor) != 0)
            kept = false;
        const int reason = errno;
        ::close(from);
        if (!kept) {
            note = noCopyNote(marked ? NoCopy::inTheFolder : NoCopy::unmarked, reason, keptIn);
            drop();
        }
        errno = reason;
        return kept;
    }

    // Puts the old bytes back in to, its modification time too, and syncs them; false, errno
    // saying why, with back set where the bytes are back and only their sync failed. The file is
    // emptied first: the blocks the cut write took are then free for the old bytes.
    bool putBack(int to, const struct stat& old, bool& back)
    {
        back = ::ftruncate(to, 0) == 0 && ::lseek(to, 0, SEEK_SET) == 0 && copyPieces(descriptor, to, nullptr) &&
               ::ftruncate(to, old.st_size) == 0;
        const bool synced = back && ::fsync(to) == 0;
        const int reason = errno;
        keepModificationTime(to, old);
        errno = reason;
        return synced;
    }

    // The copy is no longer needed: closed and removed. errno is kept.
    void drop()
    {
        const int kept = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
        if (!path.empty())
            CFAtomicFile::removeMade(path, "it held a copy of the old bytes of a file written over in place");
        path.clear();
        errno = kept;
    }

    // The copy is left for the user: its path.
    std::string leave()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
        return std::move(path);
    }

private:
    int descriptor = -1;
    std::string path;
};

} // namespace

std::string CFAtomicFile::oldBytesKeptIn()
{
    std::string folder = P_tmpdir;
    const char* asked = ::secure_getenv("TMPDIR");
    struct stat info {};
    if (asked && asked[0] == '/' && ::stat(asked, &info) == 0 && S_ISDIR(info.st_mode))
        folder = asked;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

const std::string& CFAtomicFile::inPlaceNote()
{
    return t_inPlaceNote;
}

void CFAtomicFile::removeMade(const std::string& path, const std::string& what)
{
    const int kept = errno;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const std::lock_guard<std::mutex> lock(s_leftMutex);
        s_left.push_back({path, what, errno});
    }
    errno = kept;
}

std::vector<CFAtomicFile::LeftBehind> CFAtomicFile::takeLeftBehind()
{
    const std::lock_guard<std::mutex> lock(s_leftMutex);
    return std::exchange(s_left, {});
}

std::string CFAtomicFile::folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool CFAtomicFile::writeInPlace(int from, int to)
{
    CFRoomSetAside room;
    return writeInPlace(from, to, room);
}

bool CFAtomicFile::setAsideInPlace(int from, int to, CFRoomSetAside& room)
{
    startSaying();
    if (room.held)
        return true;
    // Setting the room aside changes the file too (its blocks, for a moment its modification
    // time): a stop meanwhile waits until the time is back, and takes the room with it.
    const CFHeldStops held;
    if (!reserveRoom(from, to, room))
        return false;
    if (held.stopWaiting()) {
        giveBackInPlace(to, room);
        errno = EINTR;
        return false;
    }
    return true;
}

bool CFAtomicFile::writeInPlace(int from, int to, CFRoomSetAside& room)
{
    startSaying();
    bool written = false;
    {
        // From the room's setting aside (where it was not set aside before) to the last byte,
        // and on a file system that does not hold the room, to the old bytes put back.
        const CFHeldStops held;
        if (!room.held && !reserveRoom(from, to, room))
            return false;
        // A stop that came meanwhile ends the process with the old file as it was: no byte of
        // it changed yet.
        if (held.stopWaiting()) {
            giveBackInPlace(to, room);
            errno = EINTR;
            return false;
        }
        if (room.overwrites) {
            room.held = false;
            written = ::lseek(to, 0, SEEK_SET) == 0 && copyPieces(from, to, s_inPlaceObserver) && ::ftruncate(to, room.size) == 0;
        } else {
            // Every block written goes to a new place: the room past the end makes way for the
            // write, and another writer may take it meanwhile. The old bytes are kept whole
            // first, and the write is not started where they cannot be.
            KeptOldBytes kept;
            if (!kept.make(to, room.old, t_inPlaceNote)) {
                giveBackInPlace(to, room);
                return false;
            }
            if (held.stopWaiting()) {
                kept.drop();
                giveBackInPlace(to, room);
                errno = EINTR;
                return false;
            }
            giveBackRoom(to, room.old);
            room.held = false;
            // On the disk before the copy goes.
            written = ::lseek(to, 0, SEEK_SET) == 0 && copyPieces(from, to, s_inPlaceObserver) &&
                      ::ftruncate(to, room.size) == 0 && ::fsync(to) == 0;
            if (written) {
                kept.drop();
            } else {
                const int reason = errno;
                bool back = false;
                if (kept.putBack(to, room.old, back))
                    kept.drop();
                else if (back)
                    // Back in the file, perhaps not on the disk: the copy is, and stays.
                    t_inPlaceNote = " (its old bytes were put back from a copy but could not be synced: the copy stays "
                                    "whole in '" + kept.leave() + "')";
                else
                    t_inPlaceNote = " (its old bytes are kept whole in '" + kept.leave() +
                                    "': the write over it was cut off half-way, and they could not be put back)";
                errno = reason;
            }
        }
    }
    if (!written)
        return false;
    // On the disk before the write is reported done. The bytes it replaced are gone already: a
    // failure here leaves the new ones in the file, perhaps not on the disk.
    if (::fsync(to) == 0)
        return true;
    t_unsynced = CFUnsynced::bytes;
    return false;
}

void CFAtomicFile::giveBackInPlace(int to, CFRoomSetAside& room)
{
    if (!room.held)
        return;
    // Cutting the room off stamps the file as modified until its time is put back.
    const CFHeldStops held;
    giveBackRoom(to, room.old);
    room.held = false;
}

bool CFAtomicFile::folderOnlyAddedTo(const std::string& folder)
{
    struct statx seen {};
    return ::statx(AT_FDCWD, folder.c_str(), 0, STATX_MODE, &seen) == 0 &&
           (seen.stx_attributes_mask & STATX_ATTR_APPEND) != 0 && (seen.stx_attributes & STATX_ATTR_APPEND) != 0;
}

bool CFAtomicFile::inPlaceWritePossible(const std::string& target)
{
    startSaying();
    struct stat file;
    if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || replacesByRename(target))
        return true;
    const int to = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat was {};
    if (to < 0 || ::fstat(to, &was) != 0) {
        if (to >= 0)
            ::close(to);
        return true;
    }
    bool setsAside = false;
    {
        // The first byte's block, which a file with data has already: nothing changes but the
        // modification time, which is put back before a stop may end the process.
        const CFHeldStops held;
        setsAside = allocateRange(to, FALLOC_FL_KEEP_SIZE, 0, 1) == 0 || errno != EOPNOTSUPP;
        roomSetAside();
        keepModificationTime(to, was);
    }
    const bool overwrites = overwritesInPlace(to);
    // The copy of the old bytes kept meanwhile reads them as the write would (see KeptOldBytes).
    const int reader = overwrites ? -1 : readerOf(to);
    const int unread = errno;
    ::close(to);
    if (reader >= 0)
        ::close(reader);
    if (!setsAside) {
        errno = EOPNOTSUPP;
        return false;
    }
    if (overwrites)
        return true;
    // The room cannot be held through the write: a copy of the old bytes is kept meanwhile, and
    // one that cannot be made, for a reason of the file's own or as the temporary folder cannot
    // take it, refuses the write.
    const std::string keptIn = oldBytesKeptIn();
    if (reader < 0) {
        t_inPlaceNote = noCopyNote(NoCopy::unreadable, unread, keptIn);
        errno = unread;
        return false;
    }
    if (!withinFileSizeLimit(was.st_size)) {
        t_inPlaceNote = noCopyNote(NoCopy::pastTheLimit, EFBIG, keptIn);
        return false;
    }
    struct statvfs room {};
    if (::faccessat(AT_FDCWD, keptIn.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        bool unmade = false;
        if (::statvfs(keptIn.c_str(), &room) == 0 &&
            static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < static_cast<unsigned long long>(was.st_size))
            errno = ENOSPC;
        else if (copyMarkableIn(keptIn, unmade))
            return true;
        else if (!unmade) {
            // A copy left readable, or unmarked, after a SIGKILL could not be told from one cut while it was made.
            t_inPlaceNote = noCopyNote(NoCopy::unmarked, errno, keptIn);
            return false;
        }
    }
    t_inPlaceNote = noCopyNote(NoCopy::inTheFolder, errno, keptIn);
    return false;
}

namespace {

// Whether a rename onto target would replace a file (or any name) that stands there.
bool standsThere(const std::string& target)
{
    struct stat entry;
    return ::lstat(target.c_str(), &entry) == 0;
}

// Makes the folder's entries reach the disk: the name a rename gave there. A folder this user may
// not read, and a file system that syncs no folder (EINVAL), leave the name to the file system's
// next commit; the file it names is on the disk already. False, errno saying why, otherwise.
bool folderSynced(const std::string& folder)
{
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return true;
    const bool synced = ::fsync(opened) == 0 || errno == EINVAL;
    const int reason = errno;
    ::close(opened);
    errno = reason;
    return synced;
}

} // namespace

bool CFAtomicFile::syncFolder(const std::string& folder)
{
    return folderSynced(folder);
}

bool CFAtomicFile::keepNamed(int from, int written, const std::string& target)
{
    struct stat file {};
    if (::fstat(written, &file) != 0)
        return false;
    if (file.st_nlink > 0)
        return true;
    // Another process removed the file while it was written (a run that made its name to ask
    // the folder, and took it away again). A file unlinked so cannot be linked again: its bytes
    // go into a new file, made where no name stands, and whole before a stop ends the process.
    const CFHeldStops held;
    std::string name = target;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const int made = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made < 0 && errno == EEXIST) {
            name = temporaryNameFor(target);
            continue;
        }
        if (made < 0)
            break;
        bool whole = ::fchmod(made, file.st_mode & 07777) == 0 && copyPieces(from, made, nullptr) && ::fsync(made) == 0;
        int reason = errno;
        if (::close(made) != 0 && whole) {
            whole = false;
            reason = errno;
        }
        if (!whole) {
            removeMade(name, "it was made to hold the bytes of '" + target + "', removed while they were written");
            errno = reason;
            break;
        }
        if (name != target)
            t_writtenBeside = name;
        if (folderSynced(folderOf(name)))
            return true;
        t_unsynced = CFUnsynced::folder;
        return false;
    }
    t_inPlaceNote = " (another process removed it while it was written, and its bytes could not be put into a new "
                    "file under its name or beside it)";
    return false;
}

const std::string& CFAtomicFile::writtenBeside()
{
    return t_writtenBeside;
}

bool CFAtomicFile::syncForReplacing(int written, const std::string& target)
{
    return !standsThere(target) || ::fdatasync(written) == 0;
}

bool CFAtomicFile::replaceWith(const std::string& temporary, const std::string& target)
{
    startSaying();
    const bool replacing = standsThere(target);
    if (::rename(temporary.c_str(), target.c_str()) == 0) {
        if (!replacing || folderSynced(folderOf(target)))
            return true;
        // The old file is gone already: nothing can bring it back but a power loss.
        t_unsynced = CFUnsynced::folder;
        return false;
    }
    const int refused = errno;
    if (refused != EPERM && refused != EACCES)
        return false;
    // The folder keeps the name from this user after all (a rule of the system's that the
    // rights did not show): a file they may write is written over instead.
    const int to = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (to < 0) {
        errno = refused;
        return false;
    }
    struct stat written;
    const int from = ::fstat(to, &written) == 0 && S_ISREG(written.st_mode)
                         ? ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
                         : -1;
    if (from < 0) {
        ::close(to);
        errno = refused;
        return false;
    }
    bool ok = writeInPlace(from, to) && keepNamed(from, to, target);
    int reason = errno;
    ::close(from);
    if (::close(to) != 0 && ok) {
        ok = false;
        reason = errno;
        t_unsynced = CFUnsynced::bytes;
    }
    // Its bytes are in the target, synced or not: it is no longer needed.
    if (ok || t_unsynced != CFUnsynced::no)
        removeMade(temporary, "it was written to take the place of '" + target + "'");
    errno = reason;
    return ok;
}

void CFAtomicFile::setInPlaceObserver(void (*observer)())
{
    s_inPlaceObserver = observer;
}

void CFAtomicFile::setRoomObserver(void (*observer)())
{
    s_roomObserver = observer;
}

CFAtomicFile::~CFAtomicFile()
{
    abandon();
}

bool CFAtomicFile::fail(int reason)
{
    if (error == 0)
        error = reason != 0 ? reason : EIO;
    errno = error;
    return false;
}

bool CFAtomicFile::open(const char* targetPath)
{
    abandon();
    t_unmade = nullptr;
    startSaying();
    unmade = nullptr;
    error = 0;
    errno = 0;
    return begin(targetPath) || fail(errno);
}

bool CFAtomicFile::begin(const char* targetPath)
{
    if (!targetPath || !*targetPath) {
        errno = ENOENT;
        return false;
    }
    const CFWriteDestination destination = destinationOf(targetPath);
    target = destination.path;
    if (!destination.replace) {
        const int fd = openUnreplaced(destination);
        if (fd < 0)
            return false;
        stream = ::fdopen(fd, "wb");
        if (!stream) {
            ::close(fd);
            return false;
        }
        failed = false;
        return true;
    }
    const CFReplacement replacement = startReplacing(target, unfinished);
    if (replacement.descriptor < 0)
        return false;
    if (replacement.inPlace) {
        // Kept aside until complete: a failed save leaves the file as it was.
        inPlace = replacement.descriptor;
        stream = std::tmpfile();
    } else {
        temporary = replacement.temporary;
        stream = ::fdopen(replacement.descriptor, "w+b");
        // A stop closes it before it removes it.
        unfinished.opened(replacement.descriptor);
    }
    if (!stream) {
        const int reason = errno;
        ::close(replacement.descriptor);
        inPlace = -1;
        if (!temporary.empty())
            removeMade(temporary, "it was made to take the place of '" + target + "'");
        temporary.clear();
        unfinished.disarm();
        errno = reason;
        return false;
    }
    failed = false;
    return true;
}

void CFAtomicFile::markFailed()
{
    if (!failed && error == 0)
        error = errno != 0 ? errno : EIO;
    failed = true;
}

void CFAtomicFile::markUnmade(const char* what)
{
    if (!failed && error == 0) {
        error = EINVAL;
        unmade = what;
    }
    failed = true;
}

bool CFAtomicFile::stage()
{
    if (staged)
        return true;
    if (!stream)
        return fail(EBADF);
    const bool replacing = !temporary.empty();
    int reason = failed ? error : 0;
    // The first failing step's reason; a stream's earlier error with none kept is an I/O error.
    auto check = [&reason](bool ok) {
        if (!ok && reason == 0)
            reason = errno != 0 ? errno : EIO;
    };
    errno = 0;
    check(std::fflush(stream) == 0 && !std::ferror(stream));
    if (replacing && reason == 0) {
        // A whole-file save (a preset, the state, the settings, a map) is small and synced even
        // where it is new, so that a power loss leaves it whole or absent, never empty. A FIFO
        // or a device has no storage to sync (and refuses the call).
        check(::fdatasync(fileno(stream)) == 0);
        check(std::fclose(stream) == 0);
        stream = nullptr;
        unfinished.closed();
    }
    // Written in place, the room is set aside now: a full disk or the file size limit refuses
    // the write before any other output takes an old file's place.
    if (inPlace >= 0 && reason == 0)
        check(setAsideInPlace(fileno(stream), inPlace, room));
    // Written in place or into a node, the file stays open for commit.
    staged = reason == 0;
    if (staged)
        return true;
    const char* what = unmade;
    abandon();
    t_unmade = what;
    error = 0;
    return fail(reason);
}

bool CFAtomicFile::commit()
{
    startSaying();
    if (!stage())
        return false;
    const bool replacing = !temporary.empty();
    int reason = 0;
    auto check = [&reason](bool ok) {
        if (!ok && reason == 0)
            reason = errno != 0 ? errno : EIO;
    };
    errno = 0;
    bool wroteInPlace = false;
    if (inPlace >= 0) {
        wroteInPlace = writeInPlace(fileno(stream), inPlace, room) && keepNamed(fileno(stream), inPlace, target);
        check(wroteInPlace);
        const bool closed = ::close(inPlace) == 0;
        // The new bytes are in the file already.
        if (wroteInPlace && !closed)
            t_unsynced = CFUnsynced::bytes;
        check(closed);
        inPlace = -1;
    }
    if (stream) {
        // Written in place, the stream is the copy the bytes were taken from: its close loses
        // nothing. A node's close is where its last bytes go.
        check(std::fclose(stream) == 0 || wroteInPlace);
        stream = nullptr;
    }
    if (replacing) {
        if (reason == 0)
            check(replaceWith(temporary, target));
        if (reason != 0)
            removeMade(temporary, "it was written to take the place of '" + target + "'");
    }
    unfinished.disarm();
    temporary.clear();
    staged = false;
    failed = false;
    error = 0;
    t_unmade = nullptr;
    unmade = nullptr;
    return reason == 0 || fail(reason);
}

void CFAtomicFile::abandon()
{
    // A stage that failed at the sync or the close has closed the stream, and still leaves its
    // temporary file to remove.
    if (!stream && !staged && temporary.empty() && inPlace < 0)
        return;
    const int kept = errno;
    if (stream)
        std::fclose(stream);
    stream = nullptr;
    unfinished.closed();
    staged = false;
    if (inPlace >= 0) {
        giveBackInPlace(inPlace, room);
        ::close(inPlace);
    }
    inPlace = -1;
    if (!temporary.empty())
        removeMade(temporary, "it was written to take the place of '" + target + "'");
    unfinished.disarm();
    temporary.clear();
    failed = false;
    unmade = nullptr;
    errno = kept;
}

bool CFAtomicFile::writeWhole(const char* path, const void* data, std::size_t size)
{
    CFAtomicFile file;
    return file.stageWhole(path, data, size) && file.commit();
}

bool CFAtomicFile::stageWhole(const char* path, const void* data, std::size_t size)
{
    if (!open(path))
        return false;
    errno = 0;
    if (size > 0 && (!data || std::fwrite(data, 1, size, stream) != size))
        markFailed();
    return stage();
}

const char* CFAtomicFile::failureReason()
{
    if (t_unmade)
        return t_unmade;
    thread_local std::string reason;
    const int error = errno != 0 ? errno : EIO;
    if (t_unsynced != CFUnsynced::no) {
        reason = unsyncedWords(t_unsynced, error);
    } else {
        reason = std::strerror(error);
        reason += t_inPlaceNote;
    }
    return reason.c_str();
}

CFUnsynced CFAtomicFile::unsynced()
{
    return t_unsynced;
}

std::string CFAtomicFile::unsyncedWords(CFUnsynced what, int reason)
{
    const std::string why = std::string(" (") + std::strerror(reason != 0 ? reason : EIO) + ")";
    if (what == CFUnsynced::folder)
        return "written, but its folder could not be synced: a power loss may bring back the old file" + why;
    return "written, but it could not be synced: its new bytes are in the file but may not be on the disk" + why;
}

void CFAtomicFile::noteUnmade(const char* what)
{
    startSaying();
    t_unmade = what;
}
