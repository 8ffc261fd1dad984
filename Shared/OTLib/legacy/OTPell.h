#pragma once
// The wavetable-LFO modulation engines: OTFlangerPell (two feedback lines with a triangle LFO
// read from the wave tables), OTChorusPell (two taps per channel over a high-passed input) and
// OTChorusPell2 (two lines in series per channel, a width that turns the right LFO from in phase
// to inverted, a tempo-synced rate). All three work in place and follow tempo and rate changes
// through the listener list.

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTFlangerPell : public OTEffect {
 public:
  // "dpth" sets the feedback and "feed" the modulation depth: the names are crossed on purpose.
  enum { kDpth, kFeed, kRate, kOffs, kWide, kNumParams };
  static constexpr int kRates = 16;

  OTFlangerPell(int type, OTSystemInfo& info);
  ~OTFlangerPell() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int, float, char*) override {}
  using OTEffect::getParameterValueString;

  float rateTable[kRates];
  OTArray<float> lineL, lineR;
  float floatLength = 44100.0f;
  int wrapLength = 44100;  // write positions 0 .. wrapLength - 1
  int wL = 0, wR = 0;
  float base4 = 0.0f, spms = 0.0f, halfBeat = 0.0f;
  float fbTarget = 0.0f, depth = 0.0f, rate = 0.0f, base = 0.0f, spread = 0.0f;
  float phase = 0.0f;
  float dL = 0.0f, dLStep = 0.0f, dR = 0.0f, dRStep = 0.0f, fb = 0.0f, fbStep = 0.0f;
  float xL = 0.0f, xR = 0.0f, yL = 0.0f, yR = 0.0f;  // yL, yR: last reads, the feedback words
  otcurve::Selector selL, selR;

 private:
  bool sizeLines();
};

class OTChorusPell : public OTEffect {
 public:
  enum { kRat, kDpth, kFeed, kWide, kNumParams };
  static constexpr int kRates = 16;

  OTChorusPell(int type, OTSystemInfo& info);
  ~OTChorusPell() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  bool needsClock() const override { return false; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m * m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  void internalclock();

  struct PreFilter {
    float xPrev = 0.0f, y1 = 0.0f, y2 = 0.0f;
  };

  float rateTable[kRates];
  OTArray<float> lines[4];
  int length = 0;
  int w[4] = {0, 0, 0, 0};
  int counter = 0;
  float halfBeat = 0.0f, spms = 0.0f, a = 0.0f, b = 0.0f;
  float rate = 0.0f, offset2 = 0.0f, fb = 0.0f, spread = 0.0f;
  float phase = 0.0f;
  float mixCur = 0.0f, mixStep = 0.0f, mixTarget = 0.0f;
  otcurve::Glide glideL, glideR;
  float dL = 0.0f, dLStep = 0.0f, dR = 0.0f, dRStep = 0.0f;
  PreFilter pfL, pfR;
  float taps[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left 1, 2, right 1, 2
  float wetL = 0.0f, wetR = 0.0f;

 private:
  float channel(float x, PreFilter& pf, int line, float d, float& wet);
};

class OTChorusPell2 : public OTEffect {
 public:
  enum { kRate, kDepth, kFeedPar, kWidth, kNumParams };
  static constexpr int kRates = 27;

  OTChorusPell2(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTChorusPell2() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  bool needsClock() const override { return false; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = 0.99f * m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  void internalclock();

  float rateTable[kRates];
  OTArray<float> lines[4];
  float ratio = 1.0f;
  int length = 0;
  int w = 0;
  int counter = 0;
  float rate = 0.0f, dTarget = 32.0f, fbTarget = 0.0f;
  float phase = 0.0f;
  float mixCur = 0.0f, mixStep = 0.0f, mixTarget = 0.0f;
  otcurve::Glide glideD, glideWidth;
  float lfo = 0.0f, negLfo = 0.0f, lfoR = 0.0f, offsetR = 0.0f;
  otcurve::Selector widthSel;
  float d[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float dStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float fb = 0.0f, fbStep = 0.0f;
  float s1L = 0.0f, s2L = 0.0f, s1R = 0.0f, s2R = 0.0f;
  float taps[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
