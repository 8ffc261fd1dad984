#pragma once
// Where a command's outputs go, checked before anything is written: that no output lands on
// another output, an input or one of the plug-in's own files (a folder that folds names asked
// how it folds them), that each can be written there and that its disk has room, with one line
// naming the file and the reason when one cannot.

#include <cstdint>
#include <string>
#include <vector>

#include "HostInputFile.h"

namespace host {

// False with one line when an output names a descriptor (/dev/fd/N, /dev/stdout) that the caller
// did not open: its number belongs to whatever the host opened there itself.
bool checkOutputName(const std::string& path, std::string& error);

// An output (what: "OUT.wav", "--save-state") and the kind of input it may be the same file as
// (a WAV rendered in place, a state saved over the one loaded), or none.
struct OutputFile {
    std::string what;
    std::string path;
    std::string mayBe;
};

// Before anything is written: false with one line when two outputs are the same file, or an
// output is the same file as an input other than the one it may be, or one of the plug-in's own
// files (ownFiles: what, as a message names it, and path; there or not yet). Outputs into a pipe,
// a terminal or a device are streams and not compared. What each step decides:
//
// Which file a name is. Files compare by device and inode with links followed (a descriptor by
// what it has open), an output not there yet by its folder (as the system reaches it: "..",
// links and mounts resolved) and its name.
//
// Which names may be one. Names that only a folder's rules make one (the case an exFAT, vfat or
// casefolded ext4 folder folds, the dots vfat, the kernel's exFAT and SMB shares drop from a
// name's end, a folder named in two spellings there) are compared by asking that folder, which
// makes and removes a hidden probe folder in it, only for names that may fold: alike once dots
// and spaces at the end are dropped and the case and canonical forms of letters folded (a name
// that is no UTF-8 byte for byte but for ASCII case and the bytes beyond ASCII), in folders that
// are one or may fold too (folders whose paths cannot be resolved, as past the system's path
// limit, by what they are).
//
// A folder that cannot be asked. Names that may fold in a folder that cannot be asked (it takes
// no new entry, its path is near the system's limit) are refused as ones that may be the same
// file, with the system's reason and what to do, unless its file system cannot fold them (ext4,
// f2fs and tmpfs outside a folder marked to fold case, btrfs, XFS but on a disk made to fold
// ASCII case); one that takes nothing at all (a read-only mount) is named as one that cannot be
// written.
//
// A name the folder cannot hold. An output whose folder cannot hold its name at all (bytes that
// are no UTF-8 on exFAT or NTFS, a character exFAT takes in no name, a letter beyond ASCII in a
// folder that takes ASCII alone, a name too long for it), or has no room left for a name that
// long (see folderAnswerOfName), is named as such first, with the system's reason and what to
// do, and so is one whose folder takes no new file (no inode left, a quota, a full root folder
// of FAT), with its reason. The folder is asked of a file not there yet by making the name of the
// temporary file the write makes beside it, then the name itself there, and removing each again,
// where the user may add to the folder and remove from it (the folder of a file there holds its
// name); a name refused is said so only where the folder holds a plain name there.
//
// What an asking leaves. Where a name made cannot be removed, no further name is made in that
// folder, each entry left is said as a warning of the command ("plexima-host COMMAND: warning:
// ..."), and the output is refused with the system's reason where what stayed cannot be renamed
// either, as the write renames its temporary file. What stays has a hidden name of the asking's
// own, which a later asking of the same user there takes up (removes, or uses again) instead of
// leaving another, one asking in a folder at a time among the user's runs, a run waiting 60
// seconds at most, said with the holder (another user's file under that name is left alone, and
// no lock of another user's holds a run up). A name that another process took away before its
// removal is removed.
bool checkOutputsApart(const char* command, const std::vector<OutputFile>& outputs, const std::vector<InputFile>& inputs,
                       const std::vector<InputFile>& ownFiles, std::string& error);

// Whether reason, what the system said when a file was made at path (a write's own name or its
// temporary file's beside it), is the folder refusing that name, as checkOutputsApart counts it:
// EILSEQ, EINVAL, EPERM, ENAMETOOLONG, or ENOENT, from a folder that holds a plain name there
// all the same, which is asked by making one and removing it again (in a folder the user may add
// to and remove from), one as long as path's name but for ENAMETOOLONG; a folder that takes no
// new file at all, or no name that long (a nearly full root folder of FAT), is no refusal of the
// name, nor is one where a file has the name.
bool folderRefusedName(const std::string& path, int reason);

// What the folder of path says of a name that a file could not be made under there (reason, as
// for folderRefusedName): that it cannot hold the name, that it holds names that long no more
// (it makes a short plain name but none as long: the entries a long name takes in a nearly full
// root folder of FAT), or neither.
enum class NameAnswer { kNotTheName, kRefused, kNoRoomThatLong };
NameAnswer folderAnswerOfName(const std::string& path, int reason);

// What a line says, after the system's reason, of a file that could not be written at path
// (reason) where its folder holds the name: what marks the file there (" (it is immutable)",
// " (it may only be appended to)"); where none is there and the system gave another reason than
// a lack of room, what marks its folder (" (its folder '...' is immutable)", " (its folder may
// only be added to)"), or " (its disk is full)" where its disk
// says it has no block left for this process (a FAT disk through fusefat answers "Operation not
// permitted" to a write that finds no room); empty when none of these.
std::string fileOrDiskRefusal(const std::string& path, int reason);

// Whether the disk of folder says it has no block left that this process may take (root may
// take those kept back for it); a disk that gives no size says nothing.
bool diskFull(const std::string& folder);

// Before anything is written: false with one line ("cannot write [what ]'path': reason", the
// system's reason) when the output cannot be written where it would go: its folder missing or
// not a folder or removed, a loop of links, a folder or a socket in its place, a file or a folder the user
// may not write, a file marked immutable, a descriptor open for reading only, a file to be written over in place where
// no room can be set aside for it, a file that may only be appended to, a new file in a folder
// that may only be added to or is marked immutable (which takes no new name from root or its
// owner either), a file something is mounted on that a new file would be renamed over. what: the option as the command's other messages name it ("OUT.wav", "--save-state").
bool checkOutputWritable(const std::string& path, const std::string& what, std::string& error);

// An output (what: as the command's messages name it, "OUT.wav", "--save-state"; its path, an
// empty one skipped) and the least it takes once written, in bytes.
struct OutputSize {
    std::string what;
    std::string path;
    uint64_t bytes;
};

// Before the work: false with one line ("cannot write WHAT 'path': No space left on device (it
// takes N bytes, and its disk has M bytes free)") when the disk an output goes to says it has
// less room than the outputs going there take, in whole blocks, in their order: a new file, or
// one that takes an old file's place by a rename, its whole size (the old file's room is free
// only once it is replaced); one written over in place (see CFAtomicFile::replacesByRename, and a
// disk with no inode left) what it takes beyond the room the old file has. The room is what the
// process may take: the blocks ext4 keeps for root count where the process may take them (the
// user or group they are kept for, root's by default, or CAP_SYS_RESOURCE), those it keeps for
// its own records never. Only a file system that keeps a file's bytes in blocks as they come
// (ext2/3/4, XFS, tmpfs, FAT, exFAT) is judged: one that may compress them (btrfs) or that does
// not say (no size given, FUSE, a network share, overlayfs) is left to the write, unless it says
// it has no block left for this process at all (see diskFull): then an output of a known size
// is refused ("No space left on device (its disk is full)"). Streams are not judged.
bool checkOutputRoom(const std::vector<OutputSize>& outputs, std::string& error);

// The first of the files (read or written by a command) that a write to path would land on,
// compared as checkOutputsApart compares outputs; null when none. unasked: the file may only be
// the one, its folder not to be asked. What asking a folder left is said as a warning of the
// command, as checkOutputsApart says it.
const InputFile* fileWrittenOver(const char* command, const std::string& path, const std::vector<InputFile>& files,
                                 bool& unasked);

}  // namespace host
