#pragma once
// OTStereoFlanger: a mid/side flanger whose comb is tuned to a note. The sum of the inputs runs
// through one feedback comb and their difference through another; a per-sample triangle LFO
// lengthens one comb while it shortens the other. Both share a delay of one period of the note
// and a negative feedback set by "q". Every control moves through glides and tick ramps.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTStereoFlanger : public OTEffect, public OTAligned {
 public:
  enum { kRate, kAmt, kPitch, kQ, kNumParams };
  enum Ramp { kFeedback, kDepth, kPeriod, kMix };

  OTStereoFlanger(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTStereoFlanger() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  otcurve::Glide amount, rateGlide, mixGlide, pitch, mixSquare;
  float mixValue = 0.5597f;
  float amount2 = 0.0f, rate = 0.0f, increment = 0.0f;
  float note = 0.0f, freq = 1.0f, invFreq = 1.0f, kq = 0.0f, fbTarget = 0.0f;
  float period = 0.0f, depthTarget = 0.0f;
  float expScale = 0.9999993f, qConstant = -4.144706f, invRate = 0.0f;
  alignas(16) float ramp[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // feedback, depth, period, mix
  alignas(16) float rampStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float phase = 0.0f;
  OTArray<float> lineA, lineB;
  int length = 0, wA = 0, wB = 0;
  float yA = 0.0f, yB = 0.0f;

 private:
  void pitchChain();
  void qChain();
  void retargetSquare();
};
