// The Guitar Amp's block loop (both channels side by side, and the saturator without pow)
// against the loop it replaced: the same script of drive, band and high sweeps in mono and
// stereo with every limiter and sample-rate changes gives the same output within 1e-5.

#include <gtest/gtest.h>

#include <cmath>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/MetalAmpT.h"
#include "ScalarReference.h"

namespace {

using AMP = OTMetalAmpT;

// The former loop: one channel after the other, every stage stepped in its member, the
// saturator by two calls of pow.
class ScalarMetalAmp : public OTMetalAmpT {
 public:
  using OTMetalAmpT::OTMetalAmpT;

  // The feedback terms in `w` use the last two results, so with `a2m1` at 0 the band returns `x`
  // unchanged. A constant input also passes unchanged once `w` has died away, since `x - x2` is
  // then 0.
  static float band(Band& b, float x, int c) {
    const float w = (b.t * (x - b.x2[c]) - b.tt2 * b.w1[c] - (b.tt1 - b.t * b.q) * b.w2[c]) / (b.tt1 + b.t * b.q);
    // Older values move down first: `x2` must take `x1` before `x1` is overwritten, and likewise
    // for `w2` and `w1`.
    b.x2[c] = b.x1[c];
    b.x1[c] = x;
    b.w2[c] = b.w1[c];
    b.w1[c] = w;
    return x + b.a2m1 * b.q * w;
  }

  float channel(float in, int c) {
    const float x = in * inCurrent;
    const float v1 = (x - highpass.tm1 * highpass.prev[c]) * highpass.inv;
    // Needs the previous `v1`, so `prev` is updated only afterwards; the shelf and the low-pass
    // keep the same order.
    const float y1 = x - highpass.t * (v1 + highpass.prev[c]);
    highpass.prev[c] = v1;
    const float y2 = band(mid, y1, c);
    const float u = (y2 - shelf.tm1 * shelf.prev[c]) * shelf.inv;
    const float y3 = y2 + shelfGainM1 * (u - shelf.prev[c]);
    shelf.prev[c] = u;
    const double s = static_cast<double>(y3);
    // Since 2.5 x 0.4 is 1, large inputs level off near 1 while small ones pass almost unchanged:
    // 1 gives 2^-0.4 = 0.758, 10 gives 0.999.
    const float y4 = static_cast<float>(s / std::pow(1.0 + std::pow(std::fabs(s), 2.5), static_cast<double>(0.4f)));
    const float y5 = band(presence, y4, c);
    const float y6 = band(low, y5, c);
    const float y7 = y6 * outCurrent;
    const float v7 = (y7 - lowpass.tm1 * lowpass.prev[c]) * lowpass.inv;
    const float out = lowpass.t * (v7 + lowpass.prev[c]);
    lowpass.prev[c] = v7;
    return out;
  }

  void blockprocessWet(float* left, float* right, int n) override {
    const bool stereo = channelMode.load(std::memory_order_relaxed) == kStereo;
    const int limiter = limiterMode.load(std::memory_order_relaxed);
    const double c = envCoeff[0][0];
    // Moves `e` towards `a`, keeping the fraction `c` of the distance: with c = 0.9, 0 heading for
    // 1 becomes 0.1.
    auto follow = [c](double& e, double a) { e = (e - a) * c + a; };
    for (int i = 0; i < n; ++i) {
      // The buffers are overwritten in place, so the dry samples are kept for the envelopes below.
      rawInput[0] = left[i];
      rawInput[1] = right[i];
      inCurrent += inStep;
      outCurrent += outStep;
      float outL = channel(rawInput[0], 0);
      // Runs in mono too, so the right filters' memories stay current for a switch to stereo.
      const float resultR = channel(rawInput[1], 1);
      float outR = stereo ? resultR : outL;
      if (limiter != kNormal) {
        // Boosted ahead of the envelopes, so the matcher sees the fourfold level and pulls back
        // whatever exceeds the input.
        if (limiter == kEvilLimit) {
          outL *= 4.0f;
          outR *= 4.0f;
        }
        follow(env[0], std::fabs(static_cast<double>(rawInput[0])));
        follow(env[1], std::fabs(static_cast<double>(rawInput[1])));
        follow(env[2], std::fabs(static_cast<double>(outL)));
        follow(env[3], std::fabs(static_cast<double>(outR)));
        // Only ever attenuates: envelopes of 0.1 in and 0.4 out give a factor of 0.25. In silence
        // 0 < 0 fails, so nothing is divided by zero.
        if (env[0] < env[2]) {
          const float factor = static_cast<float>(env[0] / env[2]);
          outL *= factor;
          // Mono takes the left factor on both sides, which keeps them identical.
          if (!stereo) outR *= factor;
        }
        if (stereo && env[1] < env[3]) outR *= static_cast<float>(env[1] / env[3]);
      }
      left[i] = outL;
      right[i] = outR;
    }
  }
};

TEST(MetalAmpTScalar, DriveBandsLimitersAndRateChangesMatchTheFormerLoop) {
  EngineBench engine{44100.0f, 120.0}, scalar{44100.0f, 120.0};
  ASSERT_TRUE(engine.create(FX_GUITAR_AMP));
  scalar.adopt(new ScalarMetalAmp(FX_GUITAR_AMP, scalar.info(), nullptr));
  const int ch = AMP::kChannelAttribute, lim = AMP::kLimiterAttribute;
  // Drive continues from where the previous ramp ended until the last segment, which jumps from
  // 0.9 to 0.6.
  const std::vector<reference::Segment> script = {
      {60, {{AMP::kDrive, 0.0f, 1.0f}, {AMP::kLow, 0.5f, 0.5f}, {AMP::kMid, 0.5f, 0.5f}, {AMP::kHigh, 0.5f, 0.5f}}, {}},
      {60, {{AMP::kLow, 0.0f, 1.0f}, {AMP::kMid, 1.0f, 0.0f}, {AMP::kHigh, 0.0f, 1.0f}},
       {{ch, AMP::kStereo}, {lim, AMP::kSoftLimit}}},
      {60, {{AMP::kDrive, 1.0f, 0.3f}}, {{lim, AMP::kHardLimit}}, 0.0, 96000.0f},
      {60, {{AMP::kDrive, 0.3f, 0.9f}, {AMP::kHigh, 1.0f, 0.2f}}, {{ch, AMP::kMono}, {lim, AMP::kEvilLimit}}, 0.0,
       48000.0f},
      {40, {{AMP::kDrive, 0.6f, 0.6f}}, {{lim, AMP::kNormal}}},
  };
  EXPECT_LE(reference::largestDifference(engine, scalar, script), 1e-5f);
}

}  // namespace
