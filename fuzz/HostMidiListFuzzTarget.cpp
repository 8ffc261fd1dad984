// libFuzzer target over plexima-host's MIDI-list reader.

#include <cstdlib>

#include "FuzzPlugin.h"
#include "HostFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!hostfuzz::runMidiList(fuzzFolder(), data, size))
        std::abort();
    return 0;
}
