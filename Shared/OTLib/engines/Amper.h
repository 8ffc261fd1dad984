#pragma once
// The Levelizer (effect type 22): bit crushing in four curves, sample-and-hold rate
// reduction in three behaviours, then a balance pan and a volume of up to twice unity.
// Nothing depends on tempo or sample rate: hold lengths count samples.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTAmper : public OTEffect {
 public:
  enum Param : unsigned int { kVolume = 0, kPan, kCrush, kSamplerate, kNumParams };
  enum Crush : int { kCrushNormal = 0, kCrushHi, kCrushLow, kCrushClip, kNumCrushCurves };
  enum Hold : int { kHoldNormal = 0, kHoldDynamic, kHoldAbsurd, kNumHoldModes };
  static constexpr int kCrushAttribute = 2;
  static constexpr int kHoldAttribute = 3;

  OTAmper(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTAmper() override = default;

  void blockprocessWet(float* left, float* right, int n) override;
  // Volume 0..1 (twice unity at 1), Pan 0..1 (0.5 centre), Crush 0..1, Samplerate 0..1.
  void setParameter(unsigned int index, float value) override;
  // Attribute 2: crush curve 0..3; attribute 3: hold behaviour 0..2.
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // One sample through a crush curve with step q > 0.
  static float crush(float x, float q, int curve);

 private:
  OTValueRampD volume;
  OTValueRampD pan;
  OTValueRampD crushStep;
  std::atomic<int> crushCurve{kCrushNormal};
  std::atomic<int> holdMode{kHoldNormal};
  float heldLeft = 0.0f, heldRight = 0.0f;
  int holdCounter = 0;
};
