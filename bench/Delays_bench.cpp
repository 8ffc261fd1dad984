// The cost of the taps: Pitch Delay (two interpolated, windowed taps per channel with level
// followers) and Pattern Delay (eight taps of two heads each) against a plain single-tap
// stereo delay line on the same input, per 64-sample block driven like a slot.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "HeapCheck.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

constexpr int kDelayBlock = 64;
constexpr float kDelayRate = 44100.0f;

const std::vector<float>& input() {
  static const std::vector<float> in = signals::noise(kDelayBlock * 1024, 0.5);
  return in;
}

// The reference: a stereo ring of one beat read at a fixed delay with feedback, no
// interpolation, no window.
void PlainDelay(benchmark::State& state) {
  const size_t length = 22050, delay = 5512;
  std::vector<float> lineL(length, 0.0f), lineR(length, 0.0f), l(kDelayBlock), r(kDelayBlock);
  size_t w = 0, k = 0;
  for (auto _ : state) {
    std::copy_n(input().begin() + (k % 1024) * kDelayBlock, kDelayBlock, l.begin());
    std::copy_n(input().begin() + (k % 1024) * kDelayBlock, kDelayBlock, r.begin());
    for (int i = 0; i < kDelayBlock; ++i) {
      const size_t rd = w >= delay ? w - delay : w + length - delay;
      const float el = lineL[rd], er = lineR[rd];
      lineL[w] = l[i] + 0.5f * el;
      lineR[w] = r[i] + 0.5f * er;
      l[i] = el;
      r[i] = er;
      if (++w >= length) w = 0;
    }
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    ++k;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDelayBlock);
}
BENCHMARK(PlainDelay);

void EngineDelay(benchmark::State& state, unsigned int type) {
  EngineBench bench(kDelayRate, 120.0);
  if (!bench.create(type)) {
    state.SkipWithError("no engine");
    return;
  }
  bench.setParameter(0, 0.5f);  // "1/16" in Sync
  bench.setParameter(1, 0.5f);
  bench.switchOn();
  std::vector<float> l(kDelayBlock), r(kDelayBlock);
  size_t k = 0;
  for (auto _ : state) {
    std::copy_n(input().begin() + (k % 1024) * kDelayBlock, kDelayBlock, l.begin());
    std::copy_n(input().begin() + (k % 1024) * kDelayBlock, kDelayBlock, r.begin());
    bench.process(l.data(), r.data(), kDelayBlock);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    ++k;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDelayBlock);
  checkAudioHeapCalls(state, bench);
}
BENCHMARK_CAPTURE(EngineDelay, PitchDelay, static_cast<unsigned int>(FX_PITCH_DELAY));
BENCHMARK_CAPTURE(EngineDelay, PatternDelay, static_cast<unsigned int>(FX_PATTERN_DELAY));

}  // namespace
