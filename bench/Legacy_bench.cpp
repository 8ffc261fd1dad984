// The legacy engines driven as a library owner drives them (setdrywet, clock per tick,
// blockprocess): the cost of one 64-sample stereo block at 48 kHz, nanoseconds per stereo frame
// and the real-time factor, one entry per class. The choruses, flangers, phasers, the delay,
// the analog ladder and the YAX filters also process the peer suites' minute of stereo noise
// beside sox's chorus, flanger, phaser, echo and lowpass and Calf's MultiChorus, Flanger, Phaser
// and Filter through lv2file, each peer less its program's copy-only run; the counters give
// CPU seconds per file and ours / peer (below 1: ours costs less).
// ns_per_frame is an inverted rate, which Google Benchmark prints with an "s" suffix;
// realtime_x is audio seconds per second of processing (printed "/s").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "PeerBench.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

constexpr int kBlock = 64;
constexpr float kRate = 48000.0f;

LegacyBench::Options at48k()
{
  LegacyBench::Options options;
  options.sampleRate = kRate;
  return options;
}

void start(LegacyBench& bench, const legacy::EngineEntry& entry)
{
  OTEffect& fx = bench.create(entry, 0.7f);
  for (unsigned int i = 0; i < entry.numParams; ++i) bench.setParameter(i, 0.5f);
  fx.prepare();
}

void LegacyBlock(benchmark::State& state, const legacy::EngineEntry* entry)
{
  LegacyBench bench(at48k());
  start(bench, *entry);
  static const std::vector<float> in = signals::noise(kBlock * 256, 0.5);
  std::vector<float> l(kBlock), r(kBlock);
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t at = (k++ % 256) * kBlock;
    std::copy_n(in.begin() + static_cast<long>(at), kBlock, l.begin());
    std::copy_n(in.begin() + static_cast<long>(at), kBlock, r.begin());
    bench.process(l.data(), r.data(), kBlock);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  const double frames = static_cast<double>(state.iterations()) * kBlock;
  state.counters["ns_per_frame"] = benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_x"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// A legacy engine on the peer suites' file at its rate, beside its peers.
void LegacyPeers(benchmark::State& state, const legacy::EngineEntry* entry, const std::vector<peer::Peer>& peers)
{
  LegacyBench::Options options;
  options.sampleRate = static_cast<float>(peer::kRate);
  LegacyBench bench(options);
  start(bench, *entry);
  peer::compare(state, [&bench](float* left, float* right, std::size_t frames) { bench.process(left, right, frames); },
                peers);
  if (bench.audioAllocations() != 0)
    state.SkipWithError((std::to_string(bench.audioAllocations()) + " allocations on the audio thread").c_str());
}

struct Peers {
  const char* engine;
  std::vector<peer::Peer> peers;
};

const std::vector<Peers>& peerList()
{
  const peer::Peer soxChorus = peer::sox("sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"});
  const peer::Peer soxFlanger = peer::sox("sox_flanger", {"flanger"});
  const peer::Peer soxPhaser = peer::sox("sox_phaser", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"});
  const peer::Peer soxLowpass = peer::sox("sox_lowpass", {"lowpass", "2000"});
  const peer::Peer calfChorus = peer::calf("calf_multichorus", "MultiChorus");
  const peer::Peer calfFlanger = peer::calf("calf_flanger", "Flanger");
  const peer::Peer calfPhaser = peer::calf("calf_phaser", "Phaser");
  const peer::Peer calfFilter = peer::calf("calf_filter", "Filter");
  static const std::vector<Peers> list = {
      {"OTChorus", {soxChorus, calfChorus}},
      {"OTFlanger", {soxFlanger, calfFlanger}},
      {"OTPhaser", {soxPhaser, calfPhaser}},
      {"OTDelay", {peer::sox("sox_echo", {"echo", "0.8", "0.9", "500", "0.3"})}},
      {"OTAnalogFilter", {soxLowpass, calfFilter}},
      {"OTYAXFilter", {soxLowpass, calfFilter}},
      {"OTYAXClassic", {soxLowpass, calfFilter}},
      {"OTFlangerPell", {soxFlanger, calfFlanger}},
      {"OTChorusPell", {soxChorus, calfChorus}},
      {"OTChorusPell2", {soxChorus, calfChorus}},
      {"OTStereoFlanger", {soxFlanger, calfFlanger}},
      {"OTPhaser2", {soxPhaser, calfPhaser}},
      {"OTStereoPhaser", {soxPhaser, calfPhaser}},
      {"OTShepherdPhaser", {soxPhaser, calfPhaser}},
      {"OTChorusX", {soxChorus, calfChorus}},
      {"OTChorusXStereo", {soxChorus, calfChorus}},
      {"OTChorusYStereo", {soxChorus, calfChorus}},
  };
  return list;
}

const bool registered = [] {
  for (const legacy::EngineEntry& e : legacy::engines())
    benchmark::RegisterBenchmark(e.className, LegacyBlock, &e);
  for (const Peers& p : peerList()) {
    const legacy::EngineEntry* entry = legacy::find(p.engine);
    if (entry != nullptr)
      benchmark::RegisterBenchmark((std::string(p.engine) + "/peers").c_str(), LegacyPeers, entry, p.peers)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
