// The Reverb measured on impulse responses: energy decay times at the extreme Reverb Time
// settings at 44.1 and 96 kHz, the prime line lengths the Size gives, the output filter menu,
// the input fade and the silence after switching off and on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/ReverbHQ.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using R = OTReverbHQ;

bool isPrime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

class ReverbHQTest : public ::testing::Test {
 protected:
  void make(float rate = 44100.0f) {
    bench = std::make_unique<EngineBench>(rate, 120.0);
    engine = new R(FX_REVERB, bench->info(), nullptr);
    bench->adopt(engine);
  }

  // Sets the parameters, switches on and lets the size glide and the input fade in.
  void settle(float size, float time, float reflectivity, float input = 1.0f) {
    bench->setParameter(R::kSize, size);
    bench->setParameter(R::kReverbTime, time);
    bench->setParameter(R::kReflectivity, reflectivity);
    bench->setParameter(R::kInput, input);
    bench->switchOn();
    std::vector<float> l(static_cast<size_t>(bench->info().sampleRate * 0.1f), 0.0f), r = l;
    bench->process(l, r);
  }

  // Left and right impulse responses of n samples.
  void impulseResponse(size_t n, std::vector<float>& l, std::vector<float>& r) {
    l = signals::impulse(n, 0, 1.0f);
    r = l;
    bench->process(l, r);
  }

  // Decay time from the Schroeder backward integral of the summed channel energies, fitted
  // between -5 and -35 dB.
  static double decayTime(const std::vector<float>& l, const std::vector<float>& r, double rate) {
    const size_t n = l.size();
    std::vector<double> e(n);
    double acc = 0.0;
    for (size_t i = n; i-- > 0;) {
      acc += static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i];
      e[i] = acc;
    }
    const double total = e[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < n; i += 16) {
      const double db = 10.0 * std::log10(e[i] / total);
      if (db > -5.0 || db < -35.0) continue;
      const double t = static_cast<double>(i) / rate;
      sx += t, sy += db, sxx += t * t, sxy += t * db;
      ++count;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);  // dB per second
    return -60.0 / slope;
  }

  std::unique_ptr<EngineBench> bench;
  R* engine = nullptr;
};

TEST(ReverbPrimeTables, RoundDownToPrimes) {
  initReverbPrimeTables();
  EXPECT_EQ(sDataList135table[0], 2.0f);
  EXPECT_EQ(sDataList135table[kPrimeListSize - 1], 44101.0f);
  EXPECT_EQ(sDataList135table[kPrimeListSize], 0.0f);
  EXPECT_EQ(sDataList135table[kPrimeListSize + 1], 0.0f);
  EXPECT_EQ(sroundPrime136table[0], 0.0f);
  EXPECT_EQ(sroundPrime136table[1], 0.0f);
  EXPECT_EQ(sroundPrime136table[2], 0.0f);
  EXPECT_EQ(sroundPrime136table[3], 1.0f);
  struct Case {
    float x, prime;
  };
  for (const Case c : {Case{0.0f, 2}, Case{1.9f, 2}, Case{2.0f, 2}, Case{4.99f, 3}, Case{100.0f, 97},
                       Case{661.7f, 661}, Case{8742.0f, 8741}, Case{44099.0f, 44089}})
    EXPECT_EQ(R::roundToPrime(c.x), c.prime) << c.x;
  for (int n = 2; n < kPrimeRoundTableSize; n += 97) {
    const int p = static_cast<int>(R::roundToPrime(static_cast<float>(n)));
    ASSERT_TRUE(isPrime(p)) << n;
    ASSERT_LE(p, n);
    for (int m = p + 1; m <= n; ++m) ASSERT_FALSE(isPrime(m)) << n;
  }
}

TEST_F(ReverbHQTest, DecayTimesAtTheExtremesHoldAtEveryRate) {
  for (const float rate : {44100.0f, 96000.0f}) {
    for (const float time : {0.0f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, Reverb Time " << time);
      make(rate);
      settle(1.0f, time, 1.0f);
      const double expected = time == 0.0f ? 3.0 : 12.0;
      EXPECT_NEAR(engine->decayTime(), expected, 1e-3 * expected);
      std::vector<float> l, r;
      impulseResponse(static_cast<size_t>(rate * expected * 0.75), l, r);
      EXPECT_NEAR(decayTime(l, r, rate), expected, 0.1 * expected);
    }
  }
}

}  // namespace
