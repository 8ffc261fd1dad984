#pragma once
// OTGrooveDelay: a stereo delay whose listener hears a groove tap (the loop time times a swing
// factor) while a loop tap at the synced note length closes the feedback. The feedback rotates
// between the channels (straight repeats to ping-pong), passes a 12-bit dithered quantiser, a
// low-shelf tone control and a 35 Hz DC blocker.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTGrooveDelay : public OTEffect, public OTAligned {
 public:
  enum { kEchoes, kRotate, kTone, kStereo, kNumParams };
  enum { kLeftLoop, kLeftGroove, kRightLoop, kRightGroove };

  OTGrooveDelay(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTGrooveDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // One channel's line, shelf, DC blocker and taps.
  struct Channel {
    OTArray<float> line;
    int length = 0;
    int write = 0;
    float sx1 = 0.0f, sx2 = 0.0f, sy1 = 0.0f, sy2 = 0.0f;  // shelf
    float hpPrev = 0.0f, hp1 = 0.0f, hp2 = 0.0f;           // 35 Hz one-pole
    float loopTap = 0.0f, loopTapBefore = 0.0f, grooveTap = 0.0f;
  };

  float lengthFactor[2] = {2.0f, 2.0f};
  float grooveFactor[2] = {1.333f, 1.333f};
  int lengthOption[2] = {6, 6};
  int grooveOption[2] = {5, 5};
  float sigma = 0.125f;
  float loopSeconds[2] = {0.25f, 0.25f};
  float echoes = 1000.0f;
  float decay = 0.0f;
  float sinT = 0.0f, cosT = 1.0f;
  float shelfGain = 1.0f;  // level compensation c
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  float hpA = 0.0f, hpB = 0.0f;
  float maxDelay = 44097.0f;
  otcurve::Glide glide[4];
  float delayCur[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float delayStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mixValue = 0.0f;
  float mixTarget = 0.0f;  // squared mix; silent until setdrywet gives one
  float mixCur = 0.0f, mixStep = 0.0f;
  float stereoTarget = 1.0f, stereoCur = 0.5f, stereoStep = 0.0f;
  float feedRight = 0.0f;  // feedback into the right line, formed at the previous sample
  float qL = 0.0f, qR = 0.0f;  // the last quantised loop taps
  Channel left, right;

 private:
  void retargetChannel(int c);
  void computeDecay();
  void runChannel(Channel& ch, float u, float loopDelay, float grooveDelay);
};
