// Writes the sample-block fuzz target's seed corpus into a folder, one file per seed input.
// Usage: fuzz_sampleblock_seeds <folder>

#include <cstdio>
#include <string>

#include "SampleBlockFuzzInput.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const auto inputs = samplefuzz::seeds(folder);
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!samplefuzz::writeFile(folder + "/seed-" + std::to_string(i), inputs[i].data(), inputs[i].size()))
            return 1;
    std::printf("%zu seeds in %s\n", inputs.size(), folder.c_str());
    return inputs.empty() ? 1 : 0;
}
