// libFuzzer target over the samplers' readers: sampler-plus block, ".otaf" pitch cache and
// slice sampler block (the first byte picks one). The settings store lives in the scratch
// folder, which holds the sample the blocks name.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CFNoticeQuiet.h"
#include "FuzzScratch.h"
#include "OTLib/base/OTLib.h"
#include "SamplerFuzzInput.h"

namespace {

struct Scratch {
    samplerfuzz::Workspace ws;
    Scratch()
    {
        const std::string root = fuzzScratchBase() + "/plexima-samplerfuzz-" + std::to_string(::getpid());
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        quietNotices();
        OTLIB::setApplicationName("Plexima");
        if (!ws.prepare(root))
            std::abort();
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(ws.folder, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Scratch scratch;
    if (!samplerfuzz::runInput(data, size, scratch.ws))
        std::abort();
    return 0;
}
