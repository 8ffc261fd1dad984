#pragma once
// Renders one script through an older engine and through its scalar reference (the loop the
// engine ran before its faster form) and measures how far apart they come: both benches see the
// same noise, the same parameter sweeps, attributes, tempo and sample-rate
// changes and the same uneven sub-blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "engines/ScalarReference.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace legacy_reference {

using reference::Segment;
using reference::Sweep;

// The largest difference between the engine of the entry and the reference at any sample of
// either channel; non-finite output counts as a failure. Both start from the given parameter
// values, then run the script on noise of the given peak level.
inline float largestDifference(const legacy::EngineEntry& entry, OTEffect* (*makeReference)(OTSystemInfo&),
                               const std::vector<float>& start, const std::vector<Segment>& script,
                               float level = 0.7f)
{
  constexpr int kBlock = 64;
  legacy::EngineEntry reference = entry;
  reference.make = makeReference;
  LegacyBench::Options options;
  options.sampleRate = 48000.0f;
  LegacyBench engine(options), scalar(options);
  LegacyBench* const both[2] = {&engine, &scalar};
  engine.create(entry, 0.7f);
  scalar.create(reference, 0.7f);
  for (LegacyBench* b : both) {
    for (unsigned int i = 0; i < start.size(); ++i) b->setParameter(i, start[i]);
    b->effect()->prepare();
    b->setSubBlock(kBlock, 11);
  }
  const std::vector<float> noiseL = signals::noise(kBlock * 256, 1.0, 21), noiseR = signals::noise(kBlock * 256, 1.0, 22);
  std::vector<float> l[2], r[2];
  float largest = 0.0f, peak = 0.0f;
  int block = 0;
  for (const Segment& s : script) {
    for (LegacyBench* b : both) {
      for (const auto& [index, value] : s.attributes) b->effect()->setAttribute(index, value);
      if (s.tempo > 0.0) b->setTempo(s.tempo);
      if (s.rate > 0.0f) b->setSampleRate(s.rate);
    }
    for (int k = 0; k < s.blocks; ++k, ++block) {
      const float t = s.blocks > 1 ? static_cast<float>(k) / static_cast<float>(s.blocks - 1) : 0.0f;
      const long at = static_cast<long>(block % 256) * kBlock;
      for (int e = 0; e < 2; ++e) {
        for (const Sweep& w : s.sweeps) both[e]->setParameter(w.index, w.from + (w.to - w.from) * t);
        l[e].assign(noiseL.begin() + at, noiseL.begin() + at + kBlock);
        r[e].assign(noiseR.begin() + at, noiseR.begin() + at + kBlock);
        for (int i = 0; i < kBlock; ++i) {
          l[e][static_cast<std::size_t>(i)] *= level;
          r[e][static_cast<std::size_t>(i)] *= level;
        }
        both[e]->process(l[e], r[e]);
      }
      for (std::size_t i = 0; i < kBlock; ++i) {
        if (!std::isfinite(l[0][i]) || !std::isfinite(r[0][i])) return INFINITY;
        peak = std::max({peak, std::fabs(l[1][i]), std::fabs(r[1][i])});
        largest = std::max({largest, std::fabs(l[0][i] - l[1][i]), std::fabs(r[0][i] - r[1][i])});
      }
    }
  }
  EXPECT_GT(peak, 0.1f) << "the script never sounds";
  return largest;
}

}  // namespace legacy_reference
