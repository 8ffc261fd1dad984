// The legacy engines driven as a library owner drives them (setdrywet, clock per tick,
// blockprocess): the cost of one 64-sample stereo block at 48 kHz, nanoseconds per stereo frame
// and the real-time factor, one entry per class. Engines with a peer also process the peer
// suites' minute of stereo noise beside sox (chorus, flanger, phaser, echo, echos, lowpass,
// equalizer, compand, reverb, overdrive) and Calf (MultiChorus, Flanger, Phaser, Filter,
// VintageDelay, Equalizer5Band, Compressor, Reverb, EnvelopeFilter, Saturator, Crusher,
// ReverseDelay, Vinyl) through lv2file, each peer less its program's copy-only run; the counters
// give CPU seconds per file and ours / peer (below 1: ours costs less). The reverbs and the
// resonant body also time a minute of tail after an impulse (entries ending in "/tail").
// ns_per_frame is an inverted rate, which Google Benchmark prints with an "s" suffix;
// realtime_x is audio seconds per second of processing (printed "/s").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "PeerBench.h"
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
  // What one instance holds: the object and every block it entered in the memory manager.
  double held = static_cast<double>(entry->objectSize);
  for (const auto& e : bench.memory().entries) held += static_cast<double>(e.bytes);
  state.counters["bytes_held"] = held;
}

// A legacy engine on the peer suites' file at its rate, beside its peers.
void LegacyPeers(benchmark::State& state, const legacy::EngineEntry* entry, const std::vector<peer::Peer>& peers)
{
  LegacyBench::Options options;
  options.sampleRate = static_cast<float>(peer::kRate);
  LegacyBench bench(options);
  start(bench, *entry);
  peer::compare(
      state, [&bench](std::size_t, float* left, float* right, std::size_t frames) { bench.process(left, right, frames); },
      [](std::size_t, float*, float*, std::size_t) {}, peers);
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
  const peer::Peer calfDelay = peer::calf("calf_vintagedelay", "VintageDelay");
  const peer::Peer soxReverb = peer::sox("sox_reverb", {"reverb", "50", "50", "100"});
  const peer::Peer calfReverb = peer::calf("calf_reverb", "Reverb");
  const peer::Peer calfEq = peer::calf("calf_equalizer5band", "Equalizer5Band");
  const peer::Peer soxCompand = peer::sox("sox_compand", {"compand", "0.01,0.2", "-60,-60,-20,-20,0,-10", "5"});
  const peer::Peer calfCompressor = peer::calf("calf_compressor", "Compressor");
  const peer::Peer soxOverdrive = peer::sox("sox_overdrive", {"overdrive", "20"});
  const peer::Peer calfSaturator = peer::calf("calf_saturator", "Saturator");
  const peer::Peer calfCrusher = peer::calf("calf_crusher", "Crusher");
  const peer::Peer calfReverse = peer::calf("calf_reversedelay", "ReverseDelay");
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
      // The sidechains are left unused by default; lv2file still wants every audio port connected.
      {"OTAutoWah", {peer::calf("calf_envelopefilter", "EnvelopeFilter",
                                {"-c", "1:in_l", "-c", "2:in_r", "-c", "1:sidechain", "-c", "2:sidechain2"})}},
      // Tempo delays.
      {"OTDynPitchDelay", {peer::sox("sox_echo", {"echo", "0.8", "0.9", "46", "0.37"}), calfDelay}},
      {"OTIcebergDelay", {peer::sox("sox_echo", {"echo", "0.8", "0.9", "145", "0.6"}), calfDelay}},
      {"OTGrooveDelay", {peer::sox("sox_echos", {"echos", "0.8", "0.7", "250", "0.5", "333", "0.3"}), calfDelay}},
      {"OTOxaDelay", {peer::sox("sox_echos", {"echos", "0.8", "0.7", "62", "0.6", "125", "0.4"}), calfDelay}},
      {"OTFilterDelayPell", {peer::sox("sox_echo", {"echo", "0.8", "0.9", "250", "0.6"}), calfDelay}},
      {"OTDoubleDelay", {peer::sox("sox_echos", {"echos", "0.8", "0.7", "375", "0.5", "250", "0.5"}), calfDelay}},
      {"OTLevelDelay", {peer::sox("sox_echos", {"echos", "0.8", "0.7", "375", "0.3", "376", "0.3"}), calfDelay}},
      {"OTDelay16", {peer::sox("sox_echos", {"echos", "0.8", "0.7", "1125", "0.6", "1125", "0.4"}), calfDelay}},
      {"OTPitchDelay", {peer::sox("sox_echo", {"echo", "0.8", "0.9", "62", "0.7"}), calfDelay}},
      // Reverbs.
      {"RevTavrelEco", {soxReverb, calfReverb}},
      {"RevTavrelEcoShot", {soxReverb, calfReverb}},
      {"OTReverb", {soxReverb, calfReverb}},
      {"OTReverb2", {soxReverb, calfReverb}},
      {"OTOctaverb", {soxReverb, calfReverb}},
      {"OTSpringTime", {soxReverb, calfReverb}},
      {"OTPianoverb", {soxReverb, calfReverb}},
      {"OTSpringReverb", {soxReverb, calfReverb}},
      {"OTWhiteVerb", {soxReverb, calfReverb}},
      {"OTDrumverb", {soxReverb, calfReverb}},
      {"OTOxaVerb", {soxReverb, calfReverb}},
      // Tone, filters, equalisers and compressors.
      {"OTTone", {peer::sox("sox_lowpass", {"lowpass", "1160"}), calfFilter}},
      {"OT3StateFilter", {soxLowpass, calfFilter}},
      {"OTEQ", {peer::sox("sox_equalizer", {"equalizer", "525", "1o", "3", "equalizer", "1050", "1o", "-3"}), calfEq}},
      {"OTEZQ2", {peer::sox("sox_equalizer", {"equalizer", "400", "2o", "6", "equalizer", "3000", "2o", "-3"}), calfEq}},
      {"OTStereoFilter", {soxLowpass, calfFilter}},
      {"OTFollowFilter", {soxLowpass, calfFilter}},
      {"OTCompMax", {soxCompand, calfCompressor}},
      {"OTTCompMax", {soxCompand, calfCompressor}},
      // Amps, lo-fi and bit crushers.
      {"OTAmp", {soxOverdrive, calfSaturator}},
      {"OTMetalAmp", {soxOverdrive, calfSaturator}},
      {"OTModelAmpA", {soxOverdrive, calfSaturator}},
      {"OTBitCrushPell", {calfCrusher}},
      {"OTBitCrushPell2", {calfCrusher}},
      {"OTLofi", {calfCrusher}},
      {"OTLofizer", {calfCrusher}},
      // Synced buffer effects.
      {"OTPitchDelayPlexima", {calfDelay}},
      {"OTReverseDelayPlexima", {calfReverse}},
      {"OTReverserX", {calfReverse}},
      {"OTReverserX2", {calfReverse}},
      {"OTVinyl", {peer::calf("calf_vinyl", "Vinyl")}},
  };
  return list;
}

// An impulse, then a minute of silence at 48 kHz in 64-sample blocks with flush-to-zero set
// as the plug-in's processing does: the cost per block of the first and of the last second of
// the tail, and their ratio (about 1 when decaying states cost nothing extra).
void LegacyTail(benchmark::State& state, const legacy::EngineEntry* entry)
{
  const int perSecond = static_cast<int>(kLegacyRate) / kLegacyBlock;
  double first = 0.0, last = 0.0;
  for (auto _ : state) {
    LegacyBench bench(at48k());
    start(bench, *entry);
    std::vector<float> l(kLegacyBlock, 0.0f), r(kLegacyBlock, 0.0f);
    l[0] = r[0] = 1.0f;
    first = last = 0.0;
    for (int block = 0; block < 60 * perSecond; ++block) {
      const auto t0 = std::chrono::steady_clock::now();
      bench.process(l.data(), r.data(), kLegacyBlock);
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

// The delay-network and periphery reverbs and the resonant body, whose tails decay toward subnormal numbers.
const char* const kTailEngines[] = {"RevTavrelEco", "RevTavrelEcoShot", "OTReverb",    "OTReverb2",
                                    "OTOctaverb",   "OTCorpus",         "OTSpringTime", "OTPianoverb",
                                    "OTSpringReverb", "OTWhiteVerb", "OTDrumverb", "OTOxaVerb"};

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
  for (const char* name : kTailEngines)
    if (const legacy::EngineEntry* e = legacy::find(name))
      benchmark::RegisterBenchmark((std::string(name) + "/tail").c_str(), LegacyTail, e)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
