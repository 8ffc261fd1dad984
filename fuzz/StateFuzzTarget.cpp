// libFuzzer target over the plug-in's state, preset, controller-map and Vedorave readers.

#include <cstdlib>

#include "CFNoticeQuiet.h"
#include "OTLib/base/OTLib.h"
#include "StateFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OTUniClient* plugin = [] {
        quietNotices();
        OTLIB::setPresetVersion(16);
        OTLIB::setApplicationName("Plexima");
        return new OTUniClient(nullptr, false);
    }();
    if (!statefuzz::runInput(*plugin, data, size))
        std::abort();  // a refused input changed the state
    return 0;
}
