// Writes the sampler fuzz target's seed corpus into a folder, one file per seed input; the
// samplers' own writers make them over a scratch sample.
// Usage: fuzz_samplers_seeds <folder>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzScratch.h"
#include "OTLib/base/OTLib.h"
#include "SamplerFuzzInput.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string root = fuzzScratchBase() + "/plexima-samplerseeds-" + std::to_string(::getpid());
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    OTLIB::setApplicationName("Plexima");
    samplerfuzz::Workspace ws;
    if (!ws.prepare(root))
        return 1;
    const auto inputs = samplerfuzz::seeds(ws);
    std::error_code ignored;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!samplerfuzz::writeFile(folder + "/seed-" + std::to_string(i), inputs[i].data(), inputs[i].size()))
            return 1;
    std::filesystem::remove_all(root, ignored);
    std::printf("%zu seeds in %s\n", inputs.size(), folder.c_str());
    return inputs.empty() ? 1 : 0;
}
