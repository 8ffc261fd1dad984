// libFuzzer target over the block readers of the library's editable models and the envelope
// file loader (the first byte picks the reader).

#include <cstdlib>

#include "CFNoticeQuiet.h"
#include "ModelFuzzInput.h"
#include "OTLib/base/OTLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        quietNotices();
        OTLIB::setPresetVersion(16);
        OTLIB::setApplicationName("Plexima");
        return true;
    }();
    (void)ready;
    if (!modelfuzz::runInput(data, size))
        std::abort();  // a reader broke a rule it promises
    return 0;
}
