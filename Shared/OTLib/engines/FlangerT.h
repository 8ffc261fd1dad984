#pragma once
// The Flanger (effect type 27): each channel through a short delay line with feedback whose
// length the slot's curves and modulators move ("Flanger" 1..20 ms or "Chorus" 20..49 ms per
// side), a one-knob filter in front (low-pass below the middle, high-pass above) and a fast
// envelope follower that keeps loud feedback in check. Outputs the delayed signal only.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTFlangerT : public OTEffect {
 public:
  enum Param : unsigned int { kDelayLeft = 0, kDelayRight, kFeedback, kFilter, kNumParams };
  enum Attribute : int { kAttrModeLeft = 0, kAttrModeRight, kAttrPolarity, kAttrQ };
  enum TimeMode : int { kFlanger = 0, kChorus = 1 };
  enum Q : int { kLowQ = 0, kMidQ, kHighQ, kNumQ };

  OTFlangerT(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTFlangerT() override;

  void onBPMChange() override;
  void onSRATEChange() override;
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

  // Delay in whole samples for a time mode (0 Flanger, 1 Chorus) and a value 0..1.
  static uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float value);
  // The value text of a delay ("%3.2f ms"); lives in a buffer until the next call.
  const char* getTextForSyncMode(unsigned int mode, float value);

  // Read by tests.
  uint32_t lineLength() const { return lineN; }
  uint64_t lineCapacity() const { return lineL.capacity; }
  double delayNow(int channel) const { return (channel == 0 ? delayL : delayR).value(); }
  float filterPosition() const { return filterPos; }

 protected:
  // Clocks both filters for the block; false (output silenced) while the ring is unusable.
  bool clockFilters(float* left, float* right, int n);
  // The same, then runs both filters over the block.
  bool beginBlock(float* left, float* right, int n);
  // The echo's gain into the line, negative with inverted polarity.
  float feedbackGain() const;
  // The block's loop: both channels in one vector register, or one after the other in plain
  // C++ where the processor has no vector unit (blockprocessWet picks at compile time; tests
  // run every loop).
  void blockprocessVector(float* left, float* right, int n);
  void blockprocessPortable(float* left, float* right, int n);
  // The loop for processors with AVX2 and FMA: the three filter stages side by side in one
  // wide register, each two samples behind the one before it. blockprocessWet picks it at run
  // time where wideLoopRuns(); elsewhere it runs the loop the build picked.
  void blockprocessWide(float* left, float* right, int n);

 public:
  // Whether this processor runs the wide loop (decided once, at load time).
  static bool wideLoopRuns();

 protected:

  OTValueRampD delayL{1e-8};
  OTValueRampD delayR{1e-8};
  // A side's delay in samples as the control tick last worked it out, and the time mode, value
  // and sample rate it came from: the tick works it out again only when one of them moved.
  struct DelayTarget {
    int mode = -1;
    float value = 0.0f;
    float rate = 0.0f;
    double samples = 0.0;
  };
  DelayTarget targetL;
  DelayTarget targetR;
  // Filter glide, run at the control tick.
  float lastFilterValue = 0.0f;
  float glidePos = 0.0f;
  float glideStep = 0.0f;
  int glideTicks = 0;
  float filterPos = 0.0f;
  float ticksPerMs = 0.0f;
  // The filter position and resonance the filters were last clocked with; clocked is false until
  // the first clock and again after a prepare or a sample-rate change.
  bool filtersClocked = false;
  float clockedPos = 0.0f;
  float clockedRes = 0.0f;
  OTDirectFilter lowpass;
  OTDirectFilter highpass;
  OTArray<float> lineL;
  OTArray<float> lineR;
  uint32_t lineN = 0;  // four beats; the ring holds lineN + 1 samples
  double envL = 0.0, envR = 0.0;
  double envCoeff = 0.0;  // the same in both directions
  uint32_t writePos = 0;
  std::atomic<int> modeLeft{kFlanger};
  std::atomic<int> modeRight{kFlanger};
  std::atomic<int> polarity{0};
  std::atomic<int> quality{kLowQ};
};
