// The YAX grid lookup on its boundaries and the classic morphing filter: its three chains at the
// morph's ends, its mix, and its response measured on sines against sections designed in the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTYAXClassic.h"
#include "support/LegacyBench.h"
#include "support/FilterGrids.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;
using signals::kPi;

TEST(YAXGrid, BoundariesOfColumnsAndRows)
{
  const float* F = getFilterTable1();
  const float* D = getFilterTable2();
  const otyax::Row row0 = otyax::row(0.0f);
  EXPECT_EQ(otyax::lookup(F, otyax::column(0.0f), row0), 0.0f);
  EXPECT_EQ(otyax::lookup(D, otyax::column(0.0f), row0), 2.0f);
  EXPECT_FLOAT_EQ(otyax::lookup(F, otyax::column(1.0f), row0), 0.28179f);
  // 1.4 extends column 0's segment past column 1.
  EXPECT_FLOAT_EQ(otyax::lookup(F, otyax::column(1.4f), row0), 1.4f * 0.28179f);
  struct ColumnCase { float x; int index; float fraction; } columns[] = {
      {0.0f, 0, 0.0f}, {1.4f, 0, 1.4f}, {1.5f, 1, 0.5f}, {9.7f, 9, 0.7f}, {10.5f, 10, 0.0f}, {55.0f, 10, 0.0f}};
  for (const ColumnCase& c : columns) {
    const otyax::Column col = otyax::column(c.x);
    EXPECT_EQ(col.index, c.index) << c.x;
    EXPECT_FLOAT_EQ(col.fraction, c.fraction) << c.x;
  }
  // Column 10 holds 1 in every row.
  for (int r = 0; r < 11; r += 5) EXPECT_EQ(otyax::lookup(F, otyax::column(10.5f), otyax::row(static_cast<float>(r))), 1.0f);
  EXPECT_EQ(otyax::lookup(F, otyax::column(12.0f), otyax::row(0.9f)), 1.0f);
  struct RowCase { float y; int index; float fraction; } rows[] = {{9.4f, 8, 1.4f}, {9.8f, 9, 0.8f}, {0.3f, 0, 0.3f}, {1.55f, 1, 0.55f}};
  for (const RowCase& c : rows) {
    const otyax::Row r = otyax::row(c.y);
    EXPECT_EQ(r.index, c.index) << c.y;
    EXPECT_NEAR(r.fraction, c.fraction, 1e-6f) << c.y;
  }
  // The top corner is read inside the grid.
  EXPECT_TRUE(std::isfinite(otyax::lookup(D, otyax::column(10.5f), otyax::row(9.8f))));
  EXPECT_EQ(otyax::shapeResonance(1.0f), 1.0f);
  EXPECT_EQ(otyax::shapeResonance(NAN), 0.0f);
  EXPECT_EQ(otyax::shapeResonance(-2.0f), 0.0f);
  EXPECT_FLOAT_EQ(otyax::shapeResonance(0.5f), static_cast<float>(std::pow(0.5, 0.8399999737739563)));

  otyax::Section s;
  for (float u : {0.5f, -0.25f, 1.0f}) {
    s.step(u, 0.0f, 2.0f);
    EXPECT_EQ(s.high, u);
    EXPECT_EQ(s.low, 0.0f);
    EXPECT_EQ(s.band, 0.0f);
  }
}

struct ClassicRig {
  LegacyBench bench;
  OTYAXClassic& fx = static_cast<OTYAXClassic&>(bench.create(*legacy::find("OTYAXClassic")));
  void run(std::vector<float>& left, std::vector<float>& right) { bench.process(left, right); }
};

std::vector<float> tone(double hz, double rate, float amplitude, int n)
{
  return signals::sine(hz, rate, static_cast<std::size_t>(n), amplitude);
}

// Amplitude of the hz component over the second half of y.
double levelAt(const std::vector<float>& y, double hz, double rate)
{
  return signals::goertzel(y, hz, rate, y.size() / 2);
}

// Low, band and high outputs of a section at z^-1 = zi.
struct ClassicSection { cd low, band, high; };
ClassicSection classicSection(double F, double D, cd zi)
{
  const cd q = 1.0 / (1.0 - zi);
  const cd a = F * zi * q;
  const cd high = 1.0 / (1.0 + D * a + F * q * a);
  return {F * q * a * high, a * high, high};
}

// F and D of the classic filter's sections for "f" v and "res" r: 20000 v^3 Hz on the column
// axis (20 columns to the sample rate), r^0.84 times the row scale 9.4 on the row axis.
filter_grids::Coefficients classicCoefficients(double v, double r, double rate)
{
  return filter_grids::read(20.0 * 20000.0 * v * v * v / rate, 9.4 * std::pow(r, 0.84));
}

// Chain responses 0 low-pass (its first section damped at 0.45), 1 band-pass, 2 high-pass.
cd classicChainResponse(filter_grids::Coefficients k, int chain, double hz, double rate)
{
  const cd zi = std::exp(cd(0.0, -2 * kPi * hz / rate));
  const ClassicSection s = classicSection(k.f, k.d, zi);
  if (chain == 0) return classicSection(k.f, 0.45, zi).low * s.low;
  if (chain == 1) return s.band * s.band;
  return s.high * s.high;
}

TEST(YAXClassic, FreshEngineAndItsNames)
{
  ClassicRig rig;
  EXPECT_STREQ(rig.fx.name, "yaxclassic");
  const char* names[] = {"f", "typ10", "res"};
  for (unsigned int i = 0; i < 3; ++i) {
    EXPECT_STREQ(rig.fx.getParameterName(i), names[i]);
    EXPECT_EQ(rig.fx.getDefaultValue(static_cast<int>(i)), 1.0f);
    EXPECT_EQ(rig.fx.values[i], 1.0f);
  }
  EXPECT_EQ(rig.fx.frequencyHz, 20000.0f);
  char text[32] = "keep";
  rig.fx.getParameterValueString(0, 0.3f, text);
  EXPECT_STREQ(text, "keep");
  rig.fx.setParameter(3, 0.2f);  // beyond the count: ignored
  EXPECT_EQ(rig.fx.morphTarget, 2.0f);
}

TEST(YAXClassic, MorphEndsGiveEachChainAlone)
{
  struct Case { float typ; float weights[3]; } cases[] = {
      {0.0f, {1, 0, 0}}, {0.25f, {0.5f, 0.5f, 0}}, {0.5f, {0, 1, 0}}, {0.75f, {0, 0.5f, 0.5f}}, {1.0f, {0, 0, 1}},
      // Morph 0.8 and 1.8: past three quarters of a step the upper neighbour is still the next chain.
      {0.4f, {0.2f, 0.8f, 0}}, {0.9f, {0, 0.2f, 0.8f}}};
  for (const Case& c : cases) {
    ClassicRig rig;
    rig.fx.setParameter(0, 0.5f);
    rig.fx.setParameter(2, 0.6f);
    rig.fx.setParameter(1, c.typ);
    std::vector<float> left = tone(700, 44100, 0.3f, 256), right = tone(1900, 44100, 0.3f, 256);
    rig.run(left, right);  // morph and mix settle within the first ticks
    // Feed a twin set of sections the same input from here on.
    OTYAXClassic::Channel twin = rig.fx.channels[0];
    std::vector<float> in = tone(300, 44100, 0.4f, 512), r2 = in;
    std::vector<float> out = in;
    rig.run(out, r2);
    for (std::size_t i = 0; i < in.size(); ++i) {
      const float u = in[i];
      twin.lp1.step(u, rig.fx.F, 0.45f);
      twin.lp2.step(twin.lp1.low, rig.fx.F, rig.fx.D);
      twin.bp1.step(u, rig.fx.F, rig.fx.D);
      twin.bp2.step(twin.bp1.band, rig.fx.F, rig.fx.D);
      twin.hp1.step(u, rig.fx.F, rig.fx.D);
      twin.hp2.step(twin.hp1.high, rig.fx.F, rig.fx.D);
      const float expected = c.weights[0] * twin.lp2.low + c.weights[1] * twin.bp2.band + c.weights[2] * twin.hp2.high;
      ASSERT_NEAR(out[i], expected, 1e-5f * (1.0f + std::fabs(expected))) << c.typ << " sample " << i;
    }
  }
}

TEST(YAXClassic, ZeroFrequencyPassesOnlyTheHighPass)
{
  for (float typ : {0.0f, 0.5f, 1.0f}) {
    ClassicRig rig;
    rig.fx.setParameter(0, 0.0f);
    rig.fx.setParameter(1, typ);
    std::vector<float> left(512, 0.0f), right(512, 0.0f);
    rig.run(left, right);
    EXPECT_EQ(rig.fx.F, 0.0f);
    std::vector<float> in = tone(440, 44100, 0.5f, 256), l = in, r = in;
    rig.run(l, r);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(l[i], typ == 1.0f ? in[i] : 0.0f) << typ;
  }
}

TEST(YAXClassic, MixReturnsToTheDryInputAfterOneControlPeriod)
{
  ClassicRig rig;
  rig.fx.setParameter(0, 0.3f);
  std::vector<float> warm = tone(440, 44100, 0.5f, 640), warmR = warm;
  rig.run(warm, warmR);
  rig.fx.setdrywet(0.0f);
  std::vector<float> fade = tone(440, 44100, 0.5f, 64), fadeR = fade;
  rig.run(fade, fadeR);
  std::vector<float> in = tone(440, 44100, 0.5f, 256), l = in, r = in;
  rig.run(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
  std::vector<float> nothing = in;
  rig.fx.blockprocess(nothing.data(), nothing.data(), 0);
  rig.fx.blockprocess(nothing.data(), nothing.data(), -4);
  EXPECT_EQ(nothing, in);
}

TEST(YAXClassic, HalfMixIsTheMeanOfDryAndWet)
{
  // The chains do not depend on the mix: a twin at full mix gives the wet signal of the same input.
  for (float mix : {0.5f, 0.2f}) {
    ClassicRig half, wet;
    for (ClassicRig* rig : {&half, &wet}) {
      rig->fx.setParameter(0, 0.45f);
      rig->fx.setParameter(1, 0.3f);
    }
    half.fx.setdrywet(mix);
    std::vector<float> in = tone(523, 44100, 0.4f, 1024), hl = in, hr = in, wl = in, wr = in;
    half.run(hl, hr);
    wet.run(wl, wr);
    for (std::size_t i = 128; i < in.size(); ++i)
      ASSERT_NEAR(hl[i], in[i] + mix * (wl[i] - in[i]), 1e-6f) << mix << " sample " << i;
  }
}

TEST(YAXClassic, ResonantOutputIsNotLimited)
{
  ClassicRig rig;
  rig.fx.setParameter(0, 0.3f);
  rig.fx.setParameter(1, 0.0f);
  rig.fx.setParameter(2, 1.0f);
  std::vector<float> l(2048, 0.9f), r = l;  // a step into the resonant low-pass overshoots
  rig.run(l, r);
  EXPECT_GT(signals::peak(l), 1.0);
  EXPECT_TRUE(signals::allFinite(l));
}

TEST(YAXClassic, FrequencyAppliesAtOnceAndDampingAtTheNextTick)
{
  ClassicRig rig;
  rig.fx.setParameter(2, 0.7f);
  rig.fx.setParameter(0, 0.2f);
  rig.fx.clock();
  const float F0 = rig.fx.F, D0 = rig.fx.D;
  rig.fx.setParameter(0, 0.6f);
  EXPECT_GT(rig.fx.F, F0);
  EXPECT_EQ(rig.fx.D, D0);
  rig.fx.clock();
  EXPECT_NE(rig.fx.D, D0);
}

TEST(YAXClassic, MeasuredResponsesMatchTheSectionCoefficients)
{
  const double rate = 44100.0;
  for (float f : {0.3f, 0.5f, 0.7f}) {
    for (int chain = 0; chain < 3; ++chain) {
      for (double hz : {100.0, 500.0, 1500.0, 3000.0, 8000.0}) {
        ClassicRig rig;
        rig.fx.setParameter(0, f);
        rig.fx.setParameter(1, 0.5f * static_cast<float>(chain));
        rig.fx.setParameter(2, 0.5f);
        std::vector<float> settle(256, 0.0f), settleR(256, 0.0f);
        rig.run(settle, settleR);
        std::vector<float> l = tone(hz, rate, 0.1f, 8192), r = l;
        rig.run(l, r);
        const double expected = std::abs(classicChainResponse(classicCoefficients(f, 0.5, rate), chain, hz, rate));
        EXPECT_NEAR(levelAt(l, hz, rate) / 0.1, expected, 0.02 * expected + 2e-4)
            << "f " << f << " chain " << chain << " at " << hz;
      }
    }
  }
}

// Noise through the classic filter handed blocks of the given size; the left output.
std::vector<float> renderInBlocksOf(int subBlock)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTYAXClassic"), 1.0f);
  bench.setSubBlock(subBlock);
  std::vector<float> l = signals::noise(8820, 0.5, 13u), r = l;
  bench.process(l, r);
  return l;
}

// The filter sounds the same whatever blocks the host hands it, one sample at a time included.
TEST(YAXClassic, OneSampleBlocksSoundLikeWholeTicks)
{
  const std::vector<float> whole = renderInBlocksOf(64);
  const std::vector<float> single = renderInBlocksOf(1);
  ASSERT_EQ(whole.size(), single.size());
  EXPECT_GT(signals::rms(whole, 4410), 0.01);
  EXPECT_LT(signals::largestDifference(whole, single), 1e-6);
}

}  // namespace
