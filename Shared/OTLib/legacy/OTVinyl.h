#pragma once
// A warped record's pitch wobble: the input runs through a short delay line whose delay is swept
// by a tempo-synced sine, shaped by an exponent and scaled by a depth.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTVinyl : public OTEffect {
 public:
  enum { kSpeed, kSize, kSlope, kG, kNumParams };

  // A control value that glides to a new target over a fixed time, counted in whole ticks.
  struct TickGlide {
    float seen = 0.0f, step = 0.0f, value = 0.0f;
    int32_t ticks = 0;
    void tick(float target, float ms, const OTSystemInfo& info);
  };

  OTVinyl(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTVinyl() override;

  void onBPMChange() override { setParameter(kSpeed, values[kSpeed]); }
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetgain = 0.99f * m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  TickGlide depthGlide, exponentGlide;
  float mixCurrent = 0.0f, mixStep = 0.0f;
  float rate = 0.0f;
  float trigger = 0.0f;
  float lfo = 0.0f, phase = 0.0f;
  float exponentTarget = 0.0f;
  float exponent = 0.0f, exponentStep = 0.0f;
  float maxDepth = 0.0f;
  float depthTarget = 0.0f;
  float depth = 0.0f, depthStep = 0.0f;
  float lastL = 0.0f, lastR = 0.0f;
  int32_t write = 0, length = 8000;
  OTArray<float> lineL, lineR;
};
