#pragma once
// The springtime reverb: one mono feedback loop through three all-pass stages, a plain delay, a
// chain of 128 first-order all-passes whose unit delay is stretched to four samples, a low cut
// and a two-pole high cut. Len sets the loop's prime lengths, decay the loop gain. Only the left
// channel is read; the right output is always 0.

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/effects/OTEffect.h"

class OTSpringTime : public OTEffect {
 public:
  enum { kDecay, kLen, kLoCut, kHiCut, kNumParams };
  static constexpr int kSections = 128;
  static constexpr int kRows = 4;

  OTSpringTime(int type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTSpringTime() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Loop lengths in samples and the loop gain, for tests.
  struct Loop {
    float L1, L2, L3, L4, G, chainCoefficient;
  };
  Loop loop() const { return {L1, L2, L3, L4, G, c}; }

  // The object's own copy of the prime-rounding tables, each with its entry count, filled by the
  // constructor; Len's lengths are rounded through them.
  float primeIndex[kPrimeRoundTableSize];
  int primeIndexCount = kPrimeRoundTableSize;
  float primeList[kPrimeListSize];
  int primeListCount = kPrimeListSize;

 private:
  void computeGain();

 protected:
  float decayValue = 0.8499f, lenValue = 0.0f, loCutValue = 0.8999f, hiCutValue = 0.9099f, mixValue = 0.2599f;
  float L1 = 0.0f, L1seconds = 0.0f, L2 = 0.0f, L3 = 0.0f, L4 = 0.0f;
  float decayExponent = 0.0f, invD = 0.0f, decayProduct = 0.0f, G = 1.0f;

  OTArray<float> lines[4];
  int size[4] = {};
  int pos[4] = {};
  bool ready = false;  // false when a line could not be had: the input passes through

  float older[3] = {}, newer[3] = {}, stageOut[3] = {};
  // Each section's state of the last four samples, one row per sample: section j of the
  // sample in row r is chain[j][r], so the four rows of a section load as one vector.
  alignas(16) float chain[kSections][kRows] = {};
  int row = 0;
  float c = 0.0f;

  float aLo = 0.0f, oneMinusLo = 0.0f, lp = 0.0f;
  float aHi = 0.0f, oneMinusHi = 0.0f, h1 = 0.0f, h2 = 0.0f;
  float dry = 0.0f, wet = 0.0f;
  float g = 0.61803f, invRate = 0.0f;
};
