#pragma once
// Two small stereo engines sharing their parameter names and the saturating line write:
// OTDelay16, a feedback delay set in quarter beats (1/4 to 4 beats), and OTPitchDelay, a two-tap
// pitch shifter on lines one eighth of a beat long whose taps sweep through the line, weighted
// by a window, with a 70 Hz to 5 kHz band-pass in the feedback. I0 is the library's series that
// stands in for the modified Bessel function in window design.

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTPowerSyncList;

// 1 + (x/2)^2 + the square roots of (x/2)^k / k! from k = 2 on, until a term is not above 1e-6.
float I0(float x);

class OTDelay16 : public OTEffect {
 public:
  enum { kDelayLeft, kDelayRight, kFeedback, kNumParams };

  OTDelay16(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTDelay16() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float leftTarget = 0.0f, rightTarget = 0.0f;
  float feedback = 0.0f;
  float mixTarget = 0.0f;
  unsigned int write = 0, length = 0;
  float dL = 0.0f, dR = 0.0f;
  alignas(16) float current[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // mix, left time, right time, work
  alignas(16) float step[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  OTArray<float> lineL, lineR;
};

class OTPitchDelay : public OTEffect {
 public:
  enum { kRate, kWindow, kFeedback, kNumParams };

  OTPitchDelay(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPitchDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // One-pole low-pass: the stored coefficient, the previous output and the output.
  struct OnePole {
    float k = 0.0f, previous = 0.0f, out = 0.0f;
    void run(float x)
    {
      previous = out;
      out = previous + k * (x - previous);
    }
  };

  double rate = 0.0;
  double windowValue = 0.0;
  float feedback = 0.0f;
  float mixTarget = 0.0f;
  unsigned int write = 0, length = 0;
  float dL = 0.0f, dR = 0.0f;
  double mixCur = 0.0, mixStep = 0.0;
  float t1 = 0.0f, t2 = 0.0f;
  OTArray<float> lineL, lineR;
  OTDSPWindow window;
  OnePole highL, lowL, highR, lowR;  // 5 kHz and 70 Hz per channel
};
