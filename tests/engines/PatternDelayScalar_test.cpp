// The Pattern Delay's vector loops and its portable loop against the scalar loop they replaced:
// the same script of settings, sweeps, tempo and sample-rate changes gives the same output
// within 1e-5, and the wide loop gives the four-tap loop's very samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PatternDelay.h"
#include "ScalarReference.h"

namespace {

using PDL = OTPatternDelay;

// The scalar loop: every head's position in double, wrapped and read one at a time, its
// window weight looked up in the table.
class ScalarPatternDelay : public OTPatternDelay {
 public:
  using OTPatternDelay::OTPatternDelay;

  void blockprocessWet(float* left, float* right, int n) override {
    if (n <= 0) return;
    if (lineLength < 2) {
      std::fill(left, left + n, 0.0f);
      std::fill(right, right + n, 0.0f);
      return;
    }
    if (writePosition > lineLength) writePosition = 0;
    float spacing[kNumTaps], speed[kNumTaps], weight[kNumTaps];
    tapSettings(spacing, speed, weight);
    const float r = info->controlPeriod;
    const uint32_t ring = lineLength + 1;
    const double ringD = static_cast<double>(ring);
    float* const frames = line.data;
    for (int s = 0; s < n; ++s) {
      const float d = static_cast<float>(delay.next());
      float inL = left[s], inR = right[s];
      if (inputFade < 1.0f) {
        inputFade = std::min(inputFade + r, 1.0f);
        inL *= inputFade;
        inR *= inputFade;
      }
      frames[2 * writePosition] = inL;
      frames[2 * writePosition + 1] = inR;
      double base = static_cast<double>(writePosition) - 1024.0 - d;
      float sumL = 0.0f, sumR = 0.0f;
      for (int k = 0; k < kNumTaps; ++k) {
        if (weight[k] != 0.0f) {
          float tapL = 0.0f, tapR = 0.0f;
          for (const float h : {headA[k], headB[k]}) {
            double x = h + base;
            if (x < 0.0) {
              x += ringD;
              if (x < 0.0) x = std::fmod(x, ringD) + ringD;
            } else if (x >= ringD) {
              x -= ringD;
            }
            uint32_t j = static_cast<uint32_t>(x);
            if (j >= ring) j = 0;
            const float frac = static_cast<float>(x - j);
            const uint32_t j2 = j + 1 >= ring ? 0 : j + 1;
            float u = static_cast<float>(static_cast<double>(h) * (1.0 / 2048.0)) * 255.0f;
            if (u > 255.0f) u = 255.0f;
            const int t = static_cast<int>(u);
            const float w = window.table[t] + (window.table[t + 1] - window.table[t]) * (u - static_cast<float>(t));
            const float* a = frames + 2 * j;
            const float* b = frames + 2 * j2;
            tapL += (a[0] + (b[0] - a[0]) * frac) * w;
            tapR += (a[1] + (b[1] - a[1]) * frac) * w;
          }
          sumL += tapL * weight[k];
          sumR += tapR * weight[k];
        }
        headA[k] = wrap(headA[k] + speed[k]);
        headB[k] = wrap(headB[k] + speed[k]);
        base -= spacing[k] * d;
      }
      left[s] = sumL;
      right[s] = sumR;
      writePosition = writePosition >= lineLength ? 0 : writePosition + 1;
    }
  }

 private:
  static float wrap(float h) {
    if (h >= 2048.0f || h < 0.0f) {
      h = std::fmod(h, 2048.0f);
      if (h < 0.0f) h += 2048.0f;
      if (h >= 2048.0f) h = 0.0f;
    }
    return h;
  }
};

using PatternPair = reference::Pair<ScalarPatternDelay, FX_PATTERN_DELAY, OTPatternDelay>;

#if defined(__SSE2__)
// The four-tap vector loop in place of the loop the processor picks.
class FourTapPatternDelay : public OTPatternDelay {
 public:
  using OTPatternDelay::OTPatternDelay;
  void blockprocessWet(float* left, float* right, int n) override { blockprocessVector(left, right, n); }
};

// The wide loop reads both heads of four taps at once and adds them as the four-tap loop does:
// its samples are that loop's to the bit, with every tap sounding and with taps dropped.
TEST(PatternDelayScalar, WideLoopGivesTheFourTapLoopsSamples) {
  if (!OTPatternDelay::wideLoopRuns()) GTEST_SKIP() << "this processor has no AVX2 for the wide loop";
  EngineBench wide{44100.0f, 120.0}, fourTap{44100.0f, 120.0};
  ASSERT_TRUE(wide.create(FX_PATTERN_DELAY));
  fourTap.adopt(new FourTapPatternDelay(FX_PATTERN_DELAY, fourTap.info(), nullptr));
  const std::vector<reference::Segment> script = {
      {60, {{PDL::kPattern, 0.0f, 1.0f}, {PDL::kDelayTime, 0.97f, 0.9f}, {PDL::kDecay, 0.0f, 0.0f}},
       {{PDL::kAttrVariant, PDL::kFade}, {PDL::kAttrTimeMode, PDL::kFree}}},
      {60, {{PDL::kAmount, 1.0f, 0.2f}, {PDL::kDecay, 0.0f, 1.0f}}, {{PDL::kAttrTaps, PDL::k3rd}}, 97.0, 48000.0f},
      {60, {{PDL::kDelayTime, 0.99f, 0.92f}, {PDL::kDecay, 0.6f, 0.6f}}, {{PDL::kAttrTaps, PDL::kAllTaps}}},
  };
  EXPECT_EQ(reference::largestDifference(wide, fourTap, script), 0.0f);
}

// With the spacing held the wide loop moves its origins on by whole frames and wraps neither
// them nor its reads in blocks that stay clear of the ring's end; at the fastest tempo the
// render passes that end. Heads all moving forward, all moving back and both, in one group or
// two, with taps dropped: the four-tap loop's very samples.
TEST(PatternDelayScalar, WideLoopGivesTheFourTapLoopsSamplesWithTheSpacingHeld) {
  if (!OTPatternDelay::wideLoopRuns()) GTEST_SKIP() << "this processor has no AVX2 for the wide loop";
  struct Case {
    float pattern;
    float decay;
    int variant;
    int taps;
  };
  const Case cases[] = {
      {0.4f, 1.0f, PDL::kOff, PDL::kAllTaps},           // every head forward
      {0.8f, 1.0f, PDL::kOff, PDL::k2nd},               // every head back, odd taps dropped
      {0.47f, 1.0f, PDL::kPitchFlip1, PDL::k3rd},       // both ways within a group
      {0.6f, 0.6f, PDL::kOff, PDL::kAllTaps},           // taps 4-7 silent
      {0.0f, 0.3f, PDL::kLengthFlip2, PDL::kAllTaps},   // taps 3-7 silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EngineBench wide{44100.0f, 120.0}, fourTap{44100.0f, 120.0};
    ASSERT_TRUE(wide.create(FX_PATTERN_DELAY));
    fourTap.adopt(new FourTapPatternDelay(FX_PATTERN_DELAY, fourTap.info(), nullptr));
    const std::vector<reference::Segment> script = {
        {1500,
         {{PDL::kPattern, c.pattern, c.pattern}, {PDL::kDelayTime, 0.3f, 0.3f}, {PDL::kDecay, c.decay, c.decay},
          {PDL::kAmount, 0.7f, 0.7f}},
         {{PDL::kAttrVariant, c.variant}, {PDL::kAttrTaps, c.taps}},
         499.0},
    };
    EXPECT_EQ(reference::largestDifference(wide, fourTap, script), 0.0f);
  }
}
#endif

TEST(PatternDelayScalar, EveryPatternAndVariantMatchesTheScalarLoop) {
  for (const reference::Loop loop : reference::kLoops) {
    SCOPED_TRACE(reference::loopName(loop));
    for (int variant = 0; variant < PDL::kNumVariants; ++variant) {
      SCOPED_TRACE(variant);
      PatternPair p(loop);
      // Free time keeps the spacing short enough for every tap to sound within the script.
      const std::vector<reference::Segment> script = {
          {40, {{PDL::kPattern, 0.0f, 1.0f}, {PDL::kDelayTime, 0.97f, 0.9f}}, {{PDL::kAttrVariant, variant}, {PDL::kAttrTimeMode, PDL::kFree}}},
          {30, {{PDL::kAmount, 1.0f, 0.2f}, {PDL::kDecay, 0.0f, 1.0f}}, {{PDL::kAttrTaps, PDL::k2nd}}, 97.0},
          {30, {{PDL::kPattern, 0.9f, 0.3f}}, {{PDL::kAttrTaps, PDL::k3rd}}, 0.0, 48000.0f},
          {30, {{PDL::kDelayTime, 0.99f, 0.92f}, {PDL::kAmount, 0.0f, 1.0f}}, {{PDL::kAttrTaps, PDL::kAllTaps}}, 173.0, 96000.0f},
      };
      EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
    }
  }
}

// At the fastest tempo the ring is short enough to pass its end within the render, with the
// spacing held still long after its glide.
TEST(PatternDelayScalar, HeldSpacingMatchesTheScalarLoopAcrossTheRingsEnd) {
  for (const reference::Loop loop : reference::kLoops) {
    SCOPED_TRACE(reference::loopName(loop));
    PatternPair p(loop);
    for (EngineBench* b : {&p.engine, &p.scalar}) b->setTempo(499.0);
    const std::vector<reference::Segment> script = {
        {1500, {{PDL::kPattern, 0.4f, 0.4f}, {PDL::kDelayTime, 0.3f, 0.3f}}, {{PDL::kAttrVariant, PDL::kPitchFlip2}}},
    };
    EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
  }
}

}  // namespace
