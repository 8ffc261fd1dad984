// The Reverb's block loop, which keeps its lanes in locals, against the loop it replaced: the
// same script of size glides (the read offsets wander across the line ends), decay, reflectivity
// and input sweeps, output filters and sample-rate changes gives the very same samples.

#include <gtest/gtest.h>

#include <cstring>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/ReverbHQ.h"
#include "ScalarReference.h"

namespace {

using HQ = OTReverbHQ;

// The former loop: every lane state in its member, each read wrapped by a true modulo.
class ScalarReverbHQ : public OTReverbHQ {
 public:
  using OTReverbHQ::OTReverbHQ;

  // Offsets are cut to whole samples and the index is brought into 0..len-1 however far it strays.
  // With p = 10, offset 25.7 and len = 100, idx is 10 - 25 = -15; the remainder keeps the minus
  // sign, so len is added and 85 is read.
  static unsigned int wrappedRead(unsigned int p, float offset, unsigned int len) {
    long idx = static_cast<long>(p) - static_cast<long>(offset);
    if (idx < 0 || idx >= static_cast<long>(len)) {
      idx %= static_cast<long>(len);
      if (idx < 0) idx += len;
    }
    return static_cast<unsigned int>(idx);
  }

  // Runs one channel's four lanes for one sample: each all-pass diffuser feeds its long line,
  // whose delayed read goes to tapsOut. It uses p and q but leaves them alone, since both channels
  // share them.
  void channel(float input, float g, int c, float* tapsOut) {
    const float coefficient = -allpassCoefficient;
    const float* offA = offCurrent[kAllpassLeft + c];
    const float* offB = offCurrent[kLongLeft + c];
    for (int j = 0; j < 4; ++j) {
      const float u = input * g + fb[c][j];
      const float y = coefficient * u + z2[c][j];
      const float w = u - coefficient * y;
      float* lineA = allpassLines[c][j].data;
      // Written before the read, so an offset below 1 returns the sample just stored.
      lineA[p] = w;
      const float read = lineA[wrappedRead(p, offA[j], lenA)];
      // The line's read passes through z1 and z2 before it is used, which adds two samples to the
      // diffuser's delay.
      z2[c][j] = z1[c][j];
      z1[c][j] = read;
      float* lineB = longLines[c][j].data;
      lineB[q] = y;
      tapsOut[j] = lineB[wrappedRead(q, offB[j], lenB)];
    }
  }

  void blockprocessWet(float* left, float* right, int n) override {
    if (n < 1) return;
    if (!linesReady) {
      std::memset(left, 0, static_cast<size_t>(n) * sizeof(float));
      std::memset(right, 0, static_cast<size_t>(n) * sizeof(float));
      return;
    }
    alignas(16) float d[2][4];
    for (int i = 0; i < n; ++i) {
      // The input gain and the offsets step before they are used, so the first sample of a block
      // is already one step along its glide.
      inputCurrent += inputStep;
      const float g = static_cast<float>(inputCurrent) * 0.5f;
      for (int grp = 0; grp < 4; ++grp)
        for (int j = 0; j < 4; ++j) offCurrent[grp][j] += offStep[grp][j];
      channel(left[i], g, 0, d[0]);
      channel(right[i], g, 1, d[1]);
      // Advanced only after both channels have run, so left and right write at the same position.
      if (++p >= lenA) p = 0;
      if (++q >= lenB) q = 0;
      for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 4; ++j) h[c][j] = loopK[c][j] * d[c][j] - loopC[c][j] * h[c][j];
      // Half the sum taken from each of four lanes is a reflection that keeps their energy: h =
      // {1, 0, 0, 0} gives mL = {-0.5, -0.5, -0.5, 0.5}, whose squares still add up to 1.
      const float sL = 0.5f * (h[0][0] + h[0][1] + h[0][2] + h[0][3]);
      const float sR = 0.5f * (h[1][0] + h[1][1] + h[1][2] + h[1][3]);
      const float mL[4] = {h[0][1] - sL, h[0][2] - sL, h[0][3] - sL, h[0][0] - sL};
      const float mR[4] = {h[1][3] - sR, h[1][0] - sR, h[1][1] - sR, h[1][2] - sR};
      for (int j = 0; j < 4; ++j) {
        // The channels cross here; channel() picks these values up on the next sample.
        fb[1][j] = mixGain * (mL[j] - mR[j]);
        fb[0][j] = mixGain * (mL[j] + mR[j]);
      }
      left[i] = fb[1][0] + fb[1][1] + fb[0][2] + fb[0][3];
      right[i] = fb[0][0] + fb[0][1] + fb[1][2] + fb[1][3];
    }
    const int option = filterOption.load(std::memory_order_relaxed);
    // Option 0 leaves the block unfiltered and the filter unclocked.
    if (option == 0) return;
    int mode = 0;
    float frequency = 0.0f, resonance = 0.0f;
    filterSettings(option, mode, frequency, resonance);
    filter.clock(mode, frequency, resonance, n);
    filter.blockprocessReal(left, right, n);
  }
};

TEST(ReverbHQScalar, GlidesSweepsFiltersAndRateChangesGiveTheSameSamples) {
  EngineBench engine{44100.0f, 120.0}, scalar{44100.0f, 120.0};
  engine.adopt(new HQ(FX_REVERB, engine.info(), nullptr));
  scalar.adopt(new ScalarReverbHQ(FX_REVERB, scalar.info(), nullptr));
  const std::vector<reference::Segment> script = {
      {80, {{HQ::kSize, 0.61f, 0.61f}, {HQ::kReverbTime, 0.5f, 0.5f}, {HQ::kReflectivity, 0.55f, 0.55f},
            {HQ::kInput, 1.0f, 1.0f}}, {}},
      {120, {{HQ::kSize, 0.0f, 1.0f}, {HQ::kReverbTime, 0.0f, 1.0f}}, {{HQ::kFilterAttribute, 3}}},
      {80, {{HQ::kSize, 1.0f, 0.2f}, {HQ::kReflectivity, 1.0f, 0.0f}, {HQ::kInput, 1.0f, 0.3f}},
       {{HQ::kFilterAttribute, 9}}, 0.0, 96000.0f},
      {80, {{HQ::kSize, 0.3f, 0.8f}}, {{HQ::kFilterAttribute, 0}}, 0.0, 22050.0f},
  };
  // The tolerance is zero, so even regrouping a float sum in one of the loops can fail this.
  EXPECT_EQ(reference::largestDifference(engine, scalar, script), 0.0f);
}

}  // namespace
