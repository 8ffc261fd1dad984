#pragma once
// The Vinylizer (effect type 16): records the input on a sixteen-beat tape and plays it back
// through a tape head that slows to a stop ("Stop"), swings between full speed forwards and
// backwards ("Scratch") or follows a knob ("Manual"). With a Size set, the whole process starts
// over every Size samples with short fades at each cycle's edges. A DC blocker removes the
// level a stopped head leaves.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"

// Gate envelope over a cycle phase x (0..1) for a gate width w: 1 up to 1 - w, then falling
// to 0. Nothing in the program calls it.
float gateFunction(float x, float w);

class OTTapeStopper : public OTEffect {
 public:
  enum Param : unsigned int { kSize = 0, kSlowDown, kDownSlope, kUpSlope, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrMode = 1 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kNumTimeModes };
  enum Mode : int { kStop = 0, kScratch, kManual, kNumModes };

  OTTapeStopper(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTTapeStopper() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // index 0..3, value 0..1 (see Param); stored only, read by every block.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Cycle length in samples for a Size value v (0..1) in a time mode; 0 for "Off" and for an
  // unknown mode.
  uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const;
  // The Size text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Read by tests and diagnostics.
  double getSpeed() const { return speed; }
  double getPosition() const { return position; }
  uint32_t getCapacity() const { return capacity; }
  uint32_t getCycleLength() const { return cycleLength; }
  uint32_t getCycleCounter() const { return cycleCounter; }
  bool isRising() const { return rising != 0; }

 private:
  double positionStep(double s, double k) const;

  float prevInL = 0.0f, prevInR = 0.0f, prevOutL = 0.0f, prevOutR = 0.0f;
  OTArray<float> tapeL;
  OTArray<float> tapeR;
  uint32_t capacity = 0;
  uint32_t writeIndex = 0;
  std::atomic<int> timeMode{kSync};
  std::atomic<int> mode{kStop};
  uint32_t cycleLength = 0;
  uint32_t cycleCounter = 0;
  double position = 0.0;
  double speed = 1.0;
  uint8_t rising = 0;
  uint8_t firstCycle = 0;
};
