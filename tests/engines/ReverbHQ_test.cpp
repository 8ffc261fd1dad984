// The Reverb measured on impulse responses: energy decay times at the extreme Reverb Time
// settings at 44.1 and 96 kHz, the prime line lengths the Size gives, the output filter menu,
// the input fade and the silence after switching off and on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/ReverbHQ.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using HQ = OTReverbHQ;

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
    engine = new HQ(FX_REVERB, bench->info(), nullptr);
    bench->adopt(engine);
  }

  // Sets the parameters, switches on and lets the size glide and the input fade in.
  void settle(float size, float time, float reflectivity, float input = 1.0f) {
    bench->setParameter(HQ::kSize, size);
    bench->setParameter(HQ::kReverbTime, time);
    bench->setParameter(HQ::kReflectivity, reflectivity);
    bench->setParameter(HQ::kInput, input);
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
  HQ* engine = nullptr;
};

TEST(ReverbPrimeTables, RoundDownToPrimes) {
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
    EXPECT_EQ(HQ::roundToPrime(c.x), c.prime) << c.x;
  for (int n = 2; n < kPrimeRoundTableSize; n += 97) {
    const int p = static_cast<int>(HQ::roundToPrime(static_cast<float>(n)));
    ASSERT_TRUE(isPrime(p)) << n;
    ASSERT_LE(p, n);
    for (int m = p + 1; m <= n; ++m) ASSERT_FALSE(isPrime(m)) << n;
  }
}

// The decay the engine's own terms imply: each lane loses its loop gain once per round trip
// through its diffuser and its long line, so the tail falls at the lanes' mean rate.
double impliedDecayTime(const OTReverbHQ& engine, double rate) {
  double dbPerSecond = 0.0;
  for (int c = 0; c < 2; ++c)
    for (int lane = 0; lane < 4; ++lane) {
      const double gain = engine.decayGain(c, lane) * (1.0 - engine.loopCoefficient(c, lane));
      const double trip = (engine.longOffsetTarget(c, lane) + engine.allpassOffsetTarget(c, lane) + 2.0) / rate;
      dbPerSecond += 20.0 * std::log10(gain) / trip / 8.0;
    }
  return -60.0 / dbPerSecond;
}

TEST_F(ReverbHQTest, TailsDecayAsTheLoopGainsImplyAtEveryRate) {
  for (const float rate : {44100.0f, 96000.0f}) {
    for (const float time : {0.0f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, Reverb Time " << time);
      make(rate);
      settle(1.0f, time, 1.0f);
      const double t60 = time == 0.0f ? 3.0 : 12.0;
      EXPECT_NEAR(engine->decayTime(), t60, 1e-3 * t60);
      // Each pass through a long line of P samples loses 60 dB * P / (fs * T60).
      for (int lane = 0; lane < 4; ++lane) {
        const double p = engine->longLength(0, lane);
        const double perPass = -60.0 * p / rate / t60;
        EXPECT_NEAR(20.0 * std::log10(engine->decayGain(0, lane)), perPass, 2e-3 * -perPass) << lane;
      }
      const double implied = impliedDecayTime(*engine, rate);
      EXPECT_GT(implied, 1.2 * t60);  // the diffusers lengthen every round trip
      std::vector<float> l, r;
      impulseResponse(static_cast<size_t>(rate * implied * 0.75), l, r);
      EXPECT_NEAR(decayTime(l, r, rate), implied, 0.15 * implied);
    }
  }
}

TEST_F(ReverbHQTest, SizeSetsPrimeLineLengthsOnTheNoteScale) {
  struct Case {
    float size, scale, longLo, longHi, allpassLo, allpassHi;
  };
  for (const Case c : {Case{0.0f, 0.015f, 661, 873, 144, 334}, Case{0.61f, 0.0609f, 2695, 3560, 587, 1360},
                       Case{1.0f, 0.15f, 6615, 8743, 1441, 3339}}) {
    SCOPED_TRACE(c.size);
    make();
    settle(c.size, 0.5f, 0.5489f);
    EXPECT_NEAR(engine->sizeScale(), c.scale, 0.01f * c.scale);
    float longMin = 1e9f, longMax = 0.0f, apMin = 1e9f, apMax = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
      for (int lane = 0; lane < 4; ++lane) {
        const float len = engine->longLength(ch, lane);
        const float ap = engine->allpassOffsetTarget(ch, lane) + 1.0f / 44100.0f;
        EXPECT_TRUE(isPrime(static_cast<int>(len))) << len;
        EXPECT_TRUE(isPrime(static_cast<int>(std::lround(ap)))) << ap;
        EXPECT_LT(engine->longOffsetTarget(ch, lane), 8900.0f);
        EXPECT_LT(ap, 3500.0f);
        longMin = std::min(longMin, len), longMax = std::max(longMax, len);
        apMin = std::min(apMin, ap), apMax = std::max(apMax, ap);
      }
    // Rounding down to a prime takes off at most a prime gap (under 4 % here).
    auto within = [](float length, float period) { return length <= period * 1.005f && length >= period * 0.96f; };
    EXPECT_TRUE(within(longMin, c.longLo)) << longMin;
    EXPECT_TRUE(within(longMax, c.longHi)) << longMax;
    EXPECT_TRUE(within(apMin, c.allpassLo)) << apMin;
    EXPECT_TRUE(within(apMax, c.allpassHi)) << apMax;
  }
}

// Reaches one lane alone: a unit in its feedback enters that lane's diffuser and long line only.
class LaneKick : public OTReverbHQ {
 public:
  using OTReverbHQ::OTReverbHQ;
  void kick(int channel, int lane) { fb[channel][lane] = 1.0f; }
};

// Each lane kicked alone on a silent engine: the output first moves after the lane's long period
// P, and again, two samples later still, after its diffuser's period Q on top. The eight lanes'
// notes fall from lane period 0 to 7, so both periods rise with the lane period's number; each
// line's rank among the eight tells which period it got. Reflectivity 1 leaves the loop filter
// so light that the first arrival has died away before the diffuser's comes.
TEST_F(ReverbHQTest, EachLineDelaysByItsOwnLanePeriod) {
  const int kPeriodOfLine[2][4] = {{4, 6, 0, 2}, {5, 7, 1, 3}};
  std::vector<std::pair<size_t, int>> longArrivals, diffuserArrivals;  // (samples, 4 channel + line)
  for (int c = 0; c < 2; ++c)
    for (int line = 0; line < 4; ++line) {
      SCOPED_TRACE(testing::Message() << "channel " << c << ", line " << line);
      make();
      auto* kicked = new LaneKick(FX_REVERB, bench->info(), nullptr);
      bench->adopt(kicked);
      engine = kicked;
      settle(0.61f, 0.5f, 1.0f);
      kicked->kick(c, line);
      std::vector<float> l(8192, 0.0f), r = l;
      bench->process(l, r);
      const size_t period = signals::firstAbove(l, 0.0f);
      ASSERT_LT(period, l.size());
      const float quiet = 1e-3f * std::fabs(l[period]);
      size_t tail = period;
      while (tail < l.size() && std::fabs(l[tail]) > quiet) ++tail;
      const size_t diffuser = signals::firstAbove(l, quiet, tail);
      ASSERT_LT(diffuser, l.size());
      // At size 0.61 the periods lie near 2695..3560 and 587..1360 samples, rounded down to primes.
      EXPECT_TRUE(period >= 2580 && period <= 3560 && isPrime(static_cast<int>(period))) << period;
      const size_t q = diffuser - period - 2;
      EXPECT_TRUE(q >= 560 && q <= 1360 && isPrime(static_cast<int>(q))) << q;
      longArrivals.emplace_back(period, 4 * c + line);
      diffuserArrivals.emplace_back(q, 4 * c + line);
    }
  for (auto* arrivals : {&longArrivals, &diffuserArrivals}) {
    std::sort(arrivals->begin(), arrivals->end());
    for (int rank = 0; rank < 8; ++rank) {
      const int c = (*arrivals)[static_cast<size_t>(rank)].second / 4;
      const int line = (*arrivals)[static_cast<size_t>(rank)].second % 4;
      EXPECT_EQ(kPeriodOfLine[c][line], rank) << "channel " << c << ", line " << line;
    }
  }
}

TEST_F(ReverbHQTest, NewEngineGlidesItsSizeFromZeroOver35Milliseconds) {
  make();
  EXPECT_EQ(engine->currentSize(), 0.0f);
  bench->setSubBlockSizes({64});
  const float ticks = 35.0f * bench->info().controlTicksPerMs;  // 24.1 ticks at 44.1 kHz
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  bench->process(l, r);
  EXPECT_NEAR(engine->currentSize(), 0.61f / ticks, 1e-5f);
  for (int k = 0; k < 24; ++k) bench->process(l, r);
  EXPECT_EQ(engine->currentSize(), 0.61f);
}

TEST_F(ReverbHQTest, NewEngineStartsOnItsDefaults) {
  make();
  const float expected[] = {0.61f, 0.5f, 0.5489f, 1.0f};  // Size, Reverb Time, Reflectivity, Input
  for (unsigned int i = 0; i < 4; ++i) {
    EXPECT_EQ(engine->getDefaultValue(static_cast<int>(i)), expected[i]) << i;
    EXPECT_EQ(bench->parameter(i), expected[i]) << i;
  }
}

TEST_F(ReverbHQTest, FollowsTheHostRate) {
  make();
  EXPECT_EQ(engine->longLineLength(), 8900u);
  EXPECT_EQ(engine->allpassLength(), 3500u);
  settle(1.0f, 0.5f, 0.5489f);
  const float at44 = engine->longLength(0, 0);
  bench->setSampleRate(96000.0f);
  EXPECT_EQ(engine->longLineLength(), 19374u);  // trunc(8900 * 96000 / 44100)
  EXPECT_EQ(engine->allpassLength(), 7619u);
  EXPECT_NEAR(engine->longLength(0, 0), at44 * 96000.0f / 44100.0f, 0.01f * at44 * 2.2f);
  EXPECT_TRUE(isPrime(static_cast<int>(engine->longLength(0, 0))));
  bench->setSampleRate(22050.0f);
  EXPECT_EQ(engine->longLineLength(), 4450u);
  EXPECT_NEAR(engine->longLength(0, 0), at44 * 0.5f, 0.01f * at44);
  std::vector<float> l = signals::noise(22050, 0.5), r = l;
  bench->process(l, r);
  EXPECT_TRUE(signals::allFinite(l));
  EXPECT_GT(signals::rms(l), 1e-3);
}

TEST_F(ReverbHQTest, DecayTermsAtTheReflectivityExtremes) {
  make();
  settle(1.0f, 0.0f, 1.0f);
  for (int lane = 0; lane < 4; ++lane) EXPECT_LT(engine->loopCoefficient(0, lane), 1e-3f);
  settle(1.0f, 0.0f, 0.0f);
  for (int lane = 0; lane < 4; ++lane) EXPECT_GT(engine->loopCoefficient(0, lane), 0.5f);
  // Never above 60 s, whatever the size and time.
  settle(1.0f, 1.0f, 0.5f);
  EXPECT_NEAR(engine->decayTime(), 12.0f, 0.012f);
  EXPECT_LE(engine->decayTime(), 60.0f);
}

TEST_F(ReverbHQTest, FilterMenuTextsAndClamping) {
  make();
  std::vector<std::string> options;
  engine->getAttributeOptions(2, options);
  const std::vector<std::string> expected = {"Clean", "HP200", "HP400", "HP600", "HP800", "HP1000",
                                             "HP2000", "HP+", "Comb+", "BP+", "LP+"};
  EXPECT_EQ(options, expected);
  for (int index : {0, 1, 3, 4}) {
    std::vector<std::string> none;
    engine->getAttributeOptions(index, none);
    EXPECT_TRUE(none.empty()) << index;
  }
  EXPECT_EQ(engine->getAttribute(2), 0);
  engine->setAttribute(2, 8);
  EXPECT_EQ(engine->getAttribute(2), 8);
  engine->setAttribute(2, 42);
  EXPECT_EQ(engine->getAttribute(2), 42);
  engine->setAttribute(2, -3);
  EXPECT_EQ(engine->getAttribute(2), 0);
  engine->setAttribute(1, 5);
  EXPECT_EQ(engine->getAttribute(1), 0);
  char text[32];
  engine->getParameterValueString(HQ::kReverbTime, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
}

TEST_F(ReverbHQTest, FixedHighPassesCutAtTheirCorners) {
  // The menu's fixed high-passes corner at half the frequency their names give.
  struct Case {
    int option;
    float hz;
  };
  for (const Case c : {Case{1, 100.0f}, Case{2, 200.0f}, Case{3, 300.0f}, Case{4, 400.0f}, Case{5, 500.0f},
                       Case{6, 1000.0f}}) {
    SCOPED_TRACE(c.option);
    make();
    engine->setAttribute(2, c.option);
    settle(0.61f, 0.5f, 0.5489f);
    EXPECT_EQ(engine->outputFilter().mode, OTDirectFilter::kHighpass);
    EXPECT_NEAR(engine->outputFilter().storedFrequency, c.hz, 0.5f);
  }
}

TEST_F(ReverbHQTest, FixedHighPassTakesTheLowsOutOfTheTail) {
  // Energy below 250 Hz against energy around 4 kHz, Clean and HP2000 (a 1 kHz high-pass).
  auto ratio = [&](int option) {
    make();
    engine->setAttribute(2, option);
    settle(0.61f, 0.5f, 0.5489f);
    std::vector<float> l = signals::noise(44100, 0.5), r = signals::noise(44100, 0.5, 3);
    bench->process(l, r);
    double low = 0.0, high = 0.0;
    for (double f = 60.0; f < 250.0; f += 10.0) low += signals::goertzel(l, f, 44100.0, 22050);
    for (double f = 3800.0; f < 4000.0; f += 10.0) high += signals::goertzel(l, f, 44100.0, 22050);
    return low / high;
  };
  EXPECT_LT(ratio(6), 0.1 * ratio(0));
}

TEST_F(ReverbHQTest, OptionPastTheMenuFiltersWithTheStoredFixedValue) {
  std::vector<float> outputs[2];
  for (int run = 0; run < 2; ++run) {
    make();
    engine->setAttribute(2, 6);
    if (run == 1) engine->setAttribute(2, 11);
    settle(0.61f, 0.5f, 0.2f);
    std::vector<float> l = signals::noise(8192, 0.5), r = signals::noise(8192, 0.5, 3);
    bench->process(l, r);
    outputs[run] = l;
  }
  EXPECT_GT(signals::rms(outputs[0], 0, outputs[0].size()), 1e-3);
  EXPECT_EQ(outputs[0], outputs[1]);  // HP2000 as stored, not a Reflectivity-following option
}

TEST_F(ReverbHQTest, InputZeroFadesTheInputOutWhileTheTailRings) {
  std::vector<float> tails[2];
  for (int run = 0; run < 2; ++run) {
    make();
    settle(0.61f, 1.0f, 0.5489f);
    bench->setSubBlockSizes({64});
    std::vector<float> l = signals::noise(44100, 0.5), r = signals::noise(44100, 0.5, 5);
    bench->process(l, r);
    bench->setParameter(HQ::kInput, 0.0f);
    // One tick fades the input out over the next control period.
    std::vector<float> fl = signals::noise(128, 0.5, 9), fr = fl;
    bench->process(fl, fr);
    EXPECT_EQ(engine->inputGain(), 0.0);
    // From here the input no longer matters: noise in one run, silence in the other.
    std::vector<float> tl = run == 0 ? signals::noise(22050, 0.5, 11) : signals::silence(22050), tr = tl;
    bench->process(tl, tr);
    tails[run] = tl;
  }
  EXPECT_EQ(tails[0], tails[1]);
  EXPECT_GT(signals::rms(tails[0], 11025), 1e-3);
}

// Clean, and HP2000: the output filter starts afresh too, nothing of what it held rings on.
TEST_F(ReverbHQTest, SwitchedOffAndOnIsSilentAndFadesItsInputIn) {
  for (const int option : {0, 6}) {
    SCOPED_TRACE(option);
    make();
    engine->setAttribute(2, option);
    settle(0.61f, 0.5f, 0.5489f);
    std::vector<float> l = signals::noise(22050, 0.5), r = l;
    bench->process(l, r);
    bench->switchOff();
    bench->switchOn();
    std::vector<float> sl(8192, 0.0f), sr = sl;
    bench->process(sl, sr);
    EXPECT_EQ(signals::peak(sl), 0.0);
    EXPECT_EQ(signals::peak(sr), 0.0);
    EXPECT_EQ(engine->inputGain(), 1.0);
  }
}

}  // namespace
