#pragma once
// The two bit crushers: a phase accumulator decides when a new input pair is captured, the pair
// is quantised to a step, and the held result is crossfaded with the input. OTBitCrushPell
// follows rate changes through the listener list and mixes at once; OTBitCrushPell2 blends in
// the lo-fi distortion chain before capture and ramps its mix and distortion per tick.

#include "OTLib/dsp/OTBsmallfilter.h"
#include "OTLib/effects/OTEffect.h"

class OTBitCrushPell : public OTEffect {
 public:
  enum Param { kBit = 0, kSrate = 1, kNumParams = 2 };

  OTBitCrushPell(int type, OTSystemInfo& info);
  ~OTBitCrushPell() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setdrywet(float x) override { if (usableUnitValue(x)) crushMix = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;

  float crushMix = 1.0f;
  double step = 0.0;
  float rateRatio = 0.0f;  // 44100 / sample rate
  float phaseInc = 0.0f;
  float phase = 0.0f;
  float lastCapture = 0.0f;
  float heldLeft = 0.0f;
  float heldRight = 0.0f;
  double invStep = 0.0;
};

class OTBitCrushPell2 : public OTEffect {
 public:
  enum Param { kBit = 0, kSrate = 1, kDist = 2, kNumParams = 3 };

  OTBitCrushPell2(int type, OTSystemInfo& info);
  ~OTBitCrushPell2() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { if (usableUnitValue(x)) wetgain = x; }
  void getParameterValueString(unsigned int, float, char*) override {}

  float mixNow = 0.0f;
  float mixInc = 0.0f;
  float dist = 0.0f;
  float distInc = 0.0f;
  OTBsmallfilter hpLeft, hpRight, lpLeft, lpRight;
  float distTarget = 0.0f;
  float bitValue = 0.0f;
  float srateValue = 0.22f;
  float bitScaled = 0.0f;  // "bit" x 0.125
  float step = 0.0f;
  float srateLimited = 0.0f;
  float srateQuantised = 0.0f;
  float rateUp = 0.0f;     // sample rate / 44100
  float rateRatio = 0.0f;  // 44100 / sample rate
  float phaseInc = 0.0f;
  float phase = 0.0f;
  float captureIndex = 0.0f;
  float capturedLeft = 0.0f;
  float lastCapture = 0.0f;
  float heldLeft = 0.0f;
  float capturedRight = 0.0f;
  float heldRight = 0.0f;
  float lastLeft = 0.0f;
  float lastRight = 0.0f;
};
