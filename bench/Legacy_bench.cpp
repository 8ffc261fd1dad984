// The legacy engines driven as a library owner drives them (setdrywet, clock per tick,
// blockprocess): the cost of one 64-sample stereo block at 48 kHz, nanoseconds per stereo frame
// and the real-time factor, one entry per class. The chorus, flanger, phaser, delay, analog
// ladder, YAX filters and the reverbs also process the ten-second peer file and compare with
// sox's chorus, flanger, phaser, echo, lowpass and reverb and Calf's MultiChorus, Flanger,
// Phaser, Filter and Reverb through lv2file (process start and file input and output included in
// the peers' times); the ratio is peer / ours (above 1: ours is faster). The reverbs and the
// resonant body also time a minute of tail after an impulse (entries ending in "/tail").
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
  // What one instance holds: the object and every block it entered in the memory manager.
  double held = static_cast<double>(entry->objectSize);
  for (const auto& e : bench.memory().entries) held += static_cast<double>(e.bytes);
  state.counters["bytes_held"] = held;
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
      // Tempo delays.
      {"OTDynPitchDelay", "sox_echo", {"echo", "0.8", "0.9", "46", "0.37"}, false},
      {"OTDynPitchDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTIcebergDelay", "sox_echo", {"echo", "0.8", "0.9", "145", "0.6"}, false},
      {"OTIcebergDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTGrooveDelay", "sox_echos", {"echos", "0.8", "0.7", "250", "0.5", "333", "0.3"}, false},
      {"OTGrooveDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTOxaDelay", "sox_echos", {"echos", "0.8", "0.7", "62", "0.6", "125", "0.4"}, false},
      {"OTOxaDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTFilterDelayPell", "sox_echo", {"echo", "0.8", "0.9", "250", "0.6"}, false},
      {"OTFilterDelayPell", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTDoubleDelay", "sox_echos", {"echos", "0.8", "0.7", "375", "0.5", "250", "0.5"}, false},
      {"OTDoubleDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTLevelDelay", "sox_echos", {"echos", "0.8", "0.7", "375", "0.3", "376", "0.3"}, false},
      {"OTLevelDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTDelay16", "sox_echos", {"echos", "0.8", "0.7", "1125", "0.6", "1125", "0.4"}, false},
      {"OTDelay16", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"OTPitchDelay", "sox_echo", {"echo", "0.8", "0.9", "62", "0.7"}, false},
      {"OTPitchDelay", "calf_vintagedelay", {"http://calf.sourceforge.net/plugins/VintageDelay"}, true},
      {"RevTavrelEco", "sox_reverb", {"reverb", "50", "50", "100"}, false},
      {"RevTavrelEco", "calf_reverb", {"http://calf.sourceforge.net/plugins/Reverb"}, true},
      {"RevTavrelEcoShot", "sox_reverb", {"reverb", "50", "50", "100"}, false},
      {"RevTavrelEcoShot", "calf_reverb", {"http://calf.sourceforge.net/plugins/Reverb"}, true},
      {"OTReverb", "sox_reverb", {"reverb", "50", "50", "100"}, false},
      {"OTReverb", "calf_reverb", {"http://calf.sourceforge.net/plugins/Reverb"}, true},
      {"OTReverb2", "sox_reverb", {"reverb", "50", "50", "100"}, false},
      {"OTReverb2", "calf_reverb", {"http://calf.sourceforge.net/plugins/Reverb"}, true},
      {"OTOctaverb", "sox_reverb", {"reverb", "50", "50", "100"}, false},
      {"OTOctaverb", "calf_reverb", {"http://calf.sourceforge.net/plugins/Reverb"}, true},
  };
  return list;
}

// An impulse, then a minute of silence at 48 kHz in 64-sample blocks with flush-to-zero set
// as the plug-in's processing does: the cost per block of the first and of the last second of
// the tail, and their ratio (about 1 when decaying states cost nothing extra).
void LegacyTail(benchmark::State& state, const legacy::EngineEntry* entry)
{
  const int perSecond = static_cast<int>(kRate) / kBlock;
  double first = 0.0, last = 0.0;
  for (auto _ : state) {
    LegacyBench bench(at48k());
    start(bench, *entry);
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    l[0] = r[0] = 1.0f;
    first = last = 0.0;
    for (int block = 0; block < 60 * perSecond; ++block) {
      const auto t0 = std::chrono::steady_clock::now();
      bench.process(l.data(), r.data(), kBlock);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (block < perSecond) first += s;
      if (block >= 59 * perSecond) last += s;
      std::fill(l.begin(), l.end(), 0.0f);
      std::fill(r.begin(), r.end(), 0.0f);
    }
  }
  state.counters["first_s_ns_per_block"] = first / perSecond * 1e9;
  state.counters["last_s_ns_per_block"] = last / perSecond * 1e9;
  state.counters["last_over_first"] = first > 0.0 ? last / first : 0.0;
}

// The delay-network reverbs and the resonant body, whose tails decay toward subnormal numbers.
const char* const kTailEngines[] = {"RevTavrelEco", "RevTavrelEcoShot", "OTReverb", "OTReverb2", "OTOctaverb", "OTCorpus"};

// The periphery reverbs, each beside the same two reverb peers and with its tail entry.
const char* const kPeripheryReverbs[] = {"OTSpringTime", "OTPianoverb", "OTSpringReverb", "OTWhiteVerb"};

const std::vector<Peer>& peripheryPeers()
{
  static const std::vector<Peer> list = [] {
    std::vector<Peer> out;
    for (const char* name : kPeripheryReverbs) {
      out.push_back({name, "sox_reverb", {"reverb", "50", "50", "100"}, false});
      out.push_back({name, "calf_reverb", {"http://calf.sourceforge.net/plugins/Reverb"}, true});
    }
    return out;
  }();
  return list;
}

const bool registered = [] {
  for (const legacy::EngineEntry& e : legacy::engines())
    benchmark::RegisterBenchmark(e.className, LegacyBlock, &e);
  for (const Peer& p : peers())
    benchmark::RegisterBenchmark((std::string(p.engine) + "/peer/" + p.label).c_str(), LegacyPeer, &p)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  for (const char* name : kTailEngines)
    if (const legacy::EngineEntry* e = legacy::find(name))
      benchmark::RegisterBenchmark((std::string(name) + "/tail").c_str(), LegacyTail, e)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  for (const Peer& p : peripheryPeers())
    benchmark::RegisterBenchmark((std::string(p.engine) + "/peer/" + p.label).c_str(), LegacyPeer, &p)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  for (const char* name : kPeripheryReverbs)
    if (const legacy::EngineEntry* e = legacy::find(name))
      benchmark::RegisterBenchmark((std::string(name) + "/tail").c_str(), LegacyTail, e)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
