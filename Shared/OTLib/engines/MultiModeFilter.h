#pragma once
// The Filter (effect type 24): one of twelve filter types on each channel, the four of the
// multi-mode filter block (high-pass, band-pass, low-pass, comb) or eight cookbook biquads
// at 12 or 24 dB/octave, with separate cutoff and resonance per side and an optional link of
// the right side to the left.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/engines/biquad_d1.h"

class OTMultiModeFilter : public OTEffect {
 public:
  enum Param : unsigned int { kCutoffL = 0, kResoL, kCutoffR, kResoR, kNumParams };
  enum Attribute : int { kAttrType = 0, kAttrLink = 2 };
  enum FilterType : int {
    kHighpass = 0, kBandpass, kLowpass, kComb,
    k12LP, k12HP, k12BR, k12BP,
    k24LP, k24HP, k24BR, k24BP,
    kNumFilterTypes
  };
  static constexpr float kBandpassGain = 2.4f;

  OTMultiModeFilter(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTMultiModeFilter() override;

  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Cutoffs 0..1 (block types: 20 Hz .. 20 kHz; biquads: 18000 v^3 + 30 Hz); resonances 0..1.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Biquad settings, read by tests.
  float leftFrequency() const { return freqL; }
  float rightFrequency() const { return freqR; }
  float leftQ() const { return qL; }
  float rightQ() const { return qR; }
  // The smoothed block cutoff of one side (0 left, 1 right), read by tests.
  float smoothedCutoff(int side) const { return smooth[side].current; }

 protected:
  // Moves a block cutoff to its parameter over 15 ms of control ticks.
  struct CutoffSmoother {
    float target = 0.0f;
    float step = 0.0f;
    float current = 0.0f;
    int remaining = 0;
    float ticksPerMs = 0.0f;
    void run(float value);
  };

  void updateRightFrequency();
  void updateRightQ();
  static float biquadFrequency(float v);
  static float biquadQ(float v);

  OTDirectFilter blockL;
  OTDirectFilter blockR;
  CutoffSmoother smooth[2];
  biquad_d1 stage1L;
  biquad_d1 stage1R;
  biquad_d1 stage2L;
  biquad_d1 stage2R;
  float freqL = 30.0f, qL = 0.0f, freqR = 30.0f, qR = 0.0f;
  std::atomic<int> link{0};
  std::atomic<int> filterType{0};
};
