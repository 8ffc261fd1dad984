// Cost of every engine the factory creates per 64-sample stereo sub-block, driven like a slot
// (one control tick per block), with its real-time factor at 44.1 kHz. Types without engine
// are skipped, so new engines join as soon as the factory creates them.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "HeapCheck.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

constexpr int kEngineBlock = 64;
constexpr float kEngineRate = 44100.0f;

void engineBlock(benchmark::State& state, unsigned int type) {
  EngineBench bench(kEngineRate, 120.0);
  if (!bench.create(type)) {
    state.SkipWithError("no engine");
    return;
  }
  OTEffect& e = *bench.effect();
  for (unsigned int i = 0; i < std::min(4u, e.numParams); ++i) bench.setParameter(i, 0.6f);
  bench.switchOn();
  const std::vector<float> input = signals::noise(kEngineBlock * 1024, 0.5);
  std::vector<float> l(kEngineBlock), r(kEngineBlock);
  // Past any recording phase first.
  for (int k = 0; k < 4000; ++k) {
    std::copy_n(input.begin() + (k % 1024) * kEngineBlock, kEngineBlock, l.begin());
    std::copy_n(input.begin() + (k % 1024) * kEngineBlock, kEngineBlock, r.begin());
    bench.process(l.data(), r.data(), kEngineBlock);
  }
  size_t k = 0;
  for (auto _ : state) {
    std::copy_n(input.begin() + (k % 1024) * kEngineBlock, kEngineBlock, l.begin());
    std::copy_n(input.begin() + (k % 1024) * kEngineBlock, kEngineBlock, r.begin());
    bench.process(l.data(), r.data(), kEngineBlock);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    ++k;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEngineBlock);
  // Real-time factor: audio seconds processed per second of CPU time (shown as a rate).
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEngineBlock / kEngineRate,
                                                  benchmark::Counter::kIsRate);
  checkAudioHeapCalls(state, bench);
}

const bool enginesRegistered = [] {
  // Every menu type; those the factory does not create yet report "no engine" and are skipped.
  for (unsigned int type : GUILIST) {
    const std::string name = std::string("Engine/") + fxinfo[type].name;
    benchmark::RegisterBenchmark(name.c_str(), engineBlock, type);
  }
  return true;
}();

}  // namespace
