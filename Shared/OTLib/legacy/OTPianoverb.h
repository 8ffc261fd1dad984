#pragma once
// The piano reverb ("Piano_Verb"): four feedback lanes tuned a semitone apart ring along with
// the input as a group of undamped strings does. The mono sum, raised by a bell filter, feeds
// every lane; each lane is a fractional delay, an all-pass, a two-point averager and a decay
// gain, and a low-passed eighth of the lane sum is taken back from every lane. Lanes are panned
// alternately left and right and mixed with the dry input by the sine law.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTReverbLanes.h"

// The piano reverb's lane tables: numbers 1..16 (the first four pan the lanes) and semitone
// offsets 0..15 (the first four tune them).
extern const float sPolyvoice54table[16];
extern const float sPolyvoice128table[16];

class OTPianoverb : public OTEffect, public OTAligned {
 public:
  using Lane4 = otlanes::Lane4;
  enum { kSize, kTail, kColor, kReso, kNumParams };

  OTPianoverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTPianoverb() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { if (usableUnitValue(x)) mixTarget = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Mapping results, read by tests.
  float N = 0.0f, decayRate = 0.0f, t = 0.0f, k = 0.0f, G = 0.0f;
  Lane4 P = {}, g = {}, c = {}, panLeft = {}, panRight = {};
  otlanes::TickRamp delayRamp[4] = {};
  int lineLength = 44100;
  const float* laneNumbers = sPolyvoice54table;
  const float* laneOffsets = sPolyvoice128table;

 private:
  void laneGains();
  void bellCoefficients();

  float mixTarget = 0.8599f, mixPos = 0.0f, mixInc = 0.0f, halfPi = 1.5707964f;
  Lane4 D = Lane4::all(8.0f), inc = {};
  float invA0 = 1.0f, a1 = 0.0f, a2 = 0.0f, m1 = 0.0f, m2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  Lane4 r = {}, x1 = {}, q1 = {}, qPrev = {}, fb = {};
  int writeIndex = 0;
  unsigned mask = 0;
  float delayTop = 0.0f;
  OTArray<float> lines[4];
  bool ready = false;  // false when a line could not be had: the input passes through
  float retA = 0.0f, retB = 0.0f, S1 = 0.0f, u1 = 0.0f, u2 = 0.0f;
  float msScale = 0.0f, fmax = 0.0f, fmin = 0.0f, colorLimit = 0.0f;
};
