#pragma once
// The Looper (effect type 1): captures one bar of input from the moment the slot switches on
// and repeats the start of it in tempo-synced cycles that alternate long and short by a swing
// amount, forwards, backwards or ping-pong, joined by 44-sample fades. Trigger re-captures at
// the next cycle boundary.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTTriggerLooper : public OTEffect {
 public:
  enum Param : unsigned int { kSize = 0, kSwing, kTrigger, kAmp, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrDirection = 3 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kSyncX, kNumTimeModes };
  enum Direction : int { kForward = 0, kBackward, kPingPong, kNumDirections };

  static constexpr int kFadeLength = 44;  // samples of each fade between cycles

  OTTriggerLooper(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTTriggerLooper() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override;
  void clock() override;
  int prepare() override;
  void unprepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Loop length in samples for a Size value v (0..1) in a time mode; 0 for an unknown mode.
  double getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float v) const;
  // The Size text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Read by tests and diagnostics.
  double getLoopLength() const { return loopLength; }
  double getTargetLength() const { return targetLength.load(std::memory_order_relaxed); }
  double getSegmentEnd() const { return segmentEnd; }
  int getPlayPosition() const { return playPos; }
  int getPlayStep() const { return playStep; }
  uint32_t getBufferLength() const { return bufferLength; }
  uint32_t getRecordPosition() const { return recPos; }
  bool isRecording() const { return recording; }
  bool isActive() const { return active; }
  bool isCaptureRequested() const { return captureRequest; }
  // Captured sample at index of channel 0 (left) or 1 (right); 0 outside the buffer in use.
  float capturedSample(int channel, uint32_t index) const {
    const OTArray<float>& b = channel == 0 ? bufL : bufR;
    return index < bufferLength ? b.data[index] : 0.0f;
  }

 private:
  float sampleAt(const OTArray<float>& buffer, int position) const;
  void startCapture(const float* left, const float* right, int k, int n, float inL, float inR);

  OTArray<float> bufL;
  OTArray<float> bufR;
  double segmentEnd = 0.0;   // cycle position where the fade-out starts
  double tickPhase = 0.0;    // samples since the last 1/32-beat tick
  uint32_t tickCount = 0;    // 1/32-beat ticks since prepare
  int playPos = 0;
  int playStep = 1;
  double loopLength = 400.0;
  std::atomic<double> targetLength{400.0};  // also written by setAttribute on the editor's thread
  uint32_t recPos = 0;
  std::atomic<int> timeMode{kSync};
  std::atomic<int> direction{kForward};
  uint32_t bufferLength = 0;  // samples of each buffer in use
  double cyclePos = 0.0;
  float fadeGain = 1.0f;
  float lastTrigger = 0.0f;
  float swing = 0.5f;         // latched at the start of each long cycle
  OTValueRampD amp;
  bool active = false;
  bool longCycleNext = false;
  bool recording = false;
  bool fadingOut = false;
  bool captureRequest = false;
};
