#pragma once
// OTLofi: blends in noise, holds samples to lower the effective rate, quantises the amplitude to
// a step and blends in a distorted copy. blockprocess mixes with the dry and wet gains and draws
// its noise from the library seed; blockprocessWet outputs the degraded signal alone and draws
// from the C library's generator.

#include "OTLib/dsp/OTBsmallfilter.h"
#include "OTLib/effects/OTEffect.h"

class OTLofi : public OTEffect {
 public:
  enum Param { kBit = 0, kSampleRate = 1, kNoise = 2, kDistortion = 3, kNumParams = 4 };

  OTLofi(int type, OTSystemInfo& info);
  ~OTLofi() override = default;

  void process(float*, float*) override {}
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  OTBsmallfilter hpLeft, hpRight, lpLeft, lpRight;
  float heldLeft = 0.0f;
  float heldRight = 0.0f;
  int holdCount = 0;
  int holdLength = 0;
  float bitStep = 1.0f;
  float noiseAmount = 0.0f;
  float distortion = 0.5f;

 private:
  template <bool Mixed>
  void run(float* left, float* right, int n);
};
