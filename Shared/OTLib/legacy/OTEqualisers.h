#pragma once
// The older equalisers: OTEQ, a fixed three-band equaliser of two state-variable sections in
// series (about 525 Hz and 1050 Hz) whose recombination is the input at its neutral gains, and
// OTEZQ2, two prewarped bell bands in series with octave-width menus, gliding parameters and a
// squared, gliding mix.

#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTEQ : public OTEffect {
 public:
  enum { kLow, kMid, kHigh, kNumParams };
  static constexpr float kSection1 = 3298.575f;  // 2 pi x 525 Hz
  static constexpr float kSection2 = 6597.15f;   // 2 pi x 1050 Hz
  // The one text the engine raises, once per instance, when asked for a value text.
  static constexpr const char* kAssertionText = "realtimeAssertion in OTLib/OTEQ 42";

  OTEQ(int type, OTSystemInfo& info);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override {}
  int prepare() override
  {
    reset();
    return 1;
  }
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  bool getBipolarDisplay(unsigned int) override { return true; }

  struct Section {
    float band = 0.0f, low = 0.0f;
  };

  float c1 = 0.0f, c2 = 0.0f;
  float lowGain = 1.0f, midGain = 2.0f, highGain = 1.0f;
  Section left1, left2, right1, right2;

 private:
  float section(Section& s, float c, float u) const;
  template <bool kDry>
  void run(float* left, float* right, int n);
};

class OTEZQ2 : public OTEffect {
 public:
  enum { kF1, kLvl1, kF2, kLvl2, kNumParams };
  enum { kWidth1 = 1, kWidth2 = 3 };
  static constexpr float kGlideMs = 8.0f;
  // Bands are held below this fraction of the sample rate before tan, so low rates cannot
  // reach its pole.
  static constexpr float kHighestBand = 0.4638f;

  struct Band {
    float hz = 0.0f, K = 0.0f, A = 0.0f, B = 0.0f, d = 0.0f;
    float c0 = 0.0f, inv = 0.0f, c1 = 0.0f, c2 = 0.0f, gain = 0.0f;  // gain: (A^2 - 1) d
    int width = 0;
  };
  struct Memory {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  };

  OTEZQ2(long long type, OTSystemInfo& info, OTPowerSyncList* list);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int attribute, int option) override;
  void getAttributeOptions(int attribute, std::vector<std::string>& out) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  // Centre gain factor of a level value and bandwidth factor of a width option.
  static double levelFactor(float level);
  static double widthFactor(int option, int* stored = nullptr);

  otcurve::Glide ramps[kNumParams];
  otcurve::Glide dryWet;
  Band bands[2];
  Memory memory[2][2];  // [band][channel]
  float m = 0.0f;
  float increment = 0.0f;
  float piOverRate = 0.0f;

 private:
  void retune(int band);   // K from the frequency ramp
  void relevel(int band);  // A from the level ramp, then d
  void rewidth(int band);  // d and the coefficients
};
