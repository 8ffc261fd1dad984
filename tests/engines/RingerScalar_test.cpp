// The Ringmodulator's block loop, which keeps its state in locals, against the member-by-member
// loop it replaced: the same script of pitch glides in both ranges, waveform morphs, VCA and
// harmonic sweeps and sample-rate changes gives the very same samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Ringer.h"
#include "ScalarReference.h"

namespace {

using RM = OTRinger;

// The former loop: every ramp, phase, filter and limiter stepped in its member each sample.
class ScalarRinger : public OTRinger {
 public:
  using OTRinger::OTRinger;

  void blockprocessWet(float* left, float* right, int n) override {
    if (n < 1) return;
    const float s = info->sampleRate;
    for (int i = 0; i < n; ++i) {
      const float h = static_cast<float>(amtRamp.next());
      const float t = std::min(5.0f * values[kWaveform], 3.0f);
      int k = static_cast<int>(t);
      if (!(k >= 0 && k <= 3)) k = 0;
      const float u = t - static_cast<float>(k);
      const float* A = waves[k];
      const float* B = waves[k + 1];
      const float p = static_cast<float>(pitchRamp.next());
      phase1 += 1.0f / (s / p);
      phase2 += 1.0f / (s / (2.0f * p));
      phase3 += 1.0f / (s / (3.0f * p));
      for (float* ph : {&phase1, &phase2, &phase3}) {
        if (*ph >= 1.0f) *ph -= 1.0f;
        if (!(*ph >= 0.0f && *ph < 1.0f)) *ph = 0.0f;
      }
      const float m = waveAt(A, B, phase1, u) + h * (waveAt(A, B, phase2, u) + waveAt(A, B, phase3, u));
      const double c = filterRamp.next();
      if (c <= 1.0) filterL.f = filterR.f = static_cast<double>(static_cast<float>(c));
      const float mL = static_cast<float>(filterL.process(m));
      const float mR = static_cast<float>(filterR.process(m));
      const float v = static_cast<float>(vcaRamp.next());
      float L = left[i], R = right[i];
      L = mL * L + (std::fabs(mL) * L - mL * L) * v;
      R = mR * R + (std::fabs(mR) * R - mR * R) * v;
      left[i] = limiterL.process(L);
      right[i] = limiterR.process(R);
    }
  }
};

TEST(RingerScalar, GlidesMorphsAndRateChangesGiveTheSameSamples) {
  EngineBench engine{44100.0f, 120.0}, scalar{44100.0f, 120.0};
  ASSERT_TRUE(engine.create(FX_RINGMODULATOR));
  scalar.adopt(new ScalarRinger(FX_RINGMODULATOR, scalar.info(), nullptr));
  const std::vector<reference::Segment> script = {
      {40, {{RM::kPitch, 0.6f, 0.6f}, {RM::kAmt, 0.6f, 0.6f}, {RM::kVCA, 0.3f, 0.3f}, {RM::kWaveform, 0.6f, 0.6f}}, {}},
      {60, {{RM::kPitch, 0.0f, 1.0f}, {RM::kWaveform, 0.0f, 1.0f}, {RM::kAmt, 1.0f, 0.0f}}, {}},
      {40, {{RM::kPitch, 1.0f, 0.2f}, {RM::kVCA, 0.0f, 1.0f}}, {{0, RM::kLo}}},
      {40, {{RM::kWaveform, 1.0f, 0.3f}, {RM::kAmt, 0.2f, 1.0f}}, {}, 0.0, 96000.0f},
      {40, {{RM::kPitch, 0.9f, 0.9f}}, {{0, RM::kHi}}, 0.0, 22050.0f},
  };
  EXPECT_EQ(reference::largestDifference(engine, scalar, script), 0.0f);
}

}  // namespace
