#pragma once
// Resonant stereo filter whose response morphs from low-pass through band-pass to high-pass:
// three chains of two state-variable sections per channel at one frequency, cross-faded by the
// smoothed type, then blended with the dry input by the smoothed mix.

#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTYAXSection.h"

class OTYAXClassic : public OTEffect {
 public:
  enum { kFrequency, kType, kResonance, kNumParams };
  static constexpr float kRowScale = 9.4f;
  static constexpr float kFirstLowDamping = 0.45f;

  OTYAXClassic(int type, OTSystemInfo& info, OTPowerSyncList* list);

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

  struct Channel {
    otyax::Section lp1, lp2, bp1, bp2, hp1, hp2;
  };

  float mixTarget = 1.0f, mixCurrent = 0.0f, mixStep = 0.0f;
  float morph = 0.0f, morphTarget = 0.0f, morphStep = 0.0f;
  float columnFactor = 0.0f;
  float frequencyHz = 0.0f, shape = 0.0f;
  otyax::Column col;
  otyax::Row rowData;
  float F = 0.0f, D = 0.0f;
  Channel channels[2];

 private:
  float process(Channel& ch, float u, float w, float m) const;
  const float* table1;
  const float* table2;
};
