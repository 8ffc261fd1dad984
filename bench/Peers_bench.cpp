// The engines that have an outside peer beside the reverbs and filters, on the same minute
// of stereo noise: Pattern Delay against sox's echo and Calf's VintageDelay, Guitar Amp
// against sox's overdrive and Calf's Saturator, Vocodizer against Calf's Vocoder (the left
// channel as its modulator), and
// Ringmodulator against Calf's Ring Modulator (peers less their program's copy-only run). The
// counters give CPU seconds per file and ours / peer (below 1: ours costs less).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "PeerBench.h"
#include "support/EngineBench.h"

namespace {

void peerEngineFile(benchmark::State& state, unsigned int type, const std::vector<peer::Peer>& peers) {
  EngineBench bench(static_cast<float>(peer::kRate), 120.0);
  if (!bench.create(type)) {
    state.SkipWithError("no engine");
    return;
  }
  for (unsigned int i = 0; i < 4 && i < bench.effect()->numParams; ++i) bench.setParameter(i, 0.5f);
  bench.switchOn();
  peer::compare(state, bench, peers);
}

const bool peersRegistered = [] {
  struct Entry {
    const char* name;
    unsigned int type;
    std::vector<peer::Peer> peers;
  };
  static const std::vector<Entry> entries = {
      {"Pattern Delay", FX_PATTERN_DELAY,
       {peer::sox("sox", {"echo", "0.8", "0.7", "125", "0.5", "250", "0.3"}), peer::calf("calf", "VintageDelay")}},
      {"Guitar Amp", FX_GUITAR_AMP, {peer::sox("sox", {"overdrive", "20"}), peer::calf("calf", "Saturator")}},
      {"Vocodizer", FX_VOCODIZER, {peer::calf("calf", "Vocoder", {"-c", "1:in_l", "-c", "2:in_r", "-c", "1:sidechain"})}},
      {"Ringmodulator", FX_RINGMODULATOR, {peer::calf("calf", "RingModulator")}},
  };
  for (const Entry& e : entries)
    benchmark::RegisterBenchmark((std::string("Peers/") + e.name).c_str(), peerEngineFile, e.type, e.peers)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
