#pragma once
// Stereo two-integrator state-variable filter in double precision whose output blends its
// low-, band- and high-pass outputs by "Filter type". The cutoff maps to a squared coefficient,
// or in cutoff mode 2 to a semitone scale read from the note-frequency table. Silent (only the
// dry part sounds) until its parameters are set; reset returns it to that state.

#include "OTLib/effects/OTEffect.h"

class OT3StateFilter : public OTEffect {
 public:
  enum { kCutoff, kResonance, kFilterType, kNumParams };
  static constexpr int kSemitoneMode = 2;

  OT3StateFilter(int type, OTSystemInfo& info);
  ~OT3StateFilter() override;

  void process(float*, float*) override {}
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int option) override;
  void reset() override;
  void clock() override {}
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  double lowL = 0.0, highL = 0.0, bandL = 0.0;
  double lowR = 0.0, highR = 0.0, bandR = 0.0;
  double F = 0.0;
  double D = 0.0;
  double spare = 0.0;
  double highWeight = 0.0, lowWeight = 0.0, bandWeight = 0.0;
  int cutoffMode = 0;

 private:
  template <bool kDry>
  void run(float* left, float* right, int n);
};
