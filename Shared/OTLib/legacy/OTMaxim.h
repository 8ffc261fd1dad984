#pragma once
// OTMaxim: a small loudness maximiser. A peak follower on the left channel drives a gain curve
// that lifts quiet material by up to 30 dB and holds peaks above full scale down to 0 dBFS;
// "max" blends between unity gain and the curve. The factory does not create it, and it does
// not follow tempo or sample-rate changes unless its owner calls update.

#include "OTLib/effects/OTEffect.h"

class OTMaxim : public OTEffect {
 public:
  enum Param { kRelease = 0, kMax = 1, kNumParams = 2 };

  OTMaxim(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTMaxim() override = default;

  // Processes n frames in place.
  void blockprocess(float* left, float* right, int n) override;
  // "rel" 0..1: a peak falls to 0 in (1 + 7 rel) 32nd notes; "max" 0..1: blend to the curve.
  void setParameter(unsigned int index, float value) override;
  bool needsClock() const override { return false; }
  // Takes the context's current tempo and sample rate, and applies both parameters again.
  void update(bool unused);

  float releaseValue = 0.0f;
  float maxValue = 0.0f;
  float baseGain = 1.0f;
  float releaseUnit = 0.0f;  // a 32nd note in ms
  float level = 0.0f;        // peak follower
  float fallStep = 0.0f;     // follower decrement per sample
  float fallPerPeak = 0.0f;  // decrement per sample per unit of peak
  float gainCurveLimit = 2.0f;

 private:
  void computeReleaseUnit();
};
