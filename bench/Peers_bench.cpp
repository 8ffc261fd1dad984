// The engines that have an outside peer beside the reverbs and filters, on the same minute
// of stereo noise: Pattern Delay against sox's echo and Calf's VintageDelay, Reverse Delay
// against Calf's ReverseDelay, Guitar Amp against sox's overdrive and Calf's Saturator,
// Vocodizer against Calf's Vocoder (the left channel as its modulator), and Ringmodulator
// against Calf's Ring Modulator, by the methods PeerBench.h lists. The counters give CPU
// seconds per file and ours / peer (below 1: ours costs less). The Calf/<plug-in> entries give
// a Calf peer's in-process figure on its own, in ns per 64-frame block (for bench/peer_ratio.py).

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

void calfInProcess(benchmark::State& state, const std::string& plugin) {
#if defined(PLEXIMA_HAVE_LILV)
  peer::InProcess figures;
  for (auto _ : state) figures = peer::inProcessFigures(peer::calf("calf", plugin));
  if (figures.net.seconds == peer::kAbsent) {
    state.SkipWithError("lilv cannot load the plug-in");
    return;
  }
  const double blocks = static_cast<double>(peer::testFile().left.size() / peer::kBlock);
  state.counters["ns_per_block"] = figures.net.seconds > 0.0 ? figures.net.seconds / blocks * 1e9 : 0.0;
  state.counters["iqr"] = figures.net.iqr;
  state.counters["gross_ns_per_block"] = figures.gross.seconds / blocks * 1e9;
  state.counters["bypassed_ns_per_block"] = figures.bypassed.seconds / blocks * 1e9;
  state.SetLabel("lilv in-process, 64-frame blocks, less a bypassed plug-in");
#else
  for (auto _ : state) {
  }
  state.SkipWithError("built without lilv");
#endif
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
      {"Reverse Delay", FX_REVERSE_DELAY, {peer::calf("calf", "ReverseDelay")}},
      {"Guitar Amp", FX_GUITAR_AMP, {peer::sox("sox", {"overdrive", "20"}), peer::calf("calf", "Saturator")}},
      {"Vocodizer", FX_VOCODIZER, {peer::calf("calf", "Vocoder", {"-c", "1:in_l", "-c", "2:in_r", "-c", "1:sidechain"})}},
      {"Ringmodulator", FX_RINGMODULATOR, {peer::calf("calf", "RingModulator")}},
  };
  for (const Entry& e : entries)
    benchmark::RegisterBenchmark((std::string("Peers/") + e.name).c_str(), peerEngineFile, e.type, e.peers)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const char* plugin : {"Filter", "Flanger", "Phaser", "MultiChorus", "Reverb", "VintageDelay", "ReverseDelay",
                             "RingModulator", "Saturator", "Equalizer5Band", "Compressor", "Crusher", "Vinyl"})
    benchmark::RegisterBenchmark((std::string("Calf/") + plugin).c_str(), calfInProcess, std::string(plugin))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
