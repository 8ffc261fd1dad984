#pragma once
// The Reactor (effect type 3): waits for a trigger (the input's peak envelope above a
// threshold, or a switch) and then fades one of three embedded engines in over the input for
// a hold time before fading back: a granular freeze, a self-freezing reverb or a pan looper.
// Outside a triggered cycle the block passes untouched.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/engines/Reverb3.h"

class OTBeatStretcherWD;
class OTPanLooper;

class OTTransientLooper : public OTEffect, public OTAligned {
 public:
  // The one-sample process of the base stays callable beside the block helper below.
  using OTEffect::process;
  enum Param : unsigned int { kThreshold = 0, kHoldTime, kSpeed, kPitch, kNumParams };
  enum Attribute : int { kAttrTrigger = 0, kAttrTimeMode = 1, kAttrEngine = 2 };
  enum Trigger : int { kTriggerThreshold = 0, kTriggerActive = 1 };
  enum Engine : int { kFreeze = 0, kReverb = 1, kLooper = 2 };

  // An entry of the Reactor's own hold lists: beats and a name.
  struct SyncEntry {
    double beats;
    char name[17];
  };
  struct SyncList {
    const SyncEntry* entries;
    int count;
    float countF;
    float inverse;
  };

  OTTransientLooper(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTTransientLooper() override;

  void onBPMChange() override {}
  // Detector coefficients at the new rate; scratch buffers grown to the control period.
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Threshold/Active, HoldTime, Speed/Mix/Size, Pitch/Intensity, each 0..1.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  static const SyncList straightList;  // "bar", "1/2" .. "1/16"
  static const SyncList tripletList;   // "bar", "1/1T", "1/2" .. "1/16T"

  // Read by tests.
  bool isRunning() const { return running; }
  bool isEnding() const { return ending; }
  float crossfadeGain() const { return gain; }
  double holdLength() const { return hold; }
  int endPosition() const { return endPos; }
  double elapsedSamples() const { return elapsed; }
  OTReverb3& embeddedReverb() { return reverb; }
  OTPanLooper* embeddedLooper() { return looper; }
  OTBeatStretcherWD* embeddedGranulizer() { return grains; }

 private:
  void process(float* left, float* right, int n);
  void runEngine(int mode, float* left, float* right, int n);
  void updateNames();

  OTReverb3 reverb;
  OTBeatStretcherWD* grains = nullptr;
  OTPanLooper* looper = nullptr;
  OTArray<float> scratchL;
  OTArray<float> scratchR;
  double envelope = 0.0;
  double rise = 0.0, fall = 0.0;
  bool running = false, ending = false;
  double elapsed = 0.0;
  float gain = 0.0f;
  double hold = 0.0;
  int endPos = 0;
  std::atomic<int> triggerMode{0};
  std::atomic<int> timeMode{0};
  std::atomic<int> engineMode{0};
};
