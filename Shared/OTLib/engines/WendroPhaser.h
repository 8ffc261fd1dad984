#pragma once
// The Phaser (effect type 14): each channel through 3 to 8 first-order all-pass stages with
// feedback, mixed onto three quarters of the input. No oscillator of its own: the Phase
// parameter, moved by the slot's curves and modulators, sweeps the all-pass coefficient
// between two corner frequencies; the right channel may run ahead by up to a quarter turn.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/dsp/OTETOASSE.h"
#include "OTLib/effects/OTEffect.h"

class OTWendroPhaser : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kPhase = 0, kFeedback, kDepth, kWidth, kUnused, kNumParams };
  enum Attribute : int { kAttrStages = 0, kAttrPolarity = 1 };
  static constexpr int kMinStages = 3;
  static constexpr int kMaxStages = 8;
  static constexpr float kLowerCorner = 880.0f;  // Hz
  static constexpr float kUpperCorner = 3200.0f;

  OTWendroPhaser(int type, OTSystemInfo& info);
  ~OTWendroPhaser() override;

  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Phase 0..1 (one turn of the sweep), Feedback 0..1 (x 0.9), Depth 0..1, Width 0..1.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Recomputes both coefficient targets from the stored Phase value.
  void phasecalc();

  // Read by tests.
  double feedbackNow() const { return fbCurrent; }
  float coefficientTarget(int channel) const { return (channel == 0 ? rampL : rampR).target[0]; }

 private:
  void computeTargets(float phase);

  alignas(16) float stateL[kMaxStages] = {};
  alignas(16) float stateR[kMaxStages] = {};
  OTETOASSE<kMaxStages> rampL;
  OTETOASSE<kMaxStages> rampR;
  double fbTarget = 0.0;
  double fbCurrent = 0.0;
  double fbStep = 0.0;
  float lower = 0.0f;  // corner frequencies as fractions of the sample rate
  float upper = 0.0f;
  float depth = 0.0f;
  float stereoOffset = 0.0f;  // half turns
  float lastL = 0.0f;
  float lastR = 0.0f;
  std::atomic<int> stages{kMinStages};
  std::atomic<int> polarity{0};
};
