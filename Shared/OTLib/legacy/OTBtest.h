#pragma once
// The smallest engine of the older family: three unnamed parameters and no processing, so audio
// passes through untouched. Owners and tests use it to exercise the frame itself.

#include "OTLib/effects/OTEffect.h"

class OTBtest : public OTEffect {
 public:
  static constexpr unsigned int kNumParams = 3;

  // The float pointer is accepted for the older construction form and not used.
  OTBtest(int type, float* unused, OTSystemInfo& info);

  void process(float* left, float* right) override {}
  void blockprocess(float* left, float* right, int n) override {}
  void setAttribute(int index, int value) override {}
  void reset() override {}
  void clock() override {}
  // Stores the value; an index at or beyond the count is ignored.
  void setParameter(unsigned int index, float value) override;
  using OTEffect::getParameterValueString;
  // The base's "%f" text; nothing for an index at or beyond the count.
  void getParameterValueString(unsigned int index, float value, char* out) override;
};
