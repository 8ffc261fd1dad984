// libFuzzer target over plexima-host's input WAV reader.

#include <cstdlib>

#include "FuzzPlugin.h"
#include "HostFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!hostfuzz::runWav(fuzzFolder(), data, size))
        std::abort();
    return 0;
}
