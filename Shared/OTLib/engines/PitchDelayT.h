#pragma once
// The Pitch Delay (effect type 11): a stereo feedback delay whose echoes are pitch-shifted by
// two read taps gliding through the delay line half a window apart and cross-faded by a
// triangle window. Left and right have their own delay and time mode; an optional resonant
// filter on the input can follow the Pitch control, and an optional rhythmic gate shapes what
// enters the line. A level follower per channel keeps echoes from growing past full scale.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTPitchDelayT : public OTEffect {
 public:
  enum Param : unsigned int { kDelayLeft = 0, kDelayRight, kFeedback, kPitch, kNumParams };
  enum Attribute : int { kAttrTimeModeLeft = 0, kAttrTimeModeRight = 1, kAttrGate = 2, kAttrMode = 3 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kNumTimeModes };
  static constexpr int kNumGatePatterns = 10;
  // Modes 0..12 shift the pitch (1..12 with a filter on the input), 13..18 only filter,
  // 19..26 filter the input at a fixed frequency and let Pitch set the input level.
  static constexpr int kNumModes = 27;
  static constexpr int kFirstFilterOnlyMode = 13;
  static constexpr int kFirstInputLevelMode = 19;
  static constexpr double kWindowSpan = 2048.0;  // tap phases run through 0..2048

  OTPitchDelayT(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPitchDelayT() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // index 0..3, value 0..1 (see Param); stored only, read at the next clock or block.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  void unprepare() override {}
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Delay in samples for a value v (0..1) in a time mode; the free range ends 2048 samples above
  // 0 while the mode shifts pitch, 64 otherwise. 0 for an unknown time mode.
  uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const;
  // The delay text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Read by tests and diagnostics; channel 0 is left, 1 right.
  uint32_t getLineLength() const { return lineLength; }
  float getDelayTarget(int channel) const { return currentTarget[channel & 1]; }
  double getDelay(int channel) const { return delay[channel & 1].value(); }
  double getTapGain(int channel) const { return tapGain[channel & 1].value(); }
  double getPhaseA() const { return phaseA; }
  double getPhaseB() const { return phaseB; }

 protected:
  // Echo speed offset of the Pitch value: -0.5 (an octave down) at 0, 0 at 0.5, 1 (an octave
  // up) at 1.
  static double shiftRate(float p);
  // What a block's loop needs, fixed for the block.
  struct BlockSettings {
    double rate;  // the taps' phase step per sample
    int gate;     // gate pattern, 0 for none
    int open;     // samples the gate stays open per cycle
    int cycle;    // samples per gate cycle
    int fadeIn;   // samples of the line's fade-in after prepare
    bool inputLevelMode;
  };
  // Runs the input filter and fills b; false (output silenced) when the line is too short.
  bool beginBlock(float* left, float* right, int n, BlockSettings& b);
  // One sample's input level through the gate: fades in over 64 samples, out over the last 64
  // of the open span, closed for the rest of the cycle.
  float gateInput(float in, int open, int cycle);
  // The block's loop in plain C++, for processors without a vector unit, where blockprocessWet
  // runs it (tests hold it to the same reference as the vector loop).
  void blockprocessPortable(float* left, float* right, int n);
  // The block's loop around Echoes, which reads both channels' taps and runs their level
  // followers (in vector registers or in plain C++).
  template <class Echoes>
  void runBlock(float* left, float* right, int n);
  unsigned int freeOffset() const;
  float delayTarget(int channel) const;
  void filterSettings(int m, float p, float& frequency, float& resonance) const;

  std::atomic<int> timeMode[2] = {kSync, kSync};
  std::atomic<int> mode{0};
  std::atomic<int> gatePattern{0};
  std::atomic<int> filterMode{OTDirectFilter::kLowpass};
  OTDSPWindow window;
  // Per channel a ring of N samples and a guard sample after it repeating sample 0, so a read
  // and its successor sit side by side.
  OTArray<float> line[2];
  uint32_t lineLength = 0;
  uint32_t writeIndex = 0;
  int startFadeCounter = 0;
  int gateCounter = 0;
  OTValueRampD tapGain[2];
  OTValueRampD delay[2];
  OTValueRampD feedback;
  OTValueRampD inputLevel;
  float currentTarget[2] = {0.0f, 0.0f};
  float gateGain = 1.0f;
  double envelope[2] = {0.0, 0.0};
  double riseCoefficient[2] = {0.0, 0.0};
  double fallCoefficient[2] = {0.0, 0.0};
  OTDirectFilter filter;
  double phaseA = 1024.0;
  double phaseB = 0.0;
};
