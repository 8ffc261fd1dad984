// The spectral engines in their heaviest settings, per 64-sample stereo sub-block driven like
// a slot: the Vocodizer following the input's pitch with 32 detuned voices, the Tonalizer in
// "Auto" (the 64-band pitch detector runs), the Spectralizer with all 32 bands, and the pitch
// detector alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTPitchDetector.h"
#include "OTLib/effects/FXType.h"
#include "HeapCheck.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

// Both the copy step and the item count use this, so the items per second stay right if the block
// length changes.
constexpr int kSpectralBlock = 64;

// Attributes are (index, option) pairs, while a parameter's index is its place in the list.
struct SpectralSetting {
  unsigned int type;
  std::vector<std::pair<int, int>> attributes;
  std::vector<float> parameters;
};

void heavyEngine(benchmark::State& state, SpectralSetting setting) {
  EngineBench bench(44100.0f, 120.0);
  if (!bench.create(setting.type)) {
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // what keeps the code below from using an engine that was not created.
    state.SkipWithError("no engine");
    return;
  }
  for (auto [index, option] : setting.attributes) bench.effect()->setAttribute(index, option);
  // {0.6f, 0.5f, 1.0f, 0.0f} sets parameters 0 to 3; any further ones keep the value they had
  // after create.
  for (size_t i = 0; i < setting.parameters.size(); ++i) bench.setParameter(static_cast<unsigned int>(i), setting.parameters[i]);
  bench.switchOn();
  // 1024 blocks are 65536 samples, about 1.49 s or 326.9 periods of 220 Hz. The wrap therefore
  // falls inside a period, and the engine meets a small phase jump once every 1024 passes.
  const std::vector<float> input = signals::sine(220.0, 44100.0, kSpectralBlock * 1024, 0.3);
  std::vector<float> l(kSpectralBlock), r(kSpectralBlock);
  size_t k = 0;
  for (auto _ : state) {
    // Processing works in place on l and r, so each pass copies fresh input over the last output.
    // The largest offset is 1023 * 64 = 65472, and its block ends exactly at the end of the input.
    std::copy_n(input.begin() + (k % 1024) * kSpectralBlock, kSpectralBlock, l.begin());
    std::copy_n(input.begin() + (k % 1024) * kSpectralBlock, kSpectralBlock, r.begin());
    bench.process(l.data(), r.data(), kSpectralBlock);
    benchmark::DoNotOptimize(l.data());
    ++k;
  }
  // An item is one stereo frame, so a pass counts 64 and not 128.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpectralBlock);
  checkAudioHeapCalls(state, bench);
}

void pitchDetector(benchmark::State& state) {
  OTSystemInfo info(64, nullptr, nullptr, nullptr);
  auto detector = std::make_unique<OTPitchDetector>(info);
  const std::vector<float> input = signals::sine(220.0, 44100.0, kSpectralBlock * 1024, 0.3);
  size_t k = 0;
  for (auto _ : state) {
    // The detector gets a pointer straight into the input, so unlike in heavyEngine no copying is
    // timed.
    detector->analyse(input.data() + (k % 1024) * kSpectralBlock, kSpectralBlock);
    benchmark::DoNotOptimize(detector->note);
    ++k;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpectralBlock);
}

BENCHMARK_CAPTURE(heavyEngine, VocodizerAutoSaw2, SpectralSetting{FX_VOCODIZER, {{0, 4}, {1, 4}}, {0.6f, 0.5f, 1.0f, 0.0f}});
BENCHMARK_CAPTURE(heavyEngine, VocodizerArpTrigger, SpectralSetting{FX_VOCODIZER, {{3, 9}}, {0.6f, 0.5f, 0.8f, 0.7f}});
BENCHMARK_CAPTURE(heavyEngine, TonalizerAutoSweep, SpectralSetting{FX_TONALIZER, {{0, 24}, {1, 24}, {3, 1}}, {0.5f, 0.5f, 0.9f, 0.9f}});
BENCHMARK_CAPTURE(heavyEngine, SpectralizerAllBands, SpectralSetting{FX_SPECTRALIZER, {{0, 1}, {1, 7}, {2, 1}}, {0.6f, 0.7f, 0.9f, 1.0f}});
BENCHMARK(pitchDetector);

}  // namespace
