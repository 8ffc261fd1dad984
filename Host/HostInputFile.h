#pragma once
// The files plexima-host reads, checked before any reader opens them: a folder, a missing or
// unreadable file and an empty one are refused with one line naming the file and the reason.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

// What the option names (e.g. "state", "MIDI list") and its path; an empty path is skipped.
using InputFile = std::pair<std::string, std::string>;

// False with the reason for the first file refused.
bool checkInputFiles(const std::vector<InputFile>& files, std::string& error);

// The frames a RIFF/WAVE file's header promises (data chunk size over block size); false for
// other files and for headers that leave the length open.
bool promisedWavFrames(const std::string& path, uint64_t& frames);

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
