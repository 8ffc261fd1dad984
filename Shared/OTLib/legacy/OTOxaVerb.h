#pragma once
// The macro reverb: a compact relative of the drum reverb. The mix scales the summed input into
// two early all-pass chains, one per channel; each early signal enters a late branch (fixed low
// and high shelves, three modulated all-passes and a long line) whose decayed output feeds the
// other branch. Each output is a blend of its early and late sound; no dry signal reaches it.

#include "OTLib/legacy/OTDrumverb.h"

class OTOxaVerb : public OTEffect, public OTAligned {
 public:
  using Lane4 = otlanes::Lane4;
  using TickRamp = otlanes::TickRamp;
  enum { kSize, kTail, kNumParams };
  // Sample-ramp slots, and the tick ramps in the order the tick steps them.
  enum { kMix = 0, kLL = 1, kRL = 2, kL1 = 3, kL2 = 4, kR1 = 5, kR2 = 6 };
  enum { kRampL2, kRampL1, kRampR2, kRampR1, kRampLL, kRampRL, kNumTickRamps };

  struct Section {
    otdrum::Line line;
    float z = 0.0f;
  };

  OTOxaVerb(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTOxaVerb() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { if (usableUnitValue(x)) mixTarget = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float slot(int k) const { return rampValue[k >> 2][k & 3]; }

  // Mapping results, read by tests.
  float D = 0.0f, E = 0.0f, Rt = 0.0f, Omega = 0.0f, offset = 0.0f, M = 0.0f, bal = 0.0f;
  float travel = 0.0f, Tp = 0.0f, Tm = 0.0f, g1 = 0.0f, g2 = 0.0f, Q = 0.0f;
  float early[6] = {};  // E1..E3, F1..F3
  otdrum::Biquad lo, hi;
  TickRamp tick[kNumTickRamps];

 private:
  Section sections[12];  // E1..E3, F1..F3, L1..L3, R1..R3
  otdrum::Line longL, longR;
  Lane4 rampValue[2] = {}, rampInc[2] = {};
  float mixTarget = 1.0f, fbL = 0.0f, fbR = 0.0f;
  float lx[2][4] = {};  // low shelf x1, x2, y1, y2 per branch
  float hw[2][2] = {};  // high shelf w1, w2 per branch
  float phase = 0.0f, cq = 0.0f, qIn = 0.0f, qOut = 0.0f;
  unsigned int length = 0;
  bool ready = false;  // false when a line could not be had: the input passes through
};
