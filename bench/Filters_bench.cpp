// The filter engines (Filter, Vowel Filter, Filter Pattern, Phaser, Flanger) on the same minute
// of stereo noise as their closest outside peers: sox's lowpass, bandpass, phaser and
// flanger, and Calf's Filter and Flanger through lv2file, each less its program's copy-only
// run. Each engine is driven like a slot (one control tick per 64-sample block); the counters
// give CPU seconds per file and ours / peer (below 1: ours costs less). Engines without a peer
// give their own figure only.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "PeerBench.h"
#include "support/EngineBench.h"

namespace {

struct Engine {
  const char* name;
  unsigned int type;
  int attribute0;
  std::vector<peer::Peer> peers;
};

void engineFile(benchmark::State& state, const Engine& engine) {
  EngineBench bench(static_cast<float>(peer::kRate), 120.0);
  if (!bench.create(engine.type)) {
    state.SkipWithError("no engine");
    return;
  }
  bench.effect()->setAttribute(0, engine.attribute0);
  for (unsigned int i = 0; i < 4; ++i) bench.setParameter(i, 0.6f);
  bench.setSubBlockSizes({64});
  bench.switchOn();
  peer::compare(state, bench, engine.peers);
}

const bool filtersRegistered = [] {
  static const std::vector<Engine> engines = {
      {"Filter/Lowpass", FX_FILTER, 2, {peer::sox("sox", {"lowpass", "2000"}), peer::calf("calf", "Filter")}},
      {"Filter/24dB LP", FX_FILTER, 8, {peer::sox("sox", {"lowpass", "2000", "lowpass", "2000"})}},
      {"Filter/24dB BP", FX_FILTER, 11, {peer::sox("sox", {"bandpass", "2000", "1q"})}},
      {"Filter/Comb", FX_FILTER, 3, {}},
      {"Vowel Filter/Bandpass", FX_VOWEL_FILTER, 2, {}},
      {"Vowel Filter/Comp", FX_VOWEL_FILTER, 3, {}},
      {"Filter Pattern/Var1", FX_FILTER_PATTERN, 0, {}},
      {"Phaser/3 Stages", FX_PHASER, 0, {peer::sox("sox", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"})}},
      {"Phaser/8 Stages", FX_PHASER, 5, {}},
      {"Flanger", FX_FLANGER, 0, {peer::sox("sox", {"flanger"}), peer::calf("calf", "Flanger")}},
  };
  for (const Engine& e : engines)
    benchmark::RegisterBenchmark((std::string("Filters/") + e.name).c_str(), engineFile, e)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
