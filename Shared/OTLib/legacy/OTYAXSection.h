#pragma once
// The building blocks of the YAX filters: a state-variable section and the bilinear lookup of
// its frequency and damping coefficients over the 11 x 11 curve grids (column: frequency in
// twentieths of the sample rate; row: shaped resonance).

#include <cmath>

#include "OTLib/legacy/OTLegacyFrame.h"

// First (value, slope) pair of the frequency grid / of the damping grid.
const float* getFilterTable1();
const float* getFilterTable2();

namespace otyax {

// Band, low and high of one channel; band and low integrate, high is the difference output.
struct Section {
  float band = 0.0f, low = 0.0f, high = 0.0f;
  inline void step(float u, float F, float D)
  {
    band = band + F * high;
    low = low + F * band;
    high = u - D * band - low;
  }
};

// Column index and fraction at column position x = 20 * f / sample rate; the fraction runs
// from 0.5 to just below 1.5 between steps, so each segment reaches half a column beyond.
struct Column {
  int index = 0;
  float fraction = 0.0f;
};
inline Column column(float x)
{
  const int t = otlegacy::clampedTrunc(x - 0.5f, 0, 1 << 20);
  Column c;
  c.index = t < 10 ? t : 10;
  c.fraction = t < 10 ? x - static_cast<float>(t) : 0.0f;
  return c;
}

// Row index and fraction at row position y = scale * shaped resonance (not limited: callers
// keep y within 0..9.8).
struct Row {
  int index = 0;
  float fraction = 0.0f;
};
inline Row row(float y)
{
  Row r;
  r.index = otlegacy::clampedTrunc(y - 0.5f, 0, 9);
  r.fraction = y - static_cast<float>(r.index);
  return r;
}

// Bilinear read of a grid of (value, slope) pairs; the upper corners are held inside the grid.
inline float lookup(const float* grid, Column c, Row r)
{
  const int base = c.index + 11 * r.index;
  const int up = base + 11 > 120 ? 120 : base + 11;
  const int upNext = base + 12 > 120 ? 120 : base + 12;
  const float rf = r.fraction, cf = c.fraction;
  return (1.0f - rf) * (1.0f - cf) * grid[2 * base] + (1.0f - rf) * cf * grid[2 * (base + 1)] +
         rf * (1.0f - cf) * grid[2 * up] + rf * cf * grid[2 * upNext];
}

// Resonance 0..1 (NaN as 0) to its shaped value r^0.84, in double precision.
inline float shapeResonance(float r)
{
  if (!(r > 0.0f)) r = 0.0f;
  if (r > 1.0f) r = 1.0f;
  return static_cast<float>(std::pow(static_cast<double>(r), static_cast<double>(0.84f)));
}

}  // namespace otyax
