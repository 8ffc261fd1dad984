#pragma once
// The Reverb (effect type 13): two four-lane feedback delay networks, one per channel. Each
// lane runs an all-pass diffuser and a long delay line, a decay gain and a one-pole loop
// filter; a lane-rotating Householder step and a left/right butterfly feed the lanes back.
// Line lengths follow the Size through a note-frequency scale, rounded down to primes.
// An optional output filter shapes the wet signal.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/effects/OTEffect.h"


class OTReverbHQ : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kSize = 0, kReverbTime, kReflectivity, kInput, kNumParams };
  static constexpr int kFilterAttribute = 2;
  static constexpr int kNumFilterOptions = 11;
  static constexpr float kAllpassBase = 3500.0f;  // all-pass line length at 44.1 kHz
  static constexpr float kLongBase = 8900.0f;     // long line length at 44.1 kHz

  OTReverbHQ(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTReverbHQ() override;

  // Takes the new rate: line lengths, rate constants, lane lengths and the output filter.
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Size, Reverb Time, Reflectivity, Input, each 0..1.
  void setParameter(unsigned int index, float value) override;
  // Attribute 2: output filter option 0..10.
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  void unprepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Rounds x (0 .. 44099) down to a prime by the tables; 2 below 2.
  static float roundToPrime(float x);

  // Read by tests.
  float sizeScale() const { return sizeS; }
  float decayTime() const { return t60; }
  float currentSize() const { return sizeCurrent; }
  float longLength(int channel, int lane) const { return longLaneLength[channel][lane]; }
  float longOffsetTarget(int channel, int lane) const { return offTarget[kLongLeft + channel][lane]; }
  float allpassOffsetTarget(int channel, int lane) const { return offTarget[kAllpassLeft + channel][lane]; }
  float loopCoefficient(int channel, int lane) const { return loopC[channel][lane]; }
  float decayGain(int channel, int lane) const { return gain[channel][lane]; }
  unsigned int allpassLength() const { return lenA; }
  unsigned int longLineLength() const { return lenB; }
  double inputGain() const { return inputCurrent; }
  const OTDirectFilter& outputFilter() const { return filter; }

 protected:
  enum Group { kAllpassLeft = 0, kAllpassRight = 1, kLongLeft = 2, kLongRight = 3 };

  void computeLaneLengths();
  void computeDecayTerms();
  void computeLoopFilter();
  void filterSettings(int option, int& mode, float& frequency, float& resonance) const;

  OTDirectFilter filter;
  // [channel][lane]; the all-pass lines share lenA and p, the long lines lenB and q.
  OTArray<float> allpassLines[2][4];
  OTArray<float> longLines[2][4];
  unsigned int lenA = 0, lenB = 0;
  unsigned int p = 0, q = 0;

  alignas(16) float z1[2][4] = {};  // all-pass values read one sample ago
  alignas(16) float z2[2][4] = {};  // and two samples ago
  alignas(16) float h[2][4] = {};   // loop filter states
  alignas(16) float fb[2][4] = {};  // feedback into the left / right input

  // Read offsets in samples: current, per-sample step, target; groups as in Group.
  alignas(16) float offCurrent[4][4] = {};
  alignas(16) float offStep[4][4] = {};
  alignas(16) float offTarget[4][4] = {};
  float longLaneLength[2][4] = {};

  // Decay terms per channel and lane.
  alignas(16) float lineTime[2][4] = {};
  alignas(16) float log10Gain[2][4] = {};
  alignas(16) float gain[2][4] = {};
  alignas(16) float loopC[2][4] = {};
  alignas(16) float oneMinusC[2][4] = {};
  alignas(16) float loopK[2][4] = {};

  float sizeTarget = 0.0f, sizeCurrent = 0.0f, sizeStep = 0.0f, sizeCount = 0.0f;
  float sizeS = 0.0f;
  float timeFactor = 1.0f;
  float t60 = 1.0f;
  float damping = 0.0f;

  double inputTarget = 0.0, inputCurrent = 0.0, inputStep = 0.0;

  std::atomic<int> filterOption{0};
  std::atomic<float> fixedFrequency{0.0f};

  float invRate = 1.0f / 44100.0f;
  float note36 = 8.1757989f;
  float invNote36 = 1.0f / 8.1757989f;
  float sizeConstant = 0.002994012f;
  float allpassCoefficient = -0.667f;
  float mixGain = 0.70710677f;
  bool linesReady = false;  // false while a line has no capacity: the engine outputs silence
};
