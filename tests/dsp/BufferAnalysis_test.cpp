// The buffer analysis toolkit on real signals: the period map of a periodic wave and of one slower
// than the window, its silent and redistributing modes, lag searches finding a wave's period and
// skipping lags that start too far off, the wave-cycle cutters and their shortest half-wave,
// fades and levels, and the four-lane sums matching their scalar form bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTBufferAnalysis.h"
#include "support/Signals.h"

namespace {

// A wave that repeats exactly every `period` samples and has no shorter period: one period of
// two harmonics, tiled, so the tracker's difference sum at the period is exactly 0.
std::vector<float> tiledWave(size_t period, size_t n) {
  std::vector<float> cycle(period);
  for (size_t i = 0; i < period; ++i) {
    const double x = 2.0 * signals::kPi * static_cast<double>(i) / static_cast<double>(period);
    cycle[i] = static_cast<float>(0.6 * std::sin(x) + 0.3 * std::sin(2.0 * x + 0.4));
  }
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = cycle[i % period];
  return out;
}

// The map of a signal, prefilled with -7 so untouched entries show.
std::vector<int> periodMap(std::vector<float>& in, int mode, float rate = 44100.0f) {
  std::vector<int> out(in.size() + 1, -7);
  doYinAnalyse(in.data(), out.data(), in.size(), mode, rate);
  return out;
}

struct Cycles {
  std::vector<OTWaveCycle*> list;
  ~Cycles() {
    for (OTWaveCycle* c : list) delete c;
  }
};

}  // namespace

TEST(BufferAnalysis, PeriodMapHoldsRunsOfThePeriodEachNamingItsFirstSample) {
  constexpr size_t kPeriod = 100;  // between the hop (30) and the window (608) at 44.1 kHz
  std::vector<float> wave = tiledWave(kPeriod, 11025);
  const std::vector<int> map = periodMap(wave, 0);
  // Frames of 2 x 608 samples: the last period starts before 11025 - 1216.
  const size_t covered = ((11025 - 1216) / kPeriod + 1) * kPeriod;
  for (size_t i = 0; i < covered; ++i) ASSERT_EQ(map[i], static_cast<int>(i / kPeriod * kPeriod)) << "at " << i;
  // The tail too short for a frame is one unpitched run from where the periods stopped.
  for (size_t i = covered; i < wave.size(); ++i) ASSERT_EQ(map[i], static_cast<int>(covered)) << "at " << i;
  EXPECT_EQ(map[wave.size()], -7);  // the extra cache entry is not the tracker's

  // At 48 kHz the window is 661 and the hop 32: the same period is still found.
  const std::vector<int> map48 = periodMap(wave, 0, 48000.0f);
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(map48[i], static_cast<int>(i / kPeriod * kPeriod));
}

// A wave slower than the window changes least over the shortest lag the search tries, the
// hop: that lag says only that nothing repeats within the window, so the whole wave is one
// unpitched stretch rather than a string of hop-long periods.
TEST(BufferAnalysis, PeriodMapOfAWaveSlowerThanTheWindowIsOneUnpitchedStretch) {
  for (const double amplitude : {0.05, 0.5}) {
    std::vector<float> slow = signals::sine(20.0, 44100.0, 22050, amplitude);  // periods of 2205
    const std::vector<int> map = periodMap(slow, 0);
    for (size_t i = 0; i < slow.size(); ++i) ASSERT_EQ(map[i], 0) << "amplitude " << amplitude << " at " << i;
  }
}

TEST(BufferAnalysis, PeriodMapOfNoiseOrShortInputIsUnpitchedAndBadRatesGiveOneRun) {
  std::vector<float> shortWave = tiledWave(100, 1215);  // below one frame of 1216
  const std::vector<int> shortMap = periodMap(shortWave, 0);
  for (size_t i = 0; i < shortWave.size(); ++i) ASSERT_EQ(shortMap[i], 0);

  // A window below 2 (rate 100) or a hop below 1 (rate 1000): one unpitched run, never a stall.
  for (float rate : {100.0f, 1000.0f, 0.0f, -44100.0f}) {
    std::vector<float> wave = tiledWave(100, 5000);
    const std::vector<int> map = periodMap(wave, 0, rate);
    for (size_t i = 0; i < wave.size(); ++i) ASSERT_EQ(map[i], 0) << "rate " << rate;
  }
  doYinAnalyse(nullptr, nullptr, 0, 0, 44100.0f);  // nothing to do, nothing touched
}

TEST(BufferAnalysis, SilenceGatingSkipsSilentFramesAndRedistributionSpreadsTheStarts) {
  // Mode 1: a silent stretch is stepped over and its entries keep what the caller had.
  std::vector<float> wave = tiledWave(100, 20000);
  std::fill(wave.begin() + 6000, wave.begin() + 14000, 0.0f);
  const std::vector<int> gated = periodMap(wave, 1);
  const std::vector<int> plain = periodMap(wave, 0);
  int untouched = 0;
  for (size_t i = 6000; i < 14000; ++i) untouched += gated[i] == -7;
  EXPECT_GT(untouched, 6000);
  for (size_t i = 6000; i < 14000; ++i) ASSERT_NE(plain[i], -7);
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(gated[i], plain[i]);

  // Mode 2: with K period starts the first n / K entries are 0, the runs then take the second
  // start on in runs of n / K + 1.
  std::vector<float> periodic = tiledWave(100, 11025);
  const std::vector<int> map0 = periodMap(periodic, 0);
  std::vector<int> starts;
  for (size_t i = 0; i < periodic.size(); ++i)
    if (map0[i] == static_cast<int>(i) && (i == 0 || map0[i - 1] != map0[i])) starts.push_back(static_cast<int>(i));
  starts.pop_back();  // the closing unpitched run is not a period
  const size_t k = starts.size();
  ASSERT_GT(k, 50u);
  const size_t q = periodic.size() / k;
  const std::vector<int> map2 = periodMap(periodic, 2);
  for (size_t i = 0; i < q; ++i) ASSERT_EQ(map2[i], 0);
  EXPECT_EQ(map2[q], starts[1]);
  EXPECT_EQ(map2[q + q], starts[1]);
  EXPECT_EQ(map2[q + q + 1], starts[2]);
  EXPECT_EQ(map2[periodic.size() - 1], starts[k - 1]);
}

TEST(BufferAnalysis, LagSearchesFindTheRepeatOfAWave) {
  constexpr int kWindow = 256;
  float* buf = OTAlocAlignedOTFloat(2 * kWindow);
  std::vector<float> wave = tiledWave(50, 2 * kWindow);
  std::copy(wave.begin(), wave.end(), buf);
  std::vector<float> scratch(kWindow, -1.0f);

  EXPECT_EQ(getRepeatPositionSSE(buf, 10, kWindow), 50u);
  EXPECT_EQ(getRepeatposition(buf, scratch.data(), 10, kWindow), 50);
  EXPECT_EQ(scratch[50], 0.0f);
  int measured = 0;
  for (int lag = 10; lag < kWindow; ++lag) measured += scratch[lag] > 1.0f;
  EXPECT_GT(measured, 50);
  EXPECT_EQ(scratch[5], 0.0f);  // below the first lag: zeroed, not measured
  EXPECT_EQ(getRepeatpositionFast(buf, scratch.data(), 10, kWindow), 50);
  // The coarse pass measures even lags only: an odd period is found at its first even multiple.
  std::vector<float> odd = tiledWave(51, 2 * kWindow);
  std::copy(odd.begin(), odd.end(), buf);
  EXPECT_EQ(getRepeatpositionFast(buf, scratch.data(), 10, kWindow), 102);
  EXPECT_EQ(getRepeatposition(buf, scratch.data(), 10, kWindow), 51);

  // No lag to try: SSE form 0, the others -1 with the scratch left zeroed.
  std::fill(scratch.begin(), scratch.end(), -1.0f);
  EXPECT_EQ(getRepeatPositionSSE(buf, kWindow, kWindow), 0u);
  EXPECT_EQ(getRepeatposition(buf, scratch.data(), kWindow, kWindow), -1);
  for (float v : scratch) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(getRepeatpositionFast(buf, scratch.data(), kWindow + 1, kWindow), -1);
  scratch[0] = -1.0f;  // a one-sample window is zeroed too
  EXPECT_EQ(getRepeatposition(buf, scratch.data(), 1, 1), -1);
  EXPECT_EQ(scratch[0], 0.0f);
  OTDeAlocAligned(buf);

  // The coarse pass stops a lag's sum once it passes 200: a step from 0 to 1 at n = 1000 makes
  // lag t differ by 1 on its last t / 2 even samples, so lag 300 sums 150 and lag 600 stops at 201.
  std::vector<float> step(2000, 0.0f), sums(1000, 0.0f);
  std::fill(step.begin() + 1000, step.end(), 1.0f);
  getRepeatpositionFast(step.data(), sums.data(), 0, 1000);
  EXPECT_EQ(sums[300], 150.0f);
  EXPECT_EQ(sums[600], 201.0f);

  // The full search passes over a lag whose sample lies more than 0.05 below the window's first.
  for (const auto& [first, found] : std::vector<std::pair<float, unsigned int>>{{0.055f, 0u}, {0.045f, 2u}}) {
    std::vector<float> flat(16, 0.0f);
    flat[0] = first;
    EXPECT_EQ(getRepeatPositionSSE(flat.data(), 2, 8), found) << first;
  }
}

// A lag whose first sample lies more than 0.1 from the window's first sample, on either side,
// is not measured even where the rest of the window repeats exactly: a sine of period 20 whose
// first sample alone is moved.
TEST(BufferAnalysis, RepeatPositionSkipsLagsWhoseFirstSampleIsFurtherThanATenth) {
  constexpr int kWindow = 64;
  std::vector<float> buf = signals::sine(2205.0, 44100.0, 2 * kWindow, 0.5);
  std::vector<float> scratch(kWindow);
  const struct {
    float moved;
    bool measured;
  } cases[] = {{0.099f, true}, {-0.099f, true}, {0.101f, false}, {-0.101f, false}};
  for (const auto& c : cases) {
    buf[0] = c.moved;
    const int lag = getRepeatposition(buf.data(), scratch.data(), 5, kWindow);
    if (c.measured) {
      EXPECT_EQ(lag, 20) << c.moved;
      EXPECT_NEAR(scratch[20], std::fabs(c.moved), 1e-6f) << c.moved;
    } else {
      EXPECT_NE(lag, 20) << c.moved;
      EXPECT_EQ(scratch[20], 0.0f) << c.moved;
      EXPECT_EQ(scratch[40], 0.0f) << c.moved;
    }
  }
}

// Half-waves of 3 to 7 samples in turn (values never 0): those of at least 5 samples give a
// record each, the shorter ones none.
TEST(BufferAnalysis, WaveTableCatchKeepsHalfWavesOfFiveSamplesOrMore) {
  const unsigned lengths[] = {6, 3, 4, 5, 4, 7, 3, 5, 6};
  std::vector<float> in;
  float sign = 1.0f;
  for (unsigned length : lengths) {
    for (unsigned k = 0; k < length; ++k) in.push_back(sign * (0.2f + 0.1f * static_cast<float>(k)));
    sign = -sign;
  }
  in.push_back(sign * 0.5f);  // closes the last half-wave
  Cycles cycles;
  EXPECT_TRUE(doWaveTableCatch(in.data(), in.size(), cycles.list));
  // The first half-wave starts at index 0, where no sign changes: it is not cut.
  std::vector<unsigned> cut;
  for (const OTWaveCycle* c : cycles.list) cut.push_back(c->length);
  EXPECT_EQ(cut, (std::vector<unsigned>{5, 7, 5, 6}));
}

TEST(BufferAnalysis, WaveTableCatchCutsConsecutiveHalfWaves) {
  // 20 samples per period, offset so no value is exactly 0.
  std::vector<float> sine = signals::sine(2205.0, 44100.0, 400, 0.8, 0.1);
  Cycles cycles;
  EXPECT_TRUE(doWaveTableCatch(sine.data(), sine.size(), cycles.list));
  ASSERT_GE(cycles.list.size(), 35u);
  for (size_t k = 0; k < cycles.list.size(); ++k) {
    const OTWaveCycle& c = *cycles.list[k];
    ASSERT_EQ(c.length, 10u);
    EXPECT_NEAR(c.level, 0.8 * 2.0 / signals::kPi, 0.03);
    if (k > 0) {
      EXPECT_EQ(c.polarity, -cycles.list[k - 1]->polarity);
    }
    EXPECT_EQ(c.samples[10], c.samples[9]);
    // A half-wave keeps one sign, the one before the polarity of what follows.
    EXPECT_EQ(c.samples[3] > 0.0f, c.polarity < 0.0f);
  }

  std::vector<float> dcOnly(300, 0.3f);
  Cycles none;
  EXPECT_TRUE(doWaveTableCatch(dcOnly.data(), dcOnly.size(), none.list));
  EXPECT_TRUE(none.list.empty());
}

TEST(BufferAnalysis, PitchedWaveTableCatchCutsCyclesOfTheDetectedPeriod) {
  OTSystemInfo info(64, nullptr, nullptr, nullptr);
  // A 220 Hz tone with a long silent gap that the compaction squeezes out.
  std::vector<float> tone = signals::sine(220.0, 44100.0, 30000, 0.7);
  std::fill(tone.begin() + 12000, tone.begin() + 14000, 0.0f);
  Cycles cycles;
  EXPECT_TRUE(doWaveTableCatchPitched(tone.data(), tone.size(), info, cycles.list));
  ASSERT_GE(cycles.list.size(), 8u);
  ASSERT_LE(cycles.list.size(), 17u);
  int atPitch = 0;
  for (OTWaveCycle* c : cycles.list) {
    EXPECT_EQ(c->level, 1.0f);
    EXPECT_EQ(c->samples[c->length - 1], c->samples[c->length - 2]);
    EXPECT_EQ(c->samples[c->length], c->samples[c->length - 1]);
    atPitch += c->length >= 195 && c->length <= 206;  // 44100 / 220 = 200
  }
  EXPECT_GE(atPitch, static_cast<int>(cycles.list.size()) - 2);

  // Cycles are cut every w / 16 samples only where the detector can look 2205 samples ahead:
  // 4410 samples give cuts at 0, 275, ..., 2200, each a copy of the tone from its cut.
  const std::vector<float> twoTenths = signals::sine(220.0, 44100.0, 4410, 0.7, 0.3);
  std::vector<float> copy = twoTenths;
  Cycles cut;
  EXPECT_TRUE(doWaveTableCatchPitched(copy.data(), copy.size(), info, cut.list));
  ASSERT_EQ(cut.list.size(), 9u);
  for (size_t k = 0; k < cut.list.size(); ++k)
    for (size_t i = 0; i < 8; ++i) ASSERT_EQ(cut.list[k]->samples[i], twoTenths[275 * k + i]) << k;

  // Silence in front: a run of 200 shrinks to its last sample (4411 compacted, steps of 275), a
  // run of 199 stays whole (4609 compacted, steps of 288).
  const struct {
    size_t run, step, kept;
  } quietRuns[] = {{200, 275, 1}, {199, 288, 199}};
  for (const auto& q : quietRuns) {
    std::vector<float> quietFirst(q.run, 0.0f);
    quietFirst.insert(quietFirst.end(), twoTenths.begin(), twoTenths.end());
    Cycles afterQuiet;
    EXPECT_TRUE(doWaveTableCatchPitched(quietFirst.data(), quietFirst.size(), info, afterQuiet.list));
    ASSERT_EQ(afterQuiet.list.size(), 9u) << q.run;
    for (size_t k = 1; k < afterQuiet.list.size(); ++k)
      for (size_t i = 0; i < 8; ++i)
        ASSERT_EQ(afterQuiet.list[k]->samples[i], twoTenths[q.step * k + i - q.kept]) << q.run << " " << k;
  }

  std::vector<float> tooShort = signals::sine(220.0, 44100.0, 2205, 0.7);
  Cycles none;
  EXPECT_TRUE(doWaveTableCatchPitched(tooShort.data(), tooShort.size(), info, none.list));
  EXPECT_TRUE(none.list.empty());
}

TEST(BufferAnalysis, FadesLevelsAndOffsets) {
  std::vector<float> ones(4, 1.0f);
  sinefade(ones.data(), 4, false);
  const double pi = signals::kPi;
  const double expected[] = {1.0, std::cos(pi / 8), std::cos(pi / 4), std::cos(3 * pi / 8)};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ones[i], static_cast<float>(expected[i]));
  std::vector<float> in(1000, 0.5f);
  sinefade(in.data(), in.size(), true);
  EXPECT_EQ(in[0], 0.0f);
  EXPECT_NEAR(in[999], 0.5f, 0.001f);
  EXPECT_LT(in[999], 0.5f);

  std::vector<float> half = signals::sine(100.0, 44100.0, 441, 0.5);
  const std::vector<float> before = half;
  normalize(half.data(), half.size(), 1.0f);
  EXPECT_NEAR(getMaxPeak(half.data(), 441), 1.0f, 1e-6f);
  for (size_t i = 0; i < half.size(); ++i) ASSERT_NEAR(half[i], before[i] * 2.0f, 1e-4f);
  std::vector<float> zeros(64, 0.0f);
  normalize(zeros.data(), zeros.size(), 1.0f);
  for (float v : zeros) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(getMaxPeak(zeros.data(), 0), 0.0f);

  std::vector<float> offset = signals::sine(100.0, 44100.0, 441, 0.5);
  for (float& v : offset) v += 0.25f;
  removeDC(offset.data(), offset.size());
  double mean = 0.0;
  for (float v : offset) mean += v;
  EXPECT_NEAR(mean / 441.0, 0.0, 1e-6);
  removeDC(nullptr, 0);
}

TEST(BufferAnalysis, SumsBlocksAndWindowComparison) {
  float* buf = OTAlocAlignedOTFloat(64);
  for (int i = 0; i < 64; ++i) buf[i] = (i % 2 ? -0.5f : 0.25f);
  EXPECT_FLOAT_EQ(getIntegralAlignedBuffer(buf, 64), 32 * 0.75f);
  std::vector<float> blocks(4, -1.0f);
  getBlockedIntegral(buf, 64, blocks.data(), 16);
  for (float b : blocks) EXPECT_FLOAT_EQ(b, 8 * 0.75f);

  // Window then the same window shifted by 0.1: mean difference 0.1.
  std::vector<float> two(20);
  for (int i = 0; i < 10; ++i) {
    two[i] = 0.05f * i;
    two[i + 10] = 0.05f * i + 0.1f;
  }
  EXPECT_NEAR(compareBuffer(two.data(), 10), 0.1f, 1e-6f);
  EXPECT_EQ(compareBuffer(two.data(), 0), 0.0f);
  OTDeAlocAligned(buf);
}

TEST(BufferAnalysis, FourLaneSumsMatchTheScalarFormExactly) {
  const std::vector<float> a = signals::noise(1031, 1.0, 7);
  const std::vector<float> b = signals::noise(1031, 0.9, 99);
  for (unsigned int n : {0u, 1u, 3u, 4u, 7u, 608u, 661u, 1031u}) {
    EXPECT_EQ(otAbsDiffSum(a.data(), b.data(), n), otAbsDiffSumScalar(a.data(), b.data(), n)) << n;
    EXPECT_EQ(otAbsSum(a.data() + 1, n > 0 ? n - 1 : 0), otAbsSumScalar(a.data() + 1, n > 0 ? n - 1 : 0)) << n;
  }
  double exact = 0.0;
  for (size_t i = 0; i < a.size(); ++i) exact += std::fabs(a[i] - b[i]);
  EXPECT_NEAR(otAbsDiffSum(a.data(), b.data(), 1031), exact, 1e-3);
}
