#pragma once
// The dry/wet block an engine holds by value: four gains (dry left, dry right, wet left, wet
// right) set by one of seven mix laws and ramped over a set number of samples when they
// change. A mix that arrives while a block is being mixed waits as the pending amount and is
// applied at the start of the next block that has no ramp running.

#include <atomic>

class alignas(16) OTDryWetMixer {
 public:
  enum Lane { kDryLeft = 0, kDryRight = 1, kWetLeft = 2, kWetRight = 3 };
  static constexpr float kNoPending = -1.0f;

  // Law 0, amount 1, fully wet (targets and gains 0, 0, 1, 1), no ramp, ramp length 32.
  OTDryWetMixer() = default;

  // The mix m (0..1) by the current law; while a block is being mixed it only waits as the
  // pending amount. Starts a ramp when the new targets differ from the current gains.
  void setdrywet(float m);

  // Mixes n samples in place into dryLeft / dryRight; the wet buffers hold the scaled wet
  // signal afterwards.
  void doMix(float* dryLeft, float* dryRight, float* wetLeft, float* wetRight, unsigned int n);

  int mode = 0;             // mix law 0..6; others leave the targets as they are
  float amount = 1.0f;      // last mix turned into gains
  float bypass = 0.0f;      // not 0: targets dry 1, wet 0 whatever the law
  std::atomic<float> pending{kNoPending};
  unsigned int remaining = 0;    // ramp samples left
  unsigned int rampLength = 32;  // samples a new ramp takes
  alignas(16) float target[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  alignas(16) float current[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  std::atomic<bool> busy{false};

 private:
  void apply(float m);
  void steady(float* dryLeft, float* dryRight, float* wetLeft, float* wetRight, unsigned int n);
};
