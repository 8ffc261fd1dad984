#pragma once
// Renders one script through an engine and through its scalar reference (the loop the engine
// ran before its vector form) and measures how far apart they come: both benches see the same
// noise, the same parameter sweeps, attributes, tempo and sample-rate changes and the same
// uneven sub-blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace reference {

// A parameter swept linearly across a segment.
struct Sweep {
  unsigned int index;
  float from;
  float to;
};

struct Segment {
  int blocks;                                   // of 64 samples
  std::vector<Sweep> sweeps;
  std::vector<std::pair<int, int>> attributes;  // set at the segment's start
  double tempo = 0.0;                           // a new tempo at the start, 0 for none
  float rate = 0.0f;                            // a new sample rate at the start, 0 for none
};

// The engine's plain C++ loop, the one processors without a vector unit run, in place of the
// loop the build picked.
template <class Engine>
class Portable : public Engine {
 public:
  using Engine::Engine;
  void blockprocessWet(float* left, float* right, int n) override { this->blockprocessPortable(left, right, n); }
};

// Which of the engine's loops a test renders.
enum class Loop { kBuilt, kPortable };
inline const char* loopName(Loop loop) { return loop == Loop::kBuilt ? "the loop the build picked" : "the portable loop"; }
constexpr Loop kLoops[] = {Loop::kBuilt, Loop::kPortable};

// An engine (from the factory, or its portable loop) and its scalar reference, each on its own
// bench.
template <class Scalar, unsigned int Type, class Engine>
struct Pair {
  EngineBench engine{44100.0f, 120.0};
  EngineBench scalar{44100.0f, 120.0};
  explicit Pair(Loop loop = Loop::kBuilt) {
    if (loop == Loop::kPortable)
      engine.adopt(new Portable<Engine>(Type, engine.info(), nullptr));
    else
      EXPECT_TRUE(engine.create(Type));
    scalar.adopt(new Scalar(Type, scalar.info(), nullptr));
  }
};

// Runs the script through an engine's bench and its reference's on the same noise of the given
// peak and returns the largest difference at any sample of either channel; non-finite output
// counts as a failure. atStart(bench, first segment) runs on each bench once the first segment's
// attributes, tempo and rate are in place, before its first block.
template <class Bench, class AtStart>
float scriptDifference(Bench& engine, Bench& scalar, const std::vector<Segment>& script, double level, AtStart atStart) {
  constexpr int kBlock = 64;
  Bench* const both[2] = {&engine, &scalar};
  const std::vector<float> noiseL = signals::noise(kBlock * 256, level, 21), noiseR = signals::noise(kBlock * 256, level, 22);
  std::vector<float> l[2], r[2];
  float largest = 0.0f, peak = 0.0f;
  int block = 0;
  for (const Segment& s : script) {
    for (Bench* b : both) {
      for (const auto& [index, value] : s.attributes) b->effect()->setAttribute(index, value);
      if (s.tempo > 0.0) b->setTempo(s.tempo);
      if (s.rate > 0.0f) b->setSampleRate(s.rate);
      if (block == 0) atStart(*b, s);
    }
    for (int k = 0; k < s.blocks; ++k, ++block) {
      const float t = s.blocks > 1 ? static_cast<float>(k) / static_cast<float>(s.blocks - 1) : 0.0f;
      const long at = static_cast<long>(block % 256) * kBlock;
      for (int e = 0; e < 2; ++e) {
        for (const Sweep& w : s.sweeps) both[e]->setParameter(w.index, w.from + (w.to - w.from) * t);
        l[e].assign(noiseL.begin() + at, noiseL.begin() + at + kBlock);
        r[e].assign(noiseR.begin() + at, noiseR.begin() + at + kBlock);
        both[e]->process(l[e], r[e]);
      }
      for (int i = 0; i < kBlock; ++i) {
        if (!std::isfinite(l[0][i]) || !std::isfinite(r[0][i])) return INFINITY;
        peak = std::max({peak, std::fabs(l[1][i]), std::fabs(r[1][i])});
        largest = std::max({largest, std::fabs(l[0][i] - l[1][i]), std::fabs(r[0][i] - r[1][i])});
      }
    }
  }
  EXPECT_GT(peak, 0.1f) << "the script never sounds";
  return largest;
}

// The same for an engine of the effect menu: the first segment's settings are in place when the
// engine switches on. The noise peaks at level.
inline float largestDifference(EngineBench& engine, EngineBench& scalar, const std::vector<Segment>& script,
                               double level = 0.7) {
  for (EngineBench* b : {&engine, &scalar}) b->setRandomSubBlocks(11);
  return scriptDifference(engine, scalar, script, level, [](EngineBench& b, const Segment& s) {
    for (const Sweep& w : s.sweeps) b.setParameter(w.index, w.from);
    b.switchOn();
  });
}

}  // namespace reference
