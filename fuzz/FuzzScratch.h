#pragma once
// Where a fuzz target keeps its scratch files: below $TMPDIR when that names a folder (the test
// command points it into the fuzz tree), else below /tmp.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string fuzzScratchBase()
{
    const char* base = std::getenv("TMPDIR");
    return base && base[0] == '/' ? std::string(base) : std::string("/tmp");
}

// A folder of the process's own below that base, named "<prefix>-XXXXXX", removed with all it
// holds when the object goes (a static one: when the process ends). The base itself stands in
// where none can be made, and is then left alone.
class FuzzScratchFolder {
public:
    explicit FuzzScratchFolder(const char* prefix)
    {
        std::string pattern = fuzzScratchBase() + "/" + prefix + "-XXXXXX";
        made = mkdtemp(pattern.data()) != nullptr;
        path = made ? pattern : fuzzScratchBase();
    }
    ~FuzzScratchFolder()
    {
        std::error_code ignored;
        if (made)
            std::filesystem::remove_all(path, ignored);
    }
    FuzzScratchFolder(const FuzzScratchFolder&) = delete;
    FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;

    std::string path;

private:
    bool made = false;
};
