#pragma once
// The looper family's beat stretcher: once started it captures the input into a two-bar buffer
// and plays it back slowed down at its own pitch, through a grain reader whose grains advance
// by only a share of their length; a short ring of the latest input lets the first grains
// crossfade into the audio just before the capture.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTGrainRead.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLooperFamily.h"
#include "OTLib/legacy/OTPitchDelayPlexima.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTBeatStretcher : public OTEffect {
 public:
  enum { kAmount, kGrainsize, kXFade, kGate, kNumParams };

  OTBeatStretcher(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTBeatStretcher() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override { ramp.clock(wetgain, *info, 1e-7f); }
  int prepare() override { return internalprepare(); }
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetgain = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Starts a capture and the stretched playback, or re-triggers it; answers 1.
  virtual int internalprepare();
  void nullbuffer();
  // Capture and ring steps of blockprocess on their own.
  void blockcontinuescall(float* left, float* right, int n);

  otlegacy::MixRamp ramp;
  OTGrainRead reader;
  float heldL = 0.0f, heldR = 0.0f;
  int fadeCounter = 0;
  OTArray<float> loopL, loopR, ringL, ringR;
  otlegacy::WetPeriod scratch;
  float lastGate = 0.0f;
  float stretch = 0.0f;
  uint32_t grainLength = 1760;
  float crossfadeFraction = 0.1f;
  uint64_t ringLength = 0;
  uint32_t span = 0;
  uint32_t ringWrite = 0, captureWrite = 0;
  bool capturing = false;
  bool active = false;

 private:
  void run(float* left, float* right, int n);
  void wireReader();
  void takeGrainsize(float v);
};
