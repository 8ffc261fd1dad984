#include "HostOutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unicase.h>
#include <uninorm.h>
#include <unistd.h>
#include <unistr.h>
#include <xfs/xfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HostAskingAlone.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFPrintableText.h"
#include "corefoundation/CFUnfinishedFile.h"

namespace host {

namespace {

// Which file a name stands for, as far as one can be lost to another: a regular file by device
// and inode; a file not there yet by its folder's device and inode and its own name, the folder
// reached as the system reaches it (a ".." after a link leads out of the link's target, a folder
// mounted under two names is one); by its resolved name when its folder cannot be reached;
// neither for a stream. A file or folder met by name also keeps that name (its links
// followed), for the names a folder takes as one (see sameness).
struct FileIdentity {
    enum Kind { kNone, kFile, kNewInFolder, kNewByName };
    Kind kind = kNone;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::string located;   // the file's path, its links followed; empty for a descriptor
    bool operator==(const FileIdentity& other) const
    {
        return kind != kNone && kind == other.kind && device == other.device && inode == other.inode &&
               name == other.name;
    }
};

FileIdentity identityOf(const struct stat& info)
{
    FileIdentity identity;
    if (!S_ISREG(info.st_mode))
        return identity;
    identity.kind = FileIdentity::kFile;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

FileIdentity inputIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return FileIdentity();
    FileIdentity identity = identityOf(info);
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    if (destination.replace)
        identity.located = destination.path;
    return identity;
}

// The folder of a path and the name in it.
std::pair<std::string, std::string> folderAndName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return {CFAtomicFile::folderOf(path), slash == std::string::npos ? path : path.substr(slash + 1)};
}

FileIdentity newFileIdentity(const std::string& path)
{
    FileIdentity identity;
    const auto [folder, name] = folderAndName(path);
    identity.name = name;
    identity.located = path;
    const int opened = identity.name.empty() ? -1 : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (opened >= 0) {
        const bool known = ::fstat(opened, &info) == 0;
        ::close(opened);
        if (known) {
            identity.kind = FileIdentity::kNewInFolder;
            identity.device = info.st_dev;
            identity.inode = info.st_ino;
            return identity;
        }
    }
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path absolute = fs::absolute(path, code).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, code);
    identity.kind = FileIdentity::kNewByName;
    identity.name = (code ? absolute : resolved).string();
    return identity;
}

FileIdentity outputIdentity(const std::string& path)
{
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    struct stat info {};
    if (destination.descriptor >= 0)
        return !destination.refused && ::fstat(destination.descriptor, &info) == 0 ? identityOf(info) : FileIdentity();
    if (!destination.replace)
        return FileIdentity();
    if (::stat(destination.path.c_str(), &info) != 0)
        return newFileIdentity(destination.path);
    FileIdentity identity = identityOf(info);
    identity.located = destination.path;
    return identity;
}

// What a folder says of two names: two entries, one, nothing, when it could not be asked, or
// that it cannot hold the first name at all.
enum class Folding { kApart, kOne, kUnasked, kUnheld };

// Whether what the system says of a name looked up or made in a folder may be that its file
// system cannot hold that name at all: bytes that are no UTF-8 on exFAT or NTFS (EILSEQ), a
// letter beyond ASCII in a FAT folder through FUSE (EINVAL, or EPERM), a name past the length
// its folder takes. exFAT through FUSE says of a character it takes in no name (: ? * | and the
// like) that there is no such file, which only the making of a name tells apart from a missing
// folder (see madeNameRefused).
bool nameRefused(int error)
{
    return error == EILSEQ || error == EINVAL || error == EPERM || error == ENAMETOOLONG;
}

// The folders where a name made to ask them could not be removed again, by device and inode: no
// further name is made there, and what stayed, to be said (see LeftSaid).
struct KeptNames {
    std::vector<std::pair<dev_t, ino_t>> folders;
    std::vector<std::pair<std::string, int>> left;  // the path and why it stayed
    // Another's file found under a name made to ask a folder, and moved off it, that could not go
    // back: where it stays, its name, and why.
    struct Moved {
        std::string aside;
        std::string name;
        int reason = 0;
    };
    std::vector<Moved> movedAside;
    // A file holding bytes found moved aside by a run that ended before it could put it back:
    // where it stays, its size, the name it was moved off (empty where its aside name does not
    // tell), and why it stays.
    struct Found {
        std::string aside;
        long long bytes = 0;
        std::string name;
        int reason = 0;
    };
    std::vector<Found> found;
};

KeptNames& keptNames()
{
    static KeptNames kept;
    return kept;
}

bool keepsWhatIsMade(const std::string& folder)
{
    struct stat info {};
    const auto& folders = keptNames().folders;
    return ::stat(folder.c_str(), &info) == 0 &&
           std::find(folders.begin(), folders.end(), std::make_pair(info.st_dev, info.st_ino)) != folders.end();
}

// The path of an entry in a folder.
std::string entryIn(const std::string& folder, const std::string& name)
{
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

// Notes an entry that was made in folder and could not be removed (reason).
void noteLeft(const std::string& folder, const std::string& entry, int reason)
{
    KeptNames& kept = keptNames();
    kept.left.emplace_back(entry, reason);
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        kept.folders.emplace_back(info.st_dev, info.st_ino);
}

// While alive, the checks of a command may leave what they made; each entry that stayed is said
// as the command's warning once it ends, before whatever the command says next.
class LeftSaid {
public:
    explicit LeftSaid(const char* command) : command(command) {}
    ~LeftSaid()
    {
        const std::string prefix = command ? "plexima-host " + std::string(command) + ": " : "plexima-host: ";
        for (const auto& [entry, reason] : keptNames().left)
            std::fprintf(stderr,
                         "%swarning: '%s' was left behind: it was made to ask its folder about a name and could not be "
                         "removed (%s)\n",
                         prefix.c_str(), CFPrintableText(entry).c_str(), std::strerror(reason));
        keptNames().left.clear();
        for (const KeptNames::Moved& moved : keptNames().movedAside)
            std::fprintf(stderr,
                         "%swarning: '%s' holds the file another program wrote as '%s' while this one asked its folder "
                         "about that name, and it could not be put back (%s)\n",
                         prefix.c_str(), CFPrintableText(moved.aside).c_str(), CFPrintableText(moved.name).c_str(),
                         std::strerror(moved.reason));
        keptNames().movedAside.clear();
        for (const KeptNames::Found& found : keptNames().found) {
            if (found.name.empty())
                std::fprintf(stderr,
                             "%swarning: '%s' holds a file of %lld bytes that another program wrote under a name that a "
                             "run which has ended asked its folder about\n",
                             prefix.c_str(), CFPrintableText(found.aside).c_str(), found.bytes);
            else
                std::fprintf(stderr,
                             "%swarning: '%s' holds a file of %lld bytes that another program wrote as '%s' while a run "
                             "which has ended asked its folder about that name, and it could not be put back (%s)\n",
                             prefix.c_str(), CFPrintableText(found.aside).c_str(), found.bytes,
                             CFPrintableText(found.name).c_str(), std::strerror(found.reason));
        }
        keptNames().found.clear();
    }
    LeftSaid(const LeftSaid&) = delete;
    LeftSaid& operator=(const LeftSaid&) = delete;

private:
    const char* command;
};

// Whether names may be made in folder to ask it, and removed again: it is there (a working
// folder another process removed still grants the rights it had), the user may add to it and
// remove from it, and it kept no name made there before.
bool askable(const std::string& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && info.st_nlink > 0 &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 && !CFAtomicFile::folderOnlyAddedTo(folder) &&
           !keepsWhatIsMade(folder);
}

// Whether a removal that returned result leaves the name free: a name that another process (a
// folder watcher, a sync client) took away first is gone as well, and the folder no worse at
// letting names go.
bool nameGone(int result)
{
    return result == 0 || errno == ENOENT;
}

// Removes name from the folder opened as inside: whether it is gone (see nameGone), also where
// the folder said it stayed and it is gone all the same (fusefat, now and then, of a name that
// took the last entries of its root folder), which only a second removal tells: the system still
// shows the name until its file system is asked again. errno says why it stayed.
bool removedFrom(int inside, const std::string& name)
{
    if (nameGone(::unlinkat(inside, name.c_str(), 0)))
        return true;
    const int reason = errno;
    if (nameGone(::unlinkat(inside, name.c_str(), 0)))
        return true;
    errno = reason;
    return false;
}

// Whether a name is free in folder (opened as inside).
bool freeIn(int inside, const std::string& name)
{
    struct stat there {};
    return ::fstatat(inside, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// The start of the names an entry is moved under while a folder is asked (see movedAside).
constexpr const char* kAsideStart = ".plexima-host-probe.";
// The length of such a name up to the dot before the name it was moved off: the start and six
// random characters.
constexpr size_t kAsideRandomEnd = 26;

// Moves the entry name in folder (opened as inside) under a name of this run's own there, which
// ends with that name where the folder holds one that long, so that a later asking can put
// back what a run that ended meanwhile left there (see takeUpMovedAside): that name, or empty
// (errno saying why) where the folder moves nothing (a full root folder of FAT, another user's
// file in a shared folder).
std::string movedAside(int inside, const std::string& folder, const std::string& name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string plain =
            folderAndName(CFAtomicFile::temporaryNameFor(entryIn(folder, "plexima-host-probe"))).second;
        for (const std::string& aside : {plain + "." + name, plain}) {
            if (aside.size() > NAME_MAX || !freeIn(inside, aside))
                continue;
            if (::renameat(inside, name.c_str(), inside, aside.c_str()) == 0)
                return aside;
            if (errno != ENAMETOOLONG)
                return std::string();
        }
    }
    errno = EEXIST;
    return std::string();
}

// Whether the entry aside in folder (opened as inside) is the file under name there too.
bool alsoUnder(int inside, const std::string& aside, const std::string& name)
{
    struct stat moved {}, named {};
    return ::fstatat(inside, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(inside, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == named.st_dev &&
           moved.st_ino == named.st_ino;
}

// Puts the entry aside in folder (opened as inside) back under name, where nothing took that
// name meanwhile: a newer file there is left as it is. A file system that renames only by
// replacing (FUSE) gives the file that name as a second one, which a name taken refuses, and
// the aside one is removed; where it takes no second name either, the file stays aside. Another
// asking that put it back first (see takeUpMovedAside) leaves nothing to do. Whether it is back;
// errno says why not.
bool putBackUnder(int inside, const std::string& folder, const std::string& aside, const std::string& name)
{
    if (::renameat2(inside, aside.c_str(), inside, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if ((errno == EINVAL || errno == ENOSYS) && ::linkat(inside, aside.c_str(), inside, name.c_str(), 0) == 0) {
        // Under its name; the aside one that stays is said as left.
        if (!removedFrom(inside, aside))
            noteLeft(folder, entryIn(folder, aside), errno);
        return true;
    }
    const int reason = errno;
    if (reason == ENOENT)
        return true;
    if (reason != EEXIST || !alsoUnder(inside, aside, name)) {
        errno = reason;
        return false;
    }
    if (!removedFrom(inside, aside))
        noteLeft(folder, entryIn(folder, aside), errno);
    return true;
}

// Puts back what a run that ended (a SIGKILL) left moved aside in folder (opened as inside) while
// it asked it: a file holding bytes, which only another program's output does (what a run makes
// to ask a folder stays empty), goes back under the name its aside name ends with where that is
// free, else stays and is said, with its size. Nothing else is touched: an empty one is a run's
// own, and a run still asking puts back what it moved itself, or finds it back already.
void takeUpMovedAside(int inside, const std::string& folder)
{
    const int listed = ::openat(inside, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    std::vector<std::string> asides;
    for (const struct dirent* entry = ::readdir(listing); entry; entry = ::readdir(listing))
        if (std::strncmp(entry->d_name, kAsideStart, std::strlen(kAsideStart)) == 0)
            asides.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& aside : asides) {
        struct stat held {};
        if (::fstatat(inside, aside.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(held.st_mode) || held.st_size == 0)
            continue;
        const std::string name =
            aside.size() > kAsideRandomEnd + 1 && aside[kAsideRandomEnd] == '.' ? aside.substr(kAsideRandomEnd + 1) : "";
        if (!name.empty() && putBackUnder(inside, folder, aside, name))
            continue;
        keptNames().found.push_back(
            {entryIn(folder, aside), static_cast<long long>(held.st_size), name.empty() ? name : entryIn(folder, name), errno});
    }
}

// Whether a file made empty (asMade: as the system showed it then), open as made, is still as
// made: the same file, empty, written by nobody since. Its change time counts where it was not
// renamed since, which some file systems set it for.
bool stillAsMade(int made, const struct stat& asMade, bool renamed)
{
    struct stat now {};
    const auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return ::fstat(made, &now) == 0 && now.st_dev == asMade.st_dev && now.st_ino == asMade.st_ino && asMade.st_size == 0 &&
           now.st_size == 0 && same(now.st_mtim, asMade.st_mtim) && (renamed || same(now.st_ctim, asMade.st_ctim));
}

// Removes the file made under name in folder (opened as inside), still open as made (asMade: as
// the system showed it then), and no other: another run of the user may rename a finished file
// onto that very name meanwhile (two renders of one name at once), or write its output into the
// made file itself (one that may not replace it in a shared folder, or finds no inode for a new
// file), and that output is theirs. So a file written into since it was made stays under its
// name, and the entry is first moved under a name of this run's own, and looked at there while
// the made file is still open, so that its identity holds on any file system: the removal that
// follows can then hit nothing but the file as it was made, and a file found to be another's, or
// written into, goes back under its name. Where the folder moves nothing, the entry is looked at
// under its name and removed only when it is the one made, as made. Whether the made file is
// gone or another's now; where it is not, entry is set to the name it stays under and errno says
// why.
bool removedOwn(int inside, const std::string& folder, const std::string& name, int made, const struct stat& asMade,
                std::string& entry)
{
    entry = name;
    if (!stillAsMade(made, asMade, false)) {
        // Written into: its writer's now, under its name.
        ::close(made);
        return true;
    }
    const std::string aside = movedAside(inside, folder, name);
    const std::string& looked = aside.empty() ? name : aside;
    struct stat found {};
    const bool there = ::fstatat(inside, looked.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    const int lookedFor = errno;
    const bool own = there && found.st_dev == asMade.st_dev && found.st_ino == asMade.st_ino;
    const bool asItWasMade = own && stillAsMade(made, asMade, !aside.empty());
    // Nothing was written: a failed close loses nothing.
    ::close(made);
    entry = looked;
    if (!there && lookedFor == ENOENT)
        return true;
    if (asItWasMade)
        return removedFrom(inside, looked);
    // Another's file, renamed onto the name after it was made there (the made one went with that
    // rename), or the made one written into.
    if (!aside.empty() && !putBackUnder(inside, folder, aside, name))
        keptNames().movedAside.push_back({entryIn(folder, aside), entryIn(folder, name), errno});
    return true;
}

// Makes a file under name in folder (opened as inside) as the writer makes a new one, and removes
// it again (see removedOwn): 0, or what the system said when it was made. One that cannot be
// removed is noted (see noteLeft) and kept set; it has the mode any new file gets there, so that
// an output written over it later keeps the mode it would have had.
int makeAndRemove(int inside, const std::string& folder, const std::string& name, bool& kept)
{
    // A stop waits until the name is gone.
    const CFHeldStops held;
    const int created = ::openat(inside, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (created < 0)
        return errno;
    struct stat asMade {};
    std::string entry = name;
    if (::fstat(created, &asMade) != 0) {
        // What it is cannot be told apart from what another may write into it: it stays.
        const int reason = errno;
        ::close(created);
        kept = true;
        noteLeft(folder, entryIn(folder, entry), reason);
        return 0;
    }
    kept = !removedOwn(inside, folder, name, created, asMade, entry);
    if (kept)
        noteLeft(folder, entryIn(folder, entry), errno);
    return 0;
}

// 0 when folder (opened as inside) holds a plain name: a hidden one of ASCII letters made there and
// removed; otherwise what it said.
int plainNameRefusal(int inside, const std::string& folder)
{
    int reason = EEXIST;
    bool kept = false;
    for (int attempt = 0; reason == EEXIST && attempt < 8; ++attempt) {
        const std::string plain = CFAtomicFile::temporaryNameFor(entryIn(folder, "plexima-host-probe"));
        reason = makeAndRemove(inside, folder, folderAndName(plain).second, kept);
    }
    return reason;
}

// The length of the name shortNameRefusal makes: as long as a name of FAT's own short form gets.
constexpr size_t kShortNameLength = 8;

// 0 when folder (opened as inside) holds a short plain name: one of FAT's own short form (eight
// capitals and digits), which takes as few of a folder's entries as any name does, made there
// and removed; otherwise what it said.
int shortNameRefusal(int inside, const std::string& folder)
{
    int reason = EEXIST;
    bool kept = false;
    for (int attempt = 0; reason == EEXIST && attempt < 8; ++attempt) {
        // The random end of a temporary name, in capitals.
        const std::string random = CFAtomicFile::temporaryNameFor("p");
        std::string name = "PH" + random.substr(random.rfind('.') + 1);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        name.resize(kShortNameLength, '0');
        reason = makeAndRemove(inside, folder, name, kept);
    }
    return reason;
}

// A plain name as plainNameRefusal makes in folder, length bytes long (8 at least): hidden, of
// ASCII letters, digits and dashes.
std::string plainNameOfLength(const std::string& folder, size_t length)
{
    std::string name = folderAndName(CFAtomicFile::temporaryNameFor(entryIn(folder, "plexima-host-probe"))).second;
    // The random end, and the dot before it.
    const std::string end = name.substr(name.rfind('.'));
    name.resize(std::max(length, end.size() + 1) - end.size(), '-');
    return name + end;
}

// The name a folder is asked by first, so that what stays where nothing made can be removed has
// a name a later asking knows: it takes up what was left there before instead of leaving more.
constexpr const char* kProbeName = ".plexima-host-probe";

// Asks folder (opened as inside) by the probe's own name, made there and removed again, where an
// earlier asking of this user's left it only removed again: kept set, and the entry noted (see
// noteLeft), when it stays. Anything else under the name (a file with bytes, a link, a folder,
// another user's file, whoever made it) is left alone, and nothing is said against the folder
// here: the names asked next say why a name cannot be made.
void askByProbeName(int inside, const std::string& folder, bool& kept)
{
    if (makeAndRemove(inside, folder, kProbeName, kept) != EEXIST)
        return;
    // What an earlier asking of this user's left: an empty file of one name, its own. Another
    // user's is not this one's to take up, nor, in a shared folder (sticky, as /tmp), to rename
    // or remove.
    struct stat left {};
    if (::fstatat(inside, kProbeName, &left, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(left.st_mode) || left.st_size != 0 ||
        left.st_nlink != 1 || left.st_uid != ::geteuid())
        return;
    kept = !removedFrom(inside, kProbeName);
    if (kept)
        noteLeft(folder, entryIn(folder, kProbeName), errno);
}

// Renames the last entry noted as left in folder (opened as inside) to another name of target's
// temporary file, as the write renames its temporary file, then to the probe's own name where
// that is free, for a later asking to take up: 0, the note following it, or what the system said.
int renameLeft(int inside, const std::string& folder, const std::string& target)
{
    std::pair<std::string, int>& left = keptNames().left.back();
    const std::string from = folderAndName(left.first).second;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string to = folderAndName(CFAtomicFile::temporaryNameFor(target)).second;
        // Only a name nobody has is taken.
        if (!freeIn(inside, to))
            continue;
        if (::renameat(inside, from.c_str(), inside, to.c_str()) != 0)
            return errno;
        const bool known = freeIn(inside, kProbeName) && ::renameat(inside, to.c_str(), inside, kProbeName) == 0;
        left.first = entryIn(folder, known ? kProbeName : to);
        return 0;
    }
    return EEXIST;
}

// What the system said when a name length bytes long was made in folder (opened as inside), as
// the folder means it: that it cannot hold that name, from an answer that may be one (see
// nameRefused, and no such file) where the folder holds a plain name there all the same, as long
// as the name but for ENAMETOOLONG; that it has no room left for a name that long, where it holds
// a shorter plain name alone (the entries a long name takes in a nearly full root folder of FAT:
// one for each 13 characters of it besides its short one); else neither. A folder that takes no new file at
// all (a full root folder of FAT, an immutable one, one that is gone) or cannot be asked so says
// its own reason.
NameAnswer madeNameAnswer(int error, int inside, const std::string& folder, size_t length)
{
    if ((!nameRefused(error) && error != ENOENT) || !askable(folder))
        return NameAnswer::kNotTheName;
    // Where even the hidden plain name finds no room, a name of FAT's short form may still.
    if (plainNameRefusal(inside, folder) != 0)
        return length > kShortNameLength && shortNameRefusal(inside, folder) == 0 ? NameAnswer::kNoRoomThatLong
                                                                                  : NameAnswer::kNotTheName;
    // A name too long is weighed against the short plain one; no further name is made where one stayed.
    if (error == ENAMETOOLONG || keepsWhatIsMade(folder))
        return NameAnswer::kRefused;
    int made = EEXIST;
    bool kept = false;
    for (int attempt = 0; made == EEXIST && attempt < 8; ++attempt)
        made = makeAndRemove(inside, folder, plainNameOfLength(folder, length), kept);
    return made == 0 ? NameAnswer::kRefused : NameAnswer::kNoRoomThatLong;
}

// Whether the folders of first and second take the two names as one entry: a probe folder,
// made in the first one's folder, is given the first name, and the second name is looked for
// in it through the second one's folder. So each folder's own rules count (the case an exFAT,
// vfat or casefolded ext4 folder folds, the forms of a letter it takes as one, the dots and
// spaces it drops from a name's end), and so does a folder met under two spellings. The user's
// names are never made, and a stop waits until the probe is gone. Unasked, with the system's
// reason, when the probe cannot be made or looked for (a folder that takes no new entry, a
// path near the system's limit): the names may still be one. Unheld when the first one's
// folder refuses its name; a second name its folder refuses is no entry there.
Folding oneEntryOfOneFolder(const std::string& first, const std::string& second, int& reason)
{
    const auto [firstFolder, firstName] = folderAndName(first);
    const auto [secondFolder, secondName] = folderAndName(second);
    // A probe made where no name can be removed would stay for good.
    if (CFAtomicFile::folderOnlyAddedTo(firstFolder) || keepsWhatIsMade(firstFolder)) {
        reason = EPERM;
        return Folding::kUnasked;
    }
    std::string probe = firstFolder + "/.plexima-host-probe.XXXXXX";
    const CFHeldStops held;
    if (!::mkdtemp(probe.data())) {
        reason = errno;
        return Folding::kUnasked;
    }
    const std::string probeName = folderAndName(probe).second;
    Folding folding = Folding::kUnasked;
    const int inside = ::open(probe.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int created =
        inside < 0 ? -1 : ::openat(inside, firstName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    reason = errno;
    if (inside >= 0 && created < 0 && madeNameAnswer(reason, inside, probe, firstName.size()) == NameAnswer::kRefused)
        folding = Folding::kUnheld;
    if (created >= 0) {
        ::close(created);
        struct stat found {};
        if (::lstat((secondFolder + "/" + probeName + "/" + secondName).c_str(), &found) == 0)
            folding = Folding::kOne;
        else if (errno == ENOENT || nameRefused(errno))
            folding = Folding::kApart;
        else
            reason = errno;
        if (!removedFrom(inside, firstName))
            noteLeft(firstFolder, probe + "/" + firstName, errno);
    }
    if (inside >= 0)
        ::close(inside);
    if (!nameGone(::rmdir(probe.c_str())))
        noteLeft(firstFolder, probe, errno);
    return folding;
}

// Whether two names are alike byte for byte but for the case of ASCII letters and for bytes
// beyond ASCII: a folder that reads names in a character set of a byte a letter (Latin-1 on
// vfat or the kernel's exFAT, a code page on an SMB share) folds such bytes as the letters
// they stand for there, which no name tells.
bool bytesMeet(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto beyondAscii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char p, char q) {
        return lower(p) == lower(q) || (beyondAscii(p) && beyondAscii(q));
    });
}

// A name's form by one of libunistring's mappings of UTF-8, in canonical decomposition after
// it; none when it cannot be had.
std::optional<std::string> formOf(const std::string& name, uint8_t* (*map)(const uint8_t*, size_t, const char*, uninorm_t,
                                                                            uint8_t*, size_t*))
{
    size_t length = 0;
    uint8_t* form = map(reinterpret_cast<const uint8_t*>(name.data()), name.size(), nullptr, UNINORM_NFD, nullptr, &length);
    if (!form)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(form), length);
    std::free(form);
    return text;
}

// Whether a folder that folds the case and the forms of letters could take the two names as
// one: their canonical forms with the case folded meet (a casefolded ext4 folder's rule), or
// those in upper case do (the upper-case tables of exFAT and NTFS, where a dotless i meets I).
// No file system takes a letter as its compatibility form (a full-width A, a Roman numeral
// one, the ligature ij as A, I and ij). A name that is no UTF-8 is read in a character set
// nobody can tell, and compared byte for byte.
bool foldedFormsMeet(const std::string& a, const std::string& b)
{
    const auto ascii = [](const std::string& name) {
        return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    const auto valid = [](const std::string& name) {
        return u8_check(reinterpret_cast<const uint8_t*>(name.data()), name.size()) == nullptr;
    };
    if ((ascii(a) && ascii(b)) || !valid(a) || !valid(b))
        return bytesMeet(a, b);
    const auto decomposed = [](const std::string& name) {
        size_t length = 0;
        uint8_t* form =
            u8_normalize(UNINORM_NFD, reinterpret_cast<const uint8_t*>(name.data()), name.size(), nullptr, &length);
        std::optional<std::string> text;
        if (form)
            text.emplace(reinterpret_cast<const char*>(form), length);
        std::free(form);
        return text;
    };
    const std::optional<std::string> x = decomposed(a), y = decomposed(b);
    if (!x || !y)
        return true;
    for (const auto map : {u8_casefold, u8_toupper}) {
        const std::optional<std::string> p = formOf(*x, map), q = formOf(*y, map);
        if (!p || !q || *p == *q)
            return true;
    }
    return false;
}

// A name without the dots and spaces at its end, which vfat and the kernel's exFAT (the dots)
// and SMB shares (both) drop; a name of dots alone ("..") keeps them.
std::string stem(const std::string& name)
{
    const size_t last = name.find_last_not_of(". ");
    return last == std::string::npos ? name : name.substr(0, last + 1);
}

// Whether some folder could take the two names as one entry: their forms meet once the dots and
// spaces at their ends are gone and the case and forms of their letters folded.
bool mayFold(const std::string& a, const std::string& b)
{
    return foldedFormsMeet(stem(a), stem(b));
}

// What the file system of a folder can fold in the names there, as it tells without an entry
// made in it: ext4, f2fs and tmpfs the case and forms of letters in a folder marked to fold
// case alone (chattr +F), XFS the case of ASCII letters on a disk made so (mkfs.xfs -n
// version=ci), btrfs nothing; any other (vfat, exFAT, SMB, a file system in user space, one
// over others) anything a folder may fold. What cannot be read is taken as what could be.
enum class FolderFolds { kNothing, kAsciiCase, kLetters, kAnything };

FolderFolds foldingOf(const std::string& folder)
{
    struct statfs about {};
    if (::statfs(folder.c_str(), &about) != 0)
        return FolderFolds::kAnything;
    const auto type = static_cast<unsigned long>(about.f_type);
    if (type == BTRFS_SUPER_MAGIC)
        return FolderFolds::kNothing;
    const bool xfs = type == XFS_SUPER_MAGIC;
    if (!xfs && type != EXT4_SUPER_MAGIC && type != F2FS_SUPER_MAGIC && type != TMPFS_MAGIC)
        return FolderFolds::kAnything;
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (opened < 0)
        return xfs ? FolderFolds::kAsciiCase : FolderFolds::kLetters;
    FolderFolds folds = FolderFolds::kNothing;
    if (xfs) {
        struct xfs_fsop_geom geometry {};
        if (::ioctl(opened, XFS_IOC_FSGEOMETRY, &geometry) != 0 || (geometry.flags & XFS_FSOP_GEOM_FLAGS_DIRV2CI) != 0)
            folds = FolderFolds::kAsciiCase;
    } else {
        int flags = 0;
        if (::ioctl(opened, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_CASEFOLD_FL) != 0)
            folds = FolderFolds::kLetters;
    }
    ::close(opened);
    return folds;
}

// Whether the folder could take the two names in it as one entry, by what its file system can fold.
bool foldsThere(const std::string& folder, const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    switch (foldingOf(folder)) {
    case FolderFolds::kNothing:
        return false;
    case FolderFolds::kAsciiCase: {
        // Kernels before 6.2 lowered the bytes of Latin-1's capitals too.
        const auto lower = [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) ? byte + 0x20 : byte;
        };
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&lower](char p, char q) { return lower(p) == lower(q); });
    }
    case FolderFolds::kLetters:
        return foldedFormsMeet(a, b);
    case FolderFolds::kAnything:
        break;
    }
    return mayFold(a, b);
}

// Whether a folder could take two names in it as one entry: the folder (as its path leads
// there) and the two names.
using FoldRule = bool (*)(const std::string& folder, const std::string& a, const std::string& b);

bool anyFolderMayFold(const std::string&, const std::string& a, const std::string& b)
{
    return mayFold(a, b);
}

// Whether the two paths may be one entry that only a folder's rules make one: from the names
// up, each pair of names may fold in its folder (by rule) until the two folders reached (as the
// system reaches them) are one folder, and some pair is spelled apart, or until a folder
// something is mounted on, whose name means nothing to the file system below (a folder mounted
// under two names may be one, spelled as it may be there). Names alike byte for byte in one
// folder are one by their identity already; a folder met under two spellings may show two
// numbers. Folders whose paths cannot be resolved (a working folder past the system's path
// limit) are still compared by what they are; when they are two, the names in them are all
// that is known, and what may fold is left to their folder to answer.
bool mayBeFoldedTogether(const std::string& first, const std::string& second, FoldRule rule)
{
    namespace fs = std::filesystem;
    auto [firstFolder, firstName] = folderAndName(first);
    auto [secondFolder, secondName] = folderAndName(second);
    std::error_code code, secondCode;
    fs::path x = fs::canonical(firstFolder, code);
    fs::path y = fs::canonical(secondFolder, secondCode);
    if (code || secondCode) {
        struct stat seenX {}, seenY {};
        if (::stat(firstFolder.c_str(), &seenX) != 0 || ::stat(secondFolder.c_str(), &seenY) != 0)
            return false;
        const bool oneFolder = seenX.st_dev == seenY.st_dev && seenX.st_ino == seenY.st_ino;
        return (!oneFolder || firstName != secondName) && rule(firstFolder, firstName, secondName);
    }
    const auto mountedOn = [](const fs::path& folder) {
        struct statx seen {};
        return ::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO, &seen) == 0 &&
               (seen.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (seen.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    };
    bool spelledApart = false;
    for (;;) {
        if (!rule(x.string(), firstName, secondName))
            return false;
        spelledApart = spelledApart || firstName != secondName;
        struct stat seenX {}, seenY {};
        if (::stat(x.c_str(), &seenX) == 0 && ::stat(y.c_str(), &seenY) == 0 && seenX.st_dev == seenY.st_dev &&
            seenX.st_ino == seenY.st_ino)
            return spelledApart;
        if (mountedOn(x) || mountedOn(y))
            return true;
        if (!x.has_relative_path() || !y.has_relative_path())
            return false;
        firstName = x.filename().string();
        secondName = y.filename().string();
        x = x.parent_path();
        y = y.parent_path();
    }
}

// Whether two identities are one file: the same, or names their folders take as one. Those are
// asked whenever the names may fold, whatever else the two show: a file system in user space may
// give the one file a number under each spelling and keep each one's size and times a while, so
// that after a write through one spelling the other shows the old ones (or none yet). A folder
// that cannot be asked leaves them unasked (reason: the system's), to be taken as one; one that
// cannot hold the first name at all says so (reason: what it said of the name).
enum class Sameness { kApart, kSame, kFolded, kUnasked, kUnheld };

Sameness sameness(const FileIdentity& a, const FileIdentity& b, int& reason)
{
    if (a == b)
        return Sameness::kSame;
    const auto named = [](const FileIdentity& identity) {
        return (identity.kind == FileIdentity::kFile || identity.kind == FileIdentity::kNewInFolder) &&
               !identity.located.empty();
    };
    if (!named(a) || !named(b) || a.device != b.device || !mayBeFoldedTogether(a.located, b.located, anyFolderMayFold))
        return Sameness::kApart;
    switch (oneEntryOfOneFolder(a.located, b.located, reason)) {
    case Folding::kOne:
        return Sameness::kFolded;
    case Folding::kUnheld:
        return Sameness::kUnheld;
    case Folding::kUnasked:
        // A folder that cannot be asked still tells what its file system can fold.
        return mayBeFoldedTogether(a.located, b.located, foldsThere) ? Sameness::kUnasked : Sameness::kApart;
    case Folding::kApart:
        break;
    }
    return Sameness::kApart;
}

// "cannot write [what ]'path': " and the system's reason, and more said of it.
std::string cannotWrite(const std::string& what, const std::string& path, int reason, const std::string& more)
{
    return "cannot write " + (what.empty() ? std::string() : what + " ") + "'" + path + "': " + std::strerror(reason) + more;
}

// What follows the system's reason for a name the folder cannot hold.
std::string unheldName(const std::string& target, int reason)
{
    const std::string folder = " (its folder '" + CFAtomicFile::folderOf(target) + "' cannot hold ";
    if (reason == ENAMETOOLONG)
        return folder + "a name that long: give it a shorter one, or write it to another folder)";
    return folder + "that name: give it a name in UTF-8 without \\ : * ? \" < > | or control characters, in ASCII " +
           "alone where the folder takes no more, or write it to another folder)";
}

// What follows the system's reason for a folder that takes no new file, whatever its name.
std::string folderTakesNoFile(const std::string& target, int reason)
{
    const std::string folder = CFAtomicFile::folderOf(target);
    struct statvfs about {};
    const bool noInode = reason == ENOSPC && ::statvfs(folder.c_str(), &about) == 0 && about.f_favail == 0;
    return " (its folder '" + folder + "' takes no new file" + (noInode ? ": its disk has no inode left" : "") + ")";
}

// Whether folder is marked immutable (chattr +i): it takes no new name from anyone, root and its
// owner alike, though its rights say it does.
bool folderImmutable(const std::string& folder)
{
    struct statx seen {};
    return ::statx(AT_FDCWD, folder.c_str(), 0, STATX_MODE, &seen) == 0 &&
           (seen.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 && (seen.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
}

// What follows the system's reason for a new file in such a folder.
std::string immutableFolder(const std::string& folder)
{
    return " (its folder '" + folder + "' is immutable)";
}

// What a folder says against a file's name: nothing (reason 0), or the system's reason and what
// it refuses: the name, a name that long, any new file, or the rename of a file made there.
struct NameRefusal {
    enum Kind { kName, kNoRoomThatLong, kNewFile, kRename };
    int reason = 0;
    Kind kind = kName;
};

// Whether the folder, opened as inside, holds the name of a file not there yet, asked the way
// every folder answers and the write itself will ask: the name its temporary file may take is
// made there and removed again, then the name itself. The probe's own hidden name comes first
// (see askByProbeName), so that where a name made cannot be removed what stays has a name nobody
// asked for, which a later asking takes up, and no further name is made there (see noteLeft):
// the folder holds the names it made, and it is asked only whether the write could rename its
// temporary file there, by renaming what stayed. Nothing is said against the name when the
// folder cannot be asked so (the user may not add to it, no name made there can be removed, a
// name is there already): what the write would meet there is then said by the checks of
// rights. Only names made here, or left by an earlier asking, are removed.
NameRefusal refusalOfNewName(const std::string& target, int inside)
{
    const auto [folder, name] = folderAndName(target);
    if (!askable(folder))
        return NameRefusal();
    const AskingAlone alone(inside, folder);
    // A stop waits until what stays, where a name made cannot be removed, has the probe's own
    // name, which a later asking takes up.
    const CFHeldStops held;
    takeUpMovedAside(inside, folder);
    bool kept = false;
    askByProbeName(inside, folder, kept);
    for (const std::string& made : {folderAndName(CFAtomicFile::temporaryNameFor(target)).second, name}) {
        const int reason = kept ? 0 : makeAndRemove(inside, folder, made, kept);
        if (kept) {
            const int renaming = renameLeft(inside, folder, target);
            return renaming == 0 ? NameRefusal() : NameRefusal{renaming, NameRefusal::kRename};
        }
        if (reason != 0 && reason != EEXIST) {
            switch (madeNameAnswer(reason, inside, folder, made.size())) {
            case NameAnswer::kRefused:
                return NameRefusal{reason, NameRefusal::kName};
            case NameAnswer::kNoRoomThatLong:
                return NameRefusal{reason, NameRefusal::kNoRoomThatLong};
            case NameAnswer::kNotTheName:
                break;
            }
            return NameRefusal{reason, NameRefusal::kNewFile};
        }
    }
    return NameRefusal();
}

// Why a file to be written at target cannot have that name, as its folder says when the name is
// looked up there and, for a file not there yet, made (see refusalOfNewName): nothing when
// nothing is said against it; the system's reason when the folder is there and cannot hold the
// name, or takes no new file; EROFS when it takes nothing at all, which no other name would
// mend.
NameRefusal refusalOfName(const std::string& target)
{
    const std::string name = folderAndName(target).second;
    const int inside = name.empty() ? -1 : ::open(CFAtomicFile::folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    NameRefusal refusal;
    if (inside < 0)
        return refusal;
    struct stat info {};
    if (::fstatat(inside, name.c_str(), &info, 0) != 0) {
        if (errno == ENOENT)
            refusal = refusalOfNewName(target, inside);
        else if (nameRefused(errno))
            refusal = NameRefusal{errno, NameRefusal::kName};
    }
    struct statvfs about {};
    if (refusal.reason != 0 && ::fstatvfs(inside, &about) == 0 && (about.f_flag & ST_RDONLY) != 0)
        refusal = NameRefusal{EROFS, NameRefusal::kNewFile};
    ::close(inside);
    return refusal;
}

}  // namespace

bool checkOutputName(const std::string& path, std::string& error)
{
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    if (!destination.refused)
        return true;
    error = "'" + path + "' names descriptor " + std::to_string(destination.descriptor) +
            ", which the caller did not open";
    return false;
}

NameAnswer folderAnswerOfName(const std::string& path, int reason)
{
    const LeftSaid said(nullptr);
    const auto [folder, name] = folderAndName(path);
    const int inside = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (inside < 0)
        return NameAnswer::kNotTheName;
    // A file under the name shows that the folder holds it.
    struct stat there {};
    const NameAnswer answer = ::fstatat(inside, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                                  ? NameAnswer::kNotTheName
                                  : madeNameAnswer(reason, inside, folder, name.size());
    ::close(inside);
    return answer;
}

bool folderRefusedName(const std::string& path, int reason)
{
    return folderAnswerOfName(path, reason) == NameAnswer::kRefused;
}

std::string fileOrDiskRefusal(const std::string& path, int reason)
{
    struct statx file {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &file) == 0) {
        const auto has = [&file](uint64_t attribute) {
            return (file.stx_attributes_mask & attribute) != 0 && (file.stx_attributes & attribute) != 0;
        };
        if (has(STATX_ATTR_IMMUTABLE))
            return " (it is immutable)";
        if (has(STATX_ATTR_APPEND))
            return " (it may only be appended to)";
        return "";
    }
    if (reason == ENOSPC || reason == EDQUOT)
        return "";
    const std::string folder = CFAtomicFile::folderOf(path);
    if (folderImmutable(folder))
        return immutableFolder(folder);
    if (CFAtomicFile::folderOnlyAddedTo(folder))
        return " (its folder may only be added to)";
    return diskFull(folder) ? " (its disk is full)" : "";
}

bool checkOutputsApart(const char* command, const std::vector<OutputFile>& outputs, const std::vector<InputFile>& inputs,
                       const std::vector<InputFile>& ownFiles, std::string& error)
{
    const LeftSaid said(command);
    // A name its folder cannot hold, or a folder that takes no new file, is said so first,
    // whatever other name it may be taken as.
    for (const OutputFile& output : outputs) {
        if (output.path.empty())
            continue;
        const CFWriteDestination destination = CFAtomicFile::destinationOf(output.path);
        const NameRefusal refusal = destination.replace ? refusalOfName(destination.path) : NameRefusal();
        if (refusal.reason != 0) {
            std::string more;
            if (refusal.kind == NameRefusal::kName)
                more = unheldName(destination.path, refusal.reason);
            else if (refusal.kind == NameRefusal::kNoRoomThatLong)
                more = " (its folder '" + CFAtomicFile::folderOf(destination.path) +
                       "' has no room left for a name that long: give it a shorter one, or write it to another folder)";
            else if (refusal.kind == NameRefusal::kRename)
                more = " (a file made in its folder '" + CFAtomicFile::folderOf(destination.path) +
                       "' can be neither renamed nor removed there)";
            else if (refusal.reason != EROFS)
                more = folderTakesNoFile(destination.path, refusal.reason);
            error = cannotWrite(output.what, output.path, refusal.reason, more);
            return false;
        }
    }
    std::vector<FileIdentity> written;
    for (const OutputFile& output : outputs)
        written.push_back(output.path.empty() ? FileIdentity() : outputIdentity(output.path));
    Sameness same = Sameness::kApart;
    int reason = 0;
    const auto one = [&](const FileIdentity& a, const FileIdentity& b) {
        same = sameness(a, b, reason);
        return same != Sameness::kApart;
    };
    // "is" or "may be" as the folder answered, and why two names tell the same file.
    const auto is = [&same](const char* verb) { return same == Sameness::kUnasked ? std::string("may be") : std::string(verb); };
    const auto why = [&same, &reason]() {
        if (same == Sameness::kFolded)
            return std::string(" (their folder takes the two names as one)");
        if (same != Sameness::kUnasked)
            return std::string();
        return std::string(": their folder may take the two names as one and cannot be asked (") + std::strerror(reason) +
               "); give them names apart by more than case and dots or spaces at the end, without letters beyond ASCII, " +
               "or use a " +
               (reason == ENAMETOOLONG ? "folder with a shorter path" : "folder that takes new entries");
    };
    // A folder that cannot be asked because nothing can be written there says so first: no
    // other names would help.
    const auto refuse = [&](size_t i, const std::string& line) {
        if (same == Sameness::kUnheld)
            error = cannotWrite(outputs[i].what, outputs[i].path, reason, unheldName(written[i].located, reason));
        else
            error = same == Sameness::kUnasked && reason == EROFS ? cannotWrite(outputs[i].what, outputs[i].path, reason, "")
                                                                   : line;
        return false;
    };
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (one(written[i], written[j]))
                return refuse(i, outputs[j].what + " '" + outputs[j].path + "' and " + outputs[i].what + " '" +
                                     outputs[i].path + "' " + is("are") + " the same file" + why());
        for (const auto& [what, path] : inputs)
            if (!path.empty() && what != outputs[i].mayBe && one(written[i], inputIdentity(path)))
                return refuse(i, outputs[i].what + " '" + outputs[i].path + "' " + is("is") + " the same file as the " +
                                     what + " file '" + path + "'" + why());
        // The plug-in's own files, there or not yet.
        for (const auto& [what, path] : ownFiles)
            if (!path.empty() && one(written[i], outputIdentity(path)))
                return refuse(i, outputs[i].what + " '" + outputs[i].path + "' " + is("is") + " the plug-in's " + what +
                                     " '" + path + "'" + why());
    }
    return true;
}

bool checkOutputWritable(const std::string& path, const std::string& what, std::string& error)
{
    auto refuse = [&](int reason, const std::string& more) {
        error = cannotWrite(what, path, reason, more);
        return false;
    };
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    if (destination.descriptor >= 0) {
        const int flags = ::fcntl(destination.descriptor, F_GETFL);
        if (destination.refused || flags < 0)
            return refuse(EBADF, "");
        if ((flags & O_ACCMODE) == O_RDONLY)
            return refuse(EBADF, " (descriptor " + std::to_string(destination.descriptor) + " is open for reading only)");
        return true;
    }
    struct stat info {};
    if (!destination.replace) {
        // A node written into where it is (a device, a FIFO), a folder, or a loop of links.
        if (::stat(path.c_str(), &info) != 0)
            return refuse(errno, "");
        if (S_ISDIR(info.st_mode))
            return refuse(EISDIR, "");
        // A socket's name takes no open for writing, whatever its mode says.
        if (S_ISSOCK(info.st_mode))
            return refuse(ENXIO, " (it is a socket: name a file)");
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || refuse(errno, "");
    }
    const std::string& target = destination.path;
    const std::string folder = folderAndName(target).first;
    if (::stat(target.c_str(), &info) == 0) {
        // What the rename or the write in place would meet only after the work, said as a save
        // that met it says it: a file marked immutable, or whose bytes may only be added to,
        // takes neither.
        const std::string marked = fileOrDiskRefusal(target, EPERM);
        if (!marked.empty())
            return refuse(EPERM, marked);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return refuse(errno, "");
        // A file something is mounted on is no name a new file can take.
        struct statx more {};
        if (::statx(AT_FDCWD, target.c_str(), 0, STATX_MODE, &more) == 0 && (more.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
            (more.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 && CFAtomicFile::replacesByRename(target))
            return refuse(EBUSY, " (something is mounted on it)");
        return CFAtomicFile::inPlaceWritePossible(target) ||
               refuse(errno, !CFAtomicFile::inPlaceNote().empty()
                                 ? CFAtomicFile::inPlaceNote()
                                 : " (it would be written over in place, and its file system sets no room aside for that)");
    }
    if (errno != ENOENT)
        return refuse(errno, "");
    // A new file: its folder must be there and take it, and let its temporary file go.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int reason = errno;
        return refuse(reason, reason == EPERM && folderImmutable(folder) ? immutableFolder(folder) : "");
    }
    if (CFAtomicFile::folderOnlyAddedTo(folder))
        return refuse(EPERM, " (its folder may only be added to)");
    // A removed folder (the working folder another process took away) still grants the rights
    // it had, but takes no new file.
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_nlink == 0)
        return refuse(ENOENT, " (its folder has been removed)");
    return true;
}

namespace {

// Whether a file system keeps a file's bytes in blocks as they come, so that the room it says it
// has is the room a file of known size takes: none that compresses, or that only passes on what
// another one below says. Its type, for the room it keeps back.
bool keepsBytesAsTheyCome(const std::string& folder, unsigned long& type)
{
    struct statfs about {};
    if (::statfs(folder.c_str(), &about) != 0)
        return false;
    type = static_cast<unsigned long>(about.f_type);
    return type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == TMPFS_MAGIC || type == MSDOS_SUPER_MAGIC ||
           type == EXFAT_SUPER_MAGIC;
}

// The blocks an ext4 disk (device) has free for this process, of the free count it says (free):
// all but those it keeps for its own records where the process may take the blocks kept for
// root (it may pass the system's limits, or is the user or in the group the disk keeps them for,
// root's by default), else what it says any user has (available).
uint64_t ext4BlocksFree(dev_t device, uint64_t free, uint64_t available)
{
    const std::string disk = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    uid_t user = 0;
    gid_t group = 0;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != disk)
            continue;
        // The disk's own options come last, after the file system's type and source.
        const std::string options = "," + line.substr(line.rfind(' ') + 1);
        const auto option = [&options](const std::string& key) {
            const size_t at = options.find("," + key + "=");
            return at == std::string::npos ? 0u : static_cast<unsigned>(std::strtoul(options.c_str() + at + key.size() + 2, nullptr, 10));
        };
        user = option("resuid");
        group = option("resgid");
        break;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    const bool passesLimits = ::syscall(SYS_capget, &header, data) == 0 &&
                              (data[CAP_TO_INDEX(CAP_SYS_RESOURCE)].effective & CAP_TO_MASK(CAP_SYS_RESOURCE)) != 0;
    const int groups = ::getgroups(0, nullptr);
    std::vector<gid_t> mine(groups > 0 ? static_cast<size_t>(groups) : 0);
    const bool inGroup = group != 0 && (::getegid() == group || (groups > 0 && ::getgroups(groups, mine.data()) == groups &&
                                                                 std::find(mine.begin(), mine.end(), group) != mine.end()));
    if (!passesLimits && ::geteuid() != user && !inGroup)
        return available;
    // Its records' share, which its free count holds.
    std::error_code code;
    const std::string name = std::filesystem::read_symlink("/sys/dev/block/" + disk, code).filename().string();
    std::ifstream kept("/sys/fs/ext4/" + name + "/reserved_clusters");
    uint64_t records = 0;
    if (code || !(kept >> records))
        records = 0;
    return free > records ? free - records : 0;
}

}  // namespace

bool diskFull(const std::string& folder)
{
    struct statvfs disk {};
    struct statfs about {};
    struct stat where {};
    if (::statvfs(folder.c_str(), &disk) != 0 || disk.f_blocks == 0 || ::statfs(folder.c_str(), &about) != 0 ||
        ::stat(folder.c_str(), &where) != 0)
        return false;
    // Root may take the blocks kept back for it, and on ext4 never those kept for its records.
    if (static_cast<unsigned long>(about.f_type) == EXT4_SUPER_MAGIC)
        return ext4BlocksFree(where.st_dev, disk.f_bfree, disk.f_bavail) == 0;
    return (::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) == 0;
}

bool checkOutputRoom(const std::vector<OutputSize>& outputs, std::string& error)
{
    // The outputs judged so far: their disk, what each takes there and what it is.
    struct Taken {
        dev_t disk;
        uint64_t bytes;
        std::string what;
    };
    std::vector<Taken> taken;
    for (const OutputSize& output : outputs) {
        const CFWriteDestination destination = output.path.empty() ? CFWriteDestination{} : CFAtomicFile::destinationOf(output.path);
        if (output.path.empty() || !destination.replace)
            continue;
        const std::string& target = destination.path;
        const std::string folder = CFAtomicFile::folderOf(target);
        struct statvfs disk {};
        struct stat where {};
        unsigned long type = 0;
        if (!keepsBytesAsTheyCome(folder, type)) {
            // One that does not say its room for sure still says when it has none at all, where
            // the output could only fail after the work.
            if (output.bytes > 0 && diskFull(folder)) {
                error = cannotWrite(output.what, output.path, ENOSPC, " (its disk is full)");
                return false;
            }
            continue;
        }
        if (::statvfs(folder.c_str(), &disk) != 0 || disk.f_blocks == 0 || disk.f_frsize == 0 ||
            ::stat(folder.c_str(), &where) != 0)
            continue;
        const uint64_t block = disk.f_frsize;
        uint64_t needed = (output.bytes + block - 1) / block * block;
        std::string takes = "it takes " + std::to_string(output.bytes) + " bytes";
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
            (disk.f_favail == 0 || !CFAtomicFile::replacesByRename(target))) {
            const auto has = static_cast<uint64_t>(old.st_blocks) * 512;
            needed = needed > has ? needed - has : 0;
            takes = "written over in place it takes " + std::to_string(needed) + " bytes more";
        }
        uint64_t besides = 0;
        for (const Taken& other : taken) {
            if (other.disk == where.st_dev && other.bytes > 0) {
                besides += other.bytes;
                takes += " beside the " + std::to_string(other.bytes) + " " + other.what + " takes there";
            }
        }
        taken.push_back({where.st_dev, needed, output.what});
        const uint64_t room =
            (type == EXT4_SUPER_MAGIC ? ext4BlocksFree(where.st_dev, disk.f_bfree, disk.f_bavail) : disk.f_bavail) * block;
        if (needed > 0 && besides + needed > room) {
            error = cannotWrite(output.what, output.path, ENOSPC,
                                " (" + takes + ", and its disk has " + std::to_string(room) + " bytes free)");
            return false;
        }
    }
    return true;
}

const InputFile* fileWrittenOver(const char* command, const std::string& path, const std::vector<InputFile>& files,
                                 bool& unasked)
{
    const LeftSaid said(command);
    const FileIdentity written = outputIdentity(path);
    int reason = 0;
    for (const InputFile& file : files) {
        const Sameness same = file.second.empty() ? Sameness::kApart : sameness(written, outputIdentity(file.second), reason);
        unasked = same == Sameness::kUnasked;
        // A name the folder cannot hold lands on no file.
        if (same != Sameness::kApart && same != Sameness::kUnheld)
            return &file;
    }
    return nullptr;
}

}  // namespace host
