// libFuzzer target over the compressed-audio decoder (any container and codec the FFmpeg
// libraries read, through the decoder's own open, stream choice, resampling and delivery).

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DecoderFuzzInput.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        av_log_set_level(AV_LOG_QUIET);  // damaged streams are the point, not news
        char pattern[] = "/tmp/plexima-decoderfuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    if (!decoderfuzz::runInput(folder, data, size))
        std::abort();
    return 0;
}
