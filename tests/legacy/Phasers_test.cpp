// The eight-stage phaser: silence before a mix, the left input on both outputs, the quarter-sine
// mix, the notches measured on sines with the LFO held against the all-pass chain and its
// high-passed feedback, the sweep's note range over one LFO period, and the sense in which the
// endless sweep moves its notches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "OTLib/legacy/OTPhasers.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {
using cd = std::complex<double>;

// Four stages at a_hi, four at a_lo, negated input plus the 160 Hz high-passed feedback of the
// last stage's previous output, mixed with the dry input.
double phaserResponse(double aHi, double aLo, double k, double wet, double dry, double hz)
{
  const cd z = std::exp(cd(0.0, -2.0 * M_PI * hz / 44100.0));
  const cd hi = (aHi + z) / (1.0 + aHi * z), lo = (aLo + z) / (1.0 + aLo * z);
  const cd chain = std::pow(hi, 4) * std::pow(lo, 4);
  const cd hp = k * (1.0 - z) / (1.0 - k * z);
  const cd y = -chain / (1.0 + chain * 0.7071068 * hp * z);
  return std::abs(wet * y + dry);
}

// Gain of the left output on a sine, over the last quarter of 32768 samples.
double phaserGain(LegacyBench& bench, double hz)
{
  const std::size_t n = 32768, tail = 8192;
  const std::vector<float> in = signals::sine(hz, 44100.0, n, 0.1);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  return signals::goertzel(l, hz, 44100.0, n - tail, tail) / signals::goertzel(in, hz, 44100.0, n - tail, tail);
}
}  // namespace

TEST(OTPhaser2, SilentUntilAMixThenTheLeftInputOnBothOutputs)
{
  const std::vector<float> inL = signals::noise(2048, 0.5, 1u), inR = signals::noise(2048, 0.5, 2u);
  {
    LegacyBench bench;
    OTEffect* fx = legacy::find("OTPhaser2")->make(bench.info());
    std::vector<float> l = inL, r = inR;
    fx->clock();
    fx->blockprocess(l.data(), r.data(), 2048);
    EXPECT_EQ(signals::peak(l), 0.0);
    EXPECT_EQ(signals::peak(r), 0.0);
    delete fx;
  }
  for (float mix : {0.0f, 1.0f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTPhaser2&>(bench.create(*legacy::find("OTPhaser2"), mix));
    EXPECT_FLOAT_EQ(fx.dry, mix == 0.0f ? 1.0f : 0.7071068f);
    EXPECT_FLOAT_EQ(fx.wet, mix == 0.0f ? 0.0f : 0.7071068f);
    std::vector<float> l = inL, r = inR;
    bench.process(l, r);
    EXPECT_EQ(l, r);
    if (mix == 0.0f) {
      EXPECT_EQ(l, inL);
    }
  }
}

TEST(OTPhaser2, NotchesWithTheLfoHeldMatchTheAllPassChain)
{
  for (float color : {0.0f, 0.8f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTPhaser2&>(bench.create(*legacy::find("OTPhaser2"), 1.0f));
    fx.setParameter(OTPhaser2::kF, 0.0f);  // the LFO stands at phase 0: the sweep centre
    fx.setParameter(OTPhaser2::kColor, color);
    std::vector<float> warm(64, 0.0f), warmR(64, 0.0f);
    bench.process(warm, warmR);
    ASSERT_FLOAT_EQ(fx.note, fx.centre);
    // Each stage's coefficient turns it at its note's frequency: (tan w - 1) / (tan w + 1), w = pi f / rate.
    const auto turningAt = [](double hz) {
      const double t = std::tan(M_PI * hz / 44100.0);
      return (t - 1.0) / (t + 1.0);
    };
    EXPECT_NEAR(fx.aHi, turningAt(bench.info().noteFrequencyAt(fx.note + 36.0f)), 1e-4) << color;
    EXPECT_NEAR(fx.aLo, turningAt(bench.info().noteFrequencyAt(fx.note + 32.49005f)), 1e-4) << color;
    auto response = [&](double hz) { return phaserResponse(fx.aHi, fx.aLo, fx.k160, fx.wet, fx.dry, hz); };
    // The deepest notch of the computed response, then a few points around it.
    double notchHz = 0.0, deepest = 1e9;
    for (double hz = 50.0; hz < 15000.0; hz *= 1.002)
      if (response(hz) < deepest) {
        deepest = response(hz);
        notchHz = hz;
      }
    for (double hz : {0.5 * notchHz, 0.9 * notchHz, notchHz, 1.1 * notchHz, 2.0 * notchHz})
      EXPECT_NEAR(signals::toDb(phaserGain(bench, hz)), signals::toDb(response(hz)), 0.5) << color << " at " << hz;
    EXPECT_LT(signals::toDb(deepest), -10.0) << color;  // a notch, not a dip
  }
}

TEST(OTPhaser2, DefaultSweepCoversItsNoteRangeOnceAPeriod)
{
  LegacyBench bench;
  auto& fx = static_cast<OTPhaser2&>(bench.create(*legacy::find("OTPhaser2"), 1.0f));
  // Defaults: base 62.196, half-width 17.76, rate 8 x 0.6299^3 = 2.0 Hz.
  EXPECT_NEAR(fx.rate, 2.0f, 0.01f);
  double lo = 1e9, hi = -1e9;
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  const int ticks = static_cast<int>(44100.0 / fx.rate / 64.0) + 1;  // one period
  for (int t = 0; t < ticks; ++t) {
    bench.process(l, r);
    lo = std::min(lo, double(fx.note));
    hi = std::max(hi, double(fx.note));
  }
  EXPECT_NEAR(lo, 36.0 * 0.4499 + 46.0, 0.05);
  EXPECT_NEAR(hi, 36.0 * 0.4499 + 46.0 + 2.0 * (24.0 * 0.49 + 6.0), 0.05);
}

TEST(OTStereoPhaser, GlidedMixKeepsChannelsApartAndNotchesMatchTheChain)
{
  const std::vector<float> inL = signals::noise(64 * 200, 0.5, 1u), inR = signals::noise(64 * 200, 0.5, 2u);
  {  // no setdrywet: the mix settles at 0.000123, so the output is the dry input to within it
    LegacyBench bench;
    OTEffect* fx = legacy::find("OTStereoPhaser")->make(bench.info());
    std::vector<float> l = inL, r = inR;
    for (std::size_t pos = 0; pos < l.size(); pos += 64) {
      fx->clock();
      fx->blockprocess(l.data() + pos, r.data() + pos, 64);
    }
    for (std::size_t i = 640; i < l.size(); ++i) ASSERT_NEAR(l[i], inL[i], 2e-3f) << i;
    delete fx;
  }
  {  // mix 0 after the glide: exact dry, each channel its own
    LegacyBench bench;
    bench.create(*legacy::find("OTStereoPhaser"), 0.0f);
    std::vector<float> l = inL, r = inR;
    bench.process(l, r);
    l = inL;
    r = inR;
    bench.process(l, r);
    EXPECT_EQ(l, inL);
    EXPECT_EQ(r, inR);
  }
  LegacyBench bench;
  auto& fx = static_cast<OTStereoPhaser&>(bench.create(*legacy::find("OTStereoPhaser"), 1.0f));
  std::vector<float> l = inL, r(inL.size(), 0.0f);
  bench.process(l, r);
  EXPECT_EQ(signals::peak(r), 0.0);  // the left input never reaches the right output
  EXPECT_FLOAT_EQ(fx.dry, 0.70710677f);  // mix 1 glides to m / 2
  EXPECT_FLOAT_EQ(fx.wet, 0.70710677f);
  fx.rate = 0.0f;  // hold the LFO where it stands
  std::vector<float> quiet(64, 0.0f), quietR(64, 0.0f);
  bench.process(quiet, quietR);
  const double aHi = fx.aHi, aLo = fx.aLo;
  for (double hz : {200.0, 600.0, 1200.0, 2500.0, 6000.0})
    EXPECT_NEAR(signals::toDb(phaserGain(bench, hz)), signals::toDb(phaserResponse(aHi, aLo, fx.k160, fx.wet, fx.dry, hz)),
                0.5)
        << hz;
  EXPECT_EQ(fx.aHi, aHi);
}

TEST(OTStereoPhaser, RateColourAndDepthSetTheSweep)
{
  // The sweep runs from the base note 36 colour + 46 up to base + 2 (24 depth + 6), clamped to
  // note 127, and turns once in 1 / (0.65 F + 0.05) seconds.
  struct Case {
    float f, colour, depth, sampleRate;
    double hz, lowest, highest;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 44100.0f, 0.05, 46.0, 58.0},
      {0.5f, 0.25f, 0.75f, 44100.0f, 0.375, 55.0, 103.0},
      {0.5f, 0.25f, 0.75f, 96000.0f, 0.375, 55.0, 103.0},
      {1.0f, 1.0f, 1.0f, 44100.0f, 0.7, 82.0, 127.0},  // the top, 142, held at 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.f) + " at " + std::to_string(c.sampleRate));
    LegacyBench bench(legacy_rates::at(c.sampleRate, 120.0));
    auto& fx = static_cast<OTStereoPhaser&>(bench.create(*legacy::find("OTStereoPhaser"), 1.0f));
    bench.setParameter(OTStereoPhaser::kF, c.f);
    bench.setParameter(OTStereoPhaser::kColor, c.colour);
    bench.setParameter(OTStereoPhaser::kDepth, c.depth);
    const double period = c.sampleRate / c.hz;
    const auto n = static_cast<std::size_t>(1.1 * period);
    double lo = 1e9, hi = -1e9, turn = 0.0;
    float before = 0.0f;
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    for (std::size_t at = 64; at <= n; at += 64) {
      bench.process(l, r);
      if (at <= 128) continue;  // the half-width and centre glide in over the first tick
      lo = std::min(lo, double(fx.note));
      hi = std::max(hi, double(fx.note));
      if (turn == 0.0 && before < 0.0f && fx.lfo >= 0.0f) turn = double(at);
      before = fx.lfo;
    }
    EXPECT_NEAR(lo, c.lowest, 0.01);
    EXPECT_NEAR(hi, c.highest, 0.01);
    EXPECT_NEAR(turn, period, 0.03 * period);
  }
}

TEST(OTStereoPhaser, MixGlidesToHalfItsValueOver22Milliseconds)
{
  // From the starting mix 0.000321 to m / 2 = 0.5 in 22 x 44.1 / 64 = 15.16 ticks: 0.032962 a
  // tick, the wet gain following sin(mix pi / 2) a tick behind; the sixteenth tick lands on 0.5.
  LegacyBench bench;
  auto& fx = static_cast<OTStereoPhaser&>(bench.create(*legacy::find("OTStereoPhaser"), 1.0f));
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  const double perTick = (0.5 - 0.000321) / (22.0 * 44.1 / 64.0);
  for (int tick = 1; tick <= 16; ++tick) {
    bench.process(l, r);
    const double mix = tick < 16 ? 0.000321 + tick * perTick : 0.5;
    EXPECT_NEAR(fx.mixCurrent, mix, 1e-5) << tick;
    EXPECT_NEAR(fx.wet, std::sin(mix * M_PI / 2.0), 1e-4) << tick;
    EXPECT_NEAR(fx.dry, std::sin((1.0 - mix) * M_PI / 2.0), 1e-4) << tick;
  }
  bench.setdrywet(1.0f);  // the same target again: no new glide
  bench.process(l, r);
  EXPECT_EQ(fx.mixCurrent, 0.5f);
}

TEST(OTShepherdPhaser, RateRunsFromOneTwentiethToTwoHertz)
{
  // The LFO turns at 2 F + 0.05 Hz: after 10000 samples its phase is 10000 (2 F + 0.05) / rate,
  // less whole turns.
  struct Case {
    float f, sampleRate;
  } cases[] = {{0.0f, 44100.0f}, {0.5f, 44100.0f}, {1.0f, 44100.0f}, {1.0f, 48000.0f}};
  for (const Case& c : cases) {
    LegacyBench bench(legacy_rates::at(c.sampleRate, 120.0));
    auto& fx = static_cast<OTShepherdPhaser&>(bench.create(*legacy::find("OTShepherdPhaser"), 1.0f));
    bench.setParameter(OTShepherdPhaser::kF, c.f);
    std::vector<float> l(10000, 0.0f), r = l;
    bench.process(l, r);
    const double turns = 10000.0 * (2.0 * c.f + 0.05) / c.sampleRate;
    EXPECT_NEAR(fx.phase, turns - std::floor(turns), 2e-4) << c.f << " at " << c.sampleRate;
  }
}

TEST(OTShepherdPhaser, SilentUntilAMixAndChainBAloneAtPhaseZero)
{
  {
    LegacyBench bench;
    OTEffect* fx = legacy::find("OTShepherdPhaser")->make(bench.info());
    std::vector<float> l = signals::noise(1024, 0.5, 1u), r = l;
    fx->blockprocess(l.data(), r.data(), 1024);
    EXPECT_EQ(signals::peak(l), 0.0);
    delete fx;
  }
  {
    LegacyBench bench;
    bench.create(*legacy::find("OTShepherdPhaser"), 0.0f);
    const std::vector<float> inL = signals::noise(1024, 0.5, 1u), inR = signals::noise(1024, 0.5, 2u);
    std::vector<float> l = inL, r = inR;
    bench.process(l, r);
    EXPECT_EQ(l, inL);
    EXPECT_EQ(r, inL);  // the left input on both outputs
  }
  LegacyBench bench;
  auto& fx = static_cast<OTShepherdPhaser&>(bench.create(*legacy::find("OTShepherdPhaser"), 1.0f));
  EXPECT_FLOAT_EQ(fx.dry, 0.70710677f);  // root-quarter law: w = 0.5
  fx.increment = 0.0f;  // cos 0 = 1, sin 0 = 0: chain B alone
  auto response = [&](double hz) {
    const cd z = std::exp(cd(0.0, -2.0 * M_PI * hz / 44100.0));
    auto ap = [&](double a) { return (a + z) / (1.0 + a * z); };
    cd g = std::pow(ap(fx.aIn), 4);
    for (float a : fx.aB) g *= ap(a);
    const double k = fx.k120;
    const cd hp = k * (1.0 - z) / (1.0 - k * z);
    const cd loop = g * hp * 0.5 * (1.0 + z) * 0.6929647 * z;
    return std::abs(double(fx.wet) * g / (1.0 - loop) + double(fx.dry));
  };
  for (double hz : {100.0, 400.0, 1000.0, 3000.0, 8000.0})
    EXPECT_NEAR(signals::toDb(phaserGain(bench, hz)), signals::toDb(response(hz)), 0.5) << hz;
}

TEST(OTShepherdPhaser, ChainAAloneAtAQuarterTurnWithTheSignOfDir)
{
  // At a quarter turn sin = 1 and cos = 0: the output is chain A alone, added with "Dir" at or above
  // one half and taken away below it. Each coefficient is (t - 1) / (t + 1) with
  // t = w + w^3 (0.333333 + 0.133333 w^2): four input stages at 900 Hz, then chain A at 5.4135,
  // 41.118, 167.359, 671.372 and 2694.36 Hz (w = pi f / rate) and a sixth with w = 37626.547 / rate.
  // The output feeds back at 0.6929647 through the mean of two samples and a 120 Hz high-pass;
  // mix 1 gives dry = wet = sin(pi / 4).
  const double rate = 44100.0;
  const auto coefficient = [](double w) {
    const double t = w + w * w * w * (0.333333 + 0.133333 * w * w);
    return (t - 1.0) / (t + 1.0);
  };
  std::vector<double> chain(4, coefficient(M_PI * 900.0 / rate));
  for (double f : {5.4135, 41.118, 167.359, 671.372, 2694.36}) chain.push_back(coefficient(M_PI * f / rate));
  chain.push_back(coefficient(37626.547 / rate));
  const double b = 2.0 - std::cos(2.0 * M_PI * 120.0 / rate), k = b - std::sqrt(b * b - 1.0);
  for (const float dir : {1.0f, 0.0f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTShepherdPhaser&>(bench.create(*legacy::find("OTShepherdPhaser"), 1.0f));
    fx.setParameter(OTShepherdPhaser::kDir, dir);
    fx.phase = 0.25f;
    fx.increment = 0.0f;
    const double sign = dir >= 0.5f ? 1.0 : -1.0;
    for (double hz : {30.0, 150.0, 600.0, 2500.0, 9000.0}) {
      const cd z = std::exp(cd(0.0, -2.0 * M_PI * hz / rate));
      cd g = sign;
      for (double a : chain) g *= (a + z) / (1.0 + a * z);
      const cd hp = k * (1.0 - z) / (1.0 - k * z);
      const cd loop = g * hp * 0.5 * (1.0 + z) * 0.6929647 * z;
      const double want = std::abs(M_SQRT1_2 * g / (1.0 - loop) + M_SQRT1_2);
      EXPECT_NEAR(signals::toDb(phaserGain(bench, hz)), signals::toDb(want), 0.2) << "Dir " << dir << " at " << hz;
    }
  }
}

TEST(OTShepherdPhaser, DirSetsTheSenseInWhichTheNotchesTravel)
{
  // Two probes a little apart: a rising notch passes the lower one first. At "F" 1 the LFO turns
  // at 2.05 Hz and a notch travels about two octaves a turn before the next takes its place. The
  // first sense ("Dir" below one half) rises, the second (the default) falls.
  const double f1 = 700.0, f2 = 800.0, period = 44100.0 / 2.05;
  const std::size_t n = 52920, from = 11025, window = 256, hop = 32;
  auto notchTime = [&](float dir, double hz) {
    LegacyBench bench;
    auto& fx = static_cast<OTShepherdPhaser&>(bench.create(*legacy::find("OTShepherdPhaser"), 1.0f));
    fx.setParameter(OTShepherdPhaser::kDir, dir);
    std::vector<float> l = signals::sine(hz, 44100.0, n, 0.2), r = l;
    bench.process(l, r);
    double at = 0.0, lowest = 1e9;
    for (std::size_t pos = from; pos + window < from + static_cast<std::size_t>(period); pos += hop) {
      const double level = signals::goertzel(l, hz, 44100.0, pos, window);
      if (level < lowest) {
        lowest = level;
        at = static_cast<double>(pos);
      }
    }
    return at;
  };
  struct Case {
    float dir;
    bool rising;
  } cases[] = {{0.0f, true}, {0.4f, true}, {0.5f, false}, {1.0f, false}};
  for (const Case& c : cases) {
    double lag = std::fmod(notchTime(c.dir, f2) - notchTime(c.dir, f1) + 1.5 * period, period) - 0.5 * period;
    EXPECT_EQ(lag > 0.0, c.rising) << "Dir " << c.dir << " lag " << lag;
    if (!c.rising) lag = -lag;
    const double octavesPerTurn = std::log2(f2 / f1) * period / lag;
    // Near 750 Hz the notches move about 1.6 octaves a turn (their speed varies along the turn,
    // and the feedback loop's memory lets a falling sweep trail a little).
    EXPECT_NEAR(octavesPerTurn, 1.6, 0.35) << "Dir " << c.dir;
  }
}

TEST(Phasers, DefaultsStandInTheDefaultArrayAndTheValues)
{
  struct Case {
    const char* name;
    std::vector<float> defaults;
  } cases[] = {{"OTPhaser2", {0.6299f, 0.4499f, 0.49f}},
               {"OTStereoPhaser", {0.249692f, 0.5f, 0.51f}},
               {"OTShepherdPhaser", {1.0f, 1.0f}}};
  for (const Case& c : cases) {
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(c.name), 0.5f);
    for (unsigned int i = 0; i < c.defaults.size(); ++i) {
      EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), c.defaults[i]) << c.name << " " << i;
      EXPECT_EQ(fx.values[i], c.defaults[i]) << c.name << " " << i;
    }
  }
}
