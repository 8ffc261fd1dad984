// The analysing samplers at 44.1 kHz in 64-frame periods: the slice sampler with sixteen voices
// (target: all sixteen under 20 us per period), a sampler-plus voice at pitch 1 and at a low
// pitch where sixteen grains overlap (target: about 1 % of a core per voice), and the period
// tracker in seconds per minute of audio (target: at most 2 s).

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTSamplerPlus.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTBufferAnalysis.h"

namespace {

constexpr int kPeriod = 64;
constexpr double kRate = 44100.0;
constexpr int kFrames = 441000;  // 10 seconds

// A tone of two partials, the same in every benchmark.
std::vector<float> tone(int frames)
{
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[size_t(i)] = 0.4f * std::sin(0.0313f * float(i)) + 0.2f * std::sin(0.0941f * float(i));
    return out;
}

// A 10-second stereo file in a temporary folder, removed at exit.
class SamplerFile {
public:
    SamplerFile()
    {
        char pattern[] = "/tmp/plexima-bench-samplers-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/tone.wav";
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::vector<float> mono = tone(kFrames);
        std::vector<float> data(2 * mono.size());
        for (size_t i = 0; i < mono.size(); ++i)
            data[2 * i] = data[2 * i + 1] = mono[i];
        if (SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info)) {
            sf_writef_float(f, data.data(), kFrames);
            sf_close(f);
        }
        // Loads below touch no settings; keep the user's store out of reach anyway.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~SamplerFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::string path;
};

SamplerFile& sampleFile()
{
    static SamplerFile file;
    return file;
}

// Sixteen long slices played at once; us_per_period is the time of one process call.
void BM_SliceSamplerSixteenVoices(benchmark::State& state)
{
    OTSystemInfo info(kPeriod, nullptr, nullptr, nullptr);
    info.setCRate(kPeriod);
    OTSliceSampler sampler(info, 0, false);
    if (!sampler.loadFile(sampleFile().path.c_str(), true, 0, false, nullptr, 0)) {
        state.SkipWithError("sample could not be loaded");
        return;
    }
    sampler.doMathSlice();
    auto startAll = [&] {
        for (unsigned long s = 0; s < 16; ++s)
            sampler.trigger(s, 0.3f * float(s), 0.1f, 0.2f, 0.5f, 0.6f, s % 2 == 1, -1.0f);
    };
    startAll();
    for (auto _ : state) {
        if (sampler.playListCount < 16) {
            state.PauseTiming();
            sampler.trigger(OTSliceSampler::kPreviewSlice, 0, 0, 0, 1, 1, false, -1);
            sampler.trigger(OTSliceSampler::kPreviewSlice, 0, 0, 0, 1, 1, false, -1);
            startAll();
            state.ResumeTiming();
        }
        sampler.process();
        benchmark::DoNotOptimize(sampler.outLeft);
    }
    state.counters["us_per_period"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core"] =
        benchmark::Counter(double(state.iterations()) * 16.0 * kPeriod / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SliceSamplerSixteenVoices);

// range(0): pitch in percent; at 25 % sixteen grains overlap. core_percent is one voice's share.
void BM_SamplerPlusVoice(benchmark::State& state)
{
    OTSystemInfo info(kPeriod, nullptr, nullptr, nullptr);
    info.setCRate(kPeriod);
    static std::unique_ptr<OTSamplerPlusData> data = [] {
        auto d = std::make_unique<OTSamplerPlusData>();
        d->loadFile(sampleFile().path.c_str(), false);
        return d;
    }();
    if (data->ready.load() == 0) {
        state.SkipWithError("sample could not be loaded");
        return;
    }
    OTSamplerPlus voice;
    voice.init(0, &info, data.get());
    voice.setPitch(double(state.range(0)) / 100.0);
    std::vector<float> left(kPeriod), right(kPeriod);
    uint64_t position = 10000;
    for (auto _ : state) {
        position = position + 32 < 400000 ? position + 32 : 10000;  // a slow stretch
        voice.position = position;
        voice.process(left.data(), right.data(), kPeriod);
        benchmark::DoNotOptimize(left.data());
    }
    // CPU seconds per second of audio, in percent.
    state.counters["core_percent"] = benchmark::Counter(double(state.iterations()) * kPeriod / kRate * 0.01,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SamplerPlusVoice)->Arg(100)->Arg(25);

// Seconds of analysis per minute of audio (10 seconds analysed per iteration).
void BM_DoYinAnalysePerMinute(benchmark::State& state)
{
    std::vector<float> in = tone(kFrames);
    std::vector<int> out(in.size() + 1);
    for (auto _ : state) {
        doYinAnalyse(in.data(), out.data(), in.size(), 0, 44100.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["s_per_minute"] = benchmark::Counter(double(state.iterations()) / 6.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DoYinAnalysePerMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
