#include "OTLib/dsp/OTBsmallfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "support/Signals.h"

namespace {

// Amplitude of a sine of hz after the filter has settled.
double sineGain(OTBsmallfilter& filter, double hz) {
  const double fs = 44100;
  const size_t n = 22050;
  const std::vector<float> in = signals::sine(hz, fs, n, 0.5);
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(filter.process(in[i]));
  return signals::goertzel(out, hz, fs, n / 2, n / 2) / 0.5;
}

}  // namespace

TEST(OTBsmallfilter, ConstructionAndDamping) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  OTBsmallfilter lp(0, 0.5f, info), hp(1, 0.11f, info);
  EXPECT_EQ(lp.q, 0.5);
  EXPECT_EQ(hp.q, static_cast<double>(1.0f - 0.11f));  // formed in single precision
  EXPECT_EQ(lp.output, &lp.low);
  EXPECT_EQ(hp.output, &hp.high);
  EXPECT_EQ(lp.f, 0.0);
  EXPECT_EQ(lp.memoryManager, nullptr);
}

TEST(OTBsmallfilter, ResponseOnSines) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  const double f1k = 2.0 * std::sin(M_PI * 1000.0 / 44100.0);
  struct Case { int selector; float c; double hz; double lo; double hi; };
  const Case cases[] = {
      {0, 0.5f, 100, 0.95, 1.05},    // low-pass passes the bass
      {0, 0.5f, 1000, 1.8, 2.2},     // q = 0.5: gain 1/q at the corner
      {0, 0.5f, 10000, 0.0, 0.02},   // and cuts the treble
      {1, 0.11f, 100, 0.0, 0.02},    // high-pass cuts the bass
      {1, 0.11f, 10000, 0.9, 1.3},   // and passes the treble
  };
  for (const Case& c : cases) {
    OTBsmallfilter filter(c.selector, c.c, info);
    filter.f = f1k;
    const double g = sineGain(filter, c.hz);
    EXPECT_GE(g, c.lo) << c.selector << " " << c.hz;
    EXPECT_LE(g, c.hi) << c.selector << " " << c.hz;
  }
}

TEST(OTBsmallfilter, FrozenAndConstantInput) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  OTBsmallfilter hp(1, 0.11f, info), lp(0, 0.5f, info);
  // f = 0: the memories only drift by the anti-denormal constant e, once per step: after k
  // steps low = -k e and band = k e, so step k gives high = x + e - low - q band
  // = x + e (1 + (k - 1) (1 - q)).
  const double e = static_cast<double>(1e-10f);
  const double q = static_cast<double>(1.0f - 0.11f);
  EXPECT_EQ(hp.process(0.25f), 0.25 + e);
  for (int k = 2; k <= 11; ++k)
    EXPECT_NEAR(hp.process(0.25f), 0.25 + e * (1.0 + (k - 1) * (1.0 - q)), 1e-15) << k;
  for (int k = 1; k <= 10; ++k) EXPECT_NEAR(lp.process(0.25f), -k * e, 1e-20) << k;
  OTBsmallfilter lp2(0, 0.5f, info), hp2(1, 0.5f, info);
  lp2.f = hp2.f = 0.3;
  double l = 0, h = 0;
  for (int i = 0; i < 20000; ++i) {
    l = lp2.process(0.7f);
    h = hp2.process(0.7f);
  }
  EXPECT_NEAR(l, 0.7, 1e-6);
  EXPECT_NEAR(h, 0.0, 1e-6);
}

TEST(OTBsmallfilter, RegistersFourStateWords) {
  OTMemoryManager manager;
  OTSystemInfo info{1, &manager, nullptr, nullptr};
  manager.addEntry(&manager, 1);  // someone else's entry stays
  {
    OTBsmallfilter f(0, 0.5f, info);
    ASSERT_EQ(manager.entries.size(), 5u);
    EXPECT_EQ(manager.entries[1].block, &f.spare);
    EXPECT_EQ(manager.entries[2].block, &f.low);
    EXPECT_EQ(manager.entries[3].block, &f.high);
    EXPECT_EQ(manager.entries[4].block, &f.band);
    EXPECT_EQ(manager.entries[4].bytes, 8u);
  }
  ASSERT_EQ(manager.entries.size(), 1u);
  EXPECT_EQ(manager.entries[0].block, &manager);
}
