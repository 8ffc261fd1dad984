// The YAX multi-type filter: its parameter mapping and control tick on the stated values, its
// fresh output stage, its comb buffers across rate changes, and responses measured on sines
// against the responses of the sections the tick set up.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTYAXFilter.h"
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
  struct Case { float s, out; } cases[] = {{2.0f, 1.0f}, {3.0f, 1.0f}, {1.0f, 0.75f}, {-0.5f, -0.4375f}, {-9.0f, -1.0f}, {0.0f, 0.0f}};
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
      }
}

struct SectionResponse { cd low, band, high; };
SectionResponse yaxSection(const OTYAXFilter::Coef& k, cd zi)
{
  const double F = k.F, D = k.D;
  const cd q = 1.0 / (1.0 - zi);
  const cd a = F * zi * q;
  const cd high = 1.0 / (1.0 + D * a + F * q * a);
  return {F * q * a * high, a * high, high};
}

// Wet responses of the networks without reducers or combs.
cd network(const OTYAXFilter& fx, int mode, int type, double hz, double rate)
{
  const cd zi = std::exp(cd(0.0, -2 * kPi * hz / rate));
  const auto* k = fx.coef[mode][type];
  if (mode == 0) {
    const double g = fx.gainCurrent;
    switch (type) {
      case 0: return g * yaxSection(k[0], zi).high;
      case 1: return g * yaxSection(k[0], zi).high * yaxSection(k[1], zi).high;
      case 2: return g * yaxSection(k[0], zi).band;
      case 3: return g * yaxSection(k[0], zi).band * yaxSection(k[1], zi).band;
      case 4: return yaxSection(k[0], zi).low;
      case 5: return yaxSection(k[0], zi).low * yaxSection(k[1], zi).low;
      default: return yaxSection(k[0], zi).high + yaxSection(k[1], zi).low;
    }
  }
  switch (type) {
    case 0: return 0.7 * (yaxSection(k[0], zi).high + yaxSection(k[1], zi).high);
    case 2: return 0.7 * (yaxSection(k[0], zi).band + yaxSection(k[1], zi).band);
    case 5: return 0.7 * (yaxSection(k[0], zi).low * yaxSection(k[1], zi).low + yaxSection(k[2], zi).low * yaxSection(k[3], zi).low);
    default:
      return 0.7 * (yaxSection(k[0], zi).high + yaxSection(k[1], zi).low + yaxSection(k[2], zi).high + yaxSection(k[3], zi).low);
  }
}

TEST(YAXFilter, MeasuredResponsesMatchTheSections)
{
  const double rate = 44100.0;
  const float amplitude = 0.004f;  // low enough that the saturation stays within 0.5 %
  struct Net { int mode, type; } nets[] = {{0, 1}, {0, 2}, {0, 4}, {0, 5}, {0, 7}, {1, 0}, {1, 5}, {1, 7}};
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
        const double expected = std::abs(network(rig.fx, net.mode, net.type, hz, rate));
        const double measured = signals::goertzel(l, hz, rate, 4096) / amplitude;
        EXPECT_NEAR(measured, expected, 0.02 * expected + 2e-3)
            << net.mode << "/" << net.type << " cut " << cut << " at " << hz;
      }
}

}  // namespace
