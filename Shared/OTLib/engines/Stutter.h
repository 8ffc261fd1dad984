#pragma once
// The Stutter (effect type 9): cuts the input into tempo-synced slices and lets each slice
// sound only for a gate at its start, shaped by a morphable envelope, with rhythm patterns,
// alternate slices leaning to one side, and a mode locked to the host's song position.
// It holds no audio: it multiplies the input by a gain.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTStutter : public OTEffect {
 public:
  enum Param : unsigned int { kSize = 0, kDecay, kShape, kPan, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrRhythm = 1 };
  enum TimeMode : int { kSync = 0, kSyncT, kFree, kSyncX, kSyncTP, kSyncPPQ, kNumTimeModes };
  enum Rhythm : int { kNormal = 0, kRhythm1, kShuffle, kSwingSoft, kSwingHard, kNumRhythms };

  OTStutter(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTStutter() override;

  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Slice length in samples for a Size value v (0..1) in a time mode; 0 for modes 5 and up.
  float getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float v) const;
  // The Size text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Envelope gain at phase x (0..1) for shape s (0..1): a crossfade from a decay through a sine
  // and a plateau to a rise.
  static float getShapeVal(float x, double s);

  // Read by tests and diagnostics.
  float getSliceLength() const { return sliceLength; }
  float getBaseLength() const { return baseLength; }
  uint32_t getGateLength() const { return gateLength; }
  int getRhythmStep() const { return rhythmStep; }
  bool getPanSide() const { return panSide; }

 private:
  void processSlices(float* left, float* right, int n);
  void processSongPosition(float* left, float* right, int n);
  float currentLength() const;           // from Size and the time mode
  float rhythmLength(float base) const;  // base length with the rhythm factor of the current step
  void startGate();
  void gateSample(float& left, float& right, uint32_t counter);
  void advanceTick(float tickLength);

  OTValueRampD shapeRamp;
  OTValueRampD panRamp;
  double tickPhase = 0.0;  // samples since the last 1/32-beat tick
  uint32_t tickCount = 0;  // 1/32-beat ticks since prepare
  std::atomic<int> rhythm{kNormal};
  float slicePos = 0.0f;
  float sliceLength = 0.0f;
  float baseLength = 0.0f;
  uint32_t gateCounter = 0;
  uint32_t gateLength = 0;
  float gateReciprocal = 0.0f;
  std::atomic<int> timeMode{kSync};
  float decayFactor = 1.0f;
  int rhythmStep = 1;
  float songGainL = 1.0f;
  float songGainR = 1.0f;
  bool panSide = false;
};
