// The groove delay: the first echo at the groove delay and its linear split at two tempos and
// rates, the first echo of every note length and groove factor, each channel's repeat period,
// the rotation routing the repeats, the 12-bit dithered quantiser and the shared noise state,
// the 35 Hz blocker at two rates, the menus, the mix and stereo laws, and the squared-mix
// target before setdrywet.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTGrooveDelay.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

OTGrooveDelay& makeGroove(LegacyBench& bench, float mix = 1.0f)
{
  return static_cast<OTGrooveDelay&>(bench.create(*legacy::find("OTGrooveDelay"), mix));
}

using legacy_rates::at;

}  // namespace

TEST(OTGrooveDelay, FirstEchoLandsAtTheGrooveDelayOfTheDefaults)
{
  struct Case {
    float rate;
    double bpm;
  };
  for (const Case c : {Case{44100.0f, 120.0}, Case{48000.0f, 97.0}, Case{96000.0f, 140.0}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bpm));
    LegacyBench bench(at(c.rate, c.bpm));
    auto& fx = makeGroove(bench);
    bench.setParameter(OTGrooveDelay::kEchoes, 0.0f);  // a single echo
    bench.setParameter(OTGrooveDelay::kTone, 0.5f);    // flat shelf
    probe::settle(bench, 64 * 600);
    // 1/8 (two sixteenths) times the 1.333 groove, less one sample.
    const float sigma = static_cast<float>(14.999999 / c.bpm);
    const float G = c.rate * (2.0f * sigma) * 1.333f - 1.0f;
    // The float tick ramp can stop a few hundredths short of a five-digit target.
    ASSERT_NEAR(fx.delayCur[OTGrooveDelay::kLeftGroove], G, 0.05f);
    if (c.rate == 44100.0f) {
      EXPECT_NEAR(G, 14695.3f, 0.05f);
    }
    const double reached = fx.delayCur[OTGrooveDelay::kRightGroove];
    const auto out = probe::impulse(bench, static_cast<std::size_t>(reached) + 64, 0.5f);
    const auto n = static_cast<std::size_t>(reached);
    const double frac = reached - static_cast<double>(n);
    // The DC blocker leaves the impulse nearly whole; the split is linear.
    EXPECT_NEAR(out.right[n], 0.5 * (1.0 - frac), 0.004);
    EXPECT_NEAR(out.right[n + 1], 0.5 * frac, 0.004);
    EXPECT_LT(signals::peak(out.right, 1, n - 2), 0.003);
    EXPECT_NEAR(out.left[n] + out.left[n + 1], 0.5, 0.006);
  }
}

TEST(OTGrooveDelay, EveryNoteLengthAndGrooveFactorPutsTheFirstEchoAtItsPlace)
{
  // At 300 BPM a sixteenth lasts 0.05 s, so even "1/1" stays inside the one second a delay may
  // span. The first echo comes after the loop time times the groove factor, less one sample:
  // every note length with the groove factor "1", then every groove factor on "1/8". The thirds
  // are the tables' own 0.666, 1.333, 2.666 and 5.333, a sample and more from exact thirds here.
  struct Case {
    int length, groove;
    double sixteenths, factor;
  };
  const Case cases[] = {
      {0, 3, 0.5, 1.0},   {1, 3, 0.75, 1.0},  {2, 3, 0.666, 1.0}, {3, 3, 1.0, 1.0},    {4, 3, 1.5, 1.0},
      {5, 3, 1.333, 1.0}, {6, 3, 2.0, 1.0},   {7, 3, 3.0, 1.0},   {8, 3, 2.666, 1.0},  {9, 3, 4.0, 1.0},
      {10, 3, 6.0, 1.0},  {11, 3, 5.333, 1.0}, {12, 3, 8.0, 1.0}, {13, 3, 12.0, 1.0},  {14, 3, 16.0, 1.0},
      {6, 0, 2.0, 0.5},   {6, 1, 2.0, 0.666}, {6, 2, 2.0, 0.75},  {6, 4, 2.0, 1.25},   {6, 5, 2.0, 1.333},
      {6, 6, 2.0, 1.5},   {6, 7, 2.0, 1.666}, {6, 8, 2.0, 1.75},  {6, 9, 2.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.groove));
    LegacyBench bench(at(44100.0f, 300.0));
    auto& fx = makeGroove(bench);
    for (int side = 0; side < 2; ++side) {
      fx.setAttribute(side, c.length);
      fx.setAttribute(2 + side, c.groove);
    }
    bench.setParameter(OTGrooveDelay::kEchoes, 0.0f);  // a single echo
    bench.setParameter(OTGrooveDelay::kTone, 0.5f);    // flat shelf
    probe::settle(bench, 64 * 600);
    const double G = 44100.0 * c.sixteenths * (14.999999 / 300.0) * c.factor - 1.0;
    const auto out = probe::impulse(bench, static_cast<std::size_t>(G) + 64, 0.5f);
    for (const std::vector<float>* y : {&out.left, &out.right}) {
      // The echo's place: the centre of its samples above the dither's noise.
      double sum = 0.0, weighted = 0.0;
      for (std::size_t i = 1; i < y->size(); ++i) {
        const double a = std::fabs((*y)[i]) > 0.01f ? std::fabs((*y)[i]) : 0.0;
        sum += a;
        weighted += a * static_cast<double>(i);
      }
      ASSERT_GT(sum, 0.45);
      EXPECT_NEAR(weighted / sum, G, 0.05);
    }
  }
}

TEST(OTGrooveDelay, EachChannelRepeatsAtItsOwnLoopPeriod)
{
  // Left "1/16" and right "1/8." at 120 BPM: loop times of 0.125 s and 0.375 s, loop delays
  // 5511.5 and 16536.5 samples. Straight repeats (rotate 1), a long decay and a flat shelf.
  // The left quantiser reads the loop tap of two samples before, so the left repeats come
  // every loop delay + 2 samples; the right one reads the tap of the same sample, so the right
  // repeats come every loop delay + 1 samples, exactly the loop time.
  LegacyBench bench;
  auto& fx = makeGroove(bench);
  fx.setAttribute(0, 3);
  fx.setAttribute(1, 7);
  bench.setParameter(OTGrooveDelay::kRotate, 1.0f);
  bench.setParameter(OTGrooveDelay::kTone, 0.5f);
  probe::settle(bench, 64 * 600);
  struct Channel {
    const char* name;
    double loopDelay, grooveDelay, extra;
  };
  const Channel channels[] = {{"left", 5511.5, 5512.5 * 1.333 - 1.0, 2.0},
                              {"right", 16536.5, 16537.5 * 1.333 - 1.0, 1.0}};
  const double reached[2][2] = {{fx.delayCur[OTGrooveDelay::kLeftLoop], fx.delayCur[OTGrooveDelay::kLeftGroove]},
                                {fx.delayCur[OTGrooveDelay::kRightLoop], fx.delayCur[OTGrooveDelay::kRightGroove]}};
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(reached[c][0], channels[c].loopDelay, 0.05) << channels[c].name;
    EXPECT_NEAR(reached[c][1], channels[c].grooveDelay, 0.05) << channels[c].name;
  }
  const auto out = probe::impulse(bench, 62000, 0.5f);
  for (int c = 0; c < 2; ++c) {
    const std::vector<float>& y = c == 0 ? out.left : out.right;
    const double period = reached[c][0] + channels[c].extra;
    // Each echo's place: the centre of its samples above the quantiser's noise.
    std::vector<double> places;
    for (int k = 0; k < 4; ++k) {
      const double expected = reached[c][1] + k * period;
      if (expected + 8.0 >= static_cast<double>(y.size())) break;
      double sum = 0.0, weighted = 0.0;
      for (auto i = static_cast<std::size_t>(expected) - 6; i <= static_cast<std::size_t>(expected) + 8; ++i) {
        const double a = std::fabs(y[i]) > 0.01f ? std::fabs(y[i]) : 0.0;
        sum += a;
        weighted += a * static_cast<double>(i);
      }
      ASSERT_GT(sum, 0.3) << channels[c].name << " echo " << k;
      places.push_back(weighted / sum);
      EXPECT_NEAR(places.back(), expected, 0.15) << channels[c].name << " echo " << k;
    }
    ASSERT_GE(places.size(), 3u) << channels[c].name;
    for (std::size_t k = 1; k < places.size(); ++k)
      EXPECT_NEAR(places[k] - places[k - 1], period, 0.15) << channels[c].name << " echo " << k;
  }
}

TEST(OTGrooveDelay, RotationRoutesTheRepeatsFromStraightToPingPong)
{
  for (float rotate : {1.0f, 0.0f}) {
    LegacyBench bench;
    auto& fx = makeGroove(bench);
    bench.setParameter(OTGrooveDelay::kTone, 0.5f);
    bench.setParameter(OTGrooveDelay::kRotate, rotate);
    probe::settle(bench, 64 * 600);
    const auto loop = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kLeftLoop]);
    const auto groove = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kLeftGroove]);
    const auto out = probe::impulse(bench, groove + 2 * loop + 400, 0.5f, true, false);
    // The second echo comes one loop time after the first.
    const std::size_t second = groove + loop;
    const double inLeft = signals::peak(out.left, second - 50, 100);
    const double inRight = signals::peak(out.right, second - 50, 100);
    if (rotate == 1.0f) {  // each channel repeats into itself
      EXPECT_GT(inLeft, 0.3);
      EXPECT_LT(inRight, 0.01);
    } else {  // the left repeats into the right, which comes back inverted into the left
      EXPECT_LT(inLeft, 0.01);
      EXPECT_GT(inRight, 0.3);
      const std::size_t third = probe::peakAt(out.left, second + loop - 50, 200);
      EXPECT_LT(out.left[third], -0.2f);
    }
  }
}

TEST(OTGrooveDelay, QuantiserTakesTwelveBitStepsAndAdvancesTheSharedNoise)
{
  LegacyBench bench;
  auto& fx = makeGroove(bench);
  std::vector<float> l = signals::noise(20000, 0.4, 5u), r = signals::noise(20000, 0.4, 6u);
  bench.process(l, r);
  std::vector<float> l2 = signals::noise(3000, 0.4, 7u), r2 = signals::noise(3000, 0.4, 8u);
  int nonzero = 0;
  for (std::size_t i = 0; i < l2.size(); ++i) {
    const auto before = static_cast<std::uint32_t>(bench.info().creationTime);
    bench.process(l2.data() + i, r2.data() + i, 1);
    ASSERT_EQ(static_cast<std::uint32_t>(bench.info().creationTime), before * 16807u);
    for (float q : {fx.qL, fx.qR}) {
      const float steps = q * 2048.0f;
      ASSERT_EQ(steps, std::round(steps)) << i;
      nonzero += q != 0.0f;
    }
  }
  EXPECT_GT(nonzero, 1000);
}

TEST(OTGrooveDelay, MenusMixAndStereo)
{
  LegacyBench bench;
  auto& fx = makeGroove(bench);
  std::vector<std::string> opts;
  fx.getAttributeOptions(0, opts);
  EXPECT_EQ(opts, (std::vector<std::string>{"1/32", "1/32.", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.",
                                             "1/4T", "1/4", "1/4.", "1/2T", "1/2", "1/2.", "1/1"}));
  opts.clear();
  fx.getAttributeOptions(3, opts);
  fx.getAttributeOptions(4, opts);
  EXPECT_EQ(opts, (std::vector<std::string>{".5", ".67", ".75", "1", "1.25", "1.33", "1.5", "1.67", "1.75", "2"}));
  for (unsigned int i = 0; i < 4; ++i) {
    char text[32] = "x";
    fx.getParameterValueString(i, 0.25f, text);
    EXPECT_STREQ(text, "todo");
  }
  EXPECT_STREQ(fx.name, "Macro");
  EXPECT_NEAR(fx.decay, 0.9836f, 2e-4f);

  // Options past the end take the last; a negative one keeps the factor.
  fx.setAttribute(0, 99);
  EXPECT_EQ(fx.lengthFactor[0], 16.0f);
  fx.setAttribute(2, -1);
  EXPECT_EQ(fx.grooveFactor[0], 1.333f);
  // "1/1" at 60 BPM is four seconds: held at one second less three samples.
  bench.info().setTempo(60.0);
  fx.onBPMChange();
  EXPECT_EQ(fx.glide[OTGrooveDelay::kLeftLoop].target, 44097.0f);

  // Mix 0 passes the input unchanged; stereo 0 gives equal outputs.
  LegacyBench dry;
  makeGroove(dry, 0.0f);
  std::vector<float> in = signals::noise(64 * 50, 0.5, 9u), l = in, r = in;
  dry.process(l, r);
  EXPECT_EQ(l, in);
  LegacyBench mono;
  makeGroove(mono, 1.0f);
  mono.setParameter(OTGrooveDelay::kStereo, 0.0f);
  std::vector<float> ml = signals::noise(30000, 0.5, 10u), mr = signals::noise(30000, 0.5, 11u);
  mono.process(ml, mr);
  for (std::size_t i = 20000; i < ml.size(); ++i) ASSERT_NEAR(ml[i], mr[i], 1e-6f) << i;
}

TEST(OTGrooveDelay, SquaredMixStartsAtZeroBeforeSetdrywet)
{
  LegacyBench bench;
  OTEffect* fx = legacy::find("OTGrooveDelay")->make(bench.info());
  const std::vector<float> in = signals::noise(64 * 40, 0.5, 12u);
  std::vector<float> l = in, r = in;
  for (std::size_t pos = 0; pos < l.size(); pos += 64) {
    fx->clock();
    fx->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  EXPECT_EQ(static_cast<OTGrooveDelay*>(fx)->mixTarget, 0.0f);
  EXPECT_EQ(l, in);
  delete fx;
}

TEST(OTGrooveDelay, TheToneShelfSetsTheFirstEchosLevel)
{
  // "tone" below 0.5 boosts the lows by up to 6 dB (corner up to 4500 Hz) and lowers the whole
  // signal by as much: at 0 the lows keep their level and the highs lose 6 dB. Above 0.5 the
  // lows are cut (corner down to 450 Hz) with nothing made up, so the highs keep theirs.
  // Each level is taken against the flat shelf ("tone" 0.5) at the same frequency, so the
  // line's fractional read and the 35 Hz blocker fall out.
  struct Case {
    float tone;
    double hz, lowestDb, highestDb;
  };
  // Two octaves from the corner a shelf is near, not at, its full 6 dB.
  const Case cases[] = {{0.0f, 150.0, -0.5, 0.5},
                        {0.0f, 16000.0, -6.5, -4.5},
                        {1.0f, 60.0, -6.5, -4.5},
                        {1.0f, 8000.0, -0.5, 0.5}};
  const auto firstEcho = [](float tone, double hz) {
    LegacyBench bench;
    auto& fx = makeGroove(bench);
    bench.setParameter(OTGrooveDelay::kTone, tone);
    probe::settle(bench, 64 * 600);
    const auto groove = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kLeftGroove]);
    const std::size_t from = groove + 2000, count = 4096;
    std::vector<float> l = signals::sine(hz, 44100.0, from + count, 0.25), r = l;
    bench.process(l, r);
    // Before the second echo (one loop time later): the first echo alone, from the groove tap.
    return signals::goertzel(l, hz, 44100.0, from, count);
  };
  for (const Case& c : cases) {
    const double db = signals::toDb(firstEcho(c.tone, c.hz) / firstEcho(0.5f, c.hz));
    EXPECT_GE(db, c.lowestDb) << "tone " << c.tone << " at " << c.hz << " Hz";
    EXPECT_LE(db, c.highestDb) << "tone " << c.tone << " at " << c.hz << " Hz";
  }
}

// Every line input passes a 35 Hz blocker, p(n) = b (u(n) + u(n-1)) + a p(n-2) taken from it,
// with the prewarped t = w + w^3 (0.333333 + 1.333333 w^2), w = pi 35 / rate: the first echo of
// a low tone against one of 400 Hz (the flat shelf, "tone" 0.5, leaves only the blocker), at two
// rates. At 20 Hz the blocker keeps 75 %; a corner 1.5 Hz higher would keep 3.7 % less.
TEST(OTGrooveDelay, TheBlockerTakesTheLowestTonesOutOfTheEchoes)
{
  const auto firstEcho = [](float rate, double hz) {
    LegacyBench bench(at(rate, 120.0));
    auto& fx = makeGroove(bench);
    bench.setParameter(OTGrooveDelay::kTone, 0.5f);
    probe::settle(bench, 64 * 600);
    const auto groove = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kLeftGroove]);
    // From 0.11 s into the echo (the blocker's onset long gone) for a tenth of a second: whole
    // cycles of every tone, over before the second echo a quarter of a second after the first.
    const auto from = groove + static_cast<std::size_t>(0.11f * rate), count = static_cast<std::size_t>(rate / 10.0f);
    std::vector<float> l = signals::sine(hz, rate, from + count, 0.25), r = l;
    bench.process(l, r);
    return signals::goertzel(l, hz, rate, from, count);
  };
  auto blocker = [](double rate, double hz) {
    const double w = M_PI * 35.0 / rate;
    const double t = w + w * w * w * (0.333333 + 1.333333 * w * w);
    const double a = (1.0 - t) / (1.0 + t), b = t / (1.0 + t);
    const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -2.0 * M_PI * hz / rate));
    return std::abs(1.0 - b * (1.0 + z1) / (1.0 - a * z1 * z1));
  };
  for (const float rate : {44100.0f, 96000.0f}) {
    for (const double hz : {20.0, 40.0}) {
      const double expected = blocker(rate, hz) / blocker(rate, 400.0);
      EXPECT_NEAR(firstEcho(rate, hz) / firstEcho(rate, 400.0), expected, 0.002 * expected) << rate << " " << hz;
    }
  }
}

TEST(OTGrooveDelay, StraightRepeatsOfTheRightKeepTheirSign)
{
  // At "rotate" 1 each channel repeats into itself: the right's second echo, one loop time after
  // its first, has the first one's sign.
  LegacyBench bench;
  auto& fx = makeGroove(bench);
  bench.setParameter(OTGrooveDelay::kTone, 0.5f);
  bench.setParameter(OTGrooveDelay::kRotate, 1.0f);
  probe::settle(bench, 64 * 600);
  const auto loop = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kRightLoop]);
  const auto groove = static_cast<std::size_t>(fx.delayCur[OTGrooveDelay::kRightGroove]);
  const auto out = probe::impulse(bench, groove + loop + 400, 0.5f, false, true);
  const std::size_t first = probe::peakAt(out.right, groove - 50, 100);
  const std::size_t second = probe::peakAt(out.right, groove + loop - 50, 100);
  EXPECT_GT(out.right[first], 0.3f);
  EXPECT_GT(out.right[second], 0.3f);
  EXPECT_LT(signals::peak(out.left, groove - 50, loop + 100), 0.01);
}
