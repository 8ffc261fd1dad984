#pragma once
// The looper family's hand on the medium. OTTapeFingerX is a tape stop: once started it plays
// the input through a tape whose read speed falls to a standstill over a synced time along an
// adjustable curve, darkening and fading out in the last third. OTScratchLooper freezes the last
// two beats and moves a read position back and forth over their newest part, with separate
// speeds and stroke shapes backwards and forwards.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLooperFamily.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTTapeFingerX : public OTEffect {
 public:
  enum { kTime, kSlope, kTrigger, kNumParams };

  // Holds about 7.5 MB at 44.1 kHz: create it away from the audio thread.
  OTTapeFingerX(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTTapeFingerX() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void reset() override {}
  void clock() override;
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override
  {
    if (!usableUnitValue(m)) return;
    drygain = 1.0f - m;
    wetgain = m;
  }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kSlope; }
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  // Restarts the tape at normal speed from the current input; answers 1.
  int internalprepare();
  // Samples on each tape: 16 * trunc(sample rate * 4 / 3) + 1.
  static unsigned long tapeLength(const OTSystemInfo& info);

  float mixStep = 0.0f, mixCurrent = 0.0f;
  float declickStep = 0.0f, declick = 0.0f;
  float gainStep = 0.0f, gain = 1.0f;
  float afterStop = 0.0f;
  float timeValue = 0.0f, time = 0.0f;
  uint32_t write = 0;
  float readPos = 0.0f;
  uint32_t ticks = 0;
  float phase = 0.0f, shaped = 0.0f;
  float exponent = 1.0f;
  bool stopped = false;
  OTArray<float> tapeL, tapeR;
  float toneL[3] = {0.0f, 0.0f, 0.0f};
  float toneR[3] = {0.0f, 0.0f, 0.0f};
  float heldL = 0.0f, heldR = 0.0f;
  float duration = 0.0f;
  float lastTrigger = 0.0f;
  bool active = false;
};

class OTScratchLooper : public OTEffect {
 public:
  enum { kSize, kFwdSpin, kFwdSlope, kBwdSpin, kBwdSlope, kGate, kNumParams };

  OTScratchLooper(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTScratchLooper() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void clock() override { ramp.clock(wetgain, *info, 1e-7f); }
  int prepare() override { return internalprepare(); }
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override
  {
    if (!usableUnitValue(m)) return;
    wetgain = m;
    drygain = 1.0f - m;
  }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kFwdSpin || index == kBwdSpin; }
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  // Captures the ring and starts the strokes, or marks new settings for the crossfade; answers 1.
  int internalprepare();
  // Writes a block into the ring.
  void recordAlwaysBuffer(float* left, float* right, int n);
  // All four buffers to ring length + 2; a failure sets the status word to 1.
  void alloc();

  otlegacy::MixRamp ramp;
  OTArray<float> ringL, ringR, loopL, loopR;
  int ringWrite = 0;
  int ringLength = 0;
  int loop = 0, nextLoop = 0;
  float motion = 0.0f;
  float lastGate = 0.0f;
  float fwdSpin = 0.0f, fwdSlope = 0.0f, bwdSpin = 0.0f, bwdSlope = 0.0f;
  float targetFwdSpin = 0.0f, targetFwdSlope = 0.0f, targetBwdSpin = 0.0f, targetBwdSlope = 0.0f;
  float fwdStep = 0.0f, bwdStep = 0.0f;
  float heldL = 0.0f, heldR = 0.0f;
  int crossfade = 0;
  bool active = false, pending = false;

 private:
  void takeSettings(float f);
};
