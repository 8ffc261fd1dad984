#pragma once
// The test engine (type 28, which the factory does not create): waits until its analyser
// finds a low-frequency period in the input, grabs a stretch of the recent input from there
// and loops it at an adjustable speed for a set time. Until then the input passes.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/engines/AudioAnalyser.h"

class OTTest : public OTEffect {
 public:
  enum Param : unsigned int { kDelay = 0, kPattern, kAmount, kDecay, kNumParams };
  static constexpr int kLoopLength = OTAudioAnalyser::kRingLength;

  OTTest(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTTest() override;

  // Resizes the two stored lines to 16 beats.
  void onBPMChange() override;
  void process(float* left, float* right) override {}
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  // 0: time mode; 1: Fade; 2: NullDelay; 3: tap selection. They change value texts only.
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override {}
  void clock() override {}
  int prepare() override;
  void unprepare() override {}
  bool needsClock() const override { return false; }
  void setdrywet(float x) override {}
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override {}
  float getNumSteps(unsigned int index) const override { return 0.0f; }

  // The older playback: loudest period, the loop exactly one period, a 30-sample fade-out.
  void blockprocessWet2(float* left, float* right, int n);
  static uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float value);
  const char* getTextForSyncMode(unsigned int mode, float value) const;

  // Read by tests.
  bool isPlaying() const { return playing != 0; }
  int loopSamples() const { return loopLength; }
  float playPosition() const { return position; }
  int countdownSamples() const { return countdown; }

  OTAudioAnalyser analyser;

 private:
  void capture(int start, int count);
  void play(float* left, float* right, int n, float step, int fadeOut, bool fadeIn);
  float speed() const;

  float loopL[kLoopLength] = {};
  float loopR[kLoopLength] = {};
  int loopLength = 0;
  float position = 0.0f;
  int playing = 0;
  int countdown = 0;
  OTArray<float> lineL;  // stored, not read by the processing
  OTArray<float> lineR;
  float envelopeCoefficients[4] = {};
  OTDSPWindow window{2048};
  int timeMode = 0;
  uint8_t fade = 0;
  uint8_t nullDelay = 0;
  int tap = 0;
};
