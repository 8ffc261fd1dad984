#pragma once
// The early modulation engines: OTFlanger (two short feedback lines whose taps follow a sine
// LFO), OTChorus (two lines read at LFO-swept fractional positions, four LFO shapes) and
// OTPhaser (one to seven first-order all-pass stages per channel swept once per control tick).
// Each offers a free or tempo-synced rate (attribute 0).

#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTPowerSyncList;

// LFO shapes over a phase x in 0..2 pi, each answering -1..1.
float otbsine(float x);
float otbtri(float x);
float otbcubic(float x);
float otbcubic2(float x);

class OTFlanger : public OTEffect {
 public:
  enum { kRate, kFeedback, kDepth, kOffset, kWidth, kNumParams };
  static constexpr int kLineLength = 256;

  OTFlanger(int type, OTSystemInfo& info);
  ~OTFlanger() override;

  void onSRATEChange() override;
  void process(float* left, float* right) override {}
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;  // 0: rate synced (1) or free (0)
  void reset() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // The Rate parameter, 0..1: a note length when synced, else an LFO of v x 16 Hz.
  void setrate(float v);
  // One tap update, as the block loop makes every 16 samples.
  void internalUpdate();

  float phaseL = 0.0f, phaseR = 0.0f;
  float stepL = 0.0f, stepR = 0.0f;
  float prevL = 0.0f, prevR = 0.0f;
  float lineL[kLineLength] = {};
  float lineR[kLineLength] = {};
  int tapL = 0, tapR = 0;
  int countdown = 16;
  float depth = 0.0f;
  float feedback = 0.0f;
  int writeIndex = 0;
  int offset = 8;
  int sync = 0;
  float rateConst = 0.0f;

 private:
  template <bool Wet>
  void run(float* left, float* right, int n);
};

class OTChorus : public OTEffect {
 public:
  enum { kRate, kDepth, kLfoType, kWidth, kNumParams };
  static constexpr int kLineLength = 512;
  using Shape = float (*)(float);

  OTChorus(int type, OTSystemInfo& info);
  ~OTChorus() override;

  void onSRATEChange() override;
  void process(float* left, float* right) override {}
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;  // 0: rate synced (1) or free (0)
  void reset() override;
  void clock() override {}
  int prepare() override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // The Rate parameter, 0..1: a note length when synced, else an LFO of 40 v^3 Hz.
  void setrate(float v);
  // The Lfo Type parameter: sine, triangle, cubic, second cubic by quarters of 0..1; the phase is
  // re-mapped so that the new shape continues from the current output.
  void setlfostyle(float v);

  float lineL[kLineLength] = {};
  float lineR[kLineLength] = {};
  float phase = 0.0f;
  float step = 0.0f;
  float depth = 0.0f;
  float width = 0.0f;
  float currentMix = 0.0f;
  Shape shape = otbsine;
  int sync = 0;
  int writeIndex = 0;
  float rateConst = 0.0f;

 private:
  float readAt(const float* line, float pos, int w) const;
};

class OTPhaser : public OTEffect {
 public:
  enum { kRate, kFeedback, kDepth, kStages, kWidth, kNumParams };
  static constexpr int kMaxStages = 8;

  // A null list makes the engine use the default power sync list.
  OTPhaser(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPhaser() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void process(float* left, float* right) override {}
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;  // 0: rate synced (1) or free (0)
  void reset() override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  float coefL[kMaxStages] = {};
  float stateL[kMaxStages] = {};
  float coefR[kMaxStages] = {};
  float stateR[kMaxStages] = {};
  float lower = 0.0f, upper = 0.0f;  // sweep bounds, cycles per sample
  float feedback = 0.0f;
  float phase = 0.0f, step = 0.0f;   // radians, per control tick
  float depth = 0.0f, widthOffset = 0.0f;
  float lastL = 0.0f, lastR = 0.0f;
  int sync = 0;
  int stages = 0;
  float currentMix = 0.0f, mixStep = 0.0f;

 private:
  template <bool Wet>
  void run(float* left, float* right, int n);
};
