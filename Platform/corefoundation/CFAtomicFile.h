#pragma once
// CFAtomicFile: writes a file the way the desktop's atomic writes do: into a temporary file
// beside the target, which replaces the target only once every byte and the close succeeded.
// Where it replaces a file, its bytes reach the disk before the rename and the folder's new
// entry after it, so that a power loss leaves the old file or the new one whole.
// A failed or abandoned write leaves the previous file untouched, but for one whose last sync
// fails once the new bytes took its place, which says so (see CFUnsynced). The temporary file has a
// short hidden name of its own (".<start of the name>.XXXXXX"), made new with O_EXCL, and is
// armed for removal on a stop before it exists (see CFUnfinishedFile.h).
// An existing file the user may not write is refused, never replaced. When the folder takes no
// new file (no right to create one, a read-only mount, no inode left, a folder that may only be
// added to) or keeps the name from the user (a sticky folder; see replacesByRename) but the file
// may be written, the bytes are written over the file in place at commit, its space set aside
// when staged (see setAsideInPlace) and the stops held off meanwhile (see writeInPlace).
// A symbolic link is followed and the file it names is replaced, the link stays. An existing
// path that is not a regular file (a device, a FIFO, /dev/stdout) is written straight into and
// never replaced: a rename would put a regular file in the place of the node.
// A path that names one of the process's own descriptors (/dev/fd/N, /proc/self/fd/N,
// /dev/stdout, a link to one of them) is written through that descriptor as a stream: its
// link names whatever the process has open on that number, at times a file it reads.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corefoundation/CFUnfinishedFile.h"

// Where a write that replaces its path once complete goes.
struct CFWriteDestination
{
    // The file to replace: the path with its symbolic links followed (a relative link from the
    // link's folder); it need not exist. The path itself when written straight into.
    std::string path;
    // False for an existing node that is not a regular file: opened for writing as it is.
    bool replace = true;
    // The number of the process's descriptor the path names (then replace is false); -1 when
    // it names none.
    int descriptor = -1;
    // The descriptor named is not one the caller handed over (or no longer open): nothing may
    // be written through it.
    bool refused = false;
};

// How the replacement of an existing path starts (see CFAtomicFile::startReplacing).
struct CFReplacement
{
    // The temporary file (read-write) or, in place, the target (write-only); -1 on failure.
    int descriptor = -1;
    // The temporary file's name; empty in place.
    std::string temporary;
    // The target's folder takes no new file: the target itself is written, once complete.
    bool inPlace = false;
};

// Room set aside in a regular file for a write over it in place (see
// CFAtomicFile::setAsideInPlace), and what is needed to give it back should the write not come.
struct CFRoomSetAside
{
    // The room is there, not yet written into nor given back.
    bool held = false;
    // The file's system writes a block over where it lies: the room stays until the write fills
    // it. On any other it only showed the whole new size to be free, and goes back for the write
    // to take.
    bool overwrites = false;
    // The size the write gives the file.
    off_t size = 0;
    // The file as it was before the room was set aside.
    struct stat old {};
};

// What a write that failed left in its target's place: its old file (or none), or its new bytes
// whose last sync failed, when nothing can bring the old file back.
enum class CFUnsynced
{
    // The target as it was.
    no,
    // The new file took the target's name, but the folder's sync failed: a power loss may bring
    // back the old file.
    folder,
    // Written over in place, but the file's sync (or its close) failed: the new bytes are in the
    // file but may not be on the disk.
    bytes,
};

class CFAtomicFile
{
public:
    CFAtomicFile() = default;
    CFAtomicFile(const CFAtomicFile&) = delete;
    CFAtomicFile& operator=(const CFAtomicFile&) = delete;
    // Abandons a write that was not committed.
    ~CFAtomicFile();

    // The destination of every write that replaces a path once complete.
    static CFWriteDestination destinationOf(const std::string& path);
    // A new descriptor (close-on-exec) to write a destination that is not replaced into: the
    // caller's descriptor duplicated, or the node opened for writing; -1 with errno set when it
    // cannot be had (EBADF for a refused descriptor).
    static int openUnreplaced(const CFWriteDestination& destination);
    // Notes the descriptors open as the process starts: the ones its caller handed over. Called
    // first thing in main, before anything opens a file; until then every open descriptor
    // counts as handed over.
    static void noteCallersDescriptors();

    // Starts replacing the regular file (or missing path) target: refuses an existing file the
    // process may not write, creates the temporary file beside it (armed in unfinished first,
    // given the existing file's permission bits) where replacesByRename allows, or opens the
    // target itself where it does not or the folder refuses the new file all the same. The
    // descriptor is -1, with errno saying why, when none of it works.
    static CFReplacement startReplacing(const std::string& target, CFUnfinishedFile& unfinished);
    // Whether a save of the regular file (or missing path) target puts a new file in its place
    // by a rename, else writes the existing file over in place: its folder takes a new file from
    // the user, may have names removed (it is not one that may only be added to) and, where it
    // is sticky, leaves the name to them (theirs, or the folder theirs). False, errno saying why
    // (EACCES, EROFS, EPERM), otherwise. The one rule for every save and every check of one.
    static bool replacesByRename(const std::string& target);
    // The whole of a file, from its start, into a descriptor at its offset; false (errno says
    // why) on a read or write error.
    static bool copyWhole(int from, int to);
    // Writes the whole of the file from over the regular file to, in place, and syncs it. The
    // new size is set aside first, so that a full disk or a quota is met while the old file is
    // whole: the blocks the file shares with a reflinked copy are made its own (XFS), and on any
    // file system not known to write a block over where it lies (btrfs, which puts every block
    // written in a new place; overlayfs and FUSE, which do not say) the whole new size must be
    // free. The stops are held off from the room's setting aside to the last byte (see
    // CFHeldStops.h), so that a stop ends the process with the new file whole, or with the old
    // one as it was where it came before the first byte changed (EINTR, should the process go
    // on). False, errno saying why, with the old file byte for byte (its size, its modification
    // time and the room it takes as they were)
    // when the space cannot be set aside, also on a file system that sets none aside
    // (EOPNOTSUPP), or past the process's file size limit (EFBIG): a write that a full disk or
    // the limit could cut half-way is not started.
    // Where the file system does not write a block over where it lies, the room is only a proof
    // and another writer may take it during the copy: a whole copy of the old bytes is kept
    // first in the temporary folder ($TMPDIR, else /tmp; see oldBytesKeptIn), synced, and put
    // back should the copy fail. Where no such copy can be made, the write is refused, the file
    // as it was, and inPlaceNote says why: the temporary folder takes none, or a reason of the
    // file's own (the user may not read it; /proc, through which a file open for writing only is
    // read, is not mounted; it passes the file size limit). Where the old bytes cannot be put
    // back, the copy stays, and inPlaceNote says where. Where only the last sync of the new
    // bytes fails, false with unsynced() saying so: they are in the file.
    static bool writeInPlace(int from, int to);
    // The first part of writeInPlace, for a caller that puts several files in place together:
    // the room set aside (and the file size limit met) while no other output has taken an old
    // file's place yet, the stops held off meanwhile. No byte of the file changes, nor its size,
    // nor its modification time where the user owns it; only the room it takes grows. False,
    // errno saying why, with the file as it was; room notes what writeInPlace then fills, or
    // giveBackInPlace gives back.
    static bool setAsideInPlace(int from, int to, CFRoomSetAside& room);
    // writeInPlace into the room set aside for it (set aside first where none is held); the
    // room is taken, or given back when the write is refused.
    static bool writeInPlace(int from, int to, CFRoomSetAside& room);
    // Gives back the room held for a write in place that does not come: the file's bytes, size
    // and modification time as they were, the stops held off meanwhile. Nothing where none is
    // held; errno is kept.
    static void giveBackInPlace(int to, CFRoomSetAside& room);
    // Whether the existing regular file target, which the user may write, could be saved: false,
    // errno EOPNOTSUPP, when it would be written in place (see replacesByRename) on a file
    // system that sets no space aside, where writeInPlace refuses it. The file stays as it is
    // (at most a block past an empty file's end is set aside), its modification time too, also
    // when a stop comes meanwhile: it is held off until the time is back.
    // On a file system that does not hold the room through the write, also false where no copy
    // of its old bytes can be kept (see writeInPlace): the file's own reason (EACCES where the
    // user may not read it, ENOENT where /proc is not mounted, EFBIG past the file size limit),
    // else the temporary folder's (ENOSPC, or why it may not be written), inPlaceNote then
    // saying so.
    static bool inPlaceWritePossible(const std::string& target);
    // Whether the folder may only be added to (chattr +a): a name made there can be neither
    // renamed nor removed, so no temporary file goes there; an existing file in it is written in
    // place, and a new one is refused (EPERM).
    static bool folderOnlyAddedTo(const std::string& folder);
    // The folder of a path as given, no link followed: "." for a bare name, "/" for one in the root.
    static std::string folderOf(const std::string& path);
    // Makes the folder's entries (a name a rename or a link gave there) reach the disk; a folder
    // the user may not read, and a file system that syncs no folder, leave them to its next
    // commit. False, errno saying why.
    static bool syncFolder(const std::string& folder);
    // A new name for the temporary file beside target that a save of it takes: the folder as
    // given, then ".<start of the name>.XXXXXX", the X random letters and digits.
    static std::string temporaryNameFor(const std::string& target);
    // After a write in place (from the file from) into written, the regular file that was
    // target: where another process removed it meanwhile, puts its bytes into a new file made
    // under target where no name stands there, else under a new name beside it (see
    // temporaryNameFor), which writtenBeside then gives; never over another file. The new file
    // keeps the permission bits, is synced, and its folder too, the stops held off meanwhile.
    // True where the file is still named. False, errno saying why, where no new file can take
    // the bytes (inPlaceNote saying so), or, unsynced() saying so, where only the folder's sync
    // failed.
    static bool keepNamed(int from, int written, const std::string& target);
    // Where the write in place that just succeeded on this thread put its bytes, when another
    // file took its target's name while it was written (see keepNamed); empty otherwise.
    static const std::string& writtenBeside();
    // Where a file stands at target, makes the bytes of the temporary file that will replace it
    // (written through descriptor written) reach the disk, before replaceWith renames it: a
    // file system may put the new name on the disk before the bytes it names (XFS, ext4 without
    // auto_da_alloc), and a power loss then leaves an empty or partial file where the
    // old one stood. A new file, with nothing behind it to lose, is left to the file system.
    // False, errno saying why.
    static bool syncForReplacing(int written, const std::string& target);
    // Renames the temporary file over target (its bytes synced first: see syncForReplacing);
    // where a file stood there, the folder is synced after, so that a write reported done
    // outlives a power loss. Where the folder refuses the rename all the same (EPERM, EACCES)
    // but the target may be written, it is written in place (see writeInPlace) and the
    // temporary file removed. False, errno saying why, with the target as it was and the
    // temporary file left to the caller, or, unsynced() saying so, with the new file in its place
    // when only the folder's sync (or, written in place, the file's) failed.
    static bool replaceWith(const std::string& temporary, const std::string& target);
    // Words to put after the system's reason for the write in place (or its check) that just
    // failed on this thread, when the reason alone does not tell it: where the old bytes are
    // kept, or why no copy of them could be; empty otherwise. Every write (and check) starts
    // with none: a note never reaches the line of another.
    static const std::string& inPlaceNote();
    // What the write that just failed on this thread left in its target's place (see
    // CFUnsynced); no for every other failure. Every write starts with no.
    static CFUnsynced unsynced();
    // The words of a write that left its new bytes unsynced (what), the system's reason
    // after them: "written, but its folder could not be synced: a power loss may bring back the
    // old file (Input/output error)".
    static std::string unsyncedWords(CFUnsynced what, int reason);
    // The folder the copy of a file's old bytes goes to while it is written over in place on a
    // file system that does not hold its room: $TMPDIR where it names a folder, else /tmp.
    static std::string oldBytesKeptIn();

    // A file a write made and could not remove again (a temporary file in a folder that deletes
    // nothing), for the program to say: its path, what it was for, the system's reason.
    struct LeftBehind
    {
        std::string path;
        std::string what;
        int reason = 0;
    };
    // Removes a file this process made for a write (what says what it was for, in a line's
    // words), closed already; one the system keeps is noted for takeLeftBehind. A file gone
    // already counts as removed. errno is kept.
    static void removeMade(const std::string& path, const std::string& what);
    // The files noted as left behind since the last call, in order.
    static std::vector<LeftBehind> takeLeftBehind();

    // Called after each piece a write in place puts into its file, for tests that stop the
    // process there; none by default.
    static void setInPlaceObserver(void (*observer)());
    // Called once a write in place, or the check of one, has set room aside in its file, before
    // the room is given back or written into, for tests that stop the process there; none by
    // default.
    static void setRoomObserver(void (*observer)());

    // Creates the temporary file for the target path (readable and writable), or opens a node
    // that is not a regular file for writing; false, with errno saying why, when it cannot be
    // created or opened. A write in progress is abandoned first.
    bool open(const char* targetPath);
    bool isOpen() const { return stream != nullptr; }
    // The temporary file's (or the node's) stream while open.
    FILE* file() const { return stream; }
    // The temporary file's name while open; empty while a node or the target is written
    // straight into.
    const std::string& temporaryPath() const { return temporary; }

    // Flushes, syncs and closes the temporary file and renames it onto the target; false
    // (and the temporary file removed) when any of it failed or markFailed was called, with
    // errno saying why (the first failure's reason), and unsynced() saying whether the new bytes
    // took the target's place all the same. A node written straight into is flushed and closed.
    bool commit();
    // The first part of commit, for a caller that puts several files in place together: the
    // file made whole (flushed, and synced as commit syncs it) and kept beside its target, or
    // aside for a write in place with its room set aside in the target (see setAsideInPlace),
    // the target not changed yet (a node written straight into has its bytes already). False as
    // commit fails, the write abandoned. commit then only puts it in place; abandon (or the end
    // of the object) still leaves the target as it was, the room given back.
    bool stage();
    // Closes and removes the temporary file (a node written straight into is only closed), also
    // one a stage left closed when its sync or close failed; one the system keeps is noted (see
    // removeMade). errno is kept.
    void abandon();
    // Records a failed write, and errno as its reason, so that commit refuses to replace the
    // target.
    void markFailed();
    // Records a failure no system call made (a value the file's format cannot hold): what
    // names it, a text that lasts, and is the reason failureReason gives once commit refused.
    void markUnmade(const char* what);

    // Writes size bytes to path in one go; false, with errno saying why, when anything failed
    // (path unchanged unless it is a node written straight into).
    static bool writeWhole(const char* path, const void* data, std::size_t size);
    // The bytes writeWhole writes, opened, written and staged (see stage) for a commit to put
    // in place; false, with errno saying why, as writeWhole fails.
    bool stageWhole(const char* path, const void* data, std::size_t size);
    // The reason for the save that just failed on this thread, for its message: what
    // markUnmade or noteUnmade named, else the system's (errno's text, an input/output error
    // when the failure left none), then the in-place note where the save wrote in place; for a
    // save that left its new bytes unsynced, what became of them (see unsyncedWords).
    static const char* failureReason();
    // Records, for failureReason, a save that failed before any file was written, where no
    // system call failed: what names it, a text that lasts.
    static void noteUnmade(const char* what);

private:
    bool begin(const char* targetPath);
    bool fail(int reason);

    FILE* stream = nullptr;
    std::string target;
    std::string temporary; // empty while a node or the target is written straight into
    int inPlace = -1;      // the target, written at commit when its folder takes no new file
    CFRoomSetAside room;   // set aside in inPlace once staged
    bool staged = false;   // stage succeeded: the temporary file whole and closed (stream null)
    CFUnfinishedFile unfinished;
    bool failed = false;
    int error = 0;         // the reason of the first failure, 0 while none
    const char* unmade = nullptr; // what failed with no system call, when that came first
};
