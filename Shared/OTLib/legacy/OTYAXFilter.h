#pragma once
// Stereo multi-type filter: in mode 0 ten networks of state-variable sections on the cutoff (with
// a comb resonator and two sample-rate-reduced filters among them), in mode 1 the same kinds of
// networks on two formant frequencies that move with the cutoff. The cutoff glides over 24 ms;
// every output ends in a clip to +-2 and a soft saturation.

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTYAXSection.h"

class OTYAXFilter : public OTEffect {
 public:
  enum { kCut, kResonance, kType, kMode, kNumParams };
  static constexpr int kTypes = 10;
  static constexpr int kMaxSections = 4;

  // Coefficients and grid position of one section (shared by both channels).
  struct Coef {
    otyax::Column col;
    otyax::Row row;
    float rowScale = 0.0f;
    float F = 0.0f, D = 0.0f;
  };
  struct Comb {
    OTArray<float> buffer[2];
    int write = 0;
    otcurve::Glide delay;  // samples
    float lastOut[2] = {};
    float lastTapRight = 0.0f;
    float lp[2] = {};      // output low-pass states
  };
  struct Reducer {
    float counter = 0.0f, increment = 0.0f;
    int last[2] = {};
    float held[2] = {};
  };

  OTYAXFilter(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTYAXFilter() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // Indices at or beyond the count are ignored; values are held inside 0..1 (NaN as 0) before
  // they are mapped.
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { if (usableUnitValue(x)) mixTarget = x; }
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int, float, char*) override {}

  // Output stage: clip to +-2, then s * (1 - 0.25 |s|).
  static float saturate(float s);
  // Number of sections of a network.
  static int sectionCount(int mode, int type);

  int filterType = 1;
  int mode = 0;
  float cut = 0.0f, resonance = 0.0f, shape = 0.0f;
  float mixTarget = 1.0f, mixCurrent = 0.0f, mixStep = 0.0f;
  otcurve::Glide cutoff;
  float gainTarget = 0.0f, gainCurrent = 0.0f, gainStep = 0.0f;
  float cutoffHz = 0.0f, formant1 = 0.0f, formant2 = 0.0f;
  float columnFactor = 0.0f, incrementFactor = 0.0f, samplesPerMs = 0.0f;
  float combA0 = 0.0f, combB1 = 0.0f, combGain = 0.0f;
  float combTarget[3] = {};  // mode 0, mode 1 first and second, in samples
  int combLength[2] = {};    // N0, N1
  Coef coef[2][kTypes][kMaxSections];
  otyax::Section states[2][kTypes][kMaxSections][2];
  Comb comb0, comb1[2];
  Reducer reducer0, reducer1, reducer2;

 private:
  template <int Mode, int Type>
  void run(float* left, float* right, int n);
  void stepComb(Comb& c, int length, float inL, float inR, float& outL, float& outR);
  void recomputeCutoff();
  void setSectionFrequencies(int m, int t, const float* hz);
  void fitCombs();
  const float* table1;
  const float* table2;
};
