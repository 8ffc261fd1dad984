#pragma once
// The Spectralizer (effect type 5): each channel split into up to 32 resonant band-pass
// bands, each fed from its own tap of a delay line so the bands sound one after another:
// taps a note's period apart ("Tonal"), eighth notes apart ("Sync") or up to a quarter beat
// ("Free"), laid out by one of ten spacing patterns. Frequency layout, resonance, band
// count, thinning and a stereo spread shape the sound.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTETOASSE.h"
#include "OTLib/dsp/OTSmallFilterSSE.h"
#include "OTLib/effects/OTEffect.h"

class OTFilterBank : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kDelayTime = 0, kFrequency, kResonance, kBands, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrPattern, kAttrSpread, kAttrStride };
  enum TimeMode : int { kTonal = 0, kSync = 1, kFree = 2 };
  static constexpr int kNumBands = 32;
  static constexpr int kNumPatterns = 10;
  static constexpr int kRiga = 9;

  // Band layouts the Frequency knob morphs through: 9 rows of 4 frequency coefficients.
  static const float freqdistribution[9][4];

  OTFilterBank(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTFilterBank() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Delay Time 0..1 (by time mode), Frequency 0..1, Resonance 0..1 (0.99 v^2), Bands 0..1.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  float getNumSteps(unsigned int index) const override { return 0.0f; }

  // Band-frequency targets from the Frequency value, the band count and the pattern.
  void setCutoff();

  // Read by tests.
  int bandCount() const { return numBands; }
  float frequencyTarget(int band) const { return freqRamp.target[band]; }
  float gainTarget(int band) const { return gainRamp.target[band]; }
  double bandDelayTarget(int band) const { return delays[band].target; }
  float lineLength() const { return lineLen; }

 private:
  struct Glide {
    double target = 0.0;
    double current = 0.0;
    double step = 0.0;
  };
  float tapSpacing(float c) const;
  float readTap(const float* line, float position) const;

  OTETOASSE<kNumBands> freqRamp;
  OTETOASSE<kNumBands> gainRamp;
  OTSmallFilterSSE<kNumBands> bankL;
  OTSmallFilterSSE<kNumBands> bankR;
  int numBands = 4;
  float smoothTarget = 0.0f, smoothStep = 0.0f, smoothValue = 0.0f;
  int smoothRemaining = 0;
  float ticksPerMs = 0.0f;
  float delayTime = 0.0f;
  unsigned int writePos = 0;
  Glide resonance;
  float bandsValue = 0.0f;
  float frequencyValue = 0.5f;
  // 48 kHz over the sample rate above 48 kHz, else 1 (set by onSRATEChange).
  float rateScale = 1.0f;
  float lineLen = 0.0f;
  Glide delays[kNumBands];
  OTArray<float> lineL;
  OTArray<float> lineR;
  std::atomic<int> timeMode{0};
  std::atomic<int> stride{0};
  int strideUsed = 0;
  std::atomic<int> pattern{0};
  std::atomic<int> spread{0};
  alignas(16) float inL[kNumBands];
  alignas(16) float inR[kNumBands];
};
