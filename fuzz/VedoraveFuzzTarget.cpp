// libFuzzer target over Vedorave files (".dic") read from disk.

#include <cstdlib>

#include "FuzzPlugin.h"
#include "FileFuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!filefuzz::runVedoraveFile(fuzzPlugin(), fuzzFolder(), data, size))
        std::abort();
    return 0;
}
