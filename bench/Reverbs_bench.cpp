// The two reverbs against outside peers on the same one-minute stereo noise file: sox's
// "reverb" effect and Calf's Reverb run through lv2file, each less its program's copy-only run.
// The counters give CPU seconds per file and ours / peer (below 1: ours costs less).

#include <benchmark/benchmark.h>

#include "OTLib/effects/FXType.h"
#include "PeerBench.h"
#include "support/EngineBench.h"

namespace {

void reverbFile(benchmark::State& state, unsigned int type) {
  EngineBench bench(static_cast<float>(peer::kRate), 120.0);
  if (!bench.create(type)) {
    state.SkipWithError("no engine");
    return;
  }
  bench.switchOn();
  peer::compare(state, bench, {peer::sox("sox", {"reverb", "50", "50", "100"}), peer::calf("calf", "Reverb")});
}

BENCHMARK_CAPTURE(reverbFile, Reverb, FX_REVERB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(reverbFile, FreezeVerb, FX_FREEZEVERB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
