// libFuzzer target over the preset database's readers: the database file, the MIDI program
// list and a preset file in a bank folder (the first byte picks the reader). A seed corpus: run
// test_uniclient with the filter PresetDbFuzz.*; it leaves fuzz-corpus/presetdb/ beside it.

#include <cstdlib>
#include <filesystem>

#include "CFNoticeQuiet.h"
#include "FuzzScratch.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTRegistry.h"
#include "PresetDbFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratchFolder scratch("plexima-fuzz-presetdb");
    static const std::string root = [] {
        const std::string& folder = scratch.path;
        std::filesystem::create_directories(folder + "/config");
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        quietNotices();
        OTLIB::setPresetVersion(16);
        OTLIB::setApplicationName("Plexima");
        setkeyvalue("presetpath0", folder.c_str());
        return folder;
    }();
    if (!presetdbfuzz::runInput(root, data, size))
        std::abort();  // a reader broke a rule it promises
    return 0;
}
