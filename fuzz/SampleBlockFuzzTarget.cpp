// libFuzzer target over the sample-block reader and the ROM file reader (first byte picks one).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CFNoticeQuiet.h"
#include "FuzzScratch.h"
#include "SampleBlockFuzzInput.h"

namespace {

struct ScratchFile {
    std::string path = fuzzScratchBase() + "/plexima-samplefuzz-" + std::to_string(::getpid()) + ".otr";
    ~ScratchFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    static const bool quiet = (quietNotices(), OTLIB::setApplicationName("Plexima"), true);
    (void)quiet;
    if (!samplefuzz::runInput(data, size, scratch.path))
        std::abort();
    return 0;
}
