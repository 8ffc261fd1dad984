// Cost of every engine the factory creates per 64-sample stereo sub-block, driven like a slot
// (one control tick per block), with its real-time factor at 44.1 kHz. Types without engine
// are skipped, so new engines join as soon as the factory creates them. The engines whose blocks
// once ran at one of two speeds also report the spread of their per-block cost; the Flanger also
// runs with its delays swept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/FlangerT.h"
#include "HeapCheck.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

constexpr int kEngineBlock = 64;
constexpr float kEngineRate = 44100.0f;

// Block k of the bench's noise into both channels.
void feedBlock(const std::vector<float>& input, size_t k, std::vector<float>& l, std::vector<float>& r) {
  const auto at = input.begin() + static_cast<std::ptrdiff_t>((k % 1024) * kEngineBlock);
  std::copy_n(at, kEngineBlock, l.begin());
  std::copy_n(at, kEngineBlock, r.begin());
}

// Creates the engine, sets its first four parameters to 0.6, switches on and runs it past any
// recording phase; false when the factory has no engine for the type.
bool startEngine(EngineBench& bench, unsigned int type, const std::vector<float>& input, std::vector<float>& l,
                 std::vector<float>& r) {
  if (!bench.create(type)) return false;
  OTEffect& e = *bench.effect();
  for (unsigned int i = 0; i < std::min(4u, e.numParams); ++i) bench.setParameter(i, 0.6f);
  bench.switchOn();
  for (size_t k = 0; k < 4000; ++k) {
    feedBlock(input, k, l, r);
    bench.process(l.data(), r.data(), kEngineBlock);
  }
  return true;
}

// Called before each timed block with the block's index, to move parameters as a slot's
// modulation would; null for an engine with still settings.
using PerBlock = void (*)(EngineBench&, size_t);

void engineBlock(benchmark::State& state, unsigned int type, PerBlock perBlock) {
  EngineBench bench(kEngineRate, 120.0);
  const std::vector<float> input = signals::noise(kEngineBlock * 1024, 0.5);
  std::vector<float> l(kEngineBlock), r(kEngineBlock);
  if (!startEngine(bench, type, input, l, r)) {
    state.SkipWithError("no engine");
    return;
  }
  size_t k = 0;
  for (auto _ : state) {
    if (perBlock != nullptr) perBlock(bench, k);
    feedBlock(input, k, l, r);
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

// How evenly an engine spends its time: 30,000 consecutive blocks, each timed on its own. The
// run is repeated on fresh engines fed the same noise, so block k does the same work in every
// pass; a block's cost is its fastest pass, which removes the interrupts and preemptions of a
// loaded machine (they strike a block in one pass, while an engine's own stall comes back in
// every pass). Reported: the median block, the 99th percentile and the slowest block against the
// median, and the spread of the passes' medians, which shows an engine whose speed hangs on where
// one instance's memory happens to lie.
constexpr int kSpreadBlocks = 30000;
constexpr int kSpreadPasses = 5;

double sortedAt(const std::vector<double>& sorted, double fraction) {
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * static_cast<double>(sorted.size())))];
}

void engineBlockSpread(benchmark::State& state, unsigned int type) {
  const std::vector<float> input = signals::noise(kEngineBlock * 1024, 0.5);
  std::vector<float> l(kEngineBlock), r(kEngineBlock);
  std::vector<double> fastest(kSpreadBlocks), ns(kSpreadBlocks);
  double median = 0.0, p99 = 0.0, worst = 0.0, passSpread = 0.0;
  for (auto _ : state) {
    std::fill(fastest.begin(), fastest.end(), 1e30);
    double lowestMedian = 1e30, highestMedian = 0.0;
    for (int pass = 0; pass < kSpreadPasses; ++pass) {
      EngineBench bench(kEngineRate, 120.0);
      if (!startEngine(bench, type, input, l, r)) {
        state.SkipWithError("no engine");
        return;
      }
      for (size_t k = 0; k < kSpreadBlocks; ++k) {
        feedBlock(input, k, l, r);
        const auto t0 = std::chrono::steady_clock::now();
        bench.process(l.data(), r.data(), kEngineBlock);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(l.data());
        ns[k] = std::chrono::duration<double, std::nano>(t1 - t0).count();
        fastest[k] = std::min(fastest[k], ns[k]);
      }
      checkAudioHeapCalls(state, bench);
      std::sort(ns.begin(), ns.end());
      lowestMedian = std::min(lowestMedian, sortedAt(ns, 0.5));
      highestMedian = std::max(highestMedian, sortedAt(ns, 0.5));
    }
    std::sort(fastest.begin(), fastest.end());
    median = sortedAt(fastest, 0.5);
    p99 = sortedAt(fastest, 0.99);
    worst = fastest.back();
    passSpread = highestMedian / lowestMedian;
  }
  state.counters["median_ns"] = median;
  state.counters["p99_ns"] = p99;
  state.counters["max_ns"] = worst;
  state.counters["p99_over_median"] = p99 / median;
  state.counters["max_over_median"] = worst / median;
  state.counters["pass_median_spread"] = passSpread;
}

// The engines whose blocks ran at one of two speeds.
const bool spreadRegistered = [] {
  for (unsigned int type : {FX_RINGMODULATOR, FX_REVERB}) {
    const std::string name = std::string("EngineBlocks/") + fxinfo[type].name;
    benchmark::RegisterBenchmark(name.c_str(), engineBlockSpread, type)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// The Flanger's delays swept the way Calf's Flanger sweeps its own by default: a sine between
// its shortest delay and 2 ms above it at 0.1 Hz, the right side a quarter turn ahead. Ours
// starts at 1 ms, so the sweep runs from 1 to 3 ms (a delay parameter v gives 19 v^2 + 1 ms).
void sweepFlangerDelays(EngineBench& bench, size_t block) {
  constexpr double kTwoPi = 6.283185307179586;
  const double phase = kTwoPi * 0.1 * static_cast<double>(block * kEngineBlock) / kEngineRate;
  auto parameter = [](double ms) { return static_cast<float>(std::sqrt((ms - 1.0) / 19.0)); };
  bench.setParameter(OTFlangerT::kDelayLeft, parameter(2.0 + std::sin(phase)));
  bench.setParameter(OTFlangerT::kDelayRight, parameter(2.0 + std::sin(phase + 0.25 * kTwoPi)));
}

const bool enginesRegistered = [] {
  // Every menu type; those the factory does not create yet report "no engine" and are skipped.
  for (unsigned int type : GUILIST) {
    const std::string name = std::string("Engine/") + fxinfo[type].name;
    benchmark::RegisterBenchmark(name.c_str(), engineBlock, type, nullptr);
  }
  benchmark::RegisterBenchmark("Engine/Flanger swept", engineBlock, FX_FLANGER, sweepFlangerDelays);
  return true;
}();

}  // namespace
