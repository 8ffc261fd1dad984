// The compressor with maximiser and the saturating compressor by their static curves (steady levels
// stepped across the input range against the gain laws), their tempo-synced releases measured from
// a level drop, the saturating one's fast output detector timed on a rising level, their menus and
// guards; and every engine of this family kept finite and bounded under a +12 dBFS input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "OTLib/legacy/OTCompressors.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using legacy_rates::kRate;

using legacy_rates::aligned;
double dB(double x) { return 20.0 * std::log10(x); }

// Compressor gain in dB for a detector level in dBFS.
double compressorDb(float comp, double levelDb)
{
  const double k = std::sqrt(0.7481 * comp);
  return 10.0 * k - k * std::clamp(levelDb + 20.0, 0.0, 120.0);
}
// Maximiser gain in dB for a detector level in dBFS, by the knee's three pieces.
double maximiserDb(double e)
{
  if (e <= -24.0) return 18.0;
  if (e <= 0.0) return 24.0 - (e + 48.0) * (e + 48.0) / 96.0;
  return -e;
}

// Output amplitude over input amplitude for a steady 1 kHz sine on both channels, once the
// maximiser's detector has released what the start's transient held (its shortest release at
// 400 BPM). The compressor's detector keeps its longest release, so it droops little between
// peaks; what droop remains is inside the tolerance of 0.1 dB.
// The right channel carries the same sine scaled by rightScale; the gain is the left one's.
double sineGain(LegacyBench& bench, double amplitude, double rightScale = 1.0)
{
  bench.setTempo(400.0);
  bench.setParameter(OTCompMax::kRel, 1.0f);
  bench.setParameter(OTCompMax::kRelC, 0.0f);
  const double hz = aligned(1000.0);
  std::vector<float> l = signals::sine(hz, kRate, 32768, amplitude), r = signals::sine(hz, kRate, 32768, amplitude * rightScale);
  bench.process(l, r);
  return signals::goertzel(l, hz, kRate, 24576) / amplitude;
}

TEST(CompMax, CompressorCurveInParallelAndSerialMaximiserCurves)
{
  const double levels[] = {-50.0, -36.0, -26.0, -20.0, -12.0, -6.0, -1.0};
  for (double level : levels) {
    const double a = std::pow(10.0, level / 20.0);
    // Compressor alone ("mx" 0): the detector sees L + R, with the right at half the left's
    // amplitude 1.5 times the left's peak.
    {
      LegacyBench bench;
      bench.create(*legacy::find("OTCompMax"));
      bench.setParameter(OTCompMax::kMx, 0.0f);
      EXPECT_NEAR(dB(sineGain(bench, a, 0.5)), compressorDb(0.7098f, level + dB(1.5)), 0.1) << level;
    }
    // Maximiser alone ("comp" 0, "Parallel"): the left channel's peak sets the lift, whatever
    // the right one carries (6 dB less here).
    {
      LegacyBench bench;
      bench.create(*legacy::find("OTCompMax"));
      bench.setParameter(OTCompMax::kComp, 0.0f);
      EXPECT_NEAR(dB(sineGain(bench, a, 0.5)), maximiserDb(level), 0.1) << level;
    }
    // Serial: the maximiser listens to the compressed signal and lifts it.
    {
      LegacyBench bench;
      OTEffect& fx = bench.create(*legacy::find("OTCompMax"));
      fx.setAttribute(OTCompMax::kMaxInput, 1);
      const double g1 = compressorDb(0.7098f, level + dB(2.0));
      EXPECT_NEAR(dB(sineGain(bench, a)), g1 + maximiserDb(level + g1), 0.1) << level;
    }
  }
  // "comp" 0 leaves any level unchanged with the maximiser off.
  LegacyBench bench;
  bench.create(*legacy::find("OTCompMax"));
  bench.setParameter(OTCompMax::kComp, 0.0f);
  bench.setParameter(OTCompMax::kMx, 0.0f);
  EXPECT_NEAR(sineGain(bench, 0.9), 1.0, 1e-4);
}

// From "Serial" back to "Parallel" the maximiser keeps listening to the compressed signal until
// the mode glide has reached 0, at the last sample of the tick after the switch: up to there
// the output over the input stays at its serial value; in the next tick it is higher by the
// compressor's 2.9 dB (a sine at -12 dBFS: L + R at -6 dBFS).
TEST(CompMax, ParallelTakesOverOnlyOnceTheModeGlideIsZero)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTCompMax"));
  fx.setAttribute(OTCompMax::kMaxInput, 1);
  const std::size_t tick = static_cast<std::size_t>(bench.info().controlRateI), settled = 512 * tick;
  const std::vector<float> in = signals::sine(aligned(1000.0), kRate, settled + 2 * tick, 0.25);
  std::vector<float> l = in, r = in;
  bench.process(l.data(), r.data(), settled);
  fx.setAttribute(OTCompMax::kMaxInput, 0);
  bench.process(l.data() + settled, r.data() + settled, 2 * tick);
  const double serial = l[settled - 1] / in[settled - 1];
  const double parallel = serial / std::pow(10.0, compressorDb(0.7098f, -6.0) / 20.0);
  for (std::size_t i = settled; i < settled + 2 * tick; ++i) {
    if (i + 1 == settled + tick || std::fabs(in[i]) < 0.05f) continue;
    const double want = i < settled + tick ? serial : parallel;
    EXPECT_NEAR(l[i] / in[i], want, 0.05 * want) << i - settled;
  }
}

// Samples from the last held sample until the detector's level is 0.
template <typename Get>
int releaseSamples(LegacyBench& bench, Get level)
{
  std::vector<float> l(4410, 0.5f), r = l;
  bench.process(l, r);
  int n = 0;
  while (level() > 0.0f && n < 1000000) {
    float zl = 0.0f, zr = 0.0f;
    bench.process(&zl, &zr, 1);
    ++n;
  }
  return n;
}

TEST(CompMax, ReleasesFollowTheTempoThroughTheListenerList)
{
  for (double bpm : {120.0, 90.0}) {
    for (float rel : {0.0f, 0.5f}) {
      LegacyBench bench;
      OTCompMax& fx = static_cast<OTCompMax&>(bench.create(*legacy::find("OTCompMax")));
      ASSERT_EQ(std::count(bench.listeners().clients.begin(), bench.listeners().clients.end(), &fx), 1);
      bench.setTempo(bpm);  // reaches onBPMChange through the list
      bench.setParameter(OTCompMax::kRel, rel);
      bench.setParameter(OTCompMax::kRelC, 0.0f);  // one beat
      const double beats = rel == 0.0f ? 0.25 : 1.0;
      const double perBeat = kRate * 60.0 / bpm;
      EXPECT_NEAR(releaseSamples(bench, [&] { return fx.comp.level; }), beats * perBeat, 1e-3 * perBeat) << bpm << " " << rel;
      EXPECT_NEAR(releaseSamples(bench, [&] { return fx.maxim.level; }), perBeat, 1e-3 * perBeat) << bpm;
    }
  }
  LegacyBench bench;
  OTEffect* fx = &bench.create(*legacy::find("OTCompMax"));
  bench.destroy();
  EXPECT_EQ(std::count(bench.listeners().clients.begin(), bench.listeners().clients.end(), fx), 0);
}

TEST(CompMax, MenusClampOptionsAndSmoothing)
{
  LegacyBench bench;
  OTCompMax& fx = static_cast<OTCompMax&>(bench.create(*legacy::find("OTCompMax")));
  std::vector<std::string> list;
  fx.getAttributeOptions(0, list);
  fx.getAttributeOptions(1, list);
  fx.getAttributeOptions(2, list);
  EXPECT_EQ(list, (std::vector<std::string>{"Very Short", "Short", "Medium", "Long", "Very Long", "Parallel", "Serial"}));
  EXPECT_EQ(fx.smoothingIndex, 1);
  EXPECT_EQ(fx.getAttribute(0), 0);  // selections are not reported back
  struct C { int attribute, option, smoothing, input; } cases[] = {
      {0, -3, 0, 0}, {0, 9, 4, 0}, {2, 5, 4, 1}, {2, -2, 4, 0}, {0, 2, 2, 0}};
  for (const C& c : cases) {
    fx.setAttribute(c.attribute, c.option);
    EXPECT_EQ(fx.smoothingIndex, c.smoothing) << c.option;
    EXPECT_EQ(fx.maxInputIndex, c.input) << c.option;
  }
  // "Very Long" rests at the lowest smoothing, 1.79 Hz at 44.1 kHz.
  fx.setAttribute(0, 4);
  const double x = 4.0690105e-5 * 3.14159;
  const double p = x + x * x * x / 3.0 + 1.333333 * std::pow(x, 5);
  EXPECT_NEAR(fx.b, p / (1.0 + p), 1e-7);
  EXPECT_EQ(sDataList43table[4], 0.0f);
  // 120 BPM: "rel" 0 is a quarter beat, 125 ms.
  bench.setParameter(OTCompMax::kRel, 0.0f);
  EXPECT_NEAR(1.0 / fx.comp.factor, 0.125 * kRate, 1.0);
  bench.setParameter(OTCompMax::kRel, NAN);
  EXPECT_EQ(fx.comp.beats, 0.25f);
  char out[32] = "";
  fx.getParameterValueString(1, 0.5f, out);
  EXPECT_STREQ(out, "todo");
}

// The saturating compressor's steady output for a held level by its laws (double precision).
double tcompSteady(float comp, float max, double a)
{
  auto sat = [](double u) {
    u = std::clamp(u, -1.0, 1.0);
    return u * (2.0 - std::fabs(u));
  };
  const double f = -24.0 * std::sqrt(comp);
  const double w = 0.2 + 0.8 * (1.0 - std::pow(2.0, -4.0 * comp));
  const double t = w * f, T = std::max(t, -18.0);
  const double ls = w * std::max(dB(a), f);
  const double g = std::pow(10.0, (T - ls) / 20.0);
  const double s = sat(g * (2.0 - g) * a);
  double M = 1.0;
  for (int i = 0; i < 500; ++i) {
    const double ls2 = std::max(dB(M * s), t);
    const double e = std::min(std::pow(10.0, ls2 / 20.0), 1.99);
    M = 1.0 + max * (1.0 / (e * (2.0 - e)) - 1.0);
  }
  return sat(M * s);
}

TEST(TCompMax, SteadyLevelsFollowTheGainLaw)
{
  for (float comp : {0.0f, 0.3f, 1.0f}) {
    for (float max : {0.0f, 0.48f}) {
      for (double a : {0.01, 0.05, 0.2, 0.5}) {
        LegacyBench bench;
        bench.create(*legacy::find("OTTCompMax"), 1.0f);
        bench.setParameter(OTTCompMax::kComp, comp);
        bench.setParameter(OTTCompMax::kMax, max);
        bench.setParameter(OTTCompMax::kAttack, 0.0f);
        bench.setParameter(OTTCompMax::kRelease, 0.0f);
        std::vector<float> l(22050, static_cast<float>(a)), r = l;
        bench.process(l, r);
        const double want = tcompSteady(comp, max, a);
        EXPECT_NEAR(l.back(), want, 2e-3 * want) << comp << " " << max << " " << a;
        EXPECT_EQ(l.back(), r.back());
      }
    }
  }
}

TEST(TCompMax, RisingLevelsTakeTheAttackHoweverSmallTheRise)
{
  // A level rising 14 dB in half a second rises by far less than 1 dB a sample; with a 1 ms
  // attack the detector stays within a few hundredths of a dB of it (a 1 s release would leave
  // it behind), so the end of the rise sounds like the steady law at that level.
  for (float comp : {1.0f, 0.6f}) {
    LegacyBench bench;
    bench.create(*legacy::find("OTTCompMax"), 1.0f);
    bench.setParameter(OTTCompMax::kComp, comp);
    bench.setParameter(OTTCompMax::kMax, 0.0f);
    bench.setParameter(OTTCompMax::kAttack, 0.0f);
    bench.setParameter(OTTCompMax::kRelease, 0.0f);
    std::vector<float> settle(22050, 0.1f), settleR = settle;  // the detector falls from 0 dB
    bench.process(settle, settleR);
    bench.setParameter(OTTCompMax::kRelease, 1.0f);
    std::vector<float> l(22050), r;
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = static_cast<float>(0.1 * std::pow(5.0, static_cast<double>(i) / 22049.0));
    r = l;
    bench.process(l, r);
    const double want = tcompSteady(comp, 0.0, 0.5);
    EXPECT_NEAR(l.back(), want, 5e-3 * want) << comp;
  }
}

TEST(TCompMax, HalfMixAddsDryAndWetOnEachChannelBySineLaw)
{
  // The detectors see the input whatever the mix, so a twin at full mix gives the wet signal;
  // at 0.5 both gains are sin(pi / 4).
  LegacyBench half, full;
  half.create(*legacy::find("OTTCompMax"), 0.5f);
  full.create(*legacy::find("OTTCompMax"), 1.0f);
  const std::vector<float> inL = signals::noise(4096, 0.6, 21u), inR = signals::noise(4096, 0.3, 22u);
  std::vector<float> hl = inL, hr = inR, fl = inL, fr = inR;
  half.process(hl, hr);
  full.process(fl, fr);
  const double g = std::sin(0.25 * signals::kPi);
  for (std::size_t i = 128; i < inL.size(); ++i) {
    ASSERT_NEAR(hl[i], g * (fl[i] + inL[i]), 1e-5) << i;
    ASSERT_NEAR(hr[i], g * (fr[i] + inR[i]), 1e-5) << i;
  }
}

TEST(TCompMax, FastDetectorClosesHalfItsDistanceToARisingOutputIn1Point12Ms)
{
  // "Comp" 0.5 puts the input's floor at -16.97 dB and the output detector's at -13.58 dB. Steady
  // inputs of 0.02 and then 0.12 stay under the input floor, so the compressor's gain rests at 1
  // and only the make-up moves: 0.12 lifts the output over the detector's floor. With "Max" 1 the
  // left output sat(M·sat(x)) gives the make-up M of each sample back, M = 1 / (e·(2 - e)) gives
  // the detector's level ls2 = 20·log10(e), and the level it follows is that of M of the sample
  // before times sat(x). Each rising step closes cf of the distance, ln 2 / cf samples the
  // half-life.
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    LegacyBench bench(legacy_rates::at(rate, 120.0));
    bench.create(*legacy::find("OTTCompMax"), 1.0f);
    bench.setParameter(OTTCompMax::kComp, 0.5f);
    bench.setParameter(OTTCompMax::kMax, 1.0f);
    bench.setParameter(OTTCompMax::kAttack, 0.0f);
    bench.setParameter(OTTCompMax::kRelease, 0.0f);
    std::vector<float> quiet(static_cast<std::size_t>(rate / 2), 0.02f), quietR = quiet;
    bench.process(quiet, quietR);
    const auto n = static_cast<std::size_t>(0.002 * rate);
    std::vector<float> l(n, 0.12f), r = l;
    bench.process(l, r);
    const double s = 0.12 * (2.0 - 0.12);
    std::vector<double> M(n), ls2(n);
    for (std::size_t i = 0; i < n; ++i) {
      M[i] = (1.0 - std::sqrt(1.0 - static_cast<double>(l[i]))) / s;
      ls2[i] = dB(1.0 - std::sqrt(1.0 - 1.0 / M[i]));
    }
    double cf = 0.0;
    for (std::size_t i = 2; i < n; ++i) {
      const double followed = dB(M[i - 1] * s);
      ASSERT_GT(followed - ls2[i - 1], 0.5) << i;  // still rising
      cf += (ls2[i] - ls2[i - 1]) / (followed - ls2[i - 1]);
    }
    cf /= static_cast<double>(n - 2);
    EXPECT_NEAR(0.693147 / cf / rate * 1000.0, 1.1219266, 3e-6);
  }
}

TEST(TCompMax, SilentUntilMixCoefficientsAndMakeupGuard)
{
  LegacyBench bench;
  OTTCompMax* fx = static_cast<OTTCompMax*>(legacy::find("OTTCompMax")->make(bench.info()));
  std::vector<float> l = signals::noise(1024, 0.5, 6u), r = l;
  for (int pos = 0; pos < 1024; pos += 64) {
    fx->clock();
    fx->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  EXPECT_EQ(signals::peak(l), 0.0);
  EXPECT_EQ(signals::peak(r), 0.0);
  fx->setParameter(OTTCompMax::kAttack, 0.5f);
  EXPECT_NEAR(fx->ca, 0.693147 / (0.01 * 44100.0), 1e-6 * fx->ca);
  fx->setParameter(OTTCompMax::kRelease, 0.5f);
  EXPECT_NEAR(fx->cr, 0.693147 / (0.1 * 44100.0), 1e-6 * fx->cr);
  fx->setParameter(OTTCompMax::kComp, 1.0f);
  EXPECT_FLOAT_EQ(fx->floor, -24.0f);
  EXPECT_NEAR(fx->t, -22.8f, 1e-3f);
  EXPECT_EQ(fx->T.target, -18.0f);
  EXPECT_EQ(OTTCompMax::saturate(3.0f), 1.0f);
  EXPECT_EQ(OTTCompMax::saturate(-3.0f), -1.0f);
  EXPECT_EQ(OTTCompMax::saturate(0.5f), 0.75f);
  // An output detector at +6 dB would divide by zero; the level is held at 1.99.
  fx->setParameter(OTTCompMax::kMax, 1.0f);
  fx->setdrywet(1.0f);
  fx->clock();
  fx->ls2 = static_cast<float>(dB(2.0));
  float a = 0.9f, b = 0.9f;
  fx->blockprocess(&a, &b, 1);
  EXPECT_TRUE(std::isfinite(fx->M));
  EXPECT_GT(fx->M, 1.0f);
  EXPECT_TRUE(std::isfinite(a) && std::fabs(a) <= 1.0f);
  delete fx;
}

TEST(ToneAndDynamicsFamily, PlusTwelveDecibelInputStaysFiniteAndBounded)
{
  for (const char* name : {"OTTone", "OT3StateFilter", "OTEQ", "OTEZQ2", "OTStereoFilter", "OTFollowFilter",
                           "OTCompMax", "OTTCompMax"}) {
    const legacy::EngineEntry& entry = *legacy::find(name);
    for (float setting : {0.0f, 0.5f, 1.0f}) {
      LegacyBench bench;
      bench.create(entry, 1.0f);
      for (unsigned i = 0; i < entry.numParams; ++i) bench.setParameter(i, setting);
      // Resonance 1 is an undamped, lossless filter by design: its level has no bound to hold.
      if (entry.className == std::string("OT3StateFilter")) bench.setParameter(1, std::min(setting, 0.9f));
      std::vector<float> l = signals::noise(8192, 3.98, 21u), r = signals::noise(8192, 3.98, 22u);
      bench.process(l, r);
      for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << name << " " << setting << " at " << i;
        // Two +18 dB bells on one frequency lift by 36 dB at most: 4 x 63 stays below 512.
        ASSERT_LT(std::max(std::fabs(l[i]), std::fabs(r[i])), 512.0f) << name << " " << setting << " at " << i;
      }
    }
  }
}

// Magnitude of the detector smoother y = b (x + x[-1]) + a y[-1] at a frequency.
double smootherGain(float a, float b, double hz, double rate)
{
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
  return std::abs(double(b) * (1.0 + z1) / (1.0 - double(a) * z1));
}

// Each smoothing option passes the detector level with 3 dB of loss at its own frequency.
TEST(CompMax, EachSmoothingOptionLosesThreeDecibelsAtItsFrequency)
{
  struct Row {
    int option;
    double hz;
  };
  // "Very Short" .. "Long" by their frequencies; "Very Long" rests at its floor, 1.79 Hz.
  const Row rows[] = {{0, 1000.0}, {1, 100.0}, {2, 50.0}, {3, 10.0}, {4, 1.79442}};
  for (const float rate : {44100.0f, 96000.0f}) {
    LegacyBench::Options options;
    options.sampleRate = rate;
    LegacyBench bench(options);
    OTCompMax& fx = static_cast<OTCompMax&>(bench.create(*legacy::find("OTCompMax")));
    for (const Row& row : rows) {
      fx.setAttribute(0, row.option);
      const double hz = row.option == 4 ? row.hz * rate / 44100.0 : row.hz;
      EXPECT_NEAR(smootherGain(fx.a, fx.b, hz, rate), std::sqrt(0.5), 0.003) << row.option << " at " << rate;
      EXPECT_NEAR(smootherGain(fx.a, fx.b, 0.0, rate), 1.0, 1e-3) << row.option << " at " << rate;
    }
  }
}

}  // namespace
