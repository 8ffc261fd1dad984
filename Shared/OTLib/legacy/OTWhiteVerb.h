#pragma once
// The white reverb ("whiteverb"): eight lines in two networks of four. The high-passed mono
// input feeds every line; a line is an all-pass, a low shelf, a delay line and a first-order
// absorption filter. Each network mixes its lines by an orthogonal matrix, the two networks are
// rotated into each other, and the outputs feed the lines in the next sample. All lengths are
// prime periods of pitches derived from Size.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTReverbLanes.h"

// The white reverb's own copies of the prime-rounding tables (the shared content, the prime list
// followed by two zeros), constant data like the shared pair, and its lane numbers 1..4.
extern const float (&sDataList_c172table)[kPrimeRoundTableSize];
extern const float (&sDataList_c_c173table)[kPrimeListSize + 2];
extern const float sPolyvoice155table[4];

class OTWhiteVerb : public OTEffect, public OTAligned {
 public:
  using Lane4 = otlanes::Lane4;
  enum { kSize, kTail, kHicut, kLocut, kNumParams };

  // One network of four lines: its lengths, coefficients, glides, state and lines.
  struct Network {
    Lane4 AP = {}, DL = {}, apGlide = Lane4::all(2.0f), apInc = {}, dlGlide = Lane4::all(2.0f), dlInc = {};
    Lane4 g = {}, c = {}, minusC = {}, passGain = {};
    Lane4 t = {}, tInv = {}, tm1 = {};
    Lane4 z = {}, shelf = {}, Q = {}, fb = {};
    OTArray<float> ap[4], dl[4];
    int apIndex = 0, dlIndex = 0;
  };

  OTWhiteVerb(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTWhiteVerb() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { if (usableUnitValue(x)) mixGoal = x * x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Mapping results, read by tests.
  float S = 0.0f, Sc = 0.0f, f0 = 0.0f, N = 0.0f, RT = 0.0f, r = 0.0f, fin = 0.0f;
  float Fh = 0.0f, G = 0.0f, G2m1 = 0.0f, Lc = 0.0f;
  Network A, B;
  const float* laneNumbers = sPolyvoice155table;
  const float* primeIndex = nullptr;
  const float* primeList = nullptr;

 private:
  void gains();
  void shelves();
  void runNetwork(Network& net, float e);

  float sizeFactor = 0.0f, sizeShape = 0.0f;  // 2.994012 S and 0.035 v + 0.005
  float inInv = 1.0f, inTm1 = -1.0f, hPrev = 0.0f;
  float mixGoal = 0.0f, mixPos = 0.0f, mixInc = 0.0f, halfPi = 1.5707964f;
  int length = 0;
  bool ready = false;  // false when a line could not be had: the input passes through
};
