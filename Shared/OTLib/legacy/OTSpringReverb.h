#pragma once
// The spring reverb ("Spring_Reverb"): two coupled springs. The mono input runs through a chirp
// chain of three short all-passes tuned to musical pitches and a transfer delay into spring 1;
// a two-port junction hands it on to spring 2, laid out the same way. Each spring closes a loop
// through three further all-passes, a closing delay and a band-pass feedback filter. Spring 2's
// mid and side signals, raised at the Color frequency by Emph, are mixed by the sine law.

#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTReverbLanes.h"

// The spring reverb's lane numbers 1..4; the first three number the stages of a dispersion chain.
extern const float sPolyvoice410table[4];

class OTSpringReverb : public OTEffect, public OTAligned {
 public:
  using Ramp = otlanes::TickRamp;
  enum { kSize, kTail, kColor, kEmph, kNumParams };
  enum { kDispersion = 0, kLowCut = 2 };

  // A delay line read within its logical length, with its own write index and the value its
  // all-pass read in the previous sample.
  struct Line {
    OTArray<float> buf;
    int length = 0;
    int index = 0;
    float z = 0.0f;
  };
  // One spring's lines: three dispersion stages (one shared index), transfer delay, the three
  // loop all-passes and the closing delay.
  struct Spring {
    Line disp[3], transfer, ap17, apA, apB, closing;
    int dispIndex = 0;
    float stageOut[3] = {};
    float u = 0.0f, w = 0.0f;  // feedback filter states
  };
  // A value that moves toward its goal by a per-sample increment set at each tick.
  struct Glide {
    float value, inc;
  };

  OTSpringReverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTSpringReverb() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Mapping results and ramps, read by tests.
  int dispersionOption = 3, lowCutOption = 2;
  Ramp sizeRamp = {0.000321f, 0.0f, 0.000123f, 0.0f};
  float T = 0.0f, T1 = 0.0f, T2 = 0.0f, invT = 0.0f, r = 0.0f, g = 0.0f;
  float h1 = 0.0f, h2 = 0.0f;
  Ramp disp1[3], disp2[3];
  Ramp rD1, ra1, rb1, rD2, ra2, rb2;
  float Tp = 0.0f, k = 0.0f, B = 0.0f, emphLevel = 0.0f, tc = 0.0f, ta = 0.0f;
  const float* stageNumbers = sPolyvoice410table;

 private:
  void sizeDerived();
  void innerTargets(const Ramp& D, float& h, Ramp& a, Ramp& b);
  void peakCoefficients();
  float noteHz(float note) const;
  float cutFrequency(float F) const;
  bool fitLines(Spring& s, const int* lengths);

  float loA = 0.0f, loB = 0.0f, lpA = 0.0f, lpB = 0.0f;
  float invA0 = 1.0f, pa1 = 0.0f, pa2 = 0.0f;
  float ps1[2] = {}, ps2[2] = {}, py1[2] = {}, py2[2] = {};
  Glide dispGlide[3] = {{4.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 0.0f}};
  Glide gh1 = {80.0f, 0.0f}, gb1 = {410.0f, 0.0f}, ga1 = {670.0f, 0.0f}, gD1 = {160.0f, 0.0f};
  Glide gh2 = {50.0f, 0.0f}, gb2 = {260.0f, 0.0f}, ga2 = {410.0f, 0.0f}, gD2 = {100.0f, 0.0f};
  Glide gm = {0.0f, 0.0f}, ge = {0.089125f, 0.0f};
  Ramp mixRamp = {0.000321f, 0.0f, 0.000123f, 0.0f};
  float mixSquared = 0.0f, mixValue = 0.0f;
  Spring s1, s2;
  float c1 = 0.0f, c2 = 0.0f, p = 0.0f, j1 = 0.0f, a = 0.0f;
  float srMs = 0.0f, halfPi = 1.5707964f, colorLimit = 0.0f;
  bool ready = false;  // false when a line could not be had: the input passes through
};
