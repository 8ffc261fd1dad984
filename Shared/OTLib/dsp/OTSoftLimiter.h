#pragma once
// Per-channel soft limiter of the resonating engines: a double-precision envelope follower on
// the magnitude, and the sample divided by the envelope while it stands above 1. Attack and
// release close 99 % of a gap in about 5 ms. Header-only, allocation-free.

#include <cmath>

struct OTSoftLimiter {
  double envelope = 0.0;
  double attack = 0.0;
  double release = 0.0;

  // Coefficients for the context's integer sample rate; the envelope keeps its value.
  void setSampleRate(int sampleRate) {
    const double c = std::pow(0.01, static_cast<double>(199.99998f / static_cast<float>(sampleRate)));
    attack = c;
    release = c;
  }

  float process(float y) {
    const double m = std::fabs(static_cast<double>(y));
    const double c = envelope >= m ? release : attack;
    envelope = (envelope - m) * c + m;
    if (envelope > 1.0) return static_cast<float>(static_cast<double>(y) / envelope);
    return y;
  }
};
