// The lo-fi effect: a fresh engine's whole-number quantiser, the wet-gain skip that leaves the
// library seed alone, the hold lengths and quantiser steps on slow ramps, the mirrored noise, the
// clipping curve, a tiny bit step on loud input, and the value texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/legacy/OTLofi.h"
#include "OTLib/legacy/OTLofiChain.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

// A ramp from -1 to 1 over n samples.
std::vector<float> lofiRamp(std::size_t n)
{
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n - 1);
  return x;
}

// An engine with only the stages under test: no noise, no distortion, no quantiser, no hold.
void plain(OTLofi& fx)
{
  fx.setParameter(OTLofi::kBit, 0.0f);
  fx.setParameter(OTLofi::kSampleRate, 0.0f);
  fx.setParameter(OTLofi::kNoise, 0.0f);
  fx.setParameter(OTLofi::kDistortion, 0.0f);
}

}  // namespace

TEST(OTLofi, FreshEngineQuantisesToWholeNumbersAndSkipsWithoutWet)
{
  LegacyBench bench;
  OTLofi fx(0, bench.info());
  EXPECT_STREQ(fx.name, "Lofi");
  const char* names[] = {"Bit", "SampleRate", "Noise", "Distortion"};
  for (unsigned i = 0; i < 4; ++i) EXPECT_STREQ(fx.getParameterName(i), names[i]);
  fx.setdrywet(0.5f);
  const std::vector<float> in = signals::sine(500.0, 44100.0, 2048, 0.9);
  std::vector<float> l = in, r = in;
  fx.blockprocess(l.data(), r.data(), 2048);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i] * fx.drygain, 1e-6f) << i;

  fx.setdrywet(0.0f);
  const std::int32_t seed = OTLIB::randStart.load();
  l = in;
  fx.blockprocess(l.data(), r.data(), 2048);
  EXPECT_EQ(l, in);
  EXPECT_EQ(OTLIB::randStart.load(), seed);
  fx.blockprocessWet(l.data(), r.data(), 2048);
  EXPECT_NE(l, in);
}

TEST(OTLofi, HoldLengthsFromTheSampleRateValue)
{
  struct Case {
    float value;
    int length;
  };
  for (const Case c : {Case{0.0f, 1}, Case{0.02f, 1}, Case{0.1f, 8}, Case{0.5f, 40}, Case{1.0f, 80}}) {
    LegacyBench bench;
    OTLofi fx(0, bench.info());
    plain(fx);
    fx.setParameter(OTLofi::kSampleRate, c.value);
    std::vector<float> l(400), r(400);
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = static_cast<float>(i) * 0.001f;
    std::vector<float> in = l;
    fx.blockprocessWet(l.data(), r.data(), 400);
    for (std::size_t i = 0; i < l.size(); ++i) {
      const std::size_t captured = i - i % static_cast<std::size_t>(c.length);
      ASSERT_NEAR(l[i], in[captured], 1e-6f) << c.value << " at " << i;
      ASSERT_EQ(l[i], r[i]);
    }
  }
}

TEST(OTLofi, QuantiserOutputsOnlyItsSteps)
{
  for (const float bit : {1.0f, 0.5f, 0.2f}) {
    LegacyBench bench;
    OTLofi fx(0, bench.info());
    plain(fx);
    fx.setParameter(OTLofi::kBit, bit);
    const float step = 0.35f * bit;
    std::vector<float> l = lofiRamp(4000), r = l;
    const std::vector<float> in = l;
    fx.blockprocessWet(l.data(), r.data(), 4000);
    std::set<long> seen;
    for (std::size_t i = 0; i < l.size(); ++i) {
      const float k = l[i] / step;
      ASSERT_NEAR(k, std::round(k), 1e-4f) << bit << " at " << i;
      ASSERT_EQ(std::trunc(in[i] / step + (in[i] < 0 ? -1e-6f : 1e-6f)), std::round(k)) << i;
      seen.insert(std::lround(k));
    }
    EXPECT_EQ(seen.size(), 2u * static_cast<std::size_t>(1.0f / step) + 1u) << bit;
  }
  // A tiny step on a loud input keeps the input (no integer overflow) and stays finite.
  LegacyBench bench;
  OTLofi fx(0, bench.info());
  plain(fx);
  fx.setParameter(OTLofi::kBit, 1e-30f);
  std::vector<float> l = signals::sine(300.0, 44100.0, 512, 1000.0), r = l;
  const std::vector<float> in = l;
  fx.blockprocessWet(l.data(), r.data(), 512);
  for (std::size_t i = 0; i < l.size(); ++i) ASSERT_NEAR(l[i], in[i], 1e-3f) << i;
}

TEST(OTLofi, NoiseIsMirroredAndFollowsTheLibrarySeed)
{
  LegacyBench bench;
  OTLofi fx(0, bench.info());
  plain(fx);
  fx.setParameter(OTLofi::kNoise, 1.0f);
  std::vector<float> l(256, 0.3f), r(256, -0.3f);
  fx.blockprocessWet(l.data(), r.data(), 256);
  for (std::size_t i = 0; i < l.size(); ++i) {
    ASSERT_NEAR(l[i] + r[i], 1.0f, 1e-6f) << i;
    ASSERT_GE(l[i], -1.0f);
    ASSERT_LT(l[i], 1.0f);
  }
  // The mixed path steps the library seed by 16807 per sample pair and stores it back.
  fx.setdrywet(1.0f);
  OTLIB::randStart.store(12345);
  std::int32_t seed = 12345;
  std::vector<float> expectL(64);
  for (float& e : expectL) {
    seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) * 16807u) % 2147483647;
    e = static_cast<float>(seed) * 4.65661287e-10f;
  }
  l.assign(64, 0.0f);
  r.assign(64, 0.0f);
  fx.blockprocess(l.data(), r.data(), 64);
  for (std::size_t i = 0; i < 64; ++i) {
    ASSERT_NEAR(l[i], expectL[i] * fx.wetgain, 1e-6f) << i;
    ASSERT_NEAR(r[i], (1.0f - expectL[i]) * fx.wetgain, 1e-6f) << i;
  }
  EXPECT_EQ(OTLIB::randStart.load(), seed);
}

TEST(OTLofi, ClipCurveOnASlowRampAndTheDistortionBlend)
{
  for (int i = 0; i <= 8000; ++i) {
    const float h = -4.0f + 8.0f * static_cast<float>(i) / 8000.0f;
    const float a = std::fabs(h);
    const float want = a > 2.5f ? std::copysign(2.5f, h) : (1.0f - 0.125f * a) * h;
    ASSERT_EQ(otlegacy::lofiClip(h), want) << h;
  }
  EXPECT_EQ(otlegacy::lofiClip(2.5f), 1.71875f);
  EXPECT_EQ(otlegacy::lofiClip(2.51f), 2.5f);
  EXPECT_EQ(otlegacy::lofiClip(-1e9f), -2.5f);
  // Full distortion on a loud sine: the wet part is a tenth of the clipped, filtered copy, which
  // never passes 2.5 (the low-pass is damped to 1 and does not overshoot far).
  LegacyBench bench;
  OTLofi fx(0, bench.info());
  plain(fx);
  fx.setParameter(OTLofi::kDistortion, 1.0f);
  std::vector<float> l = signals::sine(200.0, 44100.0, 8192, 0.9), r = l;
  fx.blockprocessWet(l.data(), r.data(), 8192);
  EXPECT_GT(signals::peak(l, 4096), 0.1);
  EXPECT_LT(signals::peak(l, 4096), 0.35);
  EXPECT_TRUE(signals::allFinite(l));
}

TEST(OTLofi, ValueTexts)
{
  LegacyBench bench;
  OTLofi fx(0, bench.info());
  struct Case {
    unsigned index;
    float value;
    const char* text;
  };
  const Case cases[] = {{0, 0.5f, " 16"}, {0, 1.0f, " 32"}, {0, 0.0f, "  0"},
                        {1, 0.5f, "50.00"}, {2, 0.25f, "25.00"}};
  for (const Case& c : cases) {
    char out[32] = "";
    fx.getParameterValueString(c.index, c.value, out);
    EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
  }
  char out[32] = "keep";
  fx.getParameterValueString(3, 0.5f, out);
  EXPECT_STREQ(out, "keep");
}
