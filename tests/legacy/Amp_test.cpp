// The level, pan and gate amp: the level ramp landing on its target after one tick and staying
// there, the pan law at both ends and the centre, the gate follower crossing its threshold after
// the expected number of "Gate" calls, the envelope's opening and closing, and the value texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/legacy/OTAmp.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

// One block of a constant 1.0 on both channels; returns the output pair of its last sample.
std::pair<float, float> ones(OTAmp& amp, int n)
{
  std::vector<float> l(n, 1.0f), r(n, 1.0f);
  amp.blockprocess(l.data(), r.data(), n);
  return {l.back(), r.back()};
}

}  // namespace

TEST(OTAmp, NamesAndDryUntilAmpIsSet)
{
  LegacyBench bench;
  OTAmp amp(0, bench.info());
  EXPECT_STREQ(amp.name, "Amp");
  EXPECT_STREQ(amp.getParameterName(0u), "Amp");
  EXPECT_STREQ(amp.getParameterName(1u), "Pan");
  EXPECT_STREQ(amp.getParameterName(2u), "Gate");
  EXPECT_TRUE(amp.getBipolarDisplay(1));
  EXPECT_FALSE(amp.getBipolarDisplay(0));
  amp.setdrywet(0.5f);
  amp.clock();
  const std::vector<float> in = signals::sine(440.0, 44100.0, 256, 0.5);
  std::vector<float> l = in, r = in;
  amp.blockprocess(l.data(), r.data(), 256);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(l[i], in[i] * amp.drygain);
  l = in;
  amp.blockprocess(l.data(), r.data(), 0);
  EXPECT_EQ(l, in);
}

TEST(OTAmp, LevelReachesItsTargetAfterOneTickAndStays)
{
  for (int rate : {64, 200}) {
    LegacyBench::Options o;
    o.controlRate = rate;
    LegacyBench bench(o);
    OTAmp amp(0, bench.info());
    amp.setdrywet(1.0f);  // dry gain 0: the output is the wet part alone
    amp.clock();
    amp.setParameter(OTAmp::kAmp, 0.5f);
    ones(amp, rate);
    EXPECT_EQ(amp.level, 0.5f) << rate;
    // With no further "Amp" call the level holds: level 0.5 at pan 0.5 gives the wet gain.
    const auto out = ones(amp, 10 * rate);
    EXPECT_EQ(amp.level, 0.5f);
    EXPECT_NEAR(out.first, 1.0f, 1e-5f);
    EXPECT_NEAR(out.second, 1.0f, 1e-5f);
    // An owner that re-sends the same value every tick hears the same.
    for (int t = 0; t < 5; ++t) {
      amp.setParameter(OTAmp::kAmp, 0.5f);
      ones(amp, rate);
    }
    EXPECT_EQ(amp.level, 0.5f);
  }
  // Only an "Amp" below 0.00001 from a level below 0.0001 drops to silence at once; otherwise the
  // level ramps over the next tick.
  struct Snap {
    float from, to;
    bool silentAtOnce;
  };
  for (const Snap& s : {Snap{0.00005f, 0.0f, true}, Snap{0.00005f, 0.00001f, false}, Snap{0.0001f, 0.0f, false}}) {
    LegacyBench bench;
    OTAmp amp(0, bench.info());
    amp.setdrywet(1.0f);
    amp.clock();
    amp.setParameter(OTAmp::kAmp, s.from);
    ones(amp, 64);
    ASSERT_EQ(amp.level, s.from);
    amp.setParameter(OTAmp::kAmp, s.to);
    std::vector<float> l(8, 1.0f), r = l;
    amp.blockprocess(l.data(), r.data(), 8);
    EXPECT_EQ(signals::peak(l) == 0.0, s.silentAtOnce) << s.from << " to " << s.to;
  }
}

TEST(OTAmp, PanLawAtBothEndsAndTheCentre)
{
  LegacyBench bench;
  OTAmp amp(0, bench.info());
  amp.setdrywet(1.0f);
  amp.clock();
  EXPECT_NEAR(amp.leftGain, 2.0f, 1e-5f);
  EXPECT_NEAR(amp.rightGain, 2.0f, 1e-5f);
  amp.setParameter(OTAmp::kPan, 1.0f);
  EXPECT_NEAR(amp.pan, 0.75f, 1e-7f);
  for (int i = 0; i < 40; ++i) amp.setParameter(OTAmp::kPan, 1.0f);
  amp.clock();
  // Pan 1 gives the left channel the gain (its text reads "R").
  EXPECT_NEAR(amp.leftGain, 2.828426f, 1e-4f);
  EXPECT_NEAR(amp.rightGain, 0.0f, 1e-3f);
  for (int i = 0; i < 40; ++i) amp.setParameter(OTAmp::kPan, 0.0f);
  amp.clock();
  EXPECT_NEAR(amp.leftGain, 0.0f, 1e-3f);
  EXPECT_NEAR(amp.rightGain, 2.828426f, 1e-4f);
  // Equal power: the two gains' squares add to 8 at any position.
  amp.setParameter(OTAmp::kPan, 0.3f);
  amp.clock();
  EXPECT_NEAR(amp.leftGain * amp.leftGain + amp.rightGain * amp.rightGain, 8.0f, 1e-3f);
}

TEST(OTAmp, GateClosesAfterTheFollowerFallsBelowItsThreshold)
{
  LegacyBench bench;
  OTAmp amp(0, bench.info());
  // Gate 0: the threshold is almost 0 and the follower never falls below it.
  for (int i = 0; i < 100; ++i) {
    amp.setParameter(OTAmp::kGate, 0.0f);
    ASSERT_EQ(amp.gateOpen, 1) << i;
  }
  amp.reset();
  // Gate 0.2 (threshold 0.032): the follower falls from 1.0 toward 1/95 and crosses at call 19.
  int closedAt = -1;
  for (int call = 1; call <= 40 && closedAt < 0; ++call) {
    amp.setParameter(OTAmp::kGate, 0.2f);
    if (amp.gateOpen == 0) closedAt = call;
  }
  EXPECT_EQ(closedAt, 19);
  EXPECT_FLOAT_EQ(amp.gateEnvelope, 0.999999f);
  // Closing: repeated squaring takes the envelope to about 1 % in 22 samples and near 0 soon after.
  amp.level = 1.0f;
  ones(amp, 22);
  EXPECT_LT(amp.gateEnvelope, 0.02f);
  ones(amp, 4);
  EXPECT_LT(amp.gateEnvelope, 1e-9f);
  // A reading above the threshold opens at once; the envelope rises in steps of 0.05 and holds 1.
  float reading = 95.0f;
  OTAmp fed(0, reading, bench.info());
  fed.gateEnvelope = 0.0f;
  fed.gateOpen = 0;
  fed.setParameter(OTAmp::kGate, 0.5f);
  EXPECT_EQ(fed.gateOpen, 1);
  EXPECT_FLOAT_EQ(fed.gateEnvelope, 0.005f);
  fed.level = 1.0f;
  ones(fed, 20);
  EXPECT_NEAR(fed.gateEnvelope, 1.005f, 1e-4f);
  for (int n = 0; n < 4; ++n) {
    ones(fed, 1);
    EXPECT_EQ(fed.gateEnvelope, 1.0f);
  }
}

TEST(OTAmp, GateComparesTheLevelOverNinetyFiveWithItsThreshold)
{
  // Gate 0.5 puts the threshold at 0.2: a level of 19 is the edge, a half percent either side
  // decides whether the sine comes through once the follower has settled.
  struct Case {
    float level;
    bool heard;
  } const cases[] = {{19.0f * 1.005f, true}, {19.0f * 0.995f, false}};
  LegacyBench bench;
  for (const Case& c : cases) {
    float level = c.level;
    OTAmp amp(0, level, bench.info());
    amp.setdrywet(1.0f);
    std::vector<float> l, r;
    for (int tick = 0; tick < 200; ++tick) {
      amp.setParameter(OTAmp::kAmp, 0.5f);
      amp.setParameter(OTAmp::kGate, 0.5f);
      amp.clock();
      l = signals::sine(441.0, 44100.0, 64, 0.5);
      r = l;
      amp.blockprocess(l.data(), r.data(), 64);
    }
    EXPECT_EQ(signals::peak(l) > 0.4f, c.heard) << c.level;
    EXPECT_LT(signals::peak(l), 0.51f) << c.level;
  }
}

// A level that lifts the follower just over the threshold for one "Gate" call opens the gate;
// though the follower falls back below at the next call, the gate stays open for four more calls
// (ticks), then closes by repeated squaring. A follower that stays above for a second call ends
// the hold: the gate closes at the first call below.
TEST(OTAmp, AGateThatOpensHoldsForFourCallsAfterTheLevelFalls)
{
  LegacyBench bench;
  float source = 0.0f;
  OTAmp amp(0, source, bench.info());
  amp.setdrywet(1.0f);
  // Gate 0.5: threshold 0.2. After 20 silent calls the follower is 0.811516^20 = 0.0153; one call
  // reading 104.5 / 95 = 1.1 lifts it to 0.0153 x 0.811516 + 1.1 x 0.188484 = 0.2198, the next
  // silent one drops it to 0.178.
  std::vector<double> tickPeak;
  // At call 40 the follower, 0.2198 x 0.811516^19 = 0.0041 before, reads 137 / 95: 0.2751, then
  // 0.2233 (still above) and 0.1812.
  for (int tick = 0; tick < 50; ++tick) {
    source = tick == 20 ? 104.5f : (tick == 40 ? 137.0f : 0.0f);
    amp.setParameter(OTAmp::kAmp, 0.5f);
    amp.setParameter(OTAmp::kGate, 0.5f);
    amp.clock();
    std::vector<float> l = signals::sine(689.0625, 44100.0, 64, 0.5), r = l;  // 1 cycle a tick
    amp.blockprocess(l.data(), r.data(), 64);
    tickPeak.push_back(signals::peak(l, 32, 32));
  }
  for (int tick = 12; tick < 50; ++tick) {  // closed by then: the follower fell below at call 8
    const bool open = (tick >= 20 && tick < 25) || tick == 40 || tick == 41;
    if (open) EXPECT_NEAR(tickPeak[tick], 0.5, 0.01) << tick;
    else EXPECT_LT(tickPeak[tick], 1e-3) << tick;
  }
}

TEST(OTAmp, ValueTexts)
{
  LegacyBench bench;
  OTAmp amp(0, bench.info());
  struct Case {
    unsigned index;
    float value;
    const char* text;
  };
  // The pan text follows its formula in single precision: 0.5 - 0.3 and 0.9 - 0.5 land just
  // below 0.2 and 0.4, so they read 39 and 79.
  const Case cases[] = {{0, 0.0f, "-96.00 db"}, {0, 0.25f, "-48.00 db"}, {0, 0.5f, "0.00 db"},
                        {0, 1.0f, "6.00 db"},   {1, 0.3f, "L39"},        {1, 0.25f, "L50"},
                        {1, 0.5f, "Center"},    {1, 0.505f, "Center"},   {1, 0.9f, "R79"},
                        {1, 1.0f, "R100"},      {2, 0.5f, "50.00"},      {2, 0.0f, "0.00"}};
  for (const Case& c : cases) {
    char out[32] = "";
    amp.getParameterValueString(c.index, c.value, out);
    EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
  }
  char out[32] = "keep";
  amp.getParameterValueString(3, 0.5f, out);
  EXPECT_STREQ(out, "keep");
}
