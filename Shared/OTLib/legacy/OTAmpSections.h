#pragma once
// The filter sections of the legacy amp models: a first-order bilinear section on a prewarped
// coefficient (low-pass and high-pass outputs) and a peaking bell, each stepping in place on
// the caller's sample.

#include <cmath>

namespace otlegacy {

// A section's corner held at most at the rate.
inline float belowRate(float f, float rate) { return f < rate ? f : rate; }

// The prewarped coefficient of a first-order section at f Hz: w + w^3/3 + c w^5 for
// w = f pi / rate, a series for tan w.
inline float prewarp(float f, float rate, float c, float pi)
{
  const float w = f * pi / rate;
  const float w2 = w * w;
  return w + w * w2 * 0.333333f + c * w * w2 * w2;
}

struct Bilinear {
  float p = 0.0f, inv = 0.0f, pm1 = 0.0f;  // p, 1 / (p + 1), p - 1
  float v = 0.0f;                           // state

  void set(float coefficient)
  {
    p = coefficient;
    inv = 1.0f / (p + 1.0f);
    pm1 = p - 1.0f;
  }
  float lowpass(float x)
  {
    const float n = (x - pm1 * v) * inv;
    const float y = p * (n + v);
    v = n;
    return y;
  }
  float highpass(float x)
  {
    const float n = (x - pm1 * v) * inv;
    const float y = n - v;
    v = n;
    return y;
  }
};

// A peak of A^2 at the centre frequency over a bandwidth constant B.
struct Bell {
  float K = 0.0f, K2 = 0.0f, K2p1 = 0.0f, twoK2m1 = 0.0f;  // set by the rate
  float A = 1.0f, d = 0.0f, gain = 0.0f, Kd = 0.0f, plus = 0.0f, minus = 0.0f, invDen = 0.0f;
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

  void setRate(float coefficient)
  {
    K = coefficient;
    K2 = K * K;
    K2p1 = K2 + 1.0f;
    twoK2m1 = 2.0f * (K2 - 1.0f);
  }
  // g in dB; b the bandwidth constant and bb its B^2 - 1.
  void setGain(float g, float b, float bb, double base)
  {
    A = static_cast<float>(std::pow(base, static_cast<double>(g)));
    float dd = bb / (b * A);
    d = dd < 0.01f ? 0.01f : (dd > 100.0f ? 100.0f : dd);
    gain = (A * A - 1.0f) * d;
    refresh();
  }
  // The terms that join K and d, from the current ones.
  void refresh()
  {
    Kd = K * d;
    plus = K2p1 + Kd;
    minus = K2p1 - Kd;
    invDen = 1.0f / plus;
  }
  float step(float x)
  {
    const float y = (K * (x - x2) - twoK2m1 * y1 - minus * y2) * invDen;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return x + gain * y;
  }
};

}  // namespace otlegacy
