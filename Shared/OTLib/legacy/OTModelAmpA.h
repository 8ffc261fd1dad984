#pragma once
// OTModelAmpA: an amp model with one drive control: a low-cut shelf, two resonant low-pass
// sections tuned from stored grids by the sample rate, an asymmetric exponential saturator run
// at four times the rate, a bass lift, a 5.5 kHz low-pass and a blocker of DC and Nyquist. Both
// outputs carry the mono result from the left input; it is silent until the first control tick.

#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTAmpSections.h"

class OTModelAmpA : public OTEffect {
 public:
  enum Param { kDrive = 0, kNumParams = 1 };

  OTModelAmpA(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTModelAmpA() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float) override {}
  void getParameterValueString(unsigned int index, float value, char* out) override;

  // About e^(0.982276 v): the double whose upper word is trunc(v 1485963 + 1072632447) and whose
  // lower word is 0. Callers keep |v| small enough for the upper word (the saturator's +-20 does).
  static float fexp(float v);
  // The saturator's curve on one sub-sample.
  static float saturate(float q);

  // Row 4 of the four section grids, columns 0 .. 5 (the only entries read).
  static const float kGrid[4][6];

  float F1 = 0.0f, D1 = 0.0f, F2 = 0.0f, D2 = 0.0f;
  otlegacy::Bilinear lowCut, bass, outLow;
  float s1Prev = 0.0f;
  float band1 = 0.0f, low1 = 0.0f, high1 = 0.0f, low1Prev = 0.0f;
  float band2 = 0.0f, low2 = 0.0f, high2 = 0.0f;
  float cHist[4] = {};                  // c[n] .. c[n-3]
  float yA[2] = {}, yB[4] = {}, yC[4] = {}, y1[4] = {};  // [k]: k samples back
  float blockT1 = 0.0f, blockT2 = 0.0f, blockOut = 0.0f;
  float blockRate = 0.0f;               // 816.8147 / sample rate
  float drive = 0.0f, driveInc = 0.0f, driveTarget = 0.0f;
  float outGain = 0.0f, outInc = 0.0f, outTarget = 0.0f;
};
