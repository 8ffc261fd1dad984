#pragma once
// Four-pole analog-style low-pass: four one-pole stages clipped to -1..+1, a feedback path
// through a high-frequency shelf and a high-pass, 30 Hz high-passes at input and output and a
// make-up gain that follows the resonance. Two chains run in series: A reads the right buffer
// and writes the left, B reads A's output and writes the right.

#include "OTLib/effects/OTEffect.h"

class OTAnalogFilter : public OTEffect {
 public:
  enum { kFrequency, kResonance, kNumParams };

  // State-variable section used as a high-pass; band and low are flushed when subnormal.
  struct Section {
    float g = 0.0f, d = 0.0f;
    float band = 0.0f, low = 0.0f, high = 0.0f;
    float step(float x);
  };

  struct Chain {
    Section inputHP, shelfHP, feedbackHP, outputHP;
    float shelfGain = 0.0f;
    float s[4] = {};
    float lowerClip[4] = {};
    float g = 0.0f, c = 0.0f;  // stage coefficients: g'/2 and g' - 1
    float k = 0.0f;            // ladder feedback gain
    float y4 = 0.0f;           // clipped output of the last stage, one sample old
    float makeup = 0.0f;
    float W = 0.0f;            // 2 pi / (3 * sample rate)
    float P = 0.0f;            // cutoff-dependent part of the feedback gain
    float r = 0.0f;            // resonance amount 0.5..1
    float run(float x);
  };

  static constexpr float kInputGain = 0.25f;
  static constexpr float kOutputGain = 4.0f;
  static constexpr float kLowFrequency = 30.0f;
  static constexpr float kShelfFrequency = 2000.0f;
  static constexpr float kShelfDb = -1.5f;
  static constexpr float kLowestFrequencyValue = 0.07f;

  OTAnalogFilter(int type, OTSystemInfo& info);
  ~OTAnalogFilter() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // Indices at or beyond the count are ignored; values are held inside 0..1 (NaN as 0) before
  // they are mapped.
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override {}
  bool needsClock() const override { return true; }
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  // Row 0 of the frequency and damping grids (the rows the fixed sections read).
  static const float kFrequencyRow[11];
  static const float kDampingRow[11];
  // Grid row read at x = 10 * fc / (sample rate / 2), extending each segment half a column.
  static float rowLookup(const float* row, float x);

  Chain chains[2];
};
