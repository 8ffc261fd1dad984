#pragma once
// OTAmp: a level, pan and gate stage meant to have its parameters set on every control tick.
// The level ramps over one tick to its target and stops there, the pan moves half way per call,
// and every "Gate" call advances a follower of an outside level reading (a float the owner keeps
// current, or _eflevel) that opens and closes a short gate envelope.

#include "OTLib/effects/OTEffect.h"

// The level reading of amps built without a source of their own.
extern const float _eflevel;

class OTAmp : public OTEffect {
 public:
  enum Param { kAmp = 0, kPan = 1, kGate = 2, kNumParams = 3 };

  OTAmp(int type, const float& level, OTSystemInfo& info);
  OTAmp(int type, OTSystemInfo& info);
  ~OTAmp() override = default;

  void process(float*, float*) override {}
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  bool getBipolarDisplay(unsigned int index) override { return index == kPan; }

  float leftGain = 0.0f;
  float rightGain = 0.0f;
  float level = 0.0f;
  float levelStep = 0.0f;
  float pan = 0.5f;
  float gateEnvelope = 1.0f;
  int gateOpen = 1;
  int holdCount = 0;
  float follower = 1.0f;
  float spare = 0.0f;
  const float* levelSource;
  // The ramp's end: the level lands on its target when the samples of one tick have passed.
  float levelTarget = 0.0f;
  int rampLeft = 0;

 private:
  void init();
  void gateStep(float v);
};
