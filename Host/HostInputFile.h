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
