// The maximiser on real signals through the engine bench: the static gain curve against its
// decibel shape, the "max" blend, the linear release of the peak follower, a right channel
// that only follows the left, clean output on silence, DC and noise, and no allocation on the
// audio thread while tempo and sample rate change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OTLib/legacy/OTMaxim.h"
#include "support/AllocationGuard.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

// The bench drives engines through their wet path; the maximiser processes in place there.
class BenchMaxim : public OTMaxim {
 public:
  using OTMaxim::OTMaxim;
  void blockprocessWet(float* left, float* right, int n) override { blockprocess(left, right, n); }
};

// Curve gain in dB for a peak level in dBFS, from the curve's decibel description.
double curveDb(double dbfs) {
  if (dbfs < -40.0) return 30.0;
  if (dbfs <= 0.0) {
    const double g = (dbfs + 40.0) * 0.025 + 1.0;
    return 40.0 - 10.0 * g * g;
  }
  if (dbfs <= 80.0) return -dbfs;
  return -80.0;
}

double blendGain(double level, double maxValue) {
  const double curve = std::pow(10.0, curveDb(20.0 * std::log10(level + 1e-8)) / 20.0);
  return (curve - 1.0) * maxValue + 1.0;
}

BenchMaxim* makeOn(EngineBench& bench, float maxValue, float rel) {
  auto* m = new BenchMaxim(0, bench.info(), nullptr);
  bench.adopt(m);
  bench.setParameter(OTMaxim::kRelease, rel);
  bench.setParameter(OTMaxim::kMax, maxValue);
  bench.switchOn();
  return m;
}

class MaximTest : public ::testing::Test {
 protected:
  BenchMaxim* make(float maxValue, float rel = 0.0f) { return makeOn(bench, maxValue, rel); }
  EngineBench bench{44100.0f, 120.0};
};

TEST_F(MaximTest, NamesDefaultsAndNoClock) {
  OTMaxim m(0, bench.info(), nullptr);
  EXPECT_STREQ(m.name, "maxim");
  EXPECT_STREQ(m.getParameterName(0), "rel");
  EXPECT_STREQ(m.getParameterName(1), "max");
  EXPECT_EQ(m.getDefaultValue(0), 0.0f);
  EXPECT_EQ(m.getDefaultValue(1), 0.6699f);
  EXPECT_EQ(m.maxValue, 0.6699f);
  EXPECT_FALSE(m.needsClock());
  EXPECT_FLOAT_EQ(m.releaseUnit, 62.5f);  // a 32nd note at 120 BPM
  // The defaults act from construction on: a peak of 1 falls to 0 in 62.5 ms (2756.25 samples),
  // blended by 0.6699.
  std::vector<float> left(3000, 0.0f), right = signals::dc(3000, 0.001f);
  left[0] = 1.0f;
  m.blockprocess(left.data(), right.data(), 3000);
  for (size_t k : {size_t(689), size_t(1378), size_t(2067)}) {
    const double level = 1.0 - double(k) / 2756.25;
    EXPECT_NEAR(right[k] / 0.001, blendGain(level, 0.6699), blendGain(level, 0.6699) * 2e-3) << k;
  }
  EXPECT_NEAR(right[2900] / 0.001, blendGain(0.0, 0.6699), 0.01);
  m.setParameter(OTMaxim::kRelease, 0.25f);
  m.setParameter(OTMaxim::kMax, 0.5f);
  EXPECT_EQ(m.values[OTMaxim::kRelease], 0.25f);
  EXPECT_EQ(m.values[OTMaxim::kMax], 0.5f);
}

TEST_F(MaximTest, StaticCurveFollowsTheLeftPeakAtEveryLevel) {
  // Steady DC on the left sets the follower; a small probe on the right shows the gain.
  // 0.00708, 0.0106 and 0.0141 lie 3 dB below, 0.5 dB and 3 dB above the -40 dBFS knee.
  const double levels[] = {0.0001, 0.00708, 0.01, 0.0106, 0.0141, 0.1, 0.316, 1.0, 2.0, 100.0, 20000.0};
  for (float maxValue : {1.0f, 0.6699f, 0.0f}) {
    for (double level : levels) {
      make(maxValue);
      std::vector<float> left = signals::dc(512, float(level));
      std::vector<float> right = signals::dc(512, 0.001f);
      bench.process(left, right);
      const double expected = blendGain(level, maxValue);
      EXPECT_NEAR(right[500] / 0.001, expected, expected * 1e-4) << level << " max " << maxValue;
      EXPECT_NEAR(left[500] / level, expected, expected * 1e-4) << level << " max " << maxValue;
    }
  }
  // Peaks above full scale come out at full scale.
  make(1.0f);
  std::vector<float> left = signals::dc(256, 2.0f), right = signals::dc(256, 2.0f);
  bench.process(left, right);
  EXPECT_NEAR(left[200], 1.0f, 1e-3f);
  // Silence: +30 dB, blended to about 21.5 at the default "max".
  make(0.6699f);
  std::vector<float> quietLeft(256, 0.0f), probe = signals::dc(256, 0.001f);
  bench.process(quietLeft, probe);
  EXPECT_NEAR(probe[100] / 0.001f, 21.51f, 0.01f);
}

TEST(MaximRelease, PeakFollowerFallsLinearlyOverItsReleaseTime) {
  // A peak of any height falls to 0 in (1 + 7 rel) 32nd notes of the tempo, counted in samples
  // of the rate.
  struct Case {
    float rate;
    double tempo;
    float rel;
    float peak;
    double fallSamples;
  };
  const Case cases[] = {
      {44100.0f, 120.0, 1.0f, 1.0f, 22050.0},  // 8 x 62.5 ms = 500 ms
      {96000.0f, 90.0, 0.5f, 0.25f, 36000.0},  // 4.5 x 83.33 ms = 375 ms
      {48000.0f, 120.0, 0.0f, 0.5f, 3000.0},   // 62.5 ms
  };
  for (const Case& c : cases) {
    EngineBench bench{c.rate, c.tempo};
    BenchMaxim* m = makeOn(bench, 1.0f, c.rel);
    const size_t n = size_t(c.fallSamples * 1.1);
    std::vector<float> left(n, 0.0f), right = signals::dc(n, 0.001f);
    left[0] = c.peak;
    bench.process(left, right);
    for (double at : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      const size_t k = size_t(at * c.fallSamples);
      const double level = c.peak * (1.0 - double(k) / c.fallSamples);
      EXPECT_NEAR(right[k] / 0.001, blendGain(level, 1.0), blendGain(level, 1.0) * 2e-3) << c.rate << " " << k;
    }
    EXPECT_NEAR(right[n - 1] / 0.001, std::pow(10.0, 1.5), 0.01) << c.rate;
    EXPECT_EQ(m->level, 0.0f) << c.rate;
  }
}

TEST_F(MaximTest, CleanOnSilenceDcAndNoiseWithoutAllocating) {
  make(0.6699f, 0.3f);
  bench.setRandomSubBlocks(7);
  const std::vector<std::vector<float>> inputs = {std::vector<float>(4096, 0.0f), signals::dc(4096, -0.5f),
                                                  signals::noise(4096, 1.5), signals::sine(100.0, 44100.0, 4096, 0.05)};
  for (const auto& input : inputs) {
    std::vector<float> left = input, right = input;
    bench.process(left, right);
    for (size_t i = 0; i < left.size(); ++i) {
      ASSERT_TRUE(std::isfinite(left[i])) << i;
      ASSERT_TRUE(std::isfinite(right[i])) << i;
      ASSERT_LE(std::fabs(left[i]), 31.7f * std::fabs(input[i]) + 1e-6f);
    }
    bench.setSampleRate(bench.info().sampleRate == 44100.0f ? 96000.0f : 44100.0f);
    bench.setTempo(bench.info().tempo == 120.0 ? 77.0 : 120.0);
  }
  EXPECT_EQ(bench.audioAllocations(), 0u);
  float l[64] = {}, r[64] = {};
  alloc_guard::Scope guard;
  alloc_guard::reset();
  bench.effect()->blockprocess(l, r, 64);
  EXPECT_EQ(alloc_guard::count(), 0u);
}

TEST_F(MaximTest, UpdateTakesTheCurrentTempoAndRate) {
  BenchMaxim* m = make(1.0f, 1.0f);
  bench.setTempo(60.0);
  bench.setSampleRate(48000.0f);
  float l[1] = {0.0f}, r[1] = {0.0f};
  bench.process(l, r, 1);
  EXPECT_FLOAT_EQ(m->releaseUnit, 62.5f);  // not followed on its own
  m->update(false);
  EXPECT_NEAR(m->releaseUnit, 125.0f, 1e-3f);
  EXPECT_NEAR(1.0f / m->fallPerPeak, 8.0f * 125.0f * 48.0f, 0.5f);
}

}  // namespace
