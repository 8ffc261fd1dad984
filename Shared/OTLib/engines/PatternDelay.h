#pragma once
// The Pattern Delay (effect type 20): a tempo-synced delay with eight taps whose spacing and
// read speed follow one of sixteen stored patterns. Each tap reads the stereo lines through two
// read heads half a triangle window apart, so a tap can sound pitched up, down or reversed;
// Decay fades the later taps and a selector drops every second or third one. Only the taps'
// sum is produced; the slot mixes it with the dry signal.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTPatternDelay : public OTEffect {
 public:
  enum Param : unsigned int { kDelayTime = 0, kPattern, kAmount, kDecay, kNumParams };
  enum Attribute : int { kAttrTimeMode = 0, kAttrVariant = 1, kAttrFlag = 2, kAttrTaps = 3 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kNumTimeModes };
  enum Variant : int { kOff = 0, kFade, kPitchFlip1, kPitchFlip2, kLengthFlip1, kLengthFlip2, kNumVariants };
  enum TapSelection : int { kAllTaps = 0, k2nd, k3rd, kNumTapSelections };
  static constexpr int kNumTaps = 8;
  static constexpr int kNumPatterns = 16;

  // Per pattern (and one row for fading past the last) and tap: the pitch step p added to the
  // tap's heads every sample at Amount 1, and the spacing factor m to the next tap.
  struct Step {
    float pitch;
    float spacing;
  };
  static const Step inctable[kNumPatterns + 1][kNumTaps];

  OTPatternDelay(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPatternDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // index 0..3, value 0..1 (see Param); stored only.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Tap spacing in samples for a Delay Time value v (0..1) in a time mode; 0 for an unknown mode.
  static uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v);
  // The Delay Time text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Read by tests and diagnostics.
  uint32_t getLineLength() const { return lineLength; }
  double getSpacing() const { return delay.value(); }
  float getHeadA(int tap) const { return headA[tap & 7]; }
  float getHeadB(int tap) const { return headB[tap & 7]; }

 protected:
  // What the taps' settings are made from: the Pattern, Amount and Decay values, the variant and
  // the tap selection.
  struct TapInputs {
    float pattern, amount, decay;
    int variant, selection;
  };
  TapInputs tapInputs() const;
  // Per tap for the current settings: spacing factor, head speed and weight (0 for a dropped
  // tap).
  void tapSettings(float* spacing, float* speed, float* weight) const { tapSettings(tapInputs(), spacing, speed, weight); }
  static void tapSettings(const TapInputs& in, float* spacing, float* speed, float* weight);
  // Settles the block's start: false (output silenced) while the line is too short, else the
  // taps' settings for the block.
  bool beginBlock(float* left, float* right, int n, float* spacing, float* speed, float* weight);
  // Each tap's origin in the ring for a spacing d: whole frames (0 .. N) and the fraction.
  void tapOrigins(float d, const float* spacing, int32_t* wholes, float* fractions) const;
  // Writes one input frame to the line at frame `at`, faded in after prepare (fading: whether the
  // fade may still run).
  void writeFrame(uint32_t at, float inL, float inR, bool fading = true);
  // The block's loop: all eight taps in one register on processors with AVX2 (picked at load
  // time), four taps per register with SSE2, or one tap after the other in plain C++ where the
  // processor has no vector unit (tests run each). The wide loop gives the four-tap loop's
  // samples; on other processors, and on a ring no longer than the heads' window, it runs that
  // loop.
  void blockprocessWide(float* left, float* right, int n);
  void blockprocessVector(float* left, float* right, int n);
  void blockprocessPortable(float* left, float* right, int n);
  // The wide loop for the groups of four taps that sound (kLow: taps 0-3, kHigh: taps 4-7),
  // with the spacing gliding, or held with reads that may pass the ring's end or stay clear of
  // it (kOrigins; held origins given in wholes and fractions).
  enum Origins : int { kOriginsGliding = 0, kOriginsPassing, kOriginsClear };
  template <bool kLow, bool kHigh>
  void wideGroups(float* left, float* right, int n, const float* speed, const float* weight, const float* spacing);
  template <bool kLow, bool kHigh, int kOrigins>
  void wideTaps(float* left, float* right, int n, const float* speed, const float* weight, const float* spacing,
                int32_t* wholes, float* fractions);

 public:
  // Whether blockprocessWet runs the wide loop on this processor.
  static bool wideLoopRuns();

 protected:

  float lastTarget = 0.0f;
  float glideStep = 0.0f;
  float glidePosition = 0.0f;
  int glideTicks = 0;
  float ticksPerMs = 0.0f;
  OTValueRampD delay;
  // Both channels interleaved, frame f at 2f (left) and 2f + 1 (right), and after the ring's
  // N + 1 frames a guard frame repeating frame 0, so a read and its successor are one load.
  OTArray<float> line;
  OTDSPWindow window;
  // The taps' settings of the last block and what they were made from: most blocks reuse them.
  TapInputs settingsFrom{-1.0f, -1.0f, -1.0f, -1, -1};  // no real input: the first block makes them
  float settingsSpacing[kNumTaps] = {}, settingsSpeed[kNumTaps] = {}, settingsWeight[kNumTaps] = {};
  float headA[kNumTaps] = {};
  float headB[kNumTaps] = {};
  uint32_t lineLength = 0;  // N: 16 beats; the ring holds N + 1 frames
  uint32_t writePosition = 0;
  float inputFade = 0.0f;
  std::atomic<int> tapSelection{kAllTaps};
  std::atomic<int> timeMode{kSync};
  std::atomic<bool> flag{false};
  std::atomic<int> variant{kOff};
};
