// The filter engines (Filter, Vowel Filter, Filter Pattern, Phaser, Flanger) on the same minute
// of stereo noise as their closest outside peers: sox's lowpass, bandpass, phaser and
// flanger, and Calf's Filter, Phaser and Flanger (through lv2file and in-process), by the
// methods PeerBench.h lists. Each engine is driven like a slot (one control tick per 64-sample
// block); the counters give CPU seconds per file and ours / peer (below 1: ours costs less).
// The peers' modulation moves their delay or filters all the time: the "/swept" entries move
// ours the same way, block by block. Engines without a peer give their own figure only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
  peer::Sweep sweep = {};
};

double blockSeconds(size_t block) { return static_cast<double>(block * peer::kBlock) / peer::kRate; }

// Calf Flanger's default modulation: a 0.1 Hz sine taking the delay from 0.5 to 2.5 ms, the
// right channel 90 degrees ahead. Our delay knob gives 19 v^2 + 1 ms, so below 1 ms ours holds
// at its shortest. The sine runs as a modulator in a plug-in runs it, a phasor turned by the same
// angle each block (its sine the left side, its cosine the right); it starts again from the
// block's phase whenever the blocks do not follow one another.
class CalfFlangerSweep {
 public:
  void operator()(size_t block, const peer::ParameterSetter& set) {
    if (block != next_) {
      const double phase = kTurn * blockSeconds(block);
      sine_ = std::sin(phase);
      cosine_ = std::cos(phase);
    }
    next_ = block + 1;
    const auto parameter = [](double ms) { return static_cast<float>(std::sqrt(std::max(ms - 1.0, 0.0) / 19.0)); };
    set(0, parameter(1.5 + sine_));
    set(1, parameter(1.5 + cosine_));
    const double sine = sine_ * kStepCos + cosine_ * kStepSin;
    cosine_ = cosine_ * kStepCos - sine_ * kStepSin;
    sine_ = sine;
  }

 private:
  static constexpr double kTurn = 2.0 * M_PI * 0.1;  // radians per second
  static inline const double kStepCos = std::cos(kTurn * blockSeconds(1));
  static inline const double kStepSin = std::sin(kTurn * blockSeconds(1));
  size_t next_ = static_cast<size_t>(-1);
  double sine_ = 0.0, cosine_ = 1.0;
};

// sox phaser's modulation (-t, speed 0.5): a 0.5 Hz triangle, here across the whole Phase range.
void sweepLikeSoxPhaser(size_t block, const peer::ParameterSetter& set) {
  const double cycle = std::fmod(0.5 * blockSeconds(block), 1.0);
  set(0, static_cast<float>(cycle < 0.5 ? 2.0 * cycle : 2.0 - 2.0 * cycle));
}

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
  peer::compare(state, bench, engine.peers, engine.sweep);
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
      {"Phaser/3 Stages/swept", FX_PHASER, 0,
       {peer::sox("sox", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}), peer::calf("calf", "Phaser")},
       sweepLikeSoxPhaser},
      {"Phaser/8 Stages", FX_PHASER, 5, {}},
      {"Flanger", FX_FLANGER, 0, {peer::sox("sox", {"flanger"}), peer::calf("calf", "Flanger")}},
      {"Flanger/swept", FX_FLANGER, 0, {peer::sox("sox", {"flanger"}), peer::calf("calf", "Flanger")},
       CalfFlangerSweep{}},
  };
  for (const Engine& e : engines)
    benchmark::RegisterBenchmark((std::string("Filters/") + e.name).c_str(), engineFile, e)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
