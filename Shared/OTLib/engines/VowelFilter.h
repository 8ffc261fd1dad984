#pragma once
// The Vowel Filter (effect type 18): two formant filters in parallel per channel, tuned to the
// formant pair of a vowel and morphing from vowel A's pair to vowel B's. A menu chooses the
// filter structure (state-variable high-pass or band-pass, two-pole resonator, or a tuned
// comb). All coefficients are worked out at control rate.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"

class OTVowelFilter : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kVowelA = 0, kVowelB, kVowelMix, kResonance, kNumParams };
  // Stored structure modes; the menu's fourth option ("Comp") is stored as 4.
  enum Mode : int { kHighpass = 0, kLowpass = 1, kBandpass = 2, kComb = 4 };
  static constexpr int kNumVowels = 9;
  static constexpr unsigned int kBaseLineLength = 512;  // comb lines at 44.1 kHz

  OTVowelFilter(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTVowelFilter() override;

  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Vowels 0..1 (nine steps), mix 0..1 (A to B), resonance 0..1.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { ownMix = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kVowelMix; }
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override { return index <= kVowelB ? 9.0f : 0.0f; }

  // Formant frequencies in Hz at the formant table: {formant 1, formant 2} per vowel.
  static const float kVowelTable[kNumVowels][2];
  static const char* const kVowelNames[kNumVowels];

  // Read by tests.
  float formant(int i) const { return i == 0 ? f1 : f2; }
  float morphPosition() const { return morph; }
  float combDelay(int i) const { return formants[i].combDelay; }
  unsigned int lineLength() const { return lineLen; }

 private:
  struct Formant {
    float g0 = 0.0f, k0 = 0.0f;  // mode 0
    float g2 = 0.0f, k2 = 0.0f;  // mode 2
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // mode 1
    float combDelay = 0.0f;
  };
  // Per formant and channel.
  struct Memory {
    float band = 0.0f, low = 0.0f, high = 0.0f;     // mode 0, and stage 1 of mode 2
    float band2 = 0.0f, low2 = 0.0f, high2 = 0.0f;  // stage 2 of mode 2
    float y1 = 0.0f, y2 = 0.0f;                     // mode 1
    float loop = 0.0f, out = 0.0f, read = 0.0f;     // mode 4
  };

  void lookup(float frequency, int mode, float& g, float& k) const;
  void updateFormant(int i);
  void updateFrequencies();
  static int vowelIndex(float v);

  float vowelA = 0.0f, vowelB = 0.0f, resonance = 0.0f;
  float morphTarget = 0.0f;
  std::atomic<int> mode{kHighpass};
  float f1a = 0.0f, f2a = 0.0f, f1b = 0.0f, f2b = 0.0f;
  float morph = 0.0f;
  float morphSeen = 0.0f;
  float morphStep = 0.0f;
  float morphTicks = 0.0f;
  float f1 = 0.0f, f2 = 0.0f;
  float columnScale = 0.0f, bandLower = 0.0f, bandUpper = 0.0f, angularScale = 0.0f, samplesPerMs = 0.0f;
  float loopG = 0.0f, loopC1 = 0.0f, loopC2 = 0.0f;
  unsigned int lineLen = kBaseLineLength;
  float p = 0.0f;  // shaped resonance
  float combFeedback = 0.0f;
  bool formant2Stale = true;
  Formant formants[2];
  Memory memory[2][2];  // [formant][channel]
  float x1[2] = {};     // mode 1 input history per channel, shared by both formants
  OTArray<float> lines[2][2];  // [formant][channel]
  unsigned int writePos[2] = {};
  float tableF[2 * 121];  // copies of the curve tables
  float tableK[2 * 121];
  float ownMix = 0.0f;
};
