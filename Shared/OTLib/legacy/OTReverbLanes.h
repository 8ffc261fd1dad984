#pragma once
// What the delay-network reverbs share: four lanes of floats in one 16-byte aligned vector (SSE2
// where the processor has it, plain floats elsewhere, the same arithmetic lane by lane), the
// four-point Hermite read of a power-of-two line, and the equal-power sine law of their mixes.

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace otlanes {

struct alignas(16) Lane4 {
  float v[4];

  static Lane4 all(float x) { return {{x, x, x, x}}; }
  float& operator[](int k) { return v[k]; }
  float operator[](int k) const { return v[k]; }
  float sum() const { return (v[0] + v[1]) + (v[2] + v[3]); }
  // Lane k takes lane k - 1, lane 0 takes lane 3.
  Lane4 rotated() const { return {{v[3], v[0], v[1], v[2]}}; }
  // Lane k takes lane k + 1, lane 3 takes lane 0.
  Lane4 advanced() const { return {{v[1], v[2], v[3], v[0]}}; }
};

#if defined(__SSE2__)
inline __m128 load(const Lane4& a) { return _mm_load_ps(a.v); }
inline Lane4 store(__m128 x)
{
  Lane4 r;
  _mm_store_ps(r.v, x);
  return r;
}
inline Lane4 operator+(const Lane4& a, const Lane4& b) { return store(_mm_add_ps(load(a), load(b))); }
inline Lane4 operator-(const Lane4& a, const Lane4& b) { return store(_mm_sub_ps(load(a), load(b))); }
inline Lane4 operator*(const Lane4& a, const Lane4& b) { return store(_mm_mul_ps(load(a), load(b))); }
inline Lane4 operator*(const Lane4& a, float s) { return store(_mm_mul_ps(load(a), _mm_set1_ps(s))); }
inline Lane4 operator+(const Lane4& a, float s) { return store(_mm_add_ps(load(a), _mm_set1_ps(s))); }
inline Lane4 operator-(const Lane4& a, float s) { return store(_mm_sub_ps(load(a), _mm_set1_ps(s))); }
#else
inline Lane4 operator+(const Lane4& a, const Lane4& b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Lane4 operator-(const Lane4& a, const Lane4& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline Lane4 operator*(const Lane4& a, const Lane4& b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline Lane4 operator*(const Lane4& a, float s) { return {{a.v[0] * s, a.v[1] * s, a.v[2] * s, a.v[3] * s}}; }
inline Lane4 operator+(const Lane4& a, float s) { return {{a.v[0] + s, a.v[1] + s, a.v[2] + s, a.v[3] + s}}; }
inline Lane4 operator-(const Lane4& a, float s) { return {{a.v[0] - s, a.v[1] - s, a.v[2] - s, a.v[3] - s}}; }
#endif
inline Lane4& operator+=(Lane4& a, const Lane4& b) { return a = a + b; }

// Four-point, third-order Hermite (Catmull-Rom) value between y1 and y2 at fraction f.
inline float hermite(float y0, float y1, float y2, float y3, float f)
{
  const float c1 = 0.5f * (y2 - y0);
  const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
  const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
  return ((c3 * f + c2) * f + c1) * f + y1;
}

// The line value at fractional position x (x >= 0): the Hermite value between the samples at
// trunc(x) + 1 and trunc(x) + 2, every index wrapped by the mask of a power-of-two line. With
// x = write - d + length - 1 this is the point d samples behind the write position.
inline float hermiteRead(const float* line, unsigned mask, float x)
{
  const unsigned i = static_cast<unsigned>(x);
  const float f = x - static_cast<float>(i);
  return hermite(line[i & mask], line[(i + 1) & mask], line[(i + 2) & mask], line[(i + 3) & mask], f);
}

// Equal-power sine law at mix position p (0 dry, 1 wet), with the engine's own pi/2.
struct SineMix {
  float dry, wet;
};
inline SineMix sineMix(float p, float halfPi)
{
  return {std::sin((1.0f - p) * halfPi), std::sin(p * halfPi)};
}

// A line index held inside 0..size - 1 after one wrap in either direction; anything further out
// (a length that outgrew its line) reads the first sample.
inline int wrapIndex(int i, int size)
{
  if (i < 0) i += size;
  else if (i >= size) i -= size;
  return (i >= 0 && i < size) ? i : 0;
}

// x held inside lo..hi; NaN is held at lo.
inline float held(float x, float lo, float hi)
{
  if (!(x > lo)) return lo;
  return x < hi ? x : hi;
}

// A per-sample step that reaches target at the end of a control period (period = 1 / samples
// per tick); a step too small to matter jumps there at once.
inline void sampleRamp(float& value, float& step, float target, float period)
{
  step = (target - value) * period;
  if (step > -1e-7f && step < 1e-7f) {
    step = 0.0f;
    value = target;
  }
}

// The series tangent of the one-pole filters' prewarp; its x^5 term is 1.333333, not the
// series' 0.133333.
inline float polyTan(float x) { return x + 0.333333f * x * x * x + 1.333333f * x * x * x * x * x; }

// A control-tick glide: current value, step per tick, target and ticks left.
struct TickRamp {
  float current, step, target, ticks;
  // Starts a run of the given ticks toward value; false when value is the target already (or
  // not a number).
  bool retarget(float value, float ticksToGo)
  {
    if (value == target || !(value == value)) return false;
    target = value;
    ticks = ticksToGo;
    step = (current - target) / ticks;
    return true;
  }
  // One tick; false when the ramp had arrived already.
  bool advance()
  {
    if (current == target) return false;
    current = current - step;
    ticks = ticks - 1.0f;
    if (!(ticks > 0.0f)) {
      current = target;
      step = 0.0f;
    }
    return true;
  }
};

}  // namespace otlanes
