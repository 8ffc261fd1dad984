// processReplacing of the whole plug-in with eight running, fully wet slots: the same engine in
// all eight (one benchmark per menu engine) and a mixed chain of eight different engines.
// 44.1 kHz, 64-sample buffers of noise plus a sine; reports frames per second and the
// real-time factor (seconds of audio processed per second). Engines the factory does not
// create yet report themselves skipped.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "UniClient/OTUniClient.h"
#include "support/EngineConformance.h"
#include "support/Signals.h"

namespace {

constexpr float kPluginRate = 44100.0f;
constexpr int kPluginFrames = 64;

// Settings, home and install folder in a temporary folder for the plug-in's lifetime.
class ScratchHome {
public:
    ScratchHome()
    {
        char pattern[] = "/tmp/plexima-plugin-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        root = made ? made : "/tmp";
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("PLEXIMA_INSTALL_PATH", (root + "/install/").c_str(), 1);
        std::error_code error;
        std::filesystem::create_directories(root + "/home", error);
        std::filesystem::create_directories(root + "/config", error);
    }
    ~ScratchHome()
    {
        std::error_code error;
        if (root != "/tmp")
            std::filesystem::remove_all(root, error);
    }

private:
    std::string root;
};

// Eight running slots with the given engines (one per slot), knobs up, fully wet.
void runChain(benchmark::State& state, const std::vector<unsigned int>& types)
{
    ScratchHome home;
    auto plugin = std::make_unique<OTUniClient>(nullptr, false);
    plugin->setSampleRate(kPluginRate);
    plugin->setBlockSize(kPluginFrames);
    plugin->resume();
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        if (!plugin->getSlot(s).allocNewFX(types[static_cast<size_t>(s)], false)) {
            state.SkipWithError("no engine for this type yet");
            return;
        }
        const int base = OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * s;
        plugin->setParameter(base + KnobEngine::kDryWet, 1.0f);
        plugin->setParameter(base + KnobEngine::kBypass, 0.0f);
        plugin->setParameter(s, 0.6f);
    }

    // One second of input, read 64 frames at a time; the slots fade in before timing starts.
    const size_t length = static_cast<size_t>(kPluginRate);
    std::vector<float> left = signals::sine(440.0, kPluginRate, length, 0.4);
    std::vector<float> right = signals::noise(length, 0.2, 99u);
    for (size_t i = 0; i < length; ++i)
        left[i] += right[i];
    std::vector<float> outLeft(kPluginFrames), outRight(kPluginFrames);
    size_t position = 0;
    auto process = [&] {
        float* in[2] = {left.data() + position, right.data() + position};
        float* out[2] = {outLeft.data(), outRight.data()};
        plugin->processReplacing(in, out, kPluginFrames);
        position += kPluginFrames;
        if (position + kPluginFrames > length)
            position = 0;
    };
    for (int i = 0; i < 200; ++i)
        process();
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        if (plugin->getSlot(s).runLevel.get() != 1.0f) {
            state.SkipWithError("a slot did not switch on");
            return;
        }
    }

    for (auto _ : state) {
        process();
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kPluginFrames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter(frames / kPluginRate, benchmark::Counter::kIsRate);
}

// Every third entry of the menu: delays, modulation, reverb, vocoder, loopers, slicing, filter.
std::vector<unsigned int> mixedChain()
{
    std::vector<unsigned int> chain;
    for (unsigned int i = 0; i < kNumMenuEffects && chain.size() < OTUniClient::kNumSlots; i += 3)
        chain.push_back(GUILIST[i]);
    return chain;
}

// Registered for every menu type; a type the factory does not create reports itself skipped
// when it runs (the factory is not asked before main, while load-time tables may be unset).
[[maybe_unused]] const bool pluginRegistered = [] {
    for (const unsigned int type : conformance::menuTypes())
        benchmark::RegisterBenchmark(("BM_PluginEightSlots/" + conformance::typeName(type)).c_str(),
                                     [type](benchmark::State& state) {
                                         runChain(state, std::vector<unsigned int>(OTUniClient::kNumSlots, type));
                                     });
    const std::vector<unsigned int> chain = mixedChain();
    std::string name = "BM_PluginEightSlots/Mixed";
    for (const unsigned int type : chain)
        name += "_" + conformance::typeName(type);
    benchmark::RegisterBenchmark(name.c_str(), [chain](benchmark::State& state) { runChain(state, chain); });
    return true;
}();

}  // namespace
