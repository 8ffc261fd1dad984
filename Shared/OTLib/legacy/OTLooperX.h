#pragma once
// The capture looper of the library's looper family: it keeps a one-bar ring of the input and,
// once started, loops the audio that arrives from then on at an adjustable rate through a tone
// filter that darkens as the rate drops, joining each loop's end to the bar before the capture
// with a crossfade, optionally fading away, and crossfading over 64 samples on a re-trigger.

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLooperFamily.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTLooperX : public OTEffect {
 public:
  enum { kSize, kDirection, kXFade, kDecay, kGate, kNumParams };

  OTLooperX(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTLooperX() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int, int) override {}
  void reset() override;
  void clock() override { ramp.clock(wetgain, *info, 1e-8f); }
  int prepare() override { return internalprepare(); }
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetgain = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kDirection; }
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  // Starts a capture and the loop, or re-triggers a running one; answers 1.
  virtual int internalprepare();
  void nullbuffer();
  // Capture and ring steps of blockprocess on their own.
  void blockcontinuescall(float* left, float* right, int n);

  otlegacy::MixRamp ramp;
  float toneL[3] = {0.0f, 0.0f, 0.0f};  // high-pass, band-pass, low-pass
  float toneR[3] = {0.0f, 0.0f, 0.0f};
  OTArray<float> captureL, captureR, ringL, ringR, preL, preR;
  float fadeCounter = 1.0f;
  float heldL = 0.0f, heldR = 0.0f;
  float decayAmount = 0.03f;
  float level = 1.0f, decay = 0.0f;
  int bar = 0;
  int loop = 0, nextLoop = 0;
  int ringWrite = 0;
  int captureWrite = 0;
  bool capturing = false;
  float readPos = 0.0f;
  float rate = 0.0f;
  float crossfade = 0.0f;
  float crossfadeFraction = 0.0f;
  bool active = false;
  float lastGate = 0.0f;

 private:
  void takeSize(float v);
};
