#pragma once
// The Ringmodulator (effect type 8): the input times an internal modulator, a wavetable
// oscillator morphing through four waves with a second and third harmonic mixed in, smoothed
// by a small low-pass. "VCA" blends ring modulation into amplitude modulation by the
// rectified modulator; a soft limiter per channel keeps the output bounded.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/dsp/OTBsmallfilter.h"
#include "OTLib/dsp/OTSoftLimiter.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTRinger : public OTEffect {
 public:
  enum Param : unsigned int { kPitch = 0, kVCA, kAmt, kWaveform, kNumParams };
  enum Range : int { kHi = 0, kLo = 1 };

  OTRinger(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTRinger() override;

  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Pitch 0..1 (note 12..96 in "Hi", 3..303 Hz in "Lo"), VCA 0..1, Amt 0..1, Waveform 0..1.
  void setParameter(unsigned int index, float value) override;
  // 0: range, "Hi" or "Lo".
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Read by tests: the modulator frequency in Hz the pitch ramp heads for.
  double pitchTarget() const { return pitchRamp.getTarget(); }
  double filterTarget() const { return filterRamp.getTarget(); }

 protected:
  static float waveAt(const float* a, const float* b, float phase, float morph);

  OTBsmallfilter filterL;
  OTBsmallfilter filterR;
  OTSoftLimiter limiterL;
  OTSoftLimiter limiterR;
  OTValueRampD filterRamp;
  OTValueRampD pitchRamp;
  OTValueRampD amtRamp;
  OTValueRampD vcaRamp;
  const float* waves[5];
  float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f;
  std::atomic<bool> low{false};
};
