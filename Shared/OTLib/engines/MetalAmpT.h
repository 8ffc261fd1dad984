#pragma once
// The Guitar Amp (effect type 23): input gain into a fixed chain of a high-pass, a mid band,
// a high shelf, a smooth saturator, presence and low bands, an output gain and a 4.5 kHz
// low-pass, with an optional level matcher that keeps the output envelope from rising above
// the input's. Mono mode (the default) sends the left result to both outputs.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/effects/OTEffect.h"

class OTMetalAmpT : public OTEffect {
 public:
  enum Param : unsigned int { kDrive = 0, kLow, kMid, kHigh, kNumParams };
  enum Channels : int { kMono = 0, kStereo = 1 };
  enum Limiter : int { kNormal = 0, kSoftLimit, kHardLimit, kEvilLimit };
  static constexpr int kChannelAttribute = 0;
  static constexpr int kLimiterAttribute = 1;

  OTMetalAmpT(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTMetalAmpT() override;

  // Tangents of the fixed stages, the shelf at the new rate and the envelope constants.
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Drive, Low, Mid, High, each 0..1.
  void setParameter(unsigned int index, float value) override;
  // Attribute 0: Mono / Stereo; attribute 1: Normal, SoftLimit, HardLimit, EvilLimit.
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override {}
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Prewarped tangent of f Hz at rate fs, by the short series; pi as given.
  static float prewarp(float f, float fs, float pi = 3.141593f);

  // Read by tests.
  float inputGain() const { return inCurrent; }
  float outputGain() const { return outCurrent; }
  float inputGainTarget() const { return inTarget; }
  float outputGainTarget() const { return outTarget; }
  double envelopeCoefficient() const { return envCoeff[0][0]; }

 protected:
  // A peaking band: tangent, t^2 + 1, 2 (t^2 - 1), the gain A^2 - 1 and the width term q.
  struct Band {
    float t = 0.0f, tt1 = 0.0f, tt2 = 0.0f;
    float a2m1 = 0.0f, q = 0.0f;
    float x1[2] = {}, x2[2] = {}, w1[2] = {}, w2[2] = {};
    void setTangent(float tangent);
  };
  // A first-order bilinear section: tangent, 1 / (t + 1), t - 1 and the previous state.
  struct OnePole {
    float t = 0.0f, inv = 0.0f, tm1 = 0.0f;
    float prev[2] = {};
    void setTangent(float tangent);
  };

  void setEnvelopeCoefficients(int limiter);
  void updateOutputTarget();
  void updateShelf();

  double env[4] = {};          // input left, input right, output left, output right
  double envCoeff[4][2] = {};  // below and at or above the level; always equal
  std::atomic<int> channelMode{kMono};
  std::atomic<int> limiterMode{kNormal};
  float inTarget = 0.0f, inCurrent = 0.0f, inStep = 0.0f;
  float outTarget = 0.0f, outCurrent = 0.0f, outStep = 0.0f;
  float drivePartDb = 0.0f, lowPartDb = 0.0f;
  OnePole highpass;  // 253.89157 Hz
  Band mid;          // 750 Hz
  OnePole shelf;     // high shelf corner fH
  float shelfGainM1 = 0.0f;  // H^2 - 1
  float shelfFrequency = 1400.0f;
  Band presence;     // 3600 Hz
  Band low;          // 240 Hz
  OnePole lowpass;   // 4500 Hz
  float rawInput[2] = {};
};
