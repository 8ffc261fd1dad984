#pragma once
// The drum reverb: a short stereo room. The mono input is pre-delayed by the travel time of a
// path that grows with the size, diffused by four chains of three all-passes into two early
// signals, and fed into two recirculating late branches (a low shelf, a low-pass, three slowly
// modulated damped all-passes and a long line), whose decayed outputs feed both branches back
// through a 45-degree rotation. Early and late sound leave as mid and side.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTReverbLanes.h"

// What the drum reverb shares with the macro reverb: its delay line, the two reads of it and
// the low shelf of its late branches.
namespace otdrum {

struct Line {
  OTArray<float> buf;
  unsigned int w = 0;
};

// Interpolating read of a line of len samples at delay tau with x written first; a delay is held
// inside the line, and positions before the start wrap to its end.
inline float readInterp(Line& l, unsigned int len, float tau, float x)
{
  float* buf = l.buf.data;
  float r = static_cast<float>(l.w) - otlegacy::limitDelay(tau, static_cast<int>(len));
  while (r <= -1.0f) r += static_cast<float>(len);
  const int i = static_cast<int>(r);
  const float fr = r - static_cast<float>(i);
  buf[l.w] = x;
  const unsigned int ui = static_cast<unsigned int>(i);
  const unsigned int j = ui + 1 < len ? ui + 1 : ui + 1 - len;
  const float y = buf[ui] + (buf[j] - buf[ui]) * fr;
  l.w = l.w + 1 >= len ? 0 : l.w + 1;
  return y;
}

// Long-line read: linear between the whole delays around tau, x written first.
inline float readLong(Line& l, unsigned int len, float tau, float x)
{
  float* buf = l.buf.data;
  const float d = otlegacy::limitDelay(tau, static_cast<int>(len));
  const int n = static_cast<int>(d);
  const float fr = d - static_cast<float>(n);
  buf[l.w] = x;
  const int L = static_cast<int>(len);
  int p = static_cast<int>(l.w) - n, q = p - 1;
  if (p < 0) {
    p += L;
    q += L;
  } else if (p == 0) {
    q += L;
  }
  const float y = buf[q] + (buf[p] - buf[q]) * (1.0f - fr);
  l.w = l.w + 1 >= len ? 0 : l.w + 1;
  return y;
}

// A new line of n cleared samples, registered with the manager; false when it cannot be had.
bool createLine(OTArray<float>& line, unsigned long n, OTMemoryManager* manager);

// Sizes a line for n samples at a rate change; a cleared line is cleared whole and a write index
// past the new end restarts at the front. False when the line cannot be had.
bool fitLine(Line& line, unsigned int n, bool clear);

// Biquad coefficients divided by a0.
struct Biquad {
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// The cookbook low shelf at w0 with amplitude A and twice sqrt(A) alpha.
Biquad lowShelf(float A, float c, float twoSqrtAAlpha);

// The two-octave bandwidth alpha of a shelf at w0, times sin w0: sinh of the limited beta.
float shelfSinh(float w0);

}  // namespace otdrum

class OTDrumverb : public OTEffect, public OTAligned {
 public:
  using Lane4 = otlanes::Lane4;
  using TickRamp = otlanes::TickRamp;
  enum { kSize, kTail, kLocut, kHicut, kNumParams };
  // Sample-ramp slots: the 21 glided delays (in the order of their tick ramps), then the cube of
  // the all-pass coefficient, the early and late weights and the dry and wet gains.
  enum {
    kPre = 0, kE1 = 1, kF1 = 4, kG1 = 7, kH1 = 10, kL1 = 13, kR1 = 16, kLL = 19, kRL = 20,
    kKappa = 21, kEarly = 22, kLate = 23, kDry = 24, kWet = 25, kNumTickRamps = 21, kNumSlots = 28
  };

  using Line = otdrum::Line;
  struct Damped {
    Line line;
    float dPrev = 0.0f, f = 0.0f;
  };
  struct Early {
    Line line;
    float z = 0.0f;
  };
  struct Shelf {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  };

  OTDrumverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTDrumverb() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float slot(int k) const { return rampValue[k >> 2][k & 3]; }

  // Mapping results, read by tests.
  float D = 0.0f, E = 0.0f, Rt = 0.0f, Omega = 0.0f, k = 0.0f, M = 0.0f, e0 = 0.0f, l0 = 0.0f;
  float dry0 = 0.0f, wet0 = 0.0f, gL = 0.0f, gR = 0.0f, Q = 0.0f, travel = 0.0f;
  otdrum::Biquad lo;  // the low shelf
  float c0[2] = {0.0f, 0.0f}, c1[2] = {0.0f, 0.0f};            // low-pass sets 1 and 2
  TickRamp tick[kNumTickRamps];

 private:
  float earlyChain(Early* s, int slot0, float x, unsigned int len);
  float dampedChain(Damped* s, int slot0, float x, const float* mod, unsigned int len);

  Line pre;
  Early early[12];  // E1..E3, F1..F3, G1..G3, H1..H3
  Damped late[6];   // L1..L3, R1..R3
  Line longL, longR;
  Lane4 rampValue[7] = {}, rampInc[7] = {};
  float preOut = 0.0f, fbA = 0.0f, fbB = 0.0f;
  Shelf shelf[2];
  float lpIn[2] = {0.0f, 0.0f}, lpOut[2] = {0.0f, 0.0f};
  float phase = 0.0f, phaseInc = 0.0f, cq = 0.0f, qIn = 0.0f, qOut = 0.0f;
  float sigma = 0.0f, early6 = 0.0f;  // samples per metre; 0.006 sr
  unsigned int length = 0;
  bool ready = false;  // false when a line could not be had: the input passes through
};
