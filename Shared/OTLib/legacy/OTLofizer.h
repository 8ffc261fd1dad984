#pragma once
// OTLofizer: captures the input at a reduced rate, soft-clips each capture with a drive,
// quantises it to a number of levels on a decibel scale, removes DC with a 33 Hz high-pass,
// optionally rings it with an audio-rate sine, high-passes it again and crossfades it with the
// input by a sine law, the mix ramped over 22 ms.

#include "OTLib/effects/OTEffect.h"

class OTLofizer : public OTEffect {
 public:
  enum Param { kReduct = 0, kCrush = 1, kSinize = 2, kDistort = 3, kNumParams = 4 };

  OTLofizer(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTLofizer() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  struct Channel {
    float shaped = 0.0f;
    float lastIndex = 0.0f;
    float scaled = 0.0f;     // shaped x L
    float whole = 0.0f;      // its integer part
    float quantised = 0.0f;
    float s1 = 0.0f, prev1 = 0.0f, s2 = 0.0f, prev2 = 0.0f;
  };

  float reduct = 0.0f, crush = 0.0f, sinize = 0.4398f, distort = 0.7798f;
  float storedMix = 1.0f;
  float oneMinusReduct = 0.0f, holdInc = 0.0f, holdPhase = 0.0f;
  float oneMinusCrush = 0.0f, rangeFull = 80.0f, rangeReduced = 40.0f, range = 0.0f;
  float levelDb = 0.0f, amplitude = 0.0f, levels = 0.0f;
  float oscOff = 1.0f;
  float drive = 0.0f, sinizeSq = 0.0f, sinizeCubed = 0.0f, halfRate = 0.0f, oscIncFactor = 0.0f;
  float oscValue = 0.0f, oscPhase = 0.0f, spare = 0.0f;
  float oneMinusDistort = 0.0f, oneMinusDistortSq = 0.0f, outGain = 0.0f;
  float hpB = 0.0f, hpA = 0.0f;
  Channel left, right;
  float mixCurrent = 0.000321f, mixStep = 0.0f, mixTarget = 0.000123f, mixTicks = 0.0f;
  float mixInterp = 0.0f, mixInc = 0.0f, halfPi = 1.5707964f;
  float lastLeft = 0.0f, lastRight = 0.0f;

 private:
  float channelStep(Channel& c, float in, float k, float m);
};
