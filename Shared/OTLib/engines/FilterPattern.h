#pragma once
// Filter Pattern (effect type 25): filter steps in time with the tempo. Each step of a pattern
// (filterinfo) names a cutoff sweep of the multi-mode filter block or a morph between two
// vowels; within the step the cutoff sweeps at a set speed, and every step fades in and out
// over 128 samples. Ten sets reinterpret the step types; the set "Quorrin" drives the filter
// from a tempo-synced shape instead.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/effects/OTEffect.h"

class OTFilterPattern : public OTEffect {
 public:
  enum Param : unsigned int { kPattern = 0, kResonance, kSweepSpeed, kSweepRange, kNumParams };
  enum Attribute : int { kAttrSet = 0, kAttrLength, kAttrSweepMode, kAttrRangeMode };
  enum SweepMode : int { kPingPong = 0, kRepeat, kSynced, kSyncedX, kNumSweepModes };
  enum RangeMode : int { kRangeNormal = 0, kRangeInverse, kRangeSmart, kNumRangeModes };
  static constexpr int kQuorrin = 10;
  static constexpr int kNumSets = 11;
  static constexpr int kNumLengths = 4;
  static constexpr int kNumStepTypes = 33;
  static constexpr int kFadeSamples = 128;  // at 44.1 kHz

  OTFilterPattern(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTFilterPattern() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override {}
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Moves to the next step of the pattern (restart: back to step 0 of the current pattern).
  void nextSlice(bool restart);
  // Runs the current step's filters over count samples in place.
  void processFilter(float* left, float* right, int count);
  // Computes the shape rate table for a sweep mode (2 = Synced); returns Length + 1.
  int setrunmode(int mode);

  // Read by tests.
  uint32_t currentPattern() const { return curPattern; }
  uint32_t currentStep() const { return curStep; }
  int stepType() const { return curType; }
  int filterMode() const { return curMode; }
  int samplesLeftInStep() const { return samplesLeft; }
  float sweepValue() const { return value; }
  float fadeGainNow() const { return fadeGain; }
  const OTDirectFilter& firstFilter() const { return filterA; }
  const OTDirectFilter& secondFilter() const { return filterB; }
  float loopLengthNow() const { return loopLength; }

 private:
  struct StepShape {
    int mode;
    float start;
    float end;
  };
  static const StepShape kStepTypes[kNumStepTypes];

  // The step logic, reading the pattern table and step mapping of the given set.
  void advance(bool restart, int forSet);
  int patternFromParameter() const;
  float param(Param p) const;
  void computeRateTable(int sweepMode);
  void applyFade(float* left, float* right, int count);
  void processSweep(float* left, float* right, int n);
  void processShape(float* left, float* right, int n);
  void prepareFilters(int mode, int type, float v);
  static bool isVowel(int type) { return type >= 13 && type <= 30; }
  static float vowelA(int type, float v);
  static float vowelB(int type, float v);

  OTArray<float> workL;
  OTArray<float> workR;
  OTDirectFilter filterA;
  OTDirectFilter filterB;
  int curMode = 0;
  int curType = 0;
  std::atomic<int> set{0};
  std::atomic<int> lengthOption{0};
  std::atomic<int> sweepMode{kPingPong};
  std::atomic<int> rangeMode{kRangeNormal};
  std::atomic<bool> restartPending{false};  // leaving "Quorrin": restart the steps on the audio thread
  std::atomic<bool> settingsStale{true};  // Length or sweep mode changed: loop length and rate table
  int stepSweepMode = kPingPong;
  int filtervariations[5][kNumStepTypes];

  uint32_t curPattern = 0;
  uint32_t curStep = 0;
  int samplesLeft = 0;
  int loopPos = 0;
  float loopLength = 0.0f;

  float value = 0.0f;
  float increment = 0.0f;
  float start = 0.0f, end = 0.0f, lower = 0.0f, upper = 0.0f;
  bool downward = false;
  bool fading = false;
  float fadeGain = 0.0f;
  float fadeStep = 0.0078125f;

  double phases[12] = {};
  double rates[12] = {};
  int targetMode = 0, targetType = 0;
  float glideTarget = 0.0f, glideCurrent = 0.0f, glideStep = 0.0f;
  int glideCount = 0;
  float glideLength = 0.0f;
};
