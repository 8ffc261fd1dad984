/*
 * The state falls into three groups that move separately. recPos follows the recording, loopPos
 * the place in the loop, and readPos the sample being heard, which slices, fills and variations
 * move freely. curPattern and curSlice select the table entry, while samplesLeft and repeatsLeft
 * decide when the next segment begins.
 */
#pragma once
// The Slicearranger (effect type 17): records one or two bars of its input when switched on
// and plays the loop back cut into slices in the order of one of the 50 slice patterns, with
// fills, variations and a per-segment decay.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"

struct SliceInfo;

class OTSliceArranger : public OTEffect {
 public:
  enum Param : unsigned int { kPattern = 0, kFill1, kFill2, kDecay, kNumParams };
  enum Attribute : int { kAttrVariation = 0, kAttrFill1Mode, kAttrFill2Mode, kAttrLength, kAttrReRecord };
  enum Variation : int {
    kNormal = 0, kMoreBass, kMoreSnare, kPitchDown, kPitchUp, kPitchFlip, kReverse, kReRecord,
    kNumVariations
  };
  enum FillMode : int { kFillRepeat = 0, kFillUp, kFillDown, kFillHard, kFillPong, kFillSoft, kNumFillModes };
  enum Length : int { kOneBar = 0, kTwoBars, kNumLengths };

  // Serves both as "no fill in this slice" in fillSlice and as "nothing found" from
  // findAlignedSlice; it is no valid slice index.
  static constexpr uint32_t kNoFillSlice = 0xFFFFFFFFu;

  OTSliceArranger(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTSliceArranger() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Read by tests and the editor's diagnostics.
  uint64_t getBarLength() const { return barLength; }
  uint64_t getLoopLength() const { return loopLength; }
  bool isRecording() const { return recording; }
  uint32_t getCurrentPattern() const { return curPattern; }
  uint32_t getCurrentSlice() const { return curSlice; }

 private:
  unsigned int patternFromParameter() const;  // 0 .. 49
  int fillCount(unsigned int param) const;     // 1 .. 8
  void startFillRepeat();
  void startNextSlice();
  void applyVariation(const SliceInfo& s);
  void setUpFill(const SliceInfo& s, bool lastSliceRunsToLoopEnd);
  void split(int count, int mode);
  void startSegment();
  int32_t samplesToLoopEnd() const;
  uint64_t bufferCapacity() const;
  unsigned int findAlignedSlice(unsigned int pattern) const;

  OTArray<float> bufL;
  OTArray<float> bufR;
  uint64_t barLength = 0;
  // One or two times barLength; table starts and lengths are fractions of it.
  uint64_t loopLength = 0;
  uint32_t curSlice = 0;
  uint32_t curPattern = 0;
  // Countdown of the current segment, which is a slice, the first part of a split slice or one
  // fill repeat.
  int32_t samplesLeft = 0;
  // Only meaningful while fillSlice equals curSlice.
  int32_t repeatsLeft = 0;
  uint32_t fillSlice = kNoFillSlice;
  int32_t repeatLength = 0;
  float fadeGain = 1.0f;
  float fadeStep = 1.0f;
  uint32_t recPos = 0;
  // Fractional, because speeds other than 1 land between samples, and the reader interpolates
  // there.
  double readPos = 0.0;
  double readSpeed = 1.0;
  float sliceGain = 1.0f;
  uint32_t loopPos = 0;
  // Position in the segment from 0 to 1, held at 1 once reached.
  float decayPhase = 0.0f;
  float decayStep = 0.0f;
  // Menu settings: set by the editor's thread, read by the audio thread.
  std::atomic<int> variation{0};
  std::atomic<int> fill1Mode{0};
  std::atomic<int> fill2Mode{0};
  std::atomic<int> lengthOption{0};
  bool recording = false;
  // Set along with lengthOption and cleared by the audio side when it adopts the new loop length.
  std::atomic<bool> lengthChangePending{false};
  std::atomic<bool> reRecord{false};
};
