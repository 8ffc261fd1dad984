// libFuzzer target over NKS preset files and the state they carry.

#include <cstdlib>

#include "FuzzPlugin.h"
#include "FileFuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!filefuzz::runNksFile(fuzzPlugin(), fuzzFolder(), data, size))
        std::abort();
    return 0;
}
