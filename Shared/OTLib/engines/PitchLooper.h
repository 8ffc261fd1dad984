#pragma once
// The Pitch Looper (effect type 2): records the input when switched on and plays it back as a
// loop of the chosen length, every repetition transposed by the next step of one of 32
// eight-step sequences (resampled through a buffer player). Repetitions fade in and out,
// Decay shortens their audible part, a repeat pattern mutes some of them and a rising Trigger
// re-records the loop at the next repetition start.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTBufferPlayPitchedFaded.h"
#include "OTLib/effects/OTEffect.h"

class OTPitchLooper : public OTEffect {
 public:
  // The one-sample process of the base stays callable beside the block helper below.
  using OTEffect::process;
  enum Param : unsigned int { kSize = 0, kPitch, kTrigger, kDecay, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrPitchMode = 1, kAttrPattern = 3 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kNumTimeModes };
  enum PitchMode : int {
    kStep = 0, kGlide, kVariantPlus12, kVariantMinus12, kVariantShrink, kVariantShrink2,
    kVariantFlip1, kVariantFlip2, kVariantFlip3, kNumPitchModes
  };
  enum Pattern : int { kOff = 0, k2nd, kTriple1, kTriple2, kSwing, kNumPatterns };
  static constexpr int kNumSequences = 32;
  static constexpr int kNumSteps = 8;

  // Semitone offsets of the repetitions: one row per sequence, one column per step.
  static const float plooperpattern[kNumSequences][kNumSteps];

  OTPitchLooper(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPitchLooper() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // index 0..3, value 0..1 (see Param).
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override;
  void clock() override {}
  int prepare() override;
  void unprepare() override {}
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Loop length in samples for a Size value v (0..1) in a time mode; 0 for an unknown mode.
  uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const;
  // The Size text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Read by tests and diagnostics.
  uint32_t getSize() const { return size; }
  uint32_t getLoopLength() const { return loopLength; }
  uint32_t getCapacity() const { return capacity; }
  uint32_t getSequence() const { return sequence; }
  uint32_t getStep() const { return step; }
  int32_t getPlayPosition() const { return playPosition; }
  float getRepetitionGain() const { return repetitionGain; }
  bool isRecording() const { return recording; }
  const OTBufferPlayPitchedFaded& getPlayer() const { return player; }

 private:
  float ratio(float semitones) const;
  float stepRate(uint32_t newStep) const;
  void render(uint32_t count, uint32_t at);
  void endRepetition();
  void restartPlayer();
  void process(float* left, float* right, int n);

  OTArray<float> recordL;
  OTArray<float> recordR;
  OTArray<float> workL;
  OTArray<float> workR;
  OTBufferPlayPitchedFaded player;
  float repetitionGain = 1.0f;
  uint32_t patternCounter = 0;
  std::atomic<int> pattern{kOff};
  uint32_t loopLength = 400;
  std::atomic<uint32_t> size{400};
  std::atomic<int> timeMode{kSync};
  std::atomic<int> pitchMode{kStep};
  uint32_t writePosition = 0;
  uint32_t capacity = 0;
  int32_t playPosition = 0;
  std::atomic<uint32_t> sequence{0};
  uint32_t step = 0;
  float lastTrigger = 0.0f;
  bool recording = false;
  std::atomic<bool> triggerPending{false};
};
