#pragma once
// The early reverse delay: per channel two buffers take turns, one recording the current
// segment forward while the other plays the previous one backward, so every segment of the
// input is heard reversed one segment later, crossfaded at the switch and dipped over each
// segment's last 32 samples. The segment length follows the tempo (Time times four beats).

#include "OTLib/effects/OTEffect.h"
#include "OTLib/models/OTTable.h"

class OTSystemInfo;

class OTReverseDelay : public OTEffect {
 public:
  enum { kTime, kNumParams };
  static constexpr int kFadeWindow = 32;

  OTReverseDelay(int type, OTSystemInfo& info);
  ~OTReverseDelay() override;

  void onBPMChange() override { setParameter(kTime, values[kTime]); }
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float*, float*, int) override {}
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override {}
  int prepare() override { return 1; }
  bool needsClock() const override { return false; }
  // The base's "%f" text, for the one parameter only.
  void getParameterValueString(unsigned int index, float value, char* out) override
  {
    if (index < numParams) OTEffect::getParameterValueString(index, value, out);
  }
  using OTEffect::getParameterValueString;

  // Time-derived values.
  float timeRaw = 0.0f, timeLimited = 0.0f, timeBeats = 0.0f, timeSamples = 0.0f;
  float L = 0.0f, fadeTrigger = 0.0f;
  // Counter and segment.
  float counter = 0.0f, segment = 0.0f;
  // Segment smoother: previous input, the outputs one and two samples back, coefficients.
  float smoothIn = 0.0f, smooth1 = 0.0f, smooth2 = 0.0f, smooth = 0.0f;
  float a = 0.0f, b = 0.0f;
  // Fade window.
  float latched = 0.0f;
  int window = 0;
  float shape[kFadeWindow] = {};
  OTTable left1, left2, right1, right2;
};
