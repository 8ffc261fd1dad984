#pragma once
// Probes shared by the tempo-delay tests: let an engine's glides settle on silence, record the
// response to one impulse, and read a frequency from interpolated zero crossings.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "support/LegacyBench.h"

namespace probe {

inline void settle(LegacyBench& bench, std::size_t n)
{
  std::vector<float> l(n, 0.0f), r(n, 0.0f);
  bench.process(l, r);
}

struct Stereo {
  std::vector<float> left, right;
};

// An impulse of the given height at sample 0 of n (left, right or both), processed in place.
inline Stereo impulse(LegacyBench& bench, std::size_t n, float height, bool left = true, bool right = true)
{
  Stereo s{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
  if (left) s.left[0] = height;
  if (right) s.right[0] = height;
  bench.process(s.left, s.right);
  return s;
}

// Index of the largest magnitude in from .. from + count.
inline std::size_t peakAt(const std::vector<float>& x, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
  std::size_t best = from;
  for (std::size_t i = from; i < x.size() && i - from < count; ++i)
    if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
  return best;
}

// Where an impulse's echo lies: the centre of the response from sample 1 on (sample 0 holds
// what is left of the dry signal).
inline double echoCentre(const std::vector<float>& out)
{
  double sum = 0.0, weighted = 0.0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    sum += std::fabs(out[i]);
    weighted += static_cast<double>(i) * std::fabs(out[i]);
  }
  return sum > 0.0 ? weighted / sum : -1.0;
}

// Mean frequency over upward zero crossings in from .. from + count.
inline double crossingFrequency(const std::vector<float>& x, std::size_t from, std::size_t count, double rate)
{
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (std::size_t i = from + 1; i < from + count && i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) first = t;
      else ++crossings;
      last = t;
    }
  }
  return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

// The value text of a parameter; "unchanged" when the engine writes nothing.
inline std::string valueText(OTEffect& fx, unsigned int index, float v)
{
  char out[32] = "unchanged";
  fx.getParameterValueString(index, v, out);
  return out;
}

}  // namespace probe
