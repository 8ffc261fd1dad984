#pragma once
// Two oversampled state-variable filters sharing one stereo core: the filter runs at twice the
// sample rate on a half-band interpolated input, a soft limiter holds its band state near 1.1,
// and "res" sets both the damping and an input gain through two stored curves. OTStereoFilter
// spreads the cutoffs of its channels by "stereo"; OTFollowFilter moves both with an envelope
// follower on the input. Both mix with a sine law over a gliding amount.

#include "OTLib/base/OTAligned.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

// The resonance curves: (i / 4095)^0.25 to six decimals, and the input gain from 1 at index 0
// down to 2 - sqrt(2) at 4095 as (value, slope) pairs. Both pairs of names hold the same values.
extern const float* const sDataList145table;
extern const float* const sDataList241table;
extern const otcurve::GridPoint* const sDataList150table;
extern const otcurve::GridPoint* const sDataList246table;

namespace otsvf {

constexpr int kCurveSize = 4096;
// The given rows of the input-gain curve, index and value, through which it is interpolated.
struct Row {
  int index;
  float value;
};
extern const Row kGainRows[12];

// One channel of the core.
struct Channel {
  float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f;
  float band = 0.0f, low = 0.0f, high = 0.0f;
  float s = 0.0f;
  float g = 0.0f, q = 0.0f, limitRate = 0.0f;
  void run(float x);
};

// What both engines hold besides their own parts.
struct Core {
  Channel ch[2];
  float inputGain = 1.0f;
  float r = 0.0f;            // from the first curve
  float dampingSource = 2.0f;
  float highestCutoff = 0.0f;
  float frequencyScale = 0.0f;
  float halfPi = 0.0f;
  float type = 0.0f;
  int typeIndex = 0;
  otcurve::Glide dryWet;
  float m = 0.0f;
  float increment = 0.0f;

  void setRate(float sampleRate);
  void setResonance(float value);
  // Coefficient of a channel from a cutoff note; also its limiter rate and damping.
  void tune(Channel& c, double note, float sampleRate) const;
  void damp(Channel& c) const;
  bool setType(int t);
  void getTypes(int attribute, std::vector<std::string>& out) const;
  // One stereo sample pair after the input gain, mixed with the sine law.
  void mixSample(float& left, float& right);
  const float* output(const Channel& c) const { return typeIndex == 0 ? &c.low : (typeIndex == 1 ? &c.band : &c.high); }
};

}  // namespace otsvf

class OTStereoFilter : public OTEffect {
 public:
  enum { kCutoff, kRes, kStereo, kFilterType, kNumParams };

  OTStereoFilter(long long type, OTSystemInfo& info, OTPowerSyncList* list);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int attribute, int type) override;
  void getAttributeOptions(int attribute, std::vector<std::string>& out) override { core.getTypes(attribute, out); }
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  otsvf::Core core;
  otcurve::Glide dryWet2;  // follows the first mix ramp
  float cutoff = 0.0f, stereo = 0.0f;

 private:
  void retune();
};

class OTFollowFilter : public OTEffect, public OTAligned {
 public:
  enum { kCutoff, kRes, kAmount, kRate, kFilterType, kNumParams };

  OTFollowFilter(long long type, OTSystemInfo& info, OTPowerSyncList* list);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int attribute, int type) override;
  void getAttributeOptions(int attribute, std::vector<std::string>& out) override { core.getTypes(attribute, out); }
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  otsvf::Core core;
  float cutoff = 0.0f;
  float level = 0.0f, decayStep = 0.0f, releaseFactor = 0.0f;
  float a = 0.0f, b = 0.0f;                     // envelope smoother
  float previousLevel = 0.0f, y1 = 0.0f, y2 = 0.0f;
  float amount = 0.0f, amountTarget = 0.0f, amountIncrement = 0.0f;
  float lowestSmoothing = 0.0f, highestSmoothing = 0.0f, smoothingScale = 0.0f;
  float envelope() const;  // smoothed level held in 0..1
};
