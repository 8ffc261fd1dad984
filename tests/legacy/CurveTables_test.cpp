// The shared control and table blocks on their stated examples.

#include <gtest/gtest.h>

#include <cmath>

#include "OTLib/base/OTWaveTables.h"
#include "OTLib/legacy/OTCurveTables.h"

namespace {
// The tables are named bare in this file only: the files batched with it share its anonymous
// namespace.
namespace curve_tables {

using namespace otcurve;

TEST(TickRamp, SnapsOnlyStepsStrictlyInsideEpsilon)
{
  float current = 0.25f, step = 9.0f;
  tickRamp(current, step, 0.25f, 1.0f / 64.0f);
  EXPECT_EQ(step, 0.0f);
  EXPECT_EQ(current, 0.25f);

  current = 0.0f;
  tickRamp(current, step, 1e-7f, 1.0f);  // a step of exactly 1e-7 stays a step
  EXPECT_EQ(step, 1e-7f);
  EXPECT_EQ(current, 0.0f);
  tickRamp(current, step, -1e-7f, 1.0f);
  EXPECT_EQ(step, -1e-7f);

  tickRamp(current, step, 0.5e-7f, 1.0f);  // smaller: snapped to the target
  EXPECT_EQ(step, 0.0f);
  EXPECT_EQ(current, 0.5e-7f);

  current = 0.0f;
  tickRamp(current, step, 1e-9f, 1.0f, 1e-10f);  // an engine's own epsilon
  EXPECT_EQ(step, 1e-9f);
}

TEST(TickRamp, SampleRampReachesTheTargetAfterOnePeriod)
{
  float current = 0.0f, step = 0.0f;
  tickRamp(current, step, 1.0f, 1.0f / 64.0f);
  for (int i = 0; i < 64; ++i) sampleRamp(current, step);
  EXPECT_NEAR(current, 1.0f, 1e-6f);
  tickRamp(current, step, 1.0f, 1.0f / 64.0f);
  EXPECT_EQ(current, 1.0f);
  EXPECT_EQ(step, 0.0f);
}

TEST(TimedGlide, RetargetsFromWhereItIsAndIgnoresTheSameTarget)
{
  const float ticksPerMs = 44100.0f / 64.0f * 0.001f;
  Glide g;
  g.retarget(1.0f, 16.0f, ticksPerMs);
  const float fullTicks = 16.0f * ticksPerMs;
  EXPECT_FLOAT_EQ(g.remaining, fullTicks);
  for (int i = 0; i < 5; ++i) g.tick();
  const float midway = g.current;
  EXPECT_GT(midway, 0.0f);
  EXPECT_LT(midway, 1.0f);

  g.retarget(1.0f, 16.0f, ticksPerMs);  // same target: no restart
  EXPECT_FLOAT_EQ(g.remaining, fullTicks - 5.0f);

  g.retarget(-1.0f, 16.0f, ticksPerMs);  // new target: full tick count from the current value
  EXPECT_FLOAT_EQ(g.remaining, fullTicks);
  EXPECT_FLOAT_EQ(g.step, (midway + 1.0f) / fullTicks);
  for (int i = 0; i < 20; ++i) g.tick();
  EXPECT_EQ(g.current, -1.0f);  // lands exactly
  EXPECT_EQ(g.step, 0.0f);
}

TEST(WavetableLfo, PhaseOneStaysAndReadsTheFirstPoint)
{
  float phase = 1.0f;
  EXPECT_EQ(wavetableLfo(phase, 0.0f, 1.0f / 44100.0f, 1), audiotable[1][0]);
  EXPECT_EQ(phase, 1.0f);

  phase = 0.25f;  // a quarter cycle reads entry 256 exactly
  EXPECT_EQ(wavetableLfo(phase, 0.0f, 0.0f, 3), audiotable[3][256]);
  phase = 0.1f;  // between entries 102 and 103
  const float between = wavetableLfo(phase, 0.0f, 0.0f, 1);
  EXPECT_NEAR(between, audiotable[1][102] + (102.4f - 102.0f) * audiotablestep[1][102], 1e-6f);

  phase = 0.9f;  // a step of 2.3 cycles wraps twice
  wavetableLfo(phase, 2.3f, 1.0f, 1);
  EXPECT_NEAR(phase, 0.2f, 1e-6f);

  phase = 0.9f;  // wraps once past 1
  const float v = wavetableLfo(phase, 5.0f, 0.04f, 1);
  EXPECT_NEAR(phase, 0.1f, 1e-6f);
  EXPECT_NEAR(v, std::sin(2.0 * M_PI * phase), 0.01);
}

TEST(DelayLineReads, ZeroDelayReturnsTheSampleJustWritten)
{
  float line[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const int w = 5;
  line[w] = 42.0f;
  EXPECT_EQ(readWrapped(line, 8, w, 0.0f), 42.0f);
  EXPECT_EQ(readMinusOne(line, 8, w, 0.0f), 42.0f);
  EXPECT_EQ(readSplit(line, 8, w, 0.0f), 42.0f);

  // A delay of 1.5: halfway between the samples one and two steps back, in every form.
  EXPECT_FLOAT_EQ(readWrapped(line, 8, w, 1.5f), 3.5f);
  EXPECT_FLOAT_EQ(readSplit(line, 8, w, 1.5f), 3.5f);
  // Wrapping below index 0.
  EXPECT_FLOAT_EQ(readWrapped(line, 8, 1, 2.0f), 7.0f);
  EXPECT_FLOAT_EQ(readSplit(line, 8, 1, 1.25f), 0.75f * 0.0f + 0.25f * 7.0f);
  EXPECT_FLOAT_EQ(readSplit(line, 8, 0, 0.5f), 0.5f * 0.0f + 0.5f * 7.0f);
  EXPECT_FLOAT_EQ(readSplit(line, 8, 1, 2.5f), 0.5f * 7.0f + 0.5f * 6.0f);  // a = -1: both ends wrap
  // Variant M keeps a position in (-1, 0): it reads points 0 and 1 with a negative fraction.
  EXPECT_FLOAT_EQ(readMinusOne(line, 8, 0, 0.5f), 0.0f + (-0.5f) * (1.0f - 0.0f));
  EXPECT_FLOAT_EQ(readMinusOne(line, 8, 0, 1.0f), 7.0f);

  int write = 7;
  lineAdvance(8, write);
  EXPECT_EQ(write, 0);
}

TEST(SelectorCrossfade, ZeroHalfAndOne)
{
  float dry = 2.0f, wet = 6.0f;
  Selector s;
  s.list[0] = &dry;
  s.list[1] = &wet;
  s.list[2] = &wet;
  s.set(0.0f, 1e-6f);
  EXPECT_EQ(s.value(), 2.0f);
  s.set(0.5f, 1e-6f);
  EXPECT_EQ(s.value(), 4.0f);
  s.set(1.0f, 1e-7f);
  EXPECT_EQ(s.value(), 6.0f);
  wet = 8.0f;  // pointed-to values are read at every evaluation
  EXPECT_EQ(s.value(), 8.0f);
}

TEST(CurveGrids, LayoutSlopesAndQuotedRows)
{
  for (const GridPoint* g : {stextedit169table, sftable202table, sftable251table, sftable285table}) {
    for (int k = 0; k < 120; ++k) EXPECT_NEAR(g[k].slope, g[k + 1].value - g[k].value, 1e-5f) << k;
    EXPECT_EQ(g[120].slope, 0.0f);
    EXPECT_EQ(g[121].value, 0.0f);
    EXPECT_EQ(g[121].slope, 0.0f);
  }
  const float row10[11] = {0, 0.3124f, 0.6171f, 0.9066f, 1.1738f, 1.4122f, 1.6159f, 1.7801f, 1.9006f, 1.9016f, 1.9016f};
  for (int c = 0; c < 11; ++c) EXPECT_NEAR(stextedit169table[110 + c].value, row10[c], 1e-4f);
  EXPECT_NEAR(sftable202table[0].value, 3.7269f, 1e-4f);
  EXPECT_NEAR(sftable202table[110].value, 0.0017f, 1e-5f);
  EXPECT_NEAR(sftable202table[120].value, 0.0005f, 1e-5f);
  for (int c = 0; c < 10; ++c)
    EXPECT_NEAR(sftable251table[110 + c].value, 2.0 * std::sin(M_PI * c / 20.0), 1e-4) << c;
  EXPECT_EQ(sftable285table[0].value, 2.0f);
}

TEST(CurveGrids, CornerCellAndRowReads)
{
  const GridPoint* g = sftable251table;
  EXPECT_EQ(gridRead(g, 0.0f, 0.0f), g[0].value);
  EXPECT_EQ(gridRowRead(g, 0.0f), g[0].value);
  EXPECT_NEAR(gridRowRead(g, 0.0408f), g[0].value * 0.9592f + g[1].value * 0.0408f, 1e-6f);
  // (4.9, 5): a_x = 4, a_y = 4, w_x = 0.9, w_y = 1: only points 59 and 60 count.
  EXPECT_NEAR(gridRead(g, 4.9f, 5.0f), 0.1f * g[59].value + 0.9f * g[60].value, 1e-6f);
  // From u = 0.5 on the weight runs from 0.5 to 1.5 over a cell: u = 1.2 extrapolates past
  // point 1 (a = 0, w = 1.2), u = 2.7 reads points 2 and 3 (a = 2, w = 0.7).
  EXPECT_NEAR(gridRowRead(g, 1.2f), -0.2f * g[0].value + 1.2f * g[1].value, 1e-5f);
  EXPECT_NEAR(gridRowRead(g, 2.7f), 0.3f * g[2].value + 0.7f * g[3].value, 1e-5f);
  // In the last row the points below are held at point 120: (3, 10.6) has a_x = 2, w_x = 1,
  // a_y = 10, w_y = 0.6, so point 113 weighs 0.4 and point 120 0.6.
  EXPECT_NEAR(gridRead(g, 3.0f, 10.6f), 0.4f * g[113].value + 0.6f * g[120].value, 1e-5f);
  // Inside a cell the fractional point reads along the stored slope.
  EXPECT_NEAR(gridPoint(g, 12.25f), g[12].value + 0.25f * (g[13].value - g[12].value), 1e-6f);
}

}  // namespace curve_tables
}  // namespace
