// The legacy engines driven as a library owner drives them (setdrywet, clock per tick,
// blockprocess): the cost of one 64-sample stereo block at 48 kHz, nanoseconds per stereo frame
// and the real-time factor, one entry per class. The chorus, flanger, phaser, delay, analog
// ladder and YAX filters also process the ten-second peer file and compare with sox's chorus,
// flanger, phaser, echo and lowpass and Calf's MultiChorus, Flanger, Phaser and Filter through
// lv2file (process start and file input and output included in the peers' times); the ratio is
// peer / ours (above 1: ours is faster).
// ns_per_frame is an inverted rate, which Google Benchmark prints with an "s" suffix;
// realtime_x is audio seconds per second of processing (printed "/s").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "LegacyPeers.h"
#include "OTLib/effects/OTEffect.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

constexpr int kLegacyBlock = 64;
constexpr float kLegacyRate = 48000.0f;

LegacyBench::Options at48k()
{
  LegacyBench::Options options;
  options.sampleRate = kLegacyRate;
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
  static const std::vector<float> in = signals::noise(kLegacyBlock * 256, 0.5);
  std::vector<float> l(kLegacyBlock), r(kLegacyBlock);
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t at = (k++ % 256) * kLegacyBlock;
    std::copy_n(in.begin() + static_cast<long>(at), kLegacyBlock, l.begin());
    std::copy_n(in.begin() + static_cast<long>(at), kLegacyBlock, r.begin());
    bench.process(l.data(), r.data(), kLegacyBlock);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  const double frames = static_cast<double>(state.iterations()) * kLegacyBlock;
  state.counters["ns_per_frame"] = benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_x"] = benchmark::Counter(frames / kLegacyRate, benchmark::Counter::kIsRate);
}

// Our engine on the whole peer file, in seconds (best of three).
double oursOnFile(const legacy::EngineEntry& entry)
{
  const legacy_peers::PeerFile& file = legacy_peers::peerFile();
  double best = -1.0;
  for (int k = 0; k < 3; ++k) {
    LegacyBench::Options options;
    options.sampleRate = static_cast<float>(file.rate);
    LegacyBench bench(options);
    start(bench, entry);
    std::vector<float> l = file.left, r = file.right;
    const auto t0 = std::chrono::steady_clock::now();
    bench.process(l, r);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(l.data());
    if (best < 0.0 || s < best) best = s;
  }
  return best;
}

struct Peer {
  const char* engine;
  const char* label;
  std::vector<std::string> args;  // after the program name and files, see peerArgs
  bool lv2;
};

std::vector<std::string> peerArgs(const Peer& p)
{
  const legacy_peers::PeerFile& file = legacy_peers::peerFile();
  const std::string out = legacy_peers::outputPath(p.label);
  std::vector<std::string> args;
  if (p.lv2) {
    args = {"lv2file", "-i", file.input, "-o", out};
  } else {
    args = {"sox", file.input, out};
  }
  args.insert(args.end(), p.args.begin(), p.args.end());
  return args;
}

void LegacyPeer(benchmark::State& state, const Peer* peer)
{
  const legacy::EngineEntry* entry = legacy::find(peer->engine);
  if (legacy_peers::peerFile().dir.empty() || entry == nullptr) {
    state.SkipWithError("no peer file");
    return;
  }
  const double theirs = legacy_peers::peerSeconds(peerArgs(*peer));
  if (theirs < 0.0) {
    state.SkipWithError((std::string(peer->label) + " not installed").c_str());
    return;
  }
  double ours = 0.0;
  for (auto _ : state) ours = oursOnFile(*entry);
  state.counters["ours_s"] = ours;
  state.counters["peer_s"] = theirs;
  state.counters["peer_over_ours"] = ours > 0.0 ? theirs / ours : 0.0;
}

const std::vector<Peer>& peers()
{
  static const std::vector<Peer> list = {
      {"OTChorus", "sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"}, false},
      {"OTFlanger", "sox_flanger", {"flanger"}, false},
      {"OTPhaser", "sox_phaser", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}, false},
      {"OTDelay", "sox_echo", {"echo", "0.8", "0.9", "500", "0.3"}, false},
      {"OTChorus", "calf_multichorus", {"http://calf.sourceforge.net/plugins/MultiChorus"}, true},
      {"OTFlanger", "calf_flanger", {"http://calf.sourceforge.net/plugins/Flanger"}, true},
      {"OTPhaser", "calf_phaser", {"http://calf.sourceforge.net/plugins/Phaser"}, true},
      {"OTAnalogFilter", "sox_lowpass", {"lowpass", "2000"}, false},
      {"OTAnalogFilter", "calf_filter", {"http://calf.sourceforge.net/plugins/Filter"}, true},
      {"OTYAXFilter", "sox_lowpass", {"lowpass", "2000"}, false},
      {"OTYAXFilter", "calf_filter", {"http://calf.sourceforge.net/plugins/Filter"}, true},
      {"OTYAXClassic", "sox_lowpass", {"lowpass", "2000"}, false},
      {"OTYAXClassic", "calf_filter", {"http://calf.sourceforge.net/plugins/Filter"}, true},
      {"OTFlangerPell", "sox_flanger", {"flanger"}, false},
      {"OTFlangerPell", "calf_flanger", {"http://calf.sourceforge.net/plugins/Flanger"}, true},
      {"OTChorusPell", "sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"}, false},
      {"OTChorusPell", "calf_multichorus", {"http://calf.sourceforge.net/plugins/MultiChorus"}, true},
      {"OTChorusPell2", "sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"}, false},
      {"OTChorusPell2", "calf_multichorus", {"http://calf.sourceforge.net/plugins/MultiChorus"}, true},
      {"OTStereoFlanger", "sox_flanger", {"flanger"}, false},
      {"OTStereoFlanger", "calf_flanger", {"http://calf.sourceforge.net/plugins/Flanger"}, true},
      {"OTPhaser2", "sox_phaser", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}, false},
      {"OTPhaser2", "calf_phaser", {"http://calf.sourceforge.net/plugins/Phaser"}, true},
      {"OTStereoPhaser", "sox_phaser", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}, false},
      {"OTStereoPhaser", "calf_phaser", {"http://calf.sourceforge.net/plugins/Phaser"}, true},
      {"OTShepherdPhaser", "sox_phaser", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}, false},
      {"OTShepherdPhaser", "calf_phaser", {"http://calf.sourceforge.net/plugins/Phaser"}, true},
      {"OTChorusX", "sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"}, false},
      {"OTChorusX", "calf_multichorus", {"http://calf.sourceforge.net/plugins/MultiChorus"}, true},
      {"OTChorusXStereo", "sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"}, false},
      {"OTChorusXStereo", "calf_multichorus", {"http://calf.sourceforge.net/plugins/MultiChorus"}, true},
      {"OTChorusYStereo", "sox_chorus", {"chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t"}, false},
      {"OTChorusYStereo", "calf_multichorus", {"http://calf.sourceforge.net/plugins/MultiChorus"}, true},
  };
  return list;
}

const bool legacyRegistered = [] {
  for (const legacy::EngineEntry& e : legacy::engines())
    benchmark::RegisterBenchmark(e.className, LegacyBlock, &e);
  for (const Peer& p : peers())
    benchmark::RegisterBenchmark((std::string(p.engine) + "/peer/" + p.label).c_str(), LegacyPeer, &p)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
