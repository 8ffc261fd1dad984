// libFuzzer target over bank folders: a generated tree of fuzzed preset files scanned and switched through.

#include <cstdlib>

#include "FuzzPlugin.h"
#include "FileFuzzInputs.h"

namespace {

// The plug-in's own preset root, where the bank manager looks.
const std::string& presetRoot()
{
    static const std::string root = [] {
        fuzzPlugin();
        char path[OTRegistry::kTextCapacity] = {};
        OTRegistry("Plexima", nullptr).getkeyvalue("presetpath0", path);
        std::string text = path;
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        return text.empty() ? fuzzFolder() + "/presets" : text;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!filefuzz::runBankFolder(fuzzPlugin(), presetRoot(), data, size))
        std::abort();
    return 0;
}
