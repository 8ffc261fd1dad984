#pragma once
// Two filter engines. OTShatter chops the input with a clipped triangle LFO and runs it through a
// resonant state-variable low-pass whose cutoff and damping come from two curve grids, driven by
// the input's envelope times the LFO. OTCryBaby is a wah pedal: one two-pole resonator over the
// differentiated left input, always fully wet.

#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTShatter : public OTEffect {
 public:
  enum { kF, kFilt, kNumParams };

  struct Channel {
    float prevIn = 0.0f, band = 0.0f, low = 0.0f, high = 0.0f, sat = 0.0f;
  };

  OTShatter(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTShatter() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  const otcurve::GridPoint* freqGrid = otcurve::stextedit169table;
  const otcurve::GridPoint* dampGrid = otcurve::sftable202table;
  float rate = 0.0f, span = 0.0f, base = 0.0f;
  float clipLo = -0.8f, clipHi = 0.8f, clipScale = 0.625f;
  float k1 = 0.0f, k2 = 0.0f, columnScale = 0.0f, f1 = 0.0f, q1 = 0.0f, average = 0.5f;
  float satC = 0.0f, satKeep = 1.0f;
  float phase = 0.0f, lfo = 0.0f;
  float p1 = 0.0f, d1 = 0.0f, p1Prev = 0.0f;
  float envBand = 0.0f, envLow = 0.0f, envHigh = 0.0f;
  float p2 = 0.0f, d2 = 0.0f, limit = 1.0f;
  Channel chL, chR;
  float dry = 0.0f, wet = 0.0f;
  float envelope = 0.0f;  // e of the last sample: envelope times LFO, 0..1
};

class OTCryBaby : public OTEffect {
 public:
  enum { kWah, kNumParams };

  OTCryBaby(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTCryBaby() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float) override {}
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float w = 0.0f, g = 0.32f, a1 = 0.0f, a2 = 0.0f;
  float xPrev = 0.0f, y1 = 0.0f, y2 = 0.0f, delayed = 0.0f;
};
