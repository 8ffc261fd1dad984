// libFuzzer target over the compressed-audio decoder (any container and codec the FFmpeg
// libraries read, through the decoder's own open, stream choice, resampling and delivery).

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DecoderFuzzInput.h"
#include "FuzzScratch.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratchFolder scratch("plexima-decoderfuzz");
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);  // damaged streams are the point, not news
    (void)quiet;
    if (!decoderfuzz::runInput(scratch.path, data, size))
        std::abort();
    return 0;
}
