#pragma once
// The looper family's repeater: once started it records one tempo-synced slice of the input and
// then plays it again and again, each pass quieter by the Feedback factor.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLooperFamily.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTRepeater : public OTEffect {
 public:
  enum { kSize, kRepeats, kFeedback, kDry, kGate, kNumParams };
  // Passes a start allows: the repeats go on until the Feedback factor has faded them away.
  static constexpr int32_t kPassesPerStart = 0x7fffffff;

  OTRepeater(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTRepeater() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override { nullbuffer(); }
  int prepare() override { return internalprepare(); }
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetgain = m; }
  bool getBipolarDisplay(unsigned int index) override { return index == kRepeats; }
  void getParameterValueString(unsigned int, float, char*) override {}
  using OTEffect::getParameterValueString;

  // Starts a capture when inactive; a start while active only restores the pass gain.
  virtual int internalprepare();
  void nullbuffer();

  OTArray<float> sliceL, sliceR;
  float lastGate = 0.0f;
  float passGain = 1.0f;
  int32_t captureWrite = 0;
  int32_t slice = 0;
  int32_t passes = 0;
  int32_t readPos = 0;
  float dry = 1.0f;
  bool active = false, capturing = false;
};
