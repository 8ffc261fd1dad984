// The maximiser in ns per sample (one log and one power per sample; target under 100 ns) and
// preview players per core, straight and synced, at 44.1 kHz in 64-frame blocks.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTPreview.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTMaxim.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

constexpr int kSamplerBlock = 64;
constexpr double kSamplerRate = 44100.0;

void BM_MaximBlockprocess(benchmark::State& state)
{
    EngineBench bench(44100.0f, 120.0);
    OTMaxim maxim(0, bench.info(), nullptr);
    maxim.setParameter(OTMaxim::kRelease, 0.3f);
    const std::vector<float> input = signals::noise(kSamplerBlock * 64, 0.5);
    std::vector<float> left(kSamplerBlock), right(kSamplerBlock);
    size_t offset = 0;
    for (auto _ : state) {
        std::copy_n(input.begin() + long(offset), kSamplerBlock, left.begin());
        std::copy_n(input.begin() + long(offset), kSamplerBlock, right.begin());
        maxim.blockprocess(left.data(), right.data(), kSamplerBlock);
        benchmark::DoNotOptimize(left.data());
        offset = (offset + kSamplerBlock) % input.size();
    }
    // Samples counted in billions, inverted as a rate: nanoseconds per sample.
    state.counters["ns_per_sample"] = benchmark::Counter(double(state.iterations()) * kSamplerBlock * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MaximBlockprocess);

// A 10-second stereo sine file, written on first use and removed at exit.
class PreviewFile {
public:
    PreviewFile()
    {
        char pattern[] = "/tmp/plexima-bench-preview-XXXXXX";
        folder_ = mkdtemp(pattern);
        path_ = folder_ + "/sine.wav";
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const int frames = 441000;
        std::vector<float> data(2 * size_t(frames));
        for (int i = 0; i < frames; ++i)
            data[2 * size_t(i)] = data[2 * size_t(i) + 1] = 0.5f * std::sin(0.0627f * float(i));
        if (SNDFILE* f = sf_open(path_.c_str(), SFM_WRITE, &info)) {
            sf_writef_float(f, data.data(), frames);
            sf_close(f);
        }
    }
    ~PreviewFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string path_;
    std::string folder_;
};

// Points the settings store at another folder for its lifetime.
class ScopedConfigFolder {
public:
    explicit ScopedConfigFolder(const std::string& folder)
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        old_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScopedConfigFolder()
    {
        if (had_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

// range(0): 0 straight, 1 synced. players_per_core: seconds of audio rendered per CPU second.
void BM_PreviewPlayer(benchmark::State& state)
{
    static PreviewFile file;
    // The player stores the synced choice when it goes: keep that out of the user's settings.
    const ScopedConfigFolder config(file.folder_);
    OTPreview preview;
    preview.synced = state.range(0) != 0;
    std::string path = file.path_;
    if (!preview.play(path.data())) {
        state.SkipWithError("preview file could not be played");
        return;
    }
    std::vector<float> left(kSamplerBlock), right(kSamplerBlock);
    for (auto _ : state) {
        if (!preview.playing) {
            state.PauseTiming();
            preview.play(path.data());
            state.ResumeTiming();
        }
        preview.process(left.data(), right.data(), kSamplerBlock);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["players_per_core"] =
        benchmark::Counter(double(state.iterations()) * kSamplerBlock / kSamplerRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewPlayer)->Arg(0)->Arg(1);

}  // namespace
