// processReplacing of the plug-in object with eight idle slots: the fixed cost of one buffer
// (host time, sub-blocks, global dry/wet, DC removal), reported in frames per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UniClient/OTUniClient.h"

namespace {

void BM_UniClientIdleSlots(benchmark::State& state)
{
    char pattern[] = "/tmp/plexima-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    const auto frames = static_cast<int>(state.range(0));
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setBlockSize(frames);
    plugin->setSampleRate(48000.0f);
    const std::vector<float> input(static_cast<size_t>(frames), 0.1f);
    std::vector<float> left(input), right(input);
    float* io[2] = {left.data(), right.data()};
    for (auto _ : state) {
        // Each pass takes the input afresh: the DC filter's output fed back in through it again
        // and again grows at the highest frequencies until it is held at the input limit.
        std::copy(input.begin(), input.end(), left.begin());
        std::copy(input.begin(), input.end(), right.begin());
        plugin->processReplacing(io, io, frames);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
    delete plugin;
    std::error_code error;
    std::filesystem::remove_all(root, error);
}
BENCHMARK(BM_UniClientIdleSlots)->Arg(64)->Arg(512);

}  // namespace
