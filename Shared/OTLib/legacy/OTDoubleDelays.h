#pragma once
// Two stereo delays on one table of 16 tempo-locked lengths (3/128 of a beat to 4 beats), each
// time moved by a 32 ms glide and then a tick ramp. OTDoubleDelay runs two independent feedback
// lines with a small offset on one side and clears its lines while its mix rests at 0;
// OTLevelDelay cross-couples two saturating lines and has a separate dry level.

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

namespace otlegacy {
// Entry of the shared delay table (delays per beat) for a time value; a higher value is shorter.
float delayTableEntry(float time);
}  // namespace otlegacy

class OTDoubleDelay : public OTEffect {
 public:
  enum { kTimeLeft, kTimeRight, kDiff, kFeedback, kWidth, kNumParams };
  static constexpr unsigned int kBaseLength = 250000;

  OTDoubleDelay(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTDoubleDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float mirror[kNumParams] = {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f};
  float mixTarget = 0.48f, mixCur = 0.0f, mixStep = 0.0f;
  // "Time_Left" side: the delay heard on the right output
  float entryA = 1.0f, targetA = 0.0f;
  otcurve::Glide glideA;
  float smoothA = 0.0f, stepA = 0.0f;
  float feedback = 0.0f, diff = 0.0f;
  // "Time_Right" side plus the width offset: the delay heard on the left output
  float entryB = 1.0f, baseB = 0.0f, offset = 0.0f;
  otcurve::Glide glideB;
  double smoothB = 0.0, stepB = 0.0;
  float aL = 0.0f, bR = 0.0f;
  OTArray<float> lineA;
  unsigned int write = 0, length = kBaseLength;
  OTArray<float> lineB;

 private:
  float readLine(const float* line, double d) const;
};

class OTLevelDelay : public OTEffect {
 public:
  enum { kTime, kDiff, kFeedback, kWidth, kDry, kNumParams };

  OTLevelDelay(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTLevelDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float mirror[kNumParams] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 1.0f};
  float wetTarget = 0.0f;
  float entry = 1.0f;
  otcurve::Glide glideL, glideR;
  float smoothL = 0.0f, stepL = 0.0f, smoothR = 0.0f, stepR = 0.0f;
  float feedback = 0.0f, cross = 0.0f;
  float time09 = 0.0f, time09c = 1.0f, offset = 0.0f;
  float leftTarget = 0.0f;
  float dL = 0.0f, dR = 0.0f;
  unsigned int write = 0, length = 0;
  OTArray<float> lineR, lineL;
  float wet = 0.0f, wetStep = 0.0f, dry = 1.0f, dryStep = 0.0f;
};
