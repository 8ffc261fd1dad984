// libFuzzer target over the WAV, AIFF and legacy audio-file readers (first byte picks one).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AudioFileFuzzInput.h"

namespace {

// The file every input is written to, removed when the run ends.
struct ScratchFile {
    std::string path = audiofuzz::scratchPath();
    ~ScratchFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    if (!audiofuzz::runInput(data, size, scratch.path))
        std::abort();  // an accepted header reached beyond the file
    return 0;
}
