#pragma once
// OTOxaDelay: a plain tempo-synced stereo feedback delay with a soft-saturating feedback. Its
// output is the delayed signal only; the dry/wet amount is the send into the lines.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTOxaDelay : public OTEffect, public OTAligned {
 public:
  enum { kTime, kFeedback, kLevel, kNumParams };

  OTOxaDelay(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTOxaDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) sendTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float divisor = 8.0f;
  float delayTarget = 0.0f;
  otcurve::Glide glide;
  float delayCur = 0.0f, delayStep = 0.0f;
  float fbTarget = 0.0f, fbCur = 0.0f, fbStep = 0.0f;
  float levelTarget = 0.0f, levelCur = 0.0f, levelStep = 0.0f;
  float sendTarget = 1.0f, sendCur = 0.0f, sendStep = 0.0f;
  OTArray<float> lineL, lineR;
  int length = 0, writeL = 0, writeR = 0;
  float yL = 0.0f, yR = 0.0f;
};
