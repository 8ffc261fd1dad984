// The early flanger, chorus and phaser: responses on sines with the LFO held against the
// responses their delays and all-pass coefficients give, the mix-0 bypass, the synced chorus
// sweep's note lengths, shapes, value texts and step menus.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTFlanger.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"
#include "TempoDelayProbe.h"

namespace {

using legacy_rates::kRate;
constexpr std::size_t kWindow = 4096;

// A frequency with a whole number of cycles in the measuring window.
double bin(int k) { return k * kRate / kWindow; }
using cd = std::complex<double>;

// Steady-state gain of the wet call on a sine of frequency f (the last 4096 of 16384 samples).
double modulationGain(OTEffect& fx, double f, bool right = false)
{
  const std::size_t n = 16384, tail = kWindow;
  std::vector<float> l = signals::sine(f, kRate, n, 0.25), r = l;
  for (std::size_t pos = 0; pos < n; pos += 64) fx.blockprocessWet(l.data() + pos, r.data() + pos, 64);
  return signals::goertzel(right ? r : l, f, kRate, n - tail, tail) /
         signals::goertzel(signals::sine(f, kRate, n, 0.25), f, kRate, n - tail, tail);
}

TEST(OTFlanger, ResponseWithTheLfoHeldMatchesItsFeedbackLine)
{
  LegacyBench bench;
  auto& fx = static_cast<OTFlanger&>(bench.create(*legacy::find("OTFlanger")));
  fx.setParameter(OTFlanger::kRate, 0.0f);  // free rate 0: the LFO stands at phase 0
  fx.setParameter(OTFlanger::kFeedback, 0.9f);  // sharp comb peaks: 0.99 x 0.9 = 0.891
  fx.setParameter(OTFlanger::kDepth, 0.5f);
  fx.setParameter(OTFlanger::kOffset, 0.2f);
  fx.setParameter(OTFlanger::kWidth, 0.0f);
  fx.prepare();
  fx.internalUpdate();
  const int offset = static_cast<int>(0.2f * 247.0f + 8.0f);  // 57
  const int tap = static_cast<int>(0.5 * 0.5 * (256 - offset)) + offset;
  ASSERT_EQ(fx.tapL, tap);
  ASSERT_EQ(fx.tapR, tap);
  const double fb = 0.9f * 0.99f;
  for (double f : {bin(5), bin(19), bin(39), bin(93), bin(232), bin(483), bin(836)}) {
    // The line's end averaged over two samples, behind a comb fed back at the tap.
    const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * f / kRate));
    const double expected = std::abs(0.5 * (1.0 + z1) / (1.0 - fb * std::pow(z1, tap)));  // wet gain 1 at mix 1
    EXPECT_NEAR(signals::toDb(modulationGain(fx, f)), signals::toDb(expected), 0.1) << f << " Hz";
  }
}

// Period in samples of a control signal sampled every `every` samples, from its first and last
// upward crossings of `level`.
static double crossingPeriod(const std::vector<double>& x, double level, double every)
{
  double first = -1.0, last = -1.0;
  int cycles = -1;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < level && x[i] >= level) {
      const double t = (static_cast<double>(i - 1) + (level - x[i - 1]) / (x[i] - x[i - 1])) * every;
      if (first < 0.0) first = t;
      last = t;
      ++cycles;
    }
  return cycles > 0 ? (last - first) / cycles : 0.0;
}

// The free rates: the flanger's taps swing at 16 v Hz, the chorus's LFO runs at 40 v^3 Hz, at
// any sample rate.
TEST(EarlyModulation, FreeRatesSweepAtTheirFrequenciesInHertz)
{
  for (const float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    LegacyBench bench(legacy_rates::at(rate, 120.0));
    auto& flanger = static_cast<OTFlanger&>(bench.create(*legacy::find("OTFlanger"), 1.0f));
    flanger.setParameter(OTFlanger::kRate, 0.25f);  // 4 Hz
    flanger.setParameter(OTFlanger::kDepth, 1.0f);
    flanger.setParameter(OTFlanger::kOffset, 0.0f);
    flanger.prepare();
    std::vector<double> taps;
    std::vector<float> l(16, 0.0f), r = l;
    for (int k = 0; k < static_cast<int>(rate) / 8; ++k) {  // two seconds, a tap update each 16 samples
      flanger.blockprocessWet(l.data(), r.data(), 16);
      taps.push_back(flanger.tapL);
    }
    const double middle = 8.0 + 0.5 * (256.0 - 8.0);
    EXPECT_NEAR(crossingPeriod(taps, middle, 16.0), rate / 4.0, 0.01 * rate / 4.0);

    LegacyBench other(legacy_rates::at(rate, 120.0));
    auto& chorus = static_cast<OTChorus&>(other.create(*legacy::find("OTChorus"), 1.0f));
    chorus.setParameter(OTChorus::kRate, 0.5f);  // 40 x 0.125 = 5 Hz
    std::vector<double> wave;
    std::vector<float> a(64, 0.0f), b = a;
    for (int k = 0; k < static_cast<int>(rate) / 32; ++k) {
      chorus.blockprocess(a.data(), b.data(), 64);
      wave.push_back(std::sin(chorus.phase));
    }
    EXPECT_NEAR(crossingPeriod(wave, 0.0, 64.0), rate / 5.0, 0.01 * rate / 5.0);
  }
}

// The chorus reads its 512-sample line depth x 256 samples ahead of the write, swung by 0.9 of
// that by its LFO, so an impulse comes back 511 less that many samples later, at the sine's rest
// and at its top.
TEST(OTChorus, EchoSitsAtDepthTimes256SwungByNineTenths)
{
  for (const float depth : {0.3f, 0.8f}) {
    for (const float phase : {0.0f, 1.5707964f}) {
      SCOPED_TRACE(std::to_string(depth) + " " + std::to_string(phase));
      LegacyBench bench;
      auto& fx = static_cast<OTChorus&>(bench.create(*legacy::find("OTChorus"), 1.0f));
      fx.setParameter(OTChorus::kRate, 0.0f);  // the LFO stands
      fx.setParameter(OTChorus::kDepth, depth);
      std::vector<float> quiet(512, 0.0f), other = quiet;
      bench.process(quiet, other);
      fx.phase = phase;
      std::vector<float> l(512, 0.0f), r(512, 0.0f);
      l[0] = r[0] = 1.0f;
      bench.process(l, r);
      const double want = 511.0 - (1.0 + 0.9 * std::sin(phase)) * depth * 256.0;
      EXPECT_NEAR(probe::echoCentre(l), want, 1.0);
    }
  }
}

TEST(OTFlanger, SyncedOffStopsTheLfoAndFullDepthReachesTheLineEnd)
{
  LegacyBench bench;
  auto& fx = static_cast<OTFlanger&>(bench.create(*legacy::find("OTFlanger")));
  fx.setAttribute(0, 1);
  fx.setParameter(OTFlanger::kRate, 0.0f);  // "OFF"
  EXPECT_EQ(fx.stepL, 0.0f);
  fx.setParameter(OTFlanger::kDepth, 1.0f);
  fx.setParameter(OTFlanger::kOffset, 1.0f);
  EXPECT_EQ(fx.offset, 255);
  fx.prepare();
  fx.phaseL = fx.phaseR = 1.5707964f;  // the sine's top
  fx.internalUpdate();
  EXPECT_EQ(fx.tapL, 255 + static_cast<int>((1.0f + 1.0f) * 0.5f));  // 256: the slot about to be written
  std::vector<float> l = signals::noise(2048, 0.5, 1u), r = l;
  bench.process(l, r);
  EXPECT_TRUE(signals::allFinite(l));
  // Synced 1/4 at 120 BPM: one cycle per 22050 samples, 16 samples per phase step.
  fx.setParameter(OTFlanger::kRate, 9.0f / 15.0f);
  EXPECT_FLOAT_EQ(fx.stepL, 32.0f * static_cast<float>(M_PI) / 22050.0f);
}

TEST(OTChorus, MixZeroIsBitExactAndFillsTheLinesWithZeros)
{
  LegacyBench bench;
  auto& fx = static_cast<OTChorus&>(bench.create(*legacy::find("OTChorus"), 0.0f));
  fx.setParameter(OTChorus::kRate, 0.5f);
  fx.setParameter(OTChorus::kDepth, 0.7f);
  fx.lineL[3] = 1.0f;
  const std::vector<float> in = signals::noise(1000, 0.8, 5u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
  for (float v : fx.lineL) ASSERT_EQ(v, 0.0f);
}

TEST(OTChorus, ASyncedRateSweepsOnceInItsNoteLength)
{
  // A rising ramp in shows the read delay of every sample: out = in delayed by 512 - pos, the
  // read position pos = (sine x 0.9 + 1) x 256 at full depth. Its upward passes through 256 are
  // one LFO cycle apart: the entry's beats times the samples per beat (11025 at 240 BPM).
  const double beats[16] = {0, 16, 12, 8, 6, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125};
  for (int k = 1; k < 16; ++k) {
    LegacyBench::Options o;
    o.tempo = 240.0;
    LegacyBench bench(o);
    auto& fx = static_cast<OTChorus&>(bench.create(*legacy::find("OTChorus"), 1.0f));
    fx.setAttribute(0, 1);
    fx.setParameter(OTChorus::kLfoType, 0.0f);  // sine
    fx.setParameter(OTChorus::kDepth, 1.0f);
    fx.setParameter(OTChorus::kWidth, 0.0f);
    fx.setParameter(OTChorus::kRate, static_cast<float>(k) / 15.0f);
    const double n = std::trunc(beats[k] * 11025.0);
    const auto length = static_cast<std::size_t>(2.5 * n) + 4096;
    const double slope = 1.0 / static_cast<double>(length);
    std::vector<float> l(length), r(length);
    for (std::size_t i = 0; i < length; ++i) l[i] = r[i] = static_cast<float>(slope * static_cast<double>(i));
    bench.process(l, r);
    std::vector<double> passes;
    double before = 0.0;
    bool low = false;  // a pass counts once the read has been well below the middle
    for (std::size_t i = 2048; i < length; ++i) {
      const double pos = static_cast<double>(l[i]) / slope - static_cast<double>(i) + 512.0;
      if (pos < 128.0) low = true;
      if (low && pos >= 256.0) {
        passes.push_back(static_cast<double>(i) - (pos - 256.0) / (pos - before));
        low = false;
      }
      before = pos;
    }
    ASSERT_GE(passes.size(), 2u) << k;
    const double cycle = (passes.back() - passes.front()) / static_cast<double>(passes.size() - 1);
    EXPECT_NEAR(cycle, n, 0.01 * n) << "entry " << k << " of " << beats[k] << " beats";
  }
}

TEST(OTChorus, ShapesAndTheirHandOver)
{
  const float pi = static_cast<float>(M_PI);
  const float x[5] = {0.0f, pi / 2, pi, 3 * pi / 2, 2 * pi};
  const float tri[5] = {0, 1, 0, -1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(otbtri(x[i]), tri[i], 1e-5f) << i;
    EXPECT_NEAR(otbcubic(x[i]), tri[i], 1e-5f) << i;
  }
  EXPECT_NEAR(otbcubic2(0.0f), -0.75f, 1e-5f);
  EXPECT_NEAR(otbcubic2(pi / 2), 1.0f, 1e-5f);   // q = pi
  EXPECT_NEAR(otbcubic2(3 * pi / 2), -1.0f, 1e-5f);
  EXPECT_NEAR(otbsine(1.0f), std::sin(1.0f), 1e-7f);

  LegacyBench bench;
  auto& fx = static_cast<OTChorus&>(bench.create(*legacy::find("OTChorus")));
  fx.phase = 0.5f;
  fx.setlfostyle(0.5f);  // sine to triangle: continues from sin(0.5)
  EXPECT_EQ(fx.shape, otbtri);
  EXPECT_NEAR(fx.shape(fx.phase), std::sin(0.5f), 1e-5f);
  fx.setlfostyle(0.25f);
  EXPECT_EQ(fx.shape, otbsine);
  fx.phase = 5.0f;  // quarter 3 lands in quarter 3 again
  const float y = otbsine(5.0f);
  fx.setlfostyle(0.2501f);
  EXPECT_EQ(fx.shape, otbtri);
  EXPECT_EQ(static_cast<int>(fx.phase * 0.636618f), 3);
  EXPECT_NEAR(fx.shape(fx.phase), y, 1e-5f);
  fx.setlfostyle(1.0f);
  EXPECT_EQ(fx.shape, otbcubic2);
  EXPECT_NEAR(fx.shape(fx.phase), y, 1e-4f);
}

TEST(OTPhaser, ResponseMatchesItsAllPassChain)
{
  for (float stagesValue : {0.0f, 0.7f, 1.0f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTPhaser&>(bench.create(*legacy::find("OTPhaser")));
    fx.setParameter(OTPhaser::kFeedback, 0.6f);
    fx.setParameter(OTPhaser::kDepth, 0.8f);
    fx.setParameter(OTPhaser::kStages, stagesValue);
    fx.prepare();  // one clock: the coefficients for the phase after one step, then held
    const int stages = static_cast<int>(stagesValue * 6.0f + 1.5f);
    ASSERT_EQ(fx.stages, stages);
    const double lower = 880.0 / kRate, upper = 3200.0 / kRate;
    const float s0 = 1.2732395f * fx.phase - 0.4052847f * fx.phase * std::fabs(fx.phase);
    const double sine = s0 + 0.225f * (s0 * std::fabs(s0) - s0);
    const double fc = (sine + 1.0) * (upper - lower) * 0.5 + lower;
    const double a = (1.0 - fc) / (1.0 + fc);
    EXPECT_NEAR(fx.coefL[0], a, 1e-6);
    const double fb = 0.6 * 0.85, depth = 0.8;
    for (double f : {bin(9), bin(46), bin(111), bin(279), bin(743), bin(1393)}) {
      const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * f / kRate));
      const cd h1 = (z1 - a) / (1.0 - a * z1);
      const cd hs = std::pow(h1, stages);
      const double expected = std::abs(depth * hs / (1.0 - fb * z1 * hs) + 0.75);
      EXPECT_NEAR(signals::toDb(modulationGain(fx, f)), signals::toDb(expected), 0.1) << stages << " stages, " << f << " Hz";
    }
    // Width 1 sets the right sweep half a turn of pi ahead: a quarter of the LFO's cycle.
    fx.setParameter(OTPhaser::kWidth, 1.0f);
    fx.prepare();
    const float x = fx.phase + 0.5f * 3.14159265f;
    const float s1 = 1.2732395f * x - 0.4052847f * x * std::fabs(x);
    const double sineR = s1 + 0.225f * (s1 * std::fabs(s1) - s1);
    const double fcR = (sineR + 1.0) * (upper - lower) * 0.5 + lower;
    const double aR = (1.0 - fcR) / (1.0 + fcR);
    for (double f : {bin(46), bin(279), bin(1393)}) {
      const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * f / kRate));
      const cd hs = std::pow((z1 - aR) / (1.0 - aR * z1), stages);
      const double expected = std::abs(depth * hs / (1.0 - fb * z1 * hs) + 0.75);
      EXPECT_NEAR(signals::toDb(modulationGain(fx, f, true)), signals::toDb(expected), 0.1) << stages << " stages, right, " << f << " Hz";
    }
  }
}

TEST(OTPhaser, IdleAtMixZeroAndFreeRateHeldAtPi)
{
  LegacyBench::Options options;
  options.controlRate = 64;
  LegacyBench bench(options);
  auto& fx = static_cast<OTPhaser&>(bench.create(*legacy::find("OTPhaser"), 0.0f));
  const std::vector<float> in = signals::noise(500, 0.5, 9u);
  std::vector<float> l = in, r = in;
  const float phase = fx.phase;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(fx.phase, phase);  // clock did nothing
  fx.setParameter(OTPhaser::kRate, 1.0f);
  EXPECT_FLOAT_EQ(fx.step, static_cast<float>(M_PI));
  fx.setParameter(OTPhaser::kRate, 0.5f);
  EXPECT_NEAR(fx.step, 2.0 * M_PI / (0.5001 * kRate / 64.0), 1e-6);
}

TEST(EarlyModulation, ValueTextsEntryByEntry)
{
  LegacyBench bench;
  OTEffect& flanger = bench.create(*legacy::find("OTFlanger"));
  const char* notes[16] = {"OFF", "4/1", "3/1", "2/1", "3/2", "1/1", "1/1 T", "1/2",
                           "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32"};
  EXPECT_EQ(parameterText(flanger, 0, 0.5f), "50.00");
  EXPECT_EQ(parameterText(flanger, 4, 0.123f), "12.30");
  EXPECT_EQ(parameterText(flanger, 5, 0.5f), "untouched");
  flanger.setAttribute(0, 1);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(parameterText(flanger, 0, k / 15.0f), notes[k]) << k;
  EXPECT_EQ(parameterText(flanger, 1, 0.25f), "25.00");

  LegacyBench chorusBench;
  OTEffect& chorus = chorusBench.create(*legacy::find("OTChorus"));
  EXPECT_EQ(parameterText(chorus, 1, 0.5f), "50.00");
  EXPECT_EQ(parameterText(chorus, 2, 0.25f), "SINE");
  EXPECT_EQ(parameterText(chorus, 2, 0.2501f), "TRI");
  EXPECT_EQ(parameterText(chorus, 2, 0.5f), "TRI");
  EXPECT_EQ(parameterText(chorus, 2, 0.75f), "CUBIC");
  EXPECT_EQ(parameterText(chorus, 2, 1.0f), "CUBIC1");
  EXPECT_EQ(parameterText(chorus, 3, 0.5f), "90.000000");
  EXPECT_EQ(parameterText(chorus, 4, 0.5f), "untouched");
  chorus.setAttribute(0, 1);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(parameterText(chorus, 0, k / 15.0f), notes[k]) << k;

  LegacyBench phaserBench;
  OTEffect& phaser = phaserBench.create(*legacy::find("OTPhaser"));
  EXPECT_EQ(parameterText(phaser, 0, 0.5f), "50.00");
  EXPECT_EQ(parameterText(phaser, 1, 0.5f), "50.00 %");
  EXPECT_EQ(parameterText(phaser, 2, 0.25f), "25.00 %");
  EXPECT_EQ(parameterText(phaser, 4, 1.0f), "100.00 %");
  EXPECT_EQ(parameterText(phaser, 3, 0.0f), "1 Stages");
  EXPECT_EQ(parameterText(phaser, 3, 1.0f), "7 Stages");
  EXPECT_EQ(parameterText(phaser, 5, 0.5f), "untouched");
  const OTSyncList* list = phaser.syncList->getList(0);
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->count, 1);
  phaser.setAttribute(0, 1);
  for (int k = 0; k < list->count; ++k)
    EXPECT_EQ(parameterText(phaser, 0, static_cast<float>(k) / (list->countF - 1.0f)), list->entries[k].name) << k;
}

TEST(OTPhaser, StepMenusAppend)
{
  LegacyBench bench;
  OTEffect& phaser = bench.create(*legacy::find("OTPhaser"));
  std::vector<std::string> menu;
  phaser.fillParamMenu(3, menu);
  EXPECT_EQ(menu, (std::vector<std::string>{"1 Stage", "2 Stage", "3 Stage", "4 Stage", "5 Stage", "6 Stage",
                                            "7 Stage", "8 Stage"}));
  EXPECT_EQ(phaser.getNumSteps(3), 8.0f);
  std::vector<std::string> rates{"x"};
  phaser.fillParamMenu(0, rates);
  const OTSyncList* list = phaser.syncList->getList(0);
  ASSERT_EQ(rates.size(), 1u + static_cast<std::size_t>(list->count));
  for (int k = 0; k < list->count; ++k) EXPECT_EQ(rates[1 + k], list->entries[k].name);
  EXPECT_EQ(phaser.getNumSteps(0), list->countF);
  EXPECT_EQ(phaser.getNumSteps(1), 0.0f);
  menu.clear();
  phaser.fillParamMenu(1, menu);
  EXPECT_TRUE(menu.empty());
}

TEST(OTChorus, PassesASteadyInputAtItsLevelWhereverItReads)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTChorus"), 1.0f);
  bench.setParameter(OTChorus::kRate, 0.7f);
  bench.setParameter(OTChorus::kDepth, 0.8f);
  std::vector<float> l(44100, 0.5f), r = l;
  bench.process(l, r);
  // Once the line holds the input everywhere the read can reach, full wet is the input.
  for (std::size_t i = 22050; i < l.size(); ++i) {
    ASSERT_NEAR(l[i], 0.5f, 1e-5f) << i;
    ASSERT_NEAR(r[i], 0.5f, 1e-5f) << i;
  }
}

TEST(OTPhaser, SyncedWithoutANoteListHoldsItsSweep)
{
  // Synced to a list that has no note lengths, the phaser has no sweep period: it stays where a
  // start puts it, the middle of its 880..3200 Hz range, and a steady tone keeps the level of
  // that all-pass chain (five stages, feedback 0.7 x 0.85, depth 0.8 over 0.75 of the input).
  LegacyBench bench;
  OTPowerSyncList noNotes;  // no list for any sync mode
  OTPhaser fx(0, bench.info(), &noNotes);
  fx.setdrywet(1.0f);
  fx.setAttribute(0, 1);
  fx.setParameter(OTPhaser::kFeedback, 0.7f);
  fx.setParameter(OTPhaser::kDepth, 0.8f);
  fx.setParameter(OTPhaser::kStages, 0.7f);
  fx.setParameter(OTPhaser::kRate, 0.5f);
  fx.prepare();
  const int cr = bench.info().controlRateI;
  const double hz = 1500.0;
  std::vector<float> l = signals::sine(hz, 44100.0, 44100, 0.3), r = l;
  for (std::size_t at = 0; at + static_cast<std::size_t>(cr) <= l.size(); at += static_cast<std::size_t>(cr)) {
    fx.clock();
    fx.blockprocess(l.data() + at, r.data() + at, cr);
  }
  const double fc = 0.5 * (880.0 + 3200.0) / 44100.0, a = (1.0 - fc) / (1.0 + fc);
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
  const std::complex<double> hs = std::pow((z1 - a) / (1.0 - a * z1), 5);
  const double expected = std::abs(0.8 * hs / (1.0 - 0.7 * 0.85 * z1 * hs) + 0.75);
  for (std::size_t from : {4096u, 36864u})
    EXPECT_NEAR(signals::toDb(signals::goertzel(l, hz, 44100.0, from, 4096) / 0.3), signals::toDb(expected), 0.1) << from;
}

}  // namespace
