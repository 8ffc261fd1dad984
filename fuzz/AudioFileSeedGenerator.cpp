// Writes the audio-file fuzz target's seed corpus into a folder, one file per seed input.
// Usage: fuzz_audiofile_seeds <folder>

#include <cstdio>
#include <string>

#include "AudioFileFuzzInput.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const auto inputs = audiofuzz::seeds(folder);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string path = folder + "/seed-" + std::to_string(i);
        if (!audiofuzz::writeFile(path, inputs[i].data(), inputs[i].size()))
            return 1;
    }
    std::printf("%zu seeds in %s\n", inputs.size(), folder.c_str());
    return inputs.empty() ? 1 : 0;
}
