// Cost of the shared DSP blocks per control period of 64 samples.

#include <benchmark/benchmark.h>

#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/dsp/OTETOASSE.h"
#include "OTLib/dsp/OTSmallFilterSSE.h"
#include "support/Signals.h"

namespace {

constexpr int kDspBlock = 64;

// One control tick with a moving cut-off (so the glide and the coefficient lookup run), then
// one stereo block. range(0) is the filter mode. With scalarPair, the block runs as two mono
// blocks, one per channel: the work of the per-channel scalar loop the stereo pass replaced,
// for the before/after figure (the cost only; the channels share one state here).
void directFilterBlock(benchmark::State& state, bool scalarPair) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  info.setCRate(kDspBlock);
  OTDirectFilter filter(info);
  const int mode = static_cast<int>(state.range(0));
  filter.prepare(mode, 0.5f, 0.6f);
  const std::vector<float> source = signals::noise(kDspBlock, 0.5);
  std::vector<float> left(kDspBlock), right(kDspBlock);
  float sweep = 0.3f;
  for (auto _ : state) {
    left = source;
    right = source;
    sweep = sweep > 0.7f ? 0.3f : sweep + 0.001f;
    filter.clock(mode, sweep, 0.6f, kDspBlock);
    if (scalarPair) {
      filter.blockprocessRealMono(left.data(), kDspBlock);
      filter.blockprocessRealMono(right.data(), kDspBlock);
    } else {
      filter.blockprocessReal(left.data(), right.data(), kDspBlock);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  state.SetItemsProcessed(state.iterations() * kDspBlock);
}
BENCHMARK_CAPTURE(directFilterBlock, BM_DirectFilterBlock64, false)->DenseRange(0, 4)->ArgName("mode");
BENCHMARK_CAPTURE(directFilterBlock, BM_DirectFilterScalarPair64, true)->DenseRange(0, 4)->ArgName("mode");

// 64 samples through a 32-lane bank with its frequency ramp, as a spectral filter runs it.
void BM_SimdBankBlock64(benchmark::State& state) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  info.setCRate(kDspBlock);
  OTSmallFilterSSE<32> bank;
  OTETOASSE<32> ramp(info);
  for (int i = 0; i < 32; ++i) {
    bank.q[i] = 0.25f;
    ramp.target[i] = 0.02f + 0.015f * static_cast<float>(i);
  }
  ramp.reset();
  const std::vector<float> source = signals::noise(kDspBlock, 0.5);
  alignas(16) float io[32];
  float acc = 0.0f;
  int tick = 0;
  for (auto _ : state) {
    ramp.target[0] = (++tick & 1) ? 0.03f : 0.02f;
    ramp.clock();
    for (int n = 0; n < kDspBlock; ++n) {
      ramp.process();
      for (int i = 0; i < 32; ++i) {
        bank.f[i] = ramp.current[i];
        io[i] = source[n];
      }
      bank.processInput(io);
      acc += io[n & 31];
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kDspBlock);
}
BENCHMARK(BM_SimdBankBlock64);

}  // namespace
