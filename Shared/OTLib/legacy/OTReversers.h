#pragma once
// The looper family's reversers: the input always runs into a one-bar ring, and once triggered
// each segment reads a stretch of the ring backwards with short fades at both ends, the next one
// a segment length later in the recording, so the reversed audio follows the input at a fixed
// distance. OTReverserX starts with the segment that ends at the trigger and keeps its decay
// running across segments; OTReverserX2 waits one segment, then reverses only audio recorded
// after the trigger and restores the full level at every segment start.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLooperFamily.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTReverserX : public OTEffect {
 public:
  enum { kSize, kXFade, kDec, kTrig, kNumParams };

  OTReverserX(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTReverserX(type, info, list, false) {}
  ~OTReverserX() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void process(float*, float*) override {}
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override { ramp.clock(wetgain, *info, 1e-7f); }
  void unprepare() override { active = false; }
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) wetgain = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  // The start of the trig parameter; answers 1.
  int internalprepare();
  // Writes a block into the ring (the first step of blockprocess).
  void recordAlwaysBuffer(float* left, float* right, int n);
  void nullbuffer();
  // Kept for the family's interface; they do nothing.
  void alloc() {}
  void dealloc() {}
  void recordLoopBuffer(float*, float*, int) {}
  void blockcontinuescall(float*, float*, int) {}
  void continuescall(float*, float*) {}
  void setattribute(int, int) {}

  otlegacy::MixRamp ramp;
  OTArray<float> ringL, ringR;
  bool retrigger = false;
  float fadeInForce = 0.0f;
  uint32_t ringLength = 0;
  uint32_t ringWrite = 0;
  uint32_t readPos = 0;
  uint32_t segmentPos = 0;
  uint32_t segment = 100, nextSegment = 100;
  float lastTrig = 0.0f;
  float fade = 0.0f;
  float decayAmount = 1.0f;
  float level = 1.0f;
  float decay = 0.0f;
  bool active = false;
  bool jump = false;
  bool waiting = false;  // OTReverserX2 only

 protected:
  OTReverserX(int type, OTSystemInfo& info, OTPowerSyncList* list, bool second);

 private:
  const bool second_;
};

class OTReverserX2 : public OTReverserX {
 public:
  OTReverserX2(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTReverserX(type, info, list, true) {}
};
