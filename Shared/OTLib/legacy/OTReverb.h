#pragma once
// The first-generation comb/all-pass reverbs ("Reverb"): per channel eight low-pass feedback
// combs in parallel and four all-passes in series on a mono sum, a width cross-mix and a
// high-pass filter on each wet channel. OTReverb mixes by its cubic-wet law and clears its
// lines bit by bit while fully dry; OTReverb2 smooths its gains and adds a "Dry" level.

#include "OTLib/dsp/OTBsmallfilter.h"
#include "OTLib/effects/OTEffect.h"

namespace otfreeverb {

constexpr int kCombs = 8;
constexpr int kAllpasses = 4;
extern const int combsLsize[kCombs];
extern const int combsRsize[kCombs];
extern const int allpassLsize[kAllpasses];
extern const int allpassRsize[kAllpasses];

// The two channels' lines and the comb settings both classes share.
struct Lines {
  struct Channel {
    float* comb[kCombs] = {};
    int combPos[kCombs] = {};
    float store[kCombs] = {};
    float* allpass[kAllpasses] = {};
    int allpassPos[kAllpasses] = {};
  };

  // Takes the sixteen comb and eight all-pass buffers (16-byte aligned) and enters them in the
  // engine's memory manager; false when one could not be had.
  bool allocate(OTEffect& fx);
  void release(OTEffect& fx);
  // Clears every buffer, position and comb store.
  void mute();
  // One sample of a channel (0 left, 1 right) through its combs and all-passes.
  float run(int side, float x);
  // Advances every position by one and clears the sample there, n times.
  void clearPass(int n);
  // The one-sample form: use, then advance, with zero and subnormal reads flushed.
  void runOnce(float x, float& l, float& r);

  Channel ch[2];
  float feedback = 0.84f;
  float damping = 0.0f;
  float complement = 1.0f;
  bool ready = false;
};

}  // namespace otfreeverb

class OTReverb : public OTEffect {
 public:
  enum { kSize, kStrength, kDamp, kWidth, kCutoff, kNumParams };

  OTReverb(int type, OTSystemInfo& info);
  ~OTReverb() override;

  void process(float* left, float* right) override;
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Size (0..1: feedback 0.7..0.98), Strength (wet 0..3), Damp (0..0.4), Width, Cutoff (the
  // high-pass coefficient is its fourth power).
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override;
  int prepare() override { return 1; }
  bool needsClock() const override { return true; }
  // Linear crossfade: dry 1 - x, wet x (mix x cubed).
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  void mute() { lines.mute(); }
  float processleft(float x) { return lines.run(0, x); }
  float processright(float x) { return lines.run(1, x); }

  float gain = 0.015f;
  float wet = 0.33333334f;
  float wet1 = 0.0f, wet2 = 0.0f;  // same-side and cross weights
  float width = 1.0f;
  otfreeverb::Lines lines;
  OTBsmallfilter* filterA = nullptr;
  OTBsmallfilter* filterB = nullptr;
  int silence = 0;
};

class OTReverb2 : public OTEffect {
 public:
  enum { kSize, kStrength, kDamp, kWidth, kCutoff, kDry, kNumParams };

  OTReverb2(int type, OTSystemInfo& info);
  ~OTReverb2() override;

  void process(float* left, float* right) override;
  void blockprocess(float* left, float* right, int n) override;
  // Wet-only output is not offered: the buffers stay as they are.
  void blockprocessWet(float*, float*, int) override {}
  // As OTReverb, plus Dry (the dry level, 0..1).
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override;
  int prepare() override { return 1; }
  bool needsClock() const override { return true; }
  // The wet level only, smoothed over a control period.
  void setdrywet(float x) override { if (usableUnitValue(x)) wetgain = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  void mute() { lines.mute(); }
  float processleft(float x) { return lines.run(0, x); }
  float processright(float x) { return lines.run(1, x); }

  float gain = 0.015f;
  float wet = 0.33333334f;
  float wet1 = 0.0f, wet2 = 0.0f;
  float width = 1.0f;
  float curWet = 0.0f, wetStep = 0.0f, curWidth = 0.0f, widthStep = 0.0f, curDry = 1.0f, dryStep = 0.0f;
  otfreeverb::Lines lines;
  OTBsmallfilter* filterA = nullptr;
  OTBsmallfilter* filterB = nullptr;
  int cleared = 0;
};
