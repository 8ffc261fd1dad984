#pragma once
// A direct-form-1 biquad section (cookbook low-pass, high-pass, band-reject, band-pass) whose
// five coefficients glide linearly to new targets over one control period, so cutoff moves
// do not click. Used by the Filter engine, four sections per instance.

class OTSystemInfo;

class biquad_d1 {
 public:
  enum Type : int { kLowpass = 0, kHighpass = 1, kBandReject = 2, kBandpass = 3 };

  // A section that passes the signal unchanged until its first clock.
  explicit biquad_d1(OTSystemInfo& info);

  // Control tick. type: 0..3; frequency in Hz; q: quality, held at 0.01 or more; immediate:
  // jump to the new coefficients and clear the memories instead of gliding. Unchanged
  // settings stop a running glide.
  void clock(int type, float frequency, float q, bool immediate);
  // Filters count samples in place.
  void process(float* samples, int count);
  // Clears the memories (last two inputs and outputs).
  void clearState();
  // The next clock recomputes its coefficients even when its settings are unchanged (the
  // sample rate they were made for has gone).
  void invalidate() { storedFrequency = -1.0f; }

  // Targets; 1, 0, 0, 0, 0 at construction.
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  alignas(16) float steps[4] = {};    // per-sample steps of b1, b2, a1, a2
  alignas(16) float current[4] = {};  // current b1, b2, a1, a2
  alignas(16) float state[4] = {};    // x1, x2, y1, y2
  float currentB0 = 1.0f;
  float stepB0 = 0.0f;
  float storedFrequency = 0.0f;  // Hz, the settings of the current targets
  float storedQ = 0.0f;
  int storedType = 0;

 private:
  OTSystemInfo* info;
};
