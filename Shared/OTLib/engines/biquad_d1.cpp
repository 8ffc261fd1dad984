/*
 * Runs samples through one second-order section whose coefficients can move while it works. clock
 * works out targets and per-sample steps; process adds the steps on each sample and keeps
 * coefficients and memories between blocks. Nothing in process stops at the target, so clock has
 * to be called once per control period, and a repeat with unchanged settings ends the glide.
 */
#include "OTLib/engines/biquad_d1.h"

#include <algorithm>
#include <cmath>

#include "OTLib/base/OTSystemInfo.h"

biquad_d1::biquad_d1(OTSystemInfo& systemInfo) : info(&systemInfo) {
  current[0] = b1;
  current[1] = b2;
  current[2] = a1;
  current[3] = a2;
}

void biquad_d1::clearState() { state[0] = state[1] = state[2] = state[3] = 0.0f; }

void biquad_d1::clock(int type, float frequency, float q, bool immediate) {
  // Returns before immediate is looked at, so a repeated setting does not clear the memories
  // unless invalidate came first.
  if (frequency == storedFrequency && q == storedQ && type == storedType) {
    stepB0 = 0.0f;
    steps[0] = steps[1] = steps[2] = steps[3] = 0.0f;
    return;
  }
  storedFrequency = frequency;
  storedQ = std::max(q, 0.01f);
  if (!(storedQ >= 0.01f)) storedQ = 0.01f;  // NaN
  storedType = type;

  // Above 0.49 of the sample rate the sections turn unstable (an 18 kHz cutoff at 22.05 kHz).
  const double fs = info->sampleRate;
  // 18 kHz at a rate of 22.05 kHz becomes 10804.5 Hz. Zero, negative and NaN frequencies pass
  // through here and end up at 1 Hz.
  double f = std::min(static_cast<double>(frequency), 0.49 * fs);
  if (!(f > 0.0)) f = 1.0;
  const double w = 2.0 * 3.14159265358979323846 * f / fs;
  const double s = std::sin(w);
  const double c = std::cos(w);
  const double alpha = s / (2.0 * storedQ);
  // Dividing by 1 + alpha scales the leading feedback coefficient to 1, so process need not store
  // it.
  const double n = 1.0 / (1.0 + alpha);
  switch (type) {
    case kHighpass:
      b0 = b2 = static_cast<float>(0.5 * (1.0 + c) * n);
      b1 = static_cast<float>(-(1.0 + c) * n);
      break;
    case kBandReject:
      b0 = b2 = static_cast<float>(n);
      b1 = static_cast<float>(-2.0 * c * n);
      break;
    case kBandpass:
      b0 = static_cast<float>(alpha * n);
      b1 = 0.0f;
      b2 = static_cast<float>(-alpha * n);
      break;
    default:  // low-pass
      b1 = static_cast<float>((1.0 - c) * n);
      b0 = b2 = 0.5f * b1;
      break;
  }
  a1 = static_cast<float>(-2.0 * c * n);
  a2 = static_cast<float>((1.0 - alpha) * n);

  if (immediate) {
    currentB0 = b0;
    current[0] = b1;
    current[1] = b2;
    current[2] = a1;
    current[3] = a2;
    clearState();
  }
  const float r = info->controlPeriod;
  // After an immediate jump the differences, and so the steps, are zero. Otherwise, with r = 1/64,
  // a move from 0.2 to 0.5 adds about 0.0047 per sample.
  stepB0 = (b0 - currentB0) * r;
  steps[0] = (b1 - current[0]) * r;
  steps[1] = (b2 - current[1]) * r;
  steps[2] = (a1 - current[2]) * r;
  steps[3] = (a2 - current[3]) * r;
}

void biquad_d1::process(float* samples, int count) {
  float cb0 = currentB0, cb1 = current[0], cb2 = current[1], ca1 = current[2], ca2 = current[3];
  const float sb0 = stepB0, sb1 = steps[0], sb2 = steps[1], sa1 = steps[2], sa2 = steps[3];
  float x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];
  for (int i = 0; i < count; ++i) {
    cb1 += sb1;
    cb2 += sb2;
    ca1 += sa1;
    ca2 += sa2;
    cb0 += sb0;
    const float x = samples[i];
    float y = cb0 * x + cb1 * x1 + cb2 * x2 - ca1 * y1 - ca2 * y2;
    // Flushing tiny outputs to zero lets the feedback tail end instead of lingering in slow
    // denormal values.
    if (std::fabs(y) < 5.9604645e-8f) y = 0.0f;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    samples[i] = y;
  }
  currentB0 = cb0;
  current[0] = cb1;
  current[1] = cb2;
  current[2] = ca1;
  current[3] = ca2;
  state[0] = x1, state[1] = x2, state[2] = y1, state[3] = y2;
}
