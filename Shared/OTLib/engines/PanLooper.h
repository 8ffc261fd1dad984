#pragma once
// The Pan Looper (effect type 12): captures the input when the slot switches on, lets the
// first segment pass, then replays the captured segment over and over, each repeat transposed,
// alternating between the channels and gated or lengthened by a repeat pattern. The Reactor
// embeds one and sets its fixed segment length.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTPanLooper : public OTEffect {
 public:
  enum Param : unsigned int { kSize = 0, kPan, kPitch, kAmp, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrPitchMode = 2, kAttrPattern = 3 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kSyncX, kNumTimeModes };
  enum Pattern : int {
    kOff = 0, k2nd, k3rdOff, k3rdOn, kRhythm1, kShuffle, kSwingSoft, kSwingHard, kNumPatterns
  };

  static constexpr int kFadeLength = 64;  // samples of the fades at both ends of a segment

  OTPanLooper(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPanLooper() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // When not 0, the segment length in samples for time modes 0 to 2 instead of Size; set by an
  // owning engine on its own processing path.
  uint32_t fixedLength = 0;

  // Read by tests and diagnostics.
  uint32_t getBufferLength() const { return bufferLength; }
  uint32_t getSegmentLength() const { return segmentLength; }
  uint32_t getGridUnit() const { return gridUnit; }
  float getPitchRatio() const { return pitchRatio; }
  float getGate() const { return gate.load(std::memory_order_relaxed); }
  bool isWaiting() const { return waiting; }
  bool isRecording() const { return recording; }
  bool getPanSide() const { return panSide; }

 private:
  uint32_t baseLength() const;
  uint32_t gridUnitFor(float size) const;  // 128th notes of a time-mode-3 segment
  uint32_t gridLength() const;
  float ratioFor(float semitones) const;
  float wholeSemitoneRatio() const;
  bool advance128();  // true at a 128th boundary that lies on the grid
  void patternStep();
  void startFirstSegment();
  void startSegment();
  float captured(const OTArray<float>& buffer, int64_t index, uint64_t held) const;

  OTValueRampD ampRamp;
  OTValueRampD panRamp;
  OTArray<float> bufL;
  OTArray<float> bufR;
  int rhythmStep = 1;
  std::atomic<int> pattern{kOff};
  int thirdCounter = 0;
  uint32_t bufferLength = 0;   // one bar; each buffer holds one sample more
  uint32_t segmentLength = 0;
  uint32_t segmentPos = 0;
  std::atomic<int> timeMode{kSync};
  uint32_t recPos = 0;
  double readPos = 0.0;
  std::atomic<float> gate{1.0f};  // the editor's thread resets it with a new pattern
  float pitchRatio = 1.0f;
  double length128 = 0.0;      // samples per 128th note
  double phase128 = 0.0;
  uint32_t gridUnit = 1;
  uint32_t count128 = 0;
  bool recording = false;
  bool waiting = false;
  bool panSide = false;
  std::atomic<bool> tone{false};
};
