#pragma once
// The files plexima-host reads, checked before any reader opens them or read whole with a limit
// fitting their kind: a folder, a missing or unreadable file, an empty one and one too large
// are refused with one line naming the file and the reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

// What the option names (e.g. "state", "MIDI list") and its path; an empty path is skipped.
using InputFile = std::pair<std::string, std::string>;

// False with the reason for the first file refused.
bool checkInputFiles(const std::vector<InputFile>& files, std::string& error);

// The most a file option read whole into memory may hold, by its kind: a state chunk or a
// preset (settings of eight slots, sample data included) and a text MIDI list (about 20 bytes
// a message).
constexpr size_t kStateFileLimit = size_t{64} << 20;
constexpr size_t kPresetFileLimit = size_t{64} << 20;
constexpr size_t kMidiListFileLimit = size_t{16} << 20;

// Reads the whole file of an option (what: "state", "MIDI list") into bytes, reading no more
// than limit bytes of it, so that a device or a pipe without end is refused like a file too
// large; false with one line naming the file and the reason (missing, a folder, unreadable, a
// read error, empty, larger than the limit).
bool readInputFile(const std::string& path, const std::string& what, size_t limit, std::vector<char>& bytes,
                   std::string& error);

// One line for a file option (or OUT.wav) given an empty name, refused as a missing file is.
std::string emptyNameError(const std::string& option);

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
// files (ownFiles: what, as a message names it, and path; there or not yet). Files compare by
// device and inode with links followed (a descriptor by what it has open), an output not there
// yet by its folder (as the system reaches it: "..", links and mounts resolved) and its name;
// names that only a folder's rules make one (the case an exFAT, vfat or casefolded ext4 folder
// folds, the dots vfat, the kernel's exFAT and SMB shares drop from a name's end, a folder named
// in two spellings there) by asking that folder, which makes and removes a hidden probe folder
// in it, only for names that may fold (alike once dots and spaces at the end are dropped and
// the case and canonical forms of letters folded, a name that is no UTF-8 byte for byte but for
// ASCII case and the bytes beyond ASCII, in folders that are one or may fold too; folders whose
// paths cannot be resolved, as past the system's path limit, by what they are); names that may
// fold in a folder that cannot be asked (it takes no new entry, its path is near the system's
// limit) are refused as ones that may be the same file, with the system's reason and what to
// do, unless its file system cannot fold them (ext4, f2fs and tmpfs outside a folder marked to
// fold case, btrfs, XFS but on a disk made to fold ASCII case), and one that takes nothing at
// all (a read-only mount) is named as one that cannot be written; an output whose folder cannot
// hold its name at all (bytes that are no UTF-8 on exFAT or NTFS, a character exFAT takes in no
// name, a letter beyond ASCII in a folder that takes ASCII alone, a name too long for it), or has
// no room left for a name that long (see folderAnswerOfName), is named as such first, with the system's reason and what to do, and so is one whose folder takes
// no new file (no inode left, a quota, a full root folder of FAT), with its reason: the folder is
// asked of a file not there yet by making the name of the temporary file the write makes beside
// it, then the name itself there, and removing each again, where the user may add to the folder
// and remove from it (the folder of a file there holds its name); a name refused is said so only
// where the folder holds a plain name there. Where a name made cannot be removed, no further name
// is made in that folder, each entry left is said as a warning of the command ("plexima-host
// COMMAND: warning: ..."), and the output is refused with the system's reason where what stayed
// cannot be renamed either, as the write renames its temporary file; what stays has a hidden name
// of the asking's own, which a later asking of the same user there takes up (removes, or uses
// again) instead of leaving another, one asking in a folder at a time among the host's runs
// (another user's file under that name is left alone). A name that another process took away
// before its removal is removed. Outputs
// into a pipe, a terminal or a device are streams and not compared.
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
// a lack of room, that its folder may only be added to, or " (its disk is full)" where its disk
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
// that may only be added to, a file something is mounted on that a new file would be renamed
// over. what: the option as the command's other messages name it ("OUT.wav", "--save-state").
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
// not say (no size given, FUSE, a network share, overlayfs) is left to the write. Streams are not
// judged.
bool checkOutputRoom(const std::vector<OutputSize>& outputs, std::string& error);

// The first of the files (read or written by a command) that a write to path would land on,
// compared as checkOutputsApart compares outputs; null when none. unasked: the file may only be
// the one, its folder not to be asked. What asking a folder left is said as a warning of the
// command, as checkOutputsApart says it.
const InputFile* fileWrittenOver(const char* command, const std::string& path, const std::vector<InputFile>& files,
                                 bool& unasked);

// The frames a RIFF/WAVE file's header promises (data chunk size over block size); false for
// other files and for headers that leave the length open.
bool promisedWavFrames(const std::string& path, uint64_t& frames);
// For a RIFF/WAVE file: true with the fault its format chunk shows (no channels, a sample rate of
// 0 or beyond what a rate can be, integer or float samples whose bits disagree with its frame
// size), which the decoder names only as an incomplete structure or reads as other samples.
bool wavHeaderFault(const std::string& path, std::string& fault);

class AudioReader;

// Opens a command's input audio (render's IN.wav, the loop of edit) after checkInputFiles took
// it: false with one line for what the host cannot take (the decoder's reason, a damaged WAV
// header by its fault, more than two channels, a rate outside 22050..192000 Hz, the last two with
// a command that converts it). A file cut short is taken with a warning on standard error
// ("plexima-host COMMAND: warning: ...").
bool openInputAudio(const char* command, const std::string& path, AudioReader& input, std::string& error);

// While alive, the plug-in's notices are kept instead of printed, so that a refused file is
// reported in the host's one line.
class NoticeCapture {
public:
    NoticeCapture();
    ~NoticeCapture();
    NoticeCapture(const NoticeCapture&) = delete;
    NoticeCapture& operator=(const NoticeCapture&) = delete;
    // ": " and the notices' texts, or nothing when there was none.
    std::string reason() const;

private:
    std::string text;
};

}  // namespace host
