#pragma once
// What the legacy response and delay tests share: the rate they measure at, the nearest
// frequency with whole cycles in 8192 samples at it (so a measurement window leaks nothing), and
// bench options at a given rate and tempo.

#include <algorithm>
#include <cmath>

#include "support/LegacyBench.h"

namespace legacy_rates {

inline constexpr double kRate = 44100.0;

inline double aligned(double hz) { return std::max(1.0, std::round(hz * 8192.0 / kRate)) * kRate / 8192.0; }

inline LegacyBench::Options at(float rate, double bpm)
{
  LegacyBench::Options o;
  o.sampleRate = rate;
  o.tempo = bpm;
  return o;
}

}  // namespace legacy_rates
