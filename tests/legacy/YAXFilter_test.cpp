// The YAX multi-type filter: its parameter mapping and control tick on the stated values, its
// fresh output stage, its comb buffers across rate changes, every network dying away after a loud
// sweep, responses of every section network and mode 0's input gain measured on sines against
// sections worked out from the cutoff law, the formant lists and the grid rules, the combs'
// resonances and the reducers' hold rates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTYAXFilter.h"
#include "support/FilterGrids.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;
using signals::kPi;

struct YaxRig {
  explicit YaxRig(float rate = 44100.0f) : bench(options(rate)) {}
  static LegacyBench::Options options(float rate)
  {
    LegacyBench::Options o;
    o.sampleRate = rate;
    return o;
  }
  LegacyBench bench;
  OTYAXFilter& fx = static_cast<OTYAXFilter&>(bench.create(*legacy::find("OTYAXFilter")));
  void run(std::vector<float>& left, std::vector<float>& right) { bench.process(left, right); }
  void settle(int samples = 4096)
  {
    std::vector<float> l(static_cast<std::size_t>(samples), 0.0f), r = l;
    run(l, r);
  }
  void select(int mode, int type)
  {
    fx.setParameter(OTYAXFilter::kMode, mode == 0 ? 0.0f : 1.0f);
    fx.setParameter(OTYAXFilter::kType, 0.1f * static_cast<float>(type));
  }
};

TEST(YAXFilter, TypeAndModeSelection)
{
  YaxRig rig;
  EXPECT_STREQ(rig.fx.name, "filter");
  EXPECT_EQ(rig.fx.filterType, 1);
  EXPECT_EQ(rig.fx.mode, 0);
  EXPECT_FLOAT_EQ(rig.fx.getDefaultValue(3), 0.1499f);
  struct Case { unsigned index; float v; int expected; } cases[] = {
      {2, 0.0f, 0}, {2, 0.099f, 0}, {2, 0.1f, 1}, {2, 1.0f, 9}, {2, 5.0f, 9}, {2, NAN, 9} /* ignored */,
      {3, 0.4994f, 0}, {3, 0.4995f, 1}, {3, 1.0f, 1}, {3, -1.0f, 0}};
  for (const Case& c : cases) {
    rig.fx.setParameter(c.index, c.v);
    EXPECT_EQ(c.index == 2 ? rig.fx.filterType : rig.fx.mode, c.expected) << c.index << " " << c.v;
  }
  rig.fx.setParameter(4, 0.7f);  // beyond the count: ignored
  char text[32] = "keep";
  rig.fx.getParameterValueString(0, 0.5f, text);
  EXPECT_STREQ(text, "keep");
}

TEST(YAXFilter, OutputStage)
{
  struct Case { float s, out; } cases[] = {{2.0f, 1.0f}, {3.0f, 1.0f}, {1.0f, 0.75f}, {-0.5f, -0.4375f}, {-9.0f, -1.0f}, {0.0f, 0.0f},
                                  {-2.2f, -1.0f}, {2.2f, 1.0f}, {-2.0f, -1.0f}};
  for (const Case& c : cases) EXPECT_EQ(OTYAXFilter::saturate(c.s), c.out) << c.s;
}

TEST(YAXFilter, FreshEngineFadesInThroughTheOutputStage)
{
  for (int mode : {0, 1}) {
    YaxRig rig;
    if (mode == 1) rig.select(1, 0);
    std::vector<float> in = signals::sine(500, 44100, 64, 0.9), l = in, r = in;
    rig.run(l, r);
    for (int j = 0; j < 64; ++j) {
      const float w = static_cast<float>(j + 1) / 64.0f;
      const float x = in[static_cast<std::size_t>(j)];
      const float y = mode == 0 ? 0.0f : 1.4f * x;
      const float s = x + w * (y - x);
      ASSERT_NEAR(l[static_cast<std::size_t>(j)], s * (1.0f - 0.25f * std::fabs(s)), 1e-5f) << mode << " " << j;
    }
  }
}

TEST(YAXFilter, ReducersThatNeverMovedHoldSilence)
{
  for (int mode : {0, 1})
    for (int type : {8, 9}) {
      YaxRig rig;
      rig.select(mode, type);
      rig.settle(128);
      std::vector<float> l = signals::sine(700, 44100, 512, 0.8), r = l;
      rig.run(l, r);
      EXPECT_EQ(signals::peak(l), 0.0) << mode << "/" << type;
      EXPECT_EQ(rig.fx.reducer0.counter, 0.0f);
    }
}

TEST(YAXFilter, DryAndSettledLeavesBuffersAndTickAlone)
{
  YaxRig rig;
  rig.fx.setdrywet(0.0f);
  rig.settle(256);
  std::vector<float> in = signals::sine(300, 44100, 256, 1.7), l = in, r = in;
  rig.fx.setParameter(0, 0.8f);
  rig.run(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
  EXPECT_EQ(rig.fx.cutoff.current, 0.0f);  // the tick did nothing
  rig.fx.setdrywet(1.0f);
  rig.fx.clock();
  EXPECT_GT(rig.fx.cutoff.current, 0.0f);
  rig.fx.blockprocess(l.data(), r.data(), 0);
  EXPECT_EQ(l, in);
}

TEST(YAXFilter, CutoffGlideTickCounts)
{
  struct Case { float rate; int ticks; } cases[] = {{44100.0f, 17}, {48000.0f, 18}};
  for (const Case& c : cases) {
    YaxRig rig(c.rate);
    rig.fx.setParameter(0, 1.0f);
    int ticks = 0;
    while (rig.fx.cutoff.current != 1.0f && ticks < 100) {
      rig.fx.clock();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks) << c.rate;
    // Asking for the value it is at starts nothing.
    const float hz = rig.fx.cutoffHz;
    rig.fx.setParameter(0, 1.0f);
    rig.fx.clock();
    EXPECT_EQ(rig.fx.cutoff.step, 0.0f);
    EXPECT_EQ(rig.fx.cutoffHz, hz);
  }
}

TEST(YAXFilter, CutoffMappingAtItsStatedPoints)
{
  struct Case { float c, f, g, F1, F2; } cases[] = {
      {1.0f, 15213.0f, 0.05f, 3200.0f, 320.0f}, {0.0f, 23.16f, 1.0f, 320.0f, 800.0f}, {0.0625f, -1.0f, 1.0f, 410.0f, 900.0f}};
  for (const Case& c : cases) {
    YaxRig rig;
    rig.fx.setParameter(0, c.c == 0.0f ? 0.5f : c.c);
    rig.settle();
    if (c.c == 0.0f) {
      rig.fx.setParameter(0, 0.0f);
      rig.settle();
    }
    if (c.f > 0.0f) {
      EXPECT_NEAR(rig.fx.cutoffHz, c.f, 0.01f * c.f) << c.c;
    }
    EXPECT_NEAR(rig.fx.gainTarget, c.g, 1e-5f) << c.c;
    EXPECT_NEAR(rig.fx.formant1, c.F1, 0.01f) << c.c;
    EXPECT_NEAR(rig.fx.formant2, c.F2, 0.01f) << c.c;
    if (c.c == 0.0f) {
      EXPECT_NEAR(rig.fx.combTarget[0], 490.0f, 0.01f);
    }
    if (c.c == 1.0f) {
      EXPECT_NEAR(rig.fx.coef[0][7][0].col.index + rig.fx.coef[0][7][0].col.fraction, 16000.0f * 20.0f / 44100.0f, 1e-4f);
      EXPECT_NEAR(rig.fx.coef[0][7][1].col.index + rig.fx.coef[0][7][1].col.fraction, 7606.5f * 20.0f / 44100.0f, 2e-3f);
    }
  }
}

TEST(YAXFilter, CombBuffersFollowTheRateAndStayInside)
{
  YaxRig rig;
  rig.select(0, 6);
  rig.fx.setParameter(0, 0.0f);
  std::vector<float> l = signals::noise(4096, 0.5), r = l;
  rig.run(l, r);
  rig.bench.info().setSampleRate(96000.0f);
  rig.fx.onSRATEChange();
  EXPECT_EQ(rig.fx.comb0.buffer[0].size, 1088u);
  EXPECT_EQ(rig.fx.comb1[1].buffer[1].size, 1114u);
  for (float v : {rig.fx.comb0.buffer[0].data[0], rig.fx.comb0.buffer[1].data[1087], rig.fx.comb1[0].buffer[0].data[1113]})
    EXPECT_EQ(v, 0.0f);
  // Drops while a comb rings: every delay and position stays in the shorter ring.
  for (float rate : {96000.0f, 44100.0f, 22050.0f, 11050.0f}) {
    for (int mode : {0, 1}) {
      rig.select(mode, 6);
      rig.fx.setParameter(0, 0.0f);
      std::vector<float> a = signals::noise(2048, 0.8), b = a;
      rig.run(a, b);
      ASSERT_TRUE(signals::allFinite(a) && signals::allFinite(b));
    }
    rig.bench.info().setSampleRate(rate);
    rig.fx.onSRATEChange();
    EXPECT_LE(rig.fx.comb0.delay.current, static_cast<float>(rig.fx.combLength[0] - 2)) << rate;
    EXPECT_LT(rig.fx.comb1[0].write, rig.fx.combLength[1]) << rate;
  }
}

TEST(YAXFilter, EveryNetworkStaysWithinTheOutputRange)
{
  for (int mode : {0, 1})
    for (int type = 0; type < 10; ++type)
      for (float cut : {0.1f, 0.5f, 0.95f}) {
        YaxRig rig;
        rig.select(mode, type);
        rig.fx.setParameter(0, cut);
        rig.fx.setParameter(1, 1.0f);
        std::vector<float> l(4096), r(4096);
        for (std::size_t i = 0; i < l.size(); ++i) {
          const double t = static_cast<double>(i) / 44100.0;
          l[i] = static_cast<float>(1.5 * std::sin(2 * kPi * (50.0 + 4000.0 * t / 0.093) * t));
          r[i] = -l[i];
        }
        rig.run(l, r);
        for (std::size_t i = 0; i < l.size(); ++i) {
          ASSERT_TRUE(std::fabs(l[i]) <= 1.0f && std::fabs(r[i]) <= 1.0f) << mode << "/" << type << " at " << cut;
        }
        // The output stage hides a network that runs away while the sweep plays; once the input
        // stops, a stable network dies away (the slowest, a comb at full feedback, by more than
        // 30 dB in half a second) where a runaway one would stay at the clip.
        std::vector<float> tl(22050, 0.0f), tr(22050, 0.0f);
        rig.run(tl, tr);
        for (const std::vector<float>* tail : {&tl, &tr}) {
          const double start = signals::peak(*tail, 0, 2048), end = signals::peak(*tail, 18000);
          EXPECT_LT(end, 0.03 * start + 1e-9) << mode << "/" << type << " at " << cut << " from " << start;
        }
      }
}

// Every section's frequency and row scale as the engine is meant to give them, and its F and D
// read from the shared coefficient grids by the grid rules, with no coefficient the engine made.
namespace part {

struct Coef { double F, D; };

float cutoffCube(float c)
{
  const float k = 0.87f * (c + 0.13f);
  return (k * k) * k;
}

float cutoffHz(float c) { return 16011.0f * cutoffCube(c); }

float formant(int which, float c)
{
  static const float lists[2][10] = {{320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 3200},
                                     {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 320}};
  const float* list = lists[which];
  const float z = 8.0f * c;
  const int i0 = static_cast<int>(z + 1e-7f), i1 = static_cast<int>(z + 0.99999899f);
  return list[i0] + (list[i1] - list[i0]) * (z - std::trunc(z));
}

// Mode 0's input gain: 1 up to a third, then down through 0.6, 0.4, 0.3, 0.2, 0.08 to 0.05.
float inputGain(float c)
{
  static const float value[10] = {1, 1, 1, 1, 0.6f, 0.4f, 0.3f, 0.2f, 0.08f, 0.05f};
  static const float slope[10] = {0, 0, 0, -0.4f, -0.2f, -0.1f, -0.1f, -0.12f, -0.03f, 0.05f};
  const int i = std::min(static_cast<int>(9.0f * c), 9);
  return value[i] + (9.0f * c - static_cast<float>(i)) * slope[i];
}

// The sections of a network in order: frequency in Hz and row scale.
std::vector<std::pair<float, float>> sections(int mode, int type, float c)
{
  const float f = cutoffHz(c), F1 = formant(0, c), F2 = formant(1, c);
  const bool pair = type == 1 || type == 3 || type == 5;
  if (mode == 0) {
    if (type == 7) return {{std::min(32022.0f * cutoffCube(c), 16000.0f), 9.4f}, {8005.5f * cutoffCube(c), 9.4f}};
    if (pair) return {{f, 4.512f}, {f, 9.4f}};
    return {{f, 9.4f}};
  }
  if (type == 7) return {{1.2f * F1, 9.8f}, {0.8f * F1, 9.8f}, {2.0f * F2, 9.8f}, {0.5f * F2, 9.8f}};
  if (pair) return {{F1, 4.704f}, {F1, 9.8f}, {F2, 4.704f}, {F2, 9.8f}};
  if (type == 8 || type == 9) return {{F2, 9.8f}, {F1, 9.8f}};
  return {{F1, 9.8f}, {F2, 9.8f}};
}

// Column from x = 20 f / rate, row from y = scale r^0.84, four grid points weighed bilinearly.
Coef grid(float hz, float rowScale, float resonance, float rate)
{
  const float x = (20.0f / rate) * hz;
  const int t = static_cast<int>(x - 0.5f);
  const int column = std::clamp(t, 0, 10);
  const float cf = t < 10 ? x - static_cast<float>(t) : 0.0f;
  const auto p = static_cast<float>(std::pow(static_cast<double>(resonance), static_cast<double>(0.84f)));
  const float y = rowScale * p;
  const int s = static_cast<int>(y - 0.5f);
  const float rf = y - static_cast<float>(s);
  const int base = column + 11 * s;
  const int corner[4] = {base, base + 1, std::clamp(base + 11, 0, 120), std::clamp(base + 12, 0, 120)};
  const float weight[4] = {(1 - rf) * (1 - cf), (1 - rf) * cf, rf * (1 - cf), rf * cf};
  Coef k{0.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    k.F += weight[i] * filter_grids::frequency(corner[i]);
    k.D += weight[i] * filter_grids::damping(corner[i]);
  }
  return k;
}

std::vector<Coef> coefficients(int mode, int type, float c, float resonance, float rate)
{
  std::vector<Coef> out;
  for (const auto& [hz, scale] : sections(mode, type, c)) out.push_back(grid(hz, scale, resonance, rate));
  return out;
}

}  // namespace part

struct SectionResponse { cd low, band, high; };
SectionResponse yaxSection(const part::Coef& k, cd zi)
{
  const double F = k.F, D = k.D;
  const cd q = 1.0 / (1.0 - zi);
  const cd a = F * zi * q;
  const cd high = 1.0 / (1.0 + D * a + F * q * a);
  return {F * q * a * high, a * high, high};
}

// Wet responses of the networks without reducers or combs, at cutoff c and resonance 0.4.
cd network(int mode, int type, float c, double hz, double rate)
{
  const cd zi = std::exp(cd(0.0, -2 * kPi * hz / rate));
  std::vector<part::Coef> k = part::coefficients(mode, type, c, 0.4f, static_cast<float>(rate));
  k.resize(4, part::Coef{0.0, 0.0});
  const SectionResponse a = yaxSection(k[0], zi), b = yaxSection(k[1], zi);
  if (mode == 0) {
    const double g = part::inputGain(c);
    switch (type) {
      case 0: return g * a.high;
      case 1: return g * a.high * b.high;
      case 2: return g * a.band;
      case 3: return g * a.band * b.band;
      case 4: return a.low;
      case 5: return a.low * b.low;
      default: return a.high + b.low;
    }
  }
  const SectionResponse c2 = yaxSection(k[2], zi), d = yaxSection(k[3], zi);
  switch (type) {
    case 0: return 0.7 * (a.high + b.high);
    case 1: return 0.7 * (a.high * b.high + c2.high * d.high);
    case 2:
    case 4: return 0.7 * (a.band + b.band);
    case 3: return 0.7 * (a.band * b.band + c2.band * d.band);
    case 5: return 0.7 * (a.low * b.low + c2.low * d.low);
    default: return 0.7 * (a.high + b.low + c2.high + d.low);
  }
}

TEST(YAXFilter, MeasuredResponsesMatchTheSections)
{
  const double rate = 44100.0;
  const float amplitude = 0.004f;  // low enough that the saturation stays within 0.5 %
  struct Net { int mode, type; } nets[] = {{0, 1}, {0, 2}, {0, 4}, {0, 5}, {0, 7}, {1, 0}, {1, 5}, {1, 7},
                                           {0, 0}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {1, 4}};
  for (const Net& net : nets)
    for (float cut : {0.2f, 0.5f, 0.8f})
      for (double hz : {150.0, 1000.0, 4000.0}) {
        YaxRig rig;
        rig.select(net.mode, net.type);
        rig.fx.setParameter(1, 0.4f);
        rig.fx.setParameter(0, cut);
        rig.settle(64 * 40);
        std::vector<float> l = signals::sine(hz, rate, 8192, amplitude), r = l;
        rig.run(l, r);
        const double expected = std::abs(network(net.mode, net.type, cut, hz, rate));
        const double measured = signals::goertzel(l, hz, rate, 4096) / amplitude;
        EXPECT_NEAR(measured, expected, 0.02 * expected + 2e-3)
            << net.mode << "/" << net.type << " cut " << cut << " at " << hz;
      }
}

// "res" retunes at once also while the cutoff stands still: set after the cutoff has settled,
// the sections answer as if it had been set first.
TEST(YAXFilter, ResonanceRetunesWithTheCutoffAtRest)
{
  const double rate = 44100.0;
  const float amplitude = 0.004f;
  struct Case { int mode, type; float cut; double hz; } cases[] = {
      {0, 0, 0.5f, 1000.0}, {0, 4, 0.5f, 1000.0}, {0, 4, 0.8f, 4000.0}, {1, 2, 0.2f, 1000.0}};
  for (const Case& c : cases) {
    YaxRig rig;
    rig.select(c.mode, c.type);
    rig.fx.setParameter(0, c.cut);
    rig.settle(64 * 40);
    rig.fx.setParameter(1, 0.4f);
    rig.settle(64 * 4);
    std::vector<float> l = signals::sine(c.hz, rate, 8192, amplitude), r = l;
    rig.run(l, r);
    const double expected = std::abs(network(c.mode, c.type, c.cut, c.hz, rate));
    const double measured = signals::goertzel(l, c.hz, rate, 4096) / amplitude;
    EXPECT_NEAR(measured, expected, 0.02 * expected + 2e-3) << c.mode << "/" << c.type << " cut " << c.cut;
  }
}

TEST(YAXFilter, ModeZeroInputGainFollowsItsCurveBetweenTheEnds)
{
  // Mode 0 type 0 is the input gain times one high-pass section; heard above the section's
  // frequency at a point inside every segment of the gain curve.
  const double rate = 44100.0;
  const float amplitude = 0.004f;
  for (int segment = 0; segment <= 9; ++segment) {
    const float cut = std::min(1.0f, (static_cast<float>(segment) + 0.4f) / 9.0f);
    SCOPED_TRACE(cut);
    YaxRig rig;
    rig.select(0, 0);
    rig.fx.setParameter(1, 0.4f);
    rig.fx.setParameter(0, cut);
    rig.settle(64 * 40);
    const double hz = std::min(18000.0, 1.3 * part::cutoffHz(cut));
    std::vector<float> l = signals::sine(hz, rate, 8192, amplitude), r = l;
    rig.run(l, r);
    const double expected = std::abs(network(0, 0, cut, hz, rate));
    const double measured = signals::goertzel(l, hz, rate, 4096) / amplitude;
    EXPECT_NEAR(measured, expected, 0.02 * expected + 2e-3) << part::inputGain(cut);
  }
}

// A comb's wet response at 44.1 kHz: the input through the output low-pass after the fractional
// delay D (linear interpolation), with the low-pass output fed back negatively (-p, p the
// resonance to the power 0.84) one sample later. The low-pass is the 6 kHz bilinear one-pole
// prewarped by the series x + 0.333333 x^3 + 1.333333 x^5 at x = pi 6000 / 44100 = 0.427426:
// t = 0.472478, a0 = 1 / (1 + t) = 0.679127, b1 = t - 1 = -0.527522.
cd comb(double p, double delay, double hz)
{
  const cd zi = std::exp(cd(0.0, -2 * kPi * hz / 44100.0));
  const double n = std::floor(delay), frac = delay - n;
  const cd late = (1.0 - frac) * std::pow(zi, n) + frac * std::pow(zi, n + 1.0);
  const double a0 = 0.679127, b1 = -0.527522, t = 0.472478;
  const cd lp = t * a0 * (1.0 + zi) / (1.0 + a0 * b1 * zi);
  return lp * late / (1.0 + p * lp * late * zi);
}

TEST(YAXFilter, CombsResonateAtTheOddHarmonicsOfTheirLoop)
{
  // The loop is the delay plus one sample with negative feedback: peaks at odd multiples of
  // rate / (2 (D + 1)), dips at the even ones, deeper the more resonance. Both channels have the
  // same magnitude (the right one runs one sample later).
  const double rate = 44100.0;
  const float amplitude = 0.002f;
  for (int mode : {0, 1})
    for (float res : {0.4f, 0.8f})
      for (float cut : {0.2f, 0.35f}) {
        YaxRig rig;
        rig.select(mode, 6);
        rig.fx.setParameter(1, res);
        rig.fx.setParameter(0, cut);
        rig.settle(64 * 40);
        const double d0 = mode == 0 ? rig.fx.comb0.delay.current : rig.fx.comb1[0].delay.current;
        const double d1 = mode == 0 ? 0.0 : rig.fx.comb1[1].delay.current;
        // Half a period of the cutoff (mode 0) or of the first formant (mode 1), in samples.
        const double wanted = 500.0 / (mode == 0 ? part::cutoffHz(cut) : part::formant(0, cut)) * 44.1;
        ASSERT_NEAR(d0, wanted, 0.01 * wanted) << mode << " " << cut;
        const double p = std::pow(res, 0.84);
        auto expected = [&](double hz) { return mode == 0 ? comb(p, d0, hz) : 0.7 * (comb(p, d0, hz) + comb(p, d1, hz)); };
        const double loop = rate / (2.0 * (d0 + 1.0));
        double peak = 0.0, dip = 0.0;
        for (double share : {0.5, 1.0, 1.5, 2.0, 3.0, 4.0}) {
          const double hz = share * loop;
          std::vector<float> l = signals::sine(hz, rate, 8192, amplitude), r = l;
          rig.run(l, r);
          const double want = std::abs(expected(hz));
          for (const std::vector<float>* y : {&l, &r}) {
            const double measured = signals::goertzel(*y, hz, rate, 4096) / amplitude;
            EXPECT_NEAR(measured, want, 0.03 * want + 2e-3) << mode << " res " << res << " cut " << cut << " at " << hz;
          }
          const double measured = signals::goertzel(l, hz, rate, 4096) / amplitude;
          if (share == 1.0) peak = measured;
          if (share == 2.0) dip = measured;
        }
        if (mode == 0) {
          // The first peak and dip: gains of 1 / (1 - p) and 1 / (1 + p), less what the 6 kHz
          // low-pass takes from the feedback.
          EXPECT_GT(peak, 0.5 * (1.0 + p) / (1.0 - p) * dip) << res << " " << cut;
          EXPECT_LT(peak, (1.0 + p) / (1.0 - p) * dip) << res << " " << cut;
        }
      }
}

TEST(YAXFilter, ReducerNetworksFilterTheHeldInput)
{
  // Well below its hold rate a reducer passes a sine with the sinc loss of a sample-and-hold
  // (16 new samples every ceil(8 rate / f) samples); the section after it then shapes it as
  // measured for the other networks. Mode 1's second reducer holds what the first one holds.
  const double rate = 44100.0;
  const float amplitude = 0.004f;
  auto holdLoss = [&](double f, double hz) {
    const double holdRate = 16.0 * rate / std::ceil(16.0 / (2.0 * f / rate) - 1e-6);
    const double x = kPi * hz / holdRate;
    return std::sin(x) / x;
  };
  struct Net { int mode, type; float cut; double hz; } nets[] = {
      {0, 8, 0.6f, 300.0}, {0, 8, 0.6f, 1500.0}, {0, 8, 0.8f, 1000.0}, {0, 9, 0.6f, 1500.0}, {0, 9, 0.8f, 150.0},
      {1, 8, 0.5f, 60.0},  {1, 8, 1.0f, 40.0},   {1, 9, 0.5f, 60.0},  {1, 9, 1.0f, 40.0}};
  for (const Net& net : nets) {
    YaxRig rig;
    rig.select(net.mode, net.type);
    rig.fx.setParameter(1, 0.4f);
    rig.fx.setParameter(0, net.cut);
    rig.settle(64 * 40);
    std::vector<float> l = signals::sine(net.hz, rate, 16384, amplitude), r = l;
    rig.run(l, r);
    const cd zi = std::exp(cd(0.0, -2 * kPi * net.hz / rate));
    const std::vector<part::Coef> k = part::coefficients(net.mode, net.type, net.cut, 0.4f, static_cast<float>(rate));
    const SectionResponse a = yaxSection(k[0], zi);
    cd expected;
    if (net.mode == 0) {
      const double hold = holdLoss(part::cutoffHz(net.cut), net.hz);
      expected = hold * (net.type == 8 ? a.band : a.low);
    } else {
      const SectionResponse b = yaxSection(k[1], zi);
      const double first = holdLoss(part::formant(0, net.cut), net.hz);
      const double second = first * holdLoss(part::formant(1, net.cut), net.hz);
      expected = 0.7 * (net.type == 8 ? second * a.band + first * b.band : second * a.low + first * b.low);
    }
    const double measured = signals::goertzel(l, net.hz, rate, 8192) / amplitude;
    EXPECT_NEAR(measured, std::abs(expected), 0.03 * std::abs(expected) + 2e-3)
        << net.mode << "/" << net.type << " cut " << net.cut << " at " << net.hz;
  }
}

TEST(YAXFilter, ReducersHoldAtTwiceTheirFrequency)
{
  // The counter adds 2 f / rate per sample and restarts at 0 once it reaches 16, dropping the
  // excess: the held sample changes 16 times every ceil(8 rate / f) samples, just under 2 f per
  // second. Mode 0 follows the cutoff f, mode 1's first reducer the first formant and its second
  // the second formant.
  const double rate = 44100.0;
  struct Case { int mode, type; float cut; } cases[] = {
      {0, 8, 0.2f}, {0, 9, 0.5f}, {0, 8, 0.95f}, {1, 8, 0.3f}, {1, 9, 0.8f}};
  for (const Case& c : cases) {
    YaxRig rig;
    rig.select(c.mode, c.type);
    rig.fx.setParameter(0, c.cut);
    rig.settle(64 * 40);
    const double k = 0.87 * (c.cut + 0.13);
    const double hz[2] = {c.mode == 0 ? 16011.0 * k * k * k : rig.fx.formant1, rig.fx.formant2};
    OTYAXFilter::Reducer* reducers[2] = {c.mode == 0 ? &rig.fx.reducer0 : &rig.fx.reducer1, &rig.fx.reducer2};
    const int count = c.mode == 0 ? 1 : 2;
    // One second of noise, a sample at a time, counting the moments each reducer takes a new
    // sample; mode 0's reducer takes the input itself.
    std::vector<float> l = signals::noise(44100, 0.3, 21u), r = signals::noise(44100, 0.3, 22u);
    int changes[2] = {0, 0};
    int last[2] = {reducers[0]->last[0], reducers[1]->last[0]};
    for (std::size_t i = 0; i < l.size(); ++i) {
      const float input = l[i];
      rig.bench.process(l.data() + i, r.data() + i, 1);
      for (int j = 0; j < count; ++j) {
        if (reducers[j]->last[0] == last[j]) continue;
        last[j] = reducers[j]->last[0];
        ++changes[j];
        if (c.mode == 0) {
          ASSERT_EQ(reducers[0]->held[0], input) << i;
        }
      }
    }
    for (int j = 0; j < count; ++j) {
      const double perCycle = std::ceil(16.0 / (2.0 * hz[j] / rate) - 1e-6);
      const double expected = 16.0 * rate / perCycle;
      EXPECT_NEAR(changes[j], expected, 20.0) << c.mode << "/" << c.type << " cut " << c.cut << " reducer " << j;
      EXPECT_LT(changes[j], 2.0 * hz[j] + 1.0) << c.mode << "/" << c.type << " cut " << c.cut << " reducer " << j;
    }
  }
}

}  // namespace

TEST(YAXFilter, FormantCombsSitAtHalfAPeriodOfTheListedFormants)
{
  // Mode 1's comb at cut 3/8 reads the fourth entry of each formant list: F1 = 1000 Hz and
  // F2 = 1400 Hz, so its two delays are 500 / F ms. On the steep flanks of the high odd harmonics
  // a hundredth of a sample of delay moves the level by a few per cent; the output low-pass's
  // prewarping series moves it by half a per cent when its cubic term is off by a tenth.
  const double rate = 44100.0;
  const float amplitude = 0.002f;
  const double F1 = 1000.0, F2 = 1400.0;
  const double d1 = 500.0 / F1 * rate / 1000.0, d2 = 500.0 / F2 * rate / 1000.0;
  YaxRig rig;
  rig.select(1, 6);
  rig.fx.setParameter(1, 0.95f);
  rig.fx.setParameter(0, 0.375f);
  rig.settle(64 * 40);
  const double loop = rate / (2.0 * (d1 + 1.0));
  for (double hz : {11.0 * loop * 0.998, 15.0 * loop * 1.002}) {
    std::vector<float> l = signals::sine(hz, rate, 8192, amplitude), r = l;
    rig.run(l, r);
    const double p = std::pow(0.95, 0.84);
    const double want = std::abs(0.7 * (comb(p, d1, hz) + comb(p, d2, hz)));
    const double measured = signals::goertzel(l, hz, rate, 4096) / amplitude;
    EXPECT_NEAR(measured, want, 0.003 * want) << hz;
  }
}
