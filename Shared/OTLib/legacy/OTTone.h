#pragma once
// One-knob tone control: a one-pole split at 1160 Hz of the left input, crossfaded from its
// low-pass part (0) to its high-pass part (1) with a fixed make-up of 1.6, written to both
// channels. The mix is ignored: the output is always the full effect.

#include "OTLib/effects/OTEffect.h"

class OTTone : public OTEffect {
 public:
  enum { kTone, kNumParams };
  static constexpr float kMakeup = 1.6f;
  static constexpr float kCornerRadians = 7288.4956f;  // 2 pi x 1160 Hz

  OTTone(int type, OTSystemInfo& info, OTPowerSyncList* list);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // The crossfade's sources are chosen here, so the audio loop needs no branch.
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float) override {}
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  float tone = 0.0f;
  float twoPi = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  float lowCoefficient = 0.0f;
  float previousLow = 0.0f;
  float low = 0.0f;
  float high = 0.0f;
  float lastOutput = 0.0f;
  const float* sources[3] = {nullptr, nullptr, nullptr};
  float fraction = 0.0f;
  const float* sourceA = nullptr;
  const float* sourceB = nullptr;
  float lastLeft = 0.0f;
  float lastRight = 0.0f;
};
