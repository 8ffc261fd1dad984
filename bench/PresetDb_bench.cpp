// Cost of filling the preset database over a library of 5,000 presets in 50 banks carrying 500
// tags: the folder scan, writing the database file and reading it back.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/plugin/OTPresetDescription.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "corefoundation/CFNotice.h"

namespace {

// Times a scan of a preset folder tree, the writing of the database file and the reading of that
// file. The first benchmark to run generates the tree in a temporary folder and points the
// process-wide settings at it; later ones reuse both. Each timed iteration makes a fresh storage
// object, so no loaded list carries over, and the item rate reported is presets per second.
constexpr int kBanks = 50;
constexpr int kPresetsPerBank = 100;
constexpr int kDbTags = 500;

// The generated tree, made once; its root is the preset root of every benchmark.
const std::string& presetTree()
{
    static const std::string root = [] {
        char pattern[] = "/tmp/plexima-bench-presetdb-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string folder = made ? made : "/tmp/plexima-bench-presetdb";
        std::filesystem::create_directories(folder + "/config");
        // Must come before setkeyvalue below, so that the preset path is stored in the temporary
        // folder and not in the user's settings.
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        // Answers each notice with OK at once, so none waits for a user in the middle of a run.
        CFNotice::setSink([](const CFNoticeRequest&) { return CFNoticeAnswer::OK; });
        OTLIB::setPresetVersion(16);
        OTLIB::setApplicationName("Plexima");
        const std::string presets = folder + "/presets/";
        setkeyvalue("presetpath0", presets.c_str());
        // Runs on across the banks, which keeps file names unique: bank 3 with p = 7 gives n =
        // 307, hence Author 27, tag307, tag152, tag496, tag28 and rating 2.
        int n = 0;
        for (int b = 0; b < kBanks; ++b) {
            const std::string bank = "Bank " + std::to_string(b);
            std::filesystem::create_directories(presets + bank);
            for (int p = 0; p < kPresetsPerBank; ++p, ++n) {
                OTPresetDescription d;
                d.author = "Author " + std::to_string(n % 40);
                d.tag1 = "tag" + std::to_string(n % kDbTags);
                d.tag2 = "tag" + std::to_string((n * 7 + 3) % kDbTags);
                d.tag3 = "tag" + std::to_string((n * 13 + 5) % kDbTags);
                d.tag4 = "tag" + std::to_string((n * 31 + 11) % kDbTags);
                d.rating = static_cast<std::uint32_t>(n % 5);
                d.folder = bank;
                OTStreamChunk file;
                file.WriteToFile((presets + bank + "/Preset " + std::to_string(n) + ".otpg").c_str(), true);
                d.addToChunk(file);
                // Adds 64 integers behind the description, so each file holds more than its
                // description.
                for (int w = 0; w < 64; ++w)
                    file.addInt(w);
                file.finish();
            }
        }
        // Leaves a database file in place, so the read benchmark has one even when a filter runs
        // it alone.
        OTPresetStorage().createDatabaseFile();
        return presets;
    }();
    return root;
}

void BM_PresetDbReadDirect(benchmark::State& state)
{
    // Called for its side effects; here the first-time build of the tree falls outside the timed
    // loop.
    presetTree();
    for (auto _ : state) {
        OTPresetStorage storage;
        storage.readDirect();
        benchmark::DoNotOptimize(storage.tagCount);
    }
    state.SetItemsProcessed(state.iterations() * kBanks * kPresetsPerBank);
}
BENCHMARK(BM_PresetDbReadDirect)->Unit(benchmark::kMillisecond);

void BM_PresetDbCreateDatabaseFile(benchmark::State& state)
{
    presetTree();
    for (auto _ : state) {
        OTPresetStorage storage;
        benchmark::DoNotOptimize(storage.createDatabaseFile());
    }
    state.SetItemsProcessed(state.iterations() * kBanks * kPresetsPerBank);
}
BENCHMARK(BM_PresetDbCreateDatabaseFile)->Unit(benchmark::kMillisecond);

void BM_PresetDbReadDatabaseFile(benchmark::State& state)
{
    presetTree();
    for (auto _ : state) {
        OTPresetStorage storage;
        storage.readDatabaseFile();
        benchmark::DoNotOptimize(storage.tagCount);
    }
    state.SetItemsProcessed(state.iterations() * kBanks * kPresetsPerBank);
}
BENCHMARK(BM_PresetDbReadDatabaseFile)->Unit(benchmark::kMillisecond);

}  // namespace
