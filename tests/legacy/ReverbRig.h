#pragma once
// A catalogue engine on its own bench at a given rate and mix, its parameters set and a stretch
// of silence processed so that glides and smoothed gains have arrived.

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OTLib/legacy/OTReverbLanes.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace reverb_rig {

struct Rig {
  std::unique_ptr<LegacyBench> bench;
  OTEffect* fx;
};

inline Rig make(const char* cls, float rate, float mix, const std::vector<float>& values, std::size_t settle)
{
  LegacyBench::Options o;
  o.sampleRate = rate;
  Rig rig{std::make_unique<LegacyBench>(o), nullptr};
  rig.fx = &rig.bench->create(*legacy::find(cls), mix);
  for (unsigned i = 0; i < values.size(); ++i) rig.bench->setParameter(i, values[i]);
  std::vector<float> l(settle), r(settle);
  rig.bench->process(l, r);
  return rig;
}

// The four lanes against the wanted values, exactly.
inline void expectLanes(const otlanes::Lane4& got, std::vector<float> want, const char* what)
{
  for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], want[static_cast<std::size_t>(k)]) << what << " lane " << k;
}

// Least-squares slope, in dB per second, of levels in dB of windows window seconds apart, over
// windows first..last - 1.
inline double levelSlope(const std::vector<double>& db, std::size_t first, std::size_t last, double window)
{
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(last - first);
  for (std::size_t i = first; i < last; ++i) {
    const double t = window * static_cast<double>(i);
    sx += t;
    sy += db[i];
    sxx += t * t;
    sxy += t * db[i];
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Slope in dB per second of the stereo response to an impulse of the given length, its level in
// 10 ms windows, from window first on down to 40 dB below.
inline double impulseDecaySlope(Rig& rig, std::size_t samples, std::size_t first)
{
  std::vector<float> l = signals::impulse(samples), r = signals::silence(samples);
  rig.bench->process(l, r);
  std::vector<double> db;
  for (std::size_t at = 0; at + 441 <= l.size(); at += 441) {
    const double a = signals::rms(l, at, 441), b = signals::rms(r, at, 441);
    db.push_back(10.0 * std::log10(a * a + b * b + 1e-30));
  }
  std::size_t last = first + 1;
  while (last < db.size() && db[last] > db[first] - 40.0) ++last;
  EXPECT_GT(last, first + 10);
  return levelSlope(db, first, last, 0.01);
}

// Control ticks (64-sample blocks) until a glide arrives at its target, 0 if not within limit.
template <class Ramp>
int ticksToArrive(Rig& rig, const Ramp& ramp, int limit)
{
  for (int k = 1; k <= limit; ++k) {
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    rig.bench->process(l, r);
    if (ramp.current == ramp.target) return k;
  }
  return 0;
}

}  // namespace reverb_rig
