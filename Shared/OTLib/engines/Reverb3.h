#pragma once
// The FreezeVerb (effect type 26): the classic eight-comb, four-all-pass reverberator per
// channel on a mono sum of the input, a width cross-mix and a high-pass output filter per
// channel. Freeze mutes the input and makes the combs lossless, so the tail sounds on.
// The delay lengths are fixed sample counts. The Reactor embeds one and drives its fields.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTBsmallfilter.h"
#include "OTLib/effects/OTEffect.h"

class OTReverb3 : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kSize = 0, kDamp, kWidth, kFreeze, kFilter, kFreeze2, kNumParams };
  static constexpr int kNumCombs = 8;
  static constexpr int kNumAllpasses = 4;
  static const int combsLsize[kNumCombs];
  static const int combsRsize[kNumCombs];
  static const int allpassLsize[kNumAllpasses];
  static const int allpassRsize[kNumAllpasses];

  OTReverb3(int type, OTSystemInfo& info);
  ~OTReverb3() override;

  void blockprocessWet(float* left, float* right, int n) override;
  // Size, Damp, Width, Freeze (on above 0.5), output filter coefficient (fourth root), Freeze.
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  // Damping complement and the width glide over one control period.
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  // Keeps the value as the wet gain field only; the output does not depend on it.
  void setdrywet(float x) override { wetgain = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // One sample of the left or right network.
  float processleft(float input);
  float processright(float input);
  // Clears every comb store, every position and all buffers (not the output filters).
  void mute();
  // Clears the output filters' memories and coefficients and all buffers; comb stores and
  // positions stay. What prepare does, also used by the Reactor at the start of a cycle.
  void clearFiltersAndBuffers();

  // Driven directly by the Reactor.
  float gain = 0.015f;       // input gain while not frozen
  float room = 0.84f;        // comb feedback
  float damp1 = 0.0f;        // comb low-pass: store weight
  float damp2 = 1.0f;        // and its complement, set by clock
  float widthTarget = 1.0f;
  float width = 0.0f;
  float widthStep = 0.0f;
  float wet = 1.05f;
  float wet1 = 0.0f, wet2 = 0.0f;
  float freeze = 0.0f;       // frozen when above 0.5
  OTBsmallfilter filterL;
  OTBsmallfilter filterR;

 private:
  struct Comb {
    OTArray<float> buffer;
    int length = 0;
    int position = 0;
    float store = 0.0f;
  };
  struct Allpass {
    OTArray<float> buffer;
    int length = 0;
    int position = 0;
  };
  float processChannel(float input, Comb* combs, Allpass* allpasses);
  void clearBuffers();
  static float filterStep(OTBsmallfilter& filter, float x);
  static void clearFilter(OTBsmallfilter& filter);

  Comb combs[2][kNumCombs];
  Allpass allpasses[2][kNumAllpasses];
  bool buffersReady = false;  // false when a buffer could not be allocated: output is silent
};
