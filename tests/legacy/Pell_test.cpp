// The wavetable-LFO flanger and choruses: dry until a mix is given, the mix laws and channel
// routing, the flanger's comb measured on sines against its delay and feedback, LFO periods
// measured on the modulated delays, the chorus's wet limit and its pre-filter's corner measured
// on sines, and the second chorus's restart, width (its right offset measured on an impulse) and
// line bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"
#include "OTLib/legacy/OTFilterDelay.h"
#include "OTLib/legacy/OTPell.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;

// Feeds silence for a few ticks so the ramps and glides settle, then processes the given input.
void settle(LegacyBench& bench, std::size_t n = 64 * 400)
{
  std::vector<float> l(n, 0.0f), r(n, 0.0f);
  bench.process(l, r);
}

// Samples between successive upward crossings of a trajectory through its mean (averaged).
double period(const std::vector<double>& x, double samplesPerPoint)
{
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  std::vector<double> ups;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < mean && x[i] >= mean)
      ups.push_back(static_cast<double>(i - 1) + (mean - x[i - 1]) / (x[i] - x[i - 1]));
  if (ups.size() < 2) return 0.0;
  return (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1) * samplesPerPoint;
}

}  // namespace

TEST(Pell, DryBeforeAMixAndAtMixZero)
{
  for (const char* name : {"OTFlangerPell", "OTChorusPell", "OTChorusPell2"}) {
    for (bool withMix : {false, true}) {
      LegacyBench bench;
      const legacy::EngineEntry& entry = *legacy::find(name);
      OTEffect* fx = withMix ? &bench.create(entry, 0.0f) : entry.make(bench.info());
      const std::vector<float> inL = signals::noise(4096, 0.7, 3u), inR = signals::noise(4096, 0.7, 4u);
      std::vector<float> l = inL, r = inR;
      for (std::size_t pos = 0; pos < l.size(); pos += 64) {
        fx->clock();
        fx->blockprocess(l.data() + pos, r.data() + pos, 64);
      }
      EXPECT_EQ(l, inL) << name << " mix given " << withMix;
      EXPECT_EQ(r, inR) << name << " mix given " << withMix;
      if (!withMix) delete fx;
    }
  }
}

TEST(Pell, MixOneIsWetOnlyAndEachInputReachesItsOwnOutput)
{
  // An impulse on one input: at mix 1 the dry sample is gone and the other output stays silent.
  for (const char* name : {"OTFlangerPell", "OTChorusPell", "OTChorusPell2"}) {
    for (int side = 0; side < 2; ++side) {
      LegacyBench bench;
      OTEffect& fx = bench.create(*legacy::find(name), 1.0f);
      settle(bench);
      std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
      (side == 0 ? l : r)[0] = 1.0f;
      bench.process(l, r);
      const std::vector<float>& same = side == 0 ? l : r;
      const std::vector<float>& other = side == 0 ? r : l;
      EXPECT_LT(std::fabs(same[0]), 0.05f) << name << " side " << side;
      EXPECT_GT(signals::peak(same), 0.05) << name << " side " << side;
      EXPECT_EQ(signals::peak(other), 0.0) << name << " side " << side;
      (void)fx;
    }
  }
}

TEST(OTFlangerPell, SelectorCrossfadeIsLinear)
{
  // mix 0.5 is the mean of the dry input and the wet signal of mix 1, sample by sample.
  const std::vector<float> in = signals::noise(2048, 0.5, 9u);
  std::vector<float> wet[3];
  const float mixes[3] = {0.0f, 1.0f, 0.5f};
  for (int k = 0; k < 3; ++k) {
    LegacyBench bench;
    bench.create(*legacy::find("OTFlangerPell"), mixes[k]);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    wet[k] = l;
  }
  EXPECT_EQ(wet[0], in);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(wet[2][i], 0.5f * (in[i] + wet[1][i]), 1e-6f) << i;
}

TEST(OTFlangerPell, CombWithTheLfoHeldMatchesItsDelayAndFeedback)
{
  LegacyBench bench;
  auto& fx = static_cast<OTFlangerPell&>(bench.create(*legacy::find("OTFlangerPell"), 1.0f));
  fx.setParameter(OTFlangerPell::kFeed, 0.0f);  // no LFO depth
  fx.setParameter(OTFlangerPell::kDpth, 0.6f);  // feedback 0.582
  fx.setParameter(OTFlangerPell::kOffs, 0.3f);  // 0.4 x 176.4 = 70.56 samples
  fx.setParameter(OTFlangerPell::kWide, 0.0f);
  settle(bench);
  ASSERT_NEAR(fx.dL, 70.56f, 1e-3f);
  ASSERT_NEAR(fx.fb, 0.582f, 1e-6f);
  const int n0 = static_cast<int>(fx.dL);
  const double f = fx.dL - n0;
  const double rate = 44100.0;
  for (double freq : {150.0, 312.5, 625.0, 937.5, 1250.0, 3000.0}) {
    const std::size_t n = 16384, tail = 4096;
    const std::vector<float> in = signals::sine(freq, rate, n, 0.25);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    const double measured = signals::goertzel(l, freq, rate, n - tail, tail) / signals::goertzel(in, freq, rate, n - tail, tail);
    const cd z = std::exp(cd(0.0, -2.0 * M_PI * freq / rate));
    const cd tap = (1.0 - f) * std::pow(z, n0) + f * std::pow(z, n0 + 1);
    // The line takes the previous sample's read, so the loop is one sample longer than the tap.
    const double expected = std::abs(tap / (1.0 - double(fx.fb) * z * tap));
    EXPECT_NEAR(signals::toDb(measured), signals::toDb(expected), 0.1) << freq << " Hz";
  }
}

TEST(OTFlangerPell, WideDelaysTheRightChannelByHalfAMillisecondPerUnit)
{
  // With the LFO and the feedback off an impulse comes back from each line as one interpolated
  // read, whose centre of mass sits at the channel's delay (plus what the read itself adds, the
  // same on both sides): the right channel's lies 0.5 x "wide" ms later.
  struct Case {
    float rate, wide, samples;
  };
  for (const Case c : {Case{44100.0f, 1.0f, 22.05f}, Case{44100.0f, 0.3f, 6.615f}, Case{48000.0f, 1.0f, 24.0f}}) {
    LegacyBench::Options options;
    options.sampleRate = c.rate;
    LegacyBench bench(options);
    bench.create(*legacy::find("OTFlangerPell"), 1.0f);
    bench.setParameter(OTFlangerPell::kFeed, 0.0f);  // no LFO depth
    bench.setParameter(OTFlangerPell::kDpth, 0.0f);  // no feedback
    bench.setParameter(OTFlangerPell::kOffs, 0.3f);  // 1.6 ms
    bench.setParameter(OTFlangerPell::kWide, c.wide);
    settle(bench);
    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    l[0] = r[0] = 1.0f;
    bench.process(l, r);
    auto centre = [](const std::vector<float>& x) {
      double sum = 0.0, moment = 0.0;
      for (std::size_t i = 0; i < x.size(); ++i) sum += x[i], moment += static_cast<double>(i) * x[i];
      return moment / sum;
    };
    EXPECT_NEAR(centre(r) - centre(l), c.samples, 0.01) << c.rate << " Hz, wide " << c.wide;
  }
}

TEST(OTFlangerPell, FeedbackIsHeldAtOneAndRateFollowsTheBeat)
{
  LegacyBench bench;
  auto& fx = static_cast<OTFlangerPell&>(bench.create(*legacy::find("OTFlangerPell"), 1.0f));
  fx.setParameter(OTFlangerPell::kDpth, 1.5f);
  EXPECT_EQ(fx.fbTarget, 0.97f);  // "dpth" held at 1
  EXPECT_EQ(fx.values[OTFlangerPell::kDpth], 1.0f);
  fx.setParameter(OTFlangerPell::kFeed, 1.0f);
  fx.setParameter(OTFlangerPell::kDpth, 0.5f);
  // Entry 9 of the table, 12 half-beat units: at 120 BPM 3 Hz, at 60 BPM 6 Hz, measured on the
  // left delay as the clock moves it.
  for (double bpm : {120.0, 60.0}) {
    bench.setTempo(bpm);
    fx.setParameter(OTFlangerPell::kRate, 9.0f / 15.0f);
    std::vector<double> track;
    std::vector<float> l(64), r(64);
    for (int t = 0; t < 2000; ++t) {
      bench.process(l, r);
      track.push_back(fx.dL);
    }
    EXPECT_NEAR(44100.0 / period(track, 64.0), bpm == 120.0 ? 3.0 : 6.0, 0.03) << bpm;
    // "feed" 1 swings the delay by 0.9 x the base delay times the triangle's reach each side
    // of it; "offs" 0.4 puts the base at 0.5 x 4 ms. The depth follows either setting.
    const double base = 0.5 * 0.004 * 44100.0;
    const auto [lo, hi] = std::minmax_element(std::begin(audiotable[3]), std::end(audiotable[3]) - 1);
    for (const unsigned int last : {OTFlangerPell::kOffs, OTFlangerPell::kFeed}) {
      fx.setParameter(OTFlangerPell::kFeed, last == OTFlangerPell::kOffs ? 1.0f : 0.0f);
      fx.setParameter(OTFlangerPell::kOffs, 0.4f);
      fx.setParameter(OTFlangerPell::kFeed, 1.0f);
      if (last == OTFlangerPell::kOffs) fx.setParameter(OTFlangerPell::kOffs, 0.4f);
      track.clear();
      for (int t = 0; t < 2000; ++t) {
        bench.process(l, r);
        track.push_back(fx.dL);
      }
      const auto [dlo, dhi] = std::minmax_element(track.begin() + 200, track.end());
      EXPECT_NEAR(*dhi - *dlo, 0.9 * base * (*hi - *lo), 0.02 * 0.9 * base * (*hi - *lo)) << bpm << " " << last;
      EXPECT_NEAR(0.5 * (*dhi + *dlo), base + 0.9 * base * 0.5 * (*hi + *lo), 0.01 * base) << bpm << " " << last;
    }
  }
}

TEST(Pell, RateTableFromItsSlowestToItsFastestEntry)
{
  // Entry k of 0.25, ..., 4, ..., 128 half-beat units per second: at 120 BPM a half beat is
  // 0.25 s, so entries 0, 6 and 15 run at 0.0625, 1 and 32 Hz, measured on the left delay. The
  // chorus's delay follows its LFO through a 240 ms glide, which bends a fast swing out of
  // shape, so its fastest entry is not measured there.
  struct Row {
    int entry;
    double hz;
  };
  for (const char* name : {"OTFlangerPell", "OTChorusPell"}) {
    const bool flanger = std::string(name) == "OTFlangerPell";
    for (const Row row : {Row{0, 0.0625}, Row{6, 1.0}, Row{15, 32.0}}) {
      if (!flanger && row.hz > 1.0) continue;
      LegacyBench bench;
      OTEffect& fx = bench.create(*legacy::find(name), 1.0f);
      if (flanger) bench.setParameter(OTFlangerPell::kFeed, 1.0f);
      const unsigned int rate = flanger ? unsigned(OTFlangerPell::kRate) : unsigned(OTChorusPell::kRat);
      bench.setParameter(rate, static_cast<float>(row.entry) / 15.0f);
      settle(bench);  // past the chorus's 240 ms glide
      // Three and a half cycles of control ticks.
      const int ticks = static_cast<int>(3.5 * 44100.0 / 64.0 / row.hz);
      std::vector<double> track;
      std::vector<float> l(64, 0.0f), r(64, 0.0f);
      for (int t = 0; t < ticks; ++t) {
        bench.process(l, r);
        track.push_back(flanger ? static_cast<OTFlangerPell&>(fx).dL : static_cast<OTChorusPell&>(fx).dL);
      }
      EXPECT_NEAR(44100.0 / period(track, 64.0), row.hz, 0.01 * row.hz) << name << " entry " << row.entry;
    }
  }
}

TEST(OTFlangerPell, RateChangeMovesEachWriteIndexOnByOne)
{
  LegacyBench bench;
  auto& fx = static_cast<OTFlangerPell&>(bench.create(*legacy::find("OTFlangerPell"), 1.0f));
  std::vector<float> l(100, 0.1f), r(100, 0.1f);
  bench.process(l, r);
  const int before = fx.wL;
  bench.setSampleRate(48000.0f);
  EXPECT_EQ(fx.wL, before + 1);
  EXPECT_EQ(fx.wR, before + 1);
}

TEST(OTChorusPell, RateMeasuredOnTheDelayAndWetSumLimited)
{
  LegacyBench bench;
  auto& fx = static_cast<OTChorusPell&>(bench.create(*legacy::find("OTChorusPell"), 1.0f));
  fx.setParameter(OTChorusPell::kRat, 9.0f / 15.0f);  // 12 half-beat units: 3 Hz at 120 BPM
  std::vector<double> track;
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  for (int t = 0; t < 3000; ++t) {
    bench.process(l, r);
    if (t >= 1000) track.push_back(fx.dL);  // after the 240 ms glide has caught up
  }
  EXPECT_NEAR(44100.0 / period(track, 64.0), 3.0, 0.03);
  // The left delay swings around 26 ms (dpth 1); the 240 ms glide narrows the swing at 3 Hz.
  double lo = 1e9, hi = -1e9;
  for (double v : track) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(0.5 * (lo + hi), 26.0 * 44.1, 5.0);
  EXPECT_GT(hi - lo, 44.1);

  // Loud noise with full feedback: the wet sum (the whole output at mix 1) stays within 3.
  fx.setParameter(OTChorusPell::kFeed, 1.0f);
  std::vector<float> nl = signals::noise(8192, 50.0, 2u), nr = signals::noise(8192, 50.0, 7u);
  bench.process(nl, nr);
  EXPECT_LE(signals::peak(nl), 3.0001);
  EXPECT_LE(signals::peak(nr), 3.0001);
  EXPECT_GT(signals::peak(nl), 2.9);
}

TEST(OTChorusPell, WideDelaysTheRightChannelByHalfAMillisecondPerUnit)
{
  // Two runs alike but for "wide": the LFO moves both right delays the same way, so a sine on
  // the right comes back shifted in phase by exactly the extra delay, 0.5 x "wide" ms.
  struct Case {
    float rate, wide, samples;
  };
  for (const Case c : {Case{44100.0f, 1.0f, 22.05f}, Case{44100.0f, 0.3f, 6.615f}, Case{48000.0f, 1.0f, 24.0f}}) {
    // 96 samples a cycle (a quarter cycle is 24 samples) and a window of whole cycles.
    const double hz = c.rate / 96.0;
    auto rightBin = [&](float wide) {
      LegacyBench::Options options;
      options.sampleRate = c.rate;
      LegacyBench bench(options);
      bench.create(*legacy::find("OTChorusPell"), 1.0f);
      bench.setParameter(OTChorusPell::kDpth, 0.0f);  // no second-tap offset
      bench.setParameter(OTChorusPell::kFeed, 0.0f);
      bench.setParameter(OTChorusPell::kWide, wide);
      // The LFO retargets the 240 ms glide every tick, so the glide trails it like a one-pole
      // follower: it reaches a fixed offset only after many of its time constants.
      settle(bench, 64 * 3000);
      std::vector<float> l(8192, 0.0f), r = signals::sine(hz, c.rate, 8192, 0.5);
      bench.process(l, r);
      std::complex<double> bin(0.0, 0.0);
      for (std::size_t i = 8192 - 40 * 96; i < r.size(); ++i)
        bin += static_cast<double>(r[i]) * std::polar(1.0, -2.0 * M_PI * hz / c.rate * static_cast<double>(i));
      return bin;
    };
    const double lag = -std::arg(rightBin(c.wide) / rightBin(0.0f)) / (2.0 * M_PI * hz / c.rate);
    EXPECT_NEAR(lag, c.samples, 0.05) << c.rate << " Hz, wide " << c.wide;
  }
}

TEST(OTChorusPell, PreFilterHighPassesTheWetSignalBelowItsCorner)
{
  // Sines through the chorus with no second-tap offset and no feedback: the wet signal is twice
  // the high-passed input. The high-pass is designed at 100 Hz; its low-pass part feeds back its
  // output from two samples earlier, which halves the corner: -3 dB at 50 Hz.
  struct Row {
    double hz;
    double dB;  // wet level relative to the level at 1 kHz
  } rows[] = {{25.0, -6.98}, {50.0, -3.00}, {100.0, -0.96}, {200.0, -0.25}};
  auto wetLevel = [](double hz) {
    LegacyBench bench;
    auto& fx = static_cast<OTChorusPell&>(bench.create(*legacy::find("OTChorusPell"), 1.0f));
    fx.setParameter(OTChorusPell::kDpth, 0.0f);
    fx.setParameter(OTChorusPell::kFeed, 0.0f);
    std::vector<float> l = signals::sine(hz, 44100.0, 3 * 44100, 0.5), r = l;
    bench.process(l, r);
    return signals::rms(l, 2 * 44100);
  };
  const double reference = wetLevel(1000.0);
  EXPECT_NEAR(reference, 2.0 * 0.5 / std::sqrt(2.0), 0.01);
  for (const Row& row : rows)
    EXPECT_NEAR(20.0 * std::log10(wetLevel(row.hz) / reference), row.dB, 0.15) << row.hz << " Hz";
}

TEST(OTChorusPell2, RestartsFromPhaseZeroEvenOnAnEmptyCall)
{
  LegacyBench bench;
  auto& fx = static_cast<OTChorusPell2&>(bench.create(*legacy::find("OTChorusPell2"), 0.0f));
  fx.phase = 0.37f;
  fx.taps[0] = 0.5f;
  float l = 0.25f, r = 0.25f;
  fx.blockprocess(&l, &r, 1);  // mix and target 0: nothing happens
  EXPECT_EQ(fx.phase, 0.37f);
  EXPECT_EQ(l, 0.25f);
  fx.setdrywet(1.0f);
  EXPECT_FLOAT_EQ(fx.mixTarget, 0.99f);
  fx.blockprocess(&l, &r, 0);
  EXPECT_EQ(fx.phase, 0.0f);
  EXPECT_EQ(fx.taps[0], 0.0f);
  EXPECT_EQ(fx.counter, bench.info().controlRateI);
}

TEST(OTChorusPell2, RateAndWidthShapeTheRightLfo)
{
  LegacyBench bench;
  auto& fx = static_cast<OTChorusPell2&>(bench.create(*legacy::find("OTChorusPell2"), 1.0f));
  fx.setParameter(OTChorusPell2::kRate, 10.0f / 26.0f);  // one cycle per beat: 2 Hz at 120 BPM
  fx.setParameter(OTChorusPell2::kDepth, 0.5f);         // D = 160 samples
  for (float width : {0.0f, 0.5f, 1.0f}) {
    fx.setParameter(OTChorusPell2::kWidth, width);
    settle(bench, 64 * 100);
    std::vector<double> left, right, rightSecond;
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    for (int t = 0; t < 1400; ++t) {
      bench.process(l, r);
      left.push_back(fx.d[0]);
      right.push_back(fx.d[2] - 16.0 * width);
      rightSecond.push_back(fx.d[3]);
    }
    EXPECT_NEAR(44100.0 / period(left, 64.0), 2.0, 0.02) << width;
    double moveR = 0.0, corr = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) {
      moveR = std::max(moveR, std::fabs(rightSecond[i] - 480.0));
      corr += (left[i] - 320.0) * (right[i] - 320.0);
    }
    if (width == 0.5f) {
      EXPECT_LT(moveR, 0.01) << "no LFO on the right";
    } else if (width == 0.0f) {
      for (std::size_t i = 0; i < left.size(); ++i) ASSERT_NEAR(left[i], right[i], 1e-3) << i;
    } else {
      EXPECT_LT(corr, 0.0) << "inverted";
    }
  }
}

TEST(OTChorusPell2, RateTableInBeatsFromItsSlowestToItsFastestEntry)
{
  // Entry k of 16, ..., 1, ..., 0.020833 beats per LFO cycle, measured on the first delay.
  struct Row {
    double bpm;
    int entry;
    double hz;
  };
  for (const Row row : {Row{120.0, 0, 0.125}, Row{90.0, 13, 3.0}, Row{120.0, 26, 2.0 / 0.020833}}) {
    LegacyBench bench;
    auto& fx = static_cast<OTChorusPell2&>(bench.create(*legacy::find("OTChorusPell2"), 1.0f));
    bench.setTempo(row.bpm);
    bench.setParameter(OTChorusPell2::kRate, static_cast<float>(row.entry) / 26.0f);
    bench.setParameter(OTChorusPell2::kDepth, 0.5f);
    settle(bench, 64 * 100);
    const int ticks = static_cast<int>(3.5 * 44100.0 / 64.0 / row.hz);
    std::vector<double> track;
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    for (int t = 0; t < ticks; ++t) {
      bench.process(l, r);
      track.push_back(fx.d[0]);
    }
    EXPECT_NEAR(44100.0 / period(track, 64.0), row.hz, 0.01 * row.hz) << row.bpm << " BPM, entry " << row.entry;
  }
}

TEST(OTChorusPell2, WidthDelaysTheRightChannelBySixteenSamplesPerUnit)
{
  // At width 0.5 the right LFO stands still: an impulse on the right comes back through the first
  // line at offset + 2D and again through the second at a further 3D, each read adding the same
  // few samples. So 2 x first - second + D is the width's offset, whatever the read adds.
  LegacyBench bench;
  auto& fx = static_cast<OTChorusPell2&>(bench.create(*legacy::find("OTChorusPell2"), 1.0f));
  fx.setParameter(OTChorusPell2::kDepth, 0.0f);  // D = 32 samples
  fx.setParameter(OTChorusPell2::kWidth, 0.5f);
  settle(bench);
  std::vector<float> l(512, 0.0f), r(512, 0.0f);
  r[0] = 1.0f;
  bench.process(l, r);
  auto peakAt = [&](std::size_t from, std::size_t to) {
    std::size_t best = from;
    for (std::size_t i = from; i < to; ++i)
      if (std::fabs(r[i]) > std::fabs(r[best])) best = i;
    return static_cast<long>(best);
  };
  const long first = peakAt(1, 120);
  const long second = peakAt(first + 40, 400);
  EXPECT_GT(std::fabs(r[static_cast<std::size_t>(first)]), 0.9f);
  EXPECT_GT(std::fabs(r[static_cast<std::size_t>(second)]), 0.9f);
  EXPECT_EQ(2 * first - second + 32, 8) << "first echo at " << first << ", second at " << second;
}

TEST(OTChorusPell2, DelaysStayInsideTheLineAtLowRates)
{
  // At 22.05 kHz the line holds 1100 samples while full depth asks for 4 x 288.
  LegacyBench::Options options;
  options.sampleRate = 22050.0f;
  LegacyBench bench(options);
  auto& fx = static_cast<OTChorusPell2&>(bench.create(*legacy::find("OTChorusPell2"), 1.0f));
  fx.setParameter(OTChorusPell2::kDepth, 1.0f);
  fx.setParameter(OTChorusPell2::kFeedPar, 1.0f);
  ASSERT_EQ(fx.length, 1100);
  float longest = 0.0f;
  std::vector<float> l(64), r(64);
  for (int t = 0; t < 700; ++t) {
    l.assign(64, 0.5f);
    r.assign(64, -0.5f);
    bench.process(l, r);
    ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r));
    longest = std::max(longest, fx.d[1]);
  }
  EXPECT_GT(longest, 1098.0f);  // asked beyond the line, read at its end
}

TEST(Pell, SampleRateJumpsWhileProcessing)
{
  for (const char* name : {"OTFlangerPell", "OTChorusPell", "OTChorusPell2"}) {
    LegacyBench::Options options;
    options.sampleRate = 96000.0f;
    LegacyBench bench(options);
    OTEffect& fx = bench.create(*legacy::find(name), 0.8f);
    for (unsigned p = 0; p < fx.numParams; ++p) fx.setParameter(p, 1.0f);
    for (float rate : {44100.0f, 22050.0f, 44100.0f, 96000.0f, 22050.0f, 96000.0f}) {
      std::vector<float> l = signals::noise(3000, 0.9, 5u), r = signals::noise(3000, 0.9, 6u);
      bench.process(l, r);
      ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << name << " " << rate;
      bench.setSampleRate(rate);
    }
    EXPECT_EQ(fx.state, 0) << name;
  }
}

TEST(Pell, StatesGoneNonFiniteAreClearedAndTheEnginePlaysAgain)
{
  // Lines and filters that went non-finite (as a runaway feedback leaves them) are cleared by the
  // guard, though these engines' reset keeps them: a second later the engine plays as an
  // untouched one does.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    void (*poison)(OTEffect& fx, float bad);
  };
  const Case cases[] = {
      {"OTChorusPell2",
       [](OTEffect& fx, float bad) {
         auto& e = static_cast<OTChorusPell2&>(fx);
         for (auto& line : e.lines) std::fill_n(line.data, line.size, bad);
         e.taps[0] = e.s1L = e.s2R = bad;
       }},
      {"OTFilterDelayPell",
       [](OTEffect& fx, float bad) {
         auto& e = static_cast<OTFilterDelayPell&>(fx);
         std::fill_n(e.lineL.data, e.lineL.size, bad);
         std::fill_n(e.lineR.data, e.lineR.size, bad);
         e.bandL = e.lowR = e.dL = bad;
       }},
  };
  for (const Case& c : cases) {
    double level[2] = {0.0, 0.0};
    for (int poisoned = 0; poisoned < 2; ++poisoned) {
      LegacyBench bench;
      OTEffect& fx = bench.create(*legacy::find(c.name), 0.8f);
      for (unsigned p = 0; p < fx.numParams; ++p) fx.setParameter(p, 0.5f);
      std::vector<float> l = signals::noise(4410, 0.5, 1u), r = signals::noise(4410, 0.5, 2u);
      bench.process(l, r);
      if (poisoned == 1) c.poison(fx, nan);
      l = signals::noise(44100, 0.5, 3u);
      r = signals::noise(44100, 0.5, 4u);
      bench.process(l, r);
      ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << c.name;
      level[poisoned] = signals::rms(l, 33075) + signals::rms(r, 33075);
    }
    EXPECT_GT(level[1], 0.5 * level[0]) << c.name << " stays silent";
  }
}

TEST(OTChorusPell2, AtWidthZeroTreatsBothSidesAlike)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTChorusPell2"), 1.0f);
  bench.setParameter(OTChorusPell2::kWidth, 0.0f);
  bench.setParameter(OTChorusPell2::kFeedPar, 0.5f);
  const std::vector<float> in = signals::noise(22050, 0.5, 7u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_GT(signals::rms(l, 4410), 0.05);
  EXPECT_LT(signals::largestDifference(l, r), 1e-6);
}
