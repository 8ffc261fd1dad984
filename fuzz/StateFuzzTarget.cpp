// libFuzzer target over the plug-in's state, preset, controller-map and Vedorave readers.

#include <cstdlib>

#include "FuzzPlugin.h"
#include "StateFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!statefuzz::runInput(fuzzPlugin(), data, size))
        std::abort();  // a refused input changed the state, or an accepted one made bad audio
    return 0;
}
