#pragma once
// The looper family's repeat looper: it plays its captured slice as a chain of enveloped
// repeats (attack, hold, release, wait for the rest of the loop), changing the loop length and
// the playback speed from repeat to repeat, so that a slice can shrink or grow and rise or fall.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLooperFamily.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTLooperX2 : public OTEffect {
 public:
  enum { kSize, kEnv, kSChng, kPChng, kGate, kNumParams };
  static constexpr int64_t kShortestLoop = 322;

  OTLooperX2(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTLooperX2() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int, int) override {}
  void reset() override;
  void clock() override { ramp.clock(wetgain, *info, 1e-8f); }
  int prepare() override { return internalprepare(); }
  // Playback goes on; the next start begins from the hold phase.
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetgain = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kSChng || index == kPChng; }
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  // Starts the loop, restarts it in the wait phase, or fades the sounding repeat out first.
  virtual int internalprepare();
  void nullbuffer();

  otlegacy::MixRamp ramp;
  int64_t counter = 0;
  int64_t sounding = 0;
  int64_t saved = 0;
  OTArray<float> loopL, loopR;
  bool releasing = false;
  float releaseGain = 0.0f;
  bool attacking = false;
  float attackGain = 0.0f;
  bool holding = false, waiting = false;
  float envelope = 0.0f;
  float pitchFactor = 1.0f, sizeFactor = 1.0f;
  int64_t bar = 0;
  int64_t loop = 500, nextLoop = 0;
  bool capturing = false;
  int64_t captureWrite = 0;
  float readPos = 0.0f, speed = 1.0f;
  bool active = false, pending = false;
  float lastGate = 0.0f;

 private:
  int64_t soundingOf(int64_t length, int extra) const;
  void start();
};
