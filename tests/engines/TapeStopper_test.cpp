// The Vinylizer: "Stop" reaches speed 0 after 1 / (v^2 x 15.975 + 0.025) beats (1/16 beat at
// full Slow Down), and the stopped head falls silent through the DC blocker; the slopes shape the
// head's step; "Scratch" swings between backwards and forwards and bounces off both ends of the
// tape; "Manual" steps by Slow Down; the tape's end and cycle edges fade; texts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/TapeStopper.h"
#include "support/EngineBench.h"
#include "support/EngineFixture.h"
#include "support/Signals.h"

namespace {

using TS = OTTapeStopper;
using enginetest::kRate;

class VinylizerTest : public EngineFixture<TS, FX_VINYLIZER> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    bench.setRandomSubBlocks(3);
  }

  void play(float size, float slowDown, float downSlope = 0.5f, float upSlope = 0.5f) {
    bench.setParameter(TS::kSize, size);
    bench.setParameter(TS::kSlowDown, slowDown);
    bench.setParameter(TS::kDownSlope, downSlope);
    bench.setParameter(TS::kUpSlope, upSlope);
    bench.switchOn();
  }
};

TEST_F(VinylizerTest, StopReachesSpeedZeroAfterTheSlowDownTime) {
  struct Case {
    float slowDown;
    double beats;  // 1 / (v^2 x 15.975 + 0.025)
  };
  for (const Case c : {Case{1.0f, 1.0 / 16.0}, Case{0.25f, 1.0 / (0.0625 * 15.975 + 0.025)}, Case{0.5f, 1.0 / (0.25 * 15.975 + 0.025)}}) {
    SCOPED_TRACE(c.slowDown);
    play(0.0f, c.slowDown);  // Size "Off": no cycles
    const size_t stop = static_cast<size_t>(std::ceil(c.beats * 22050.0));
    run(signals::sine(1000.0, kRate, stop - 2, 0.5));
    EXPECT_GT(engine->getSpeed(), 0.0);
    EXPECT_LT(engine->getSpeed(), 1e-3);
    run(signals::sine(1000.0, kRate, 2, 0.5));
    EXPECT_EQ(engine->getSpeed(), 0.0);
    // The head now repeats one tape sample; the DC blocker lets that level die away.
    const std::vector<float> after = run(signals::sine(1000.0, kRate, 44100, 0.5));
    EXPECT_LT(signals::peak(after, 30000), 1e-3);
  }
}

TEST_F(VinylizerTest, PitchStepTakesTheDownSlopeWhileFallingAndTheUpSlopeWhileRising) {
  // At speed 0.5 the head's step is 1 - 0.5^3 at slope 0, the speed itself at 0.5 and 0.5^3 at 1.
  // "Stop" only falls; "Scratch" rises after its bounce off the tape's start.
  struct Case {
    int mode;
    float downSlope, upSlope;
    bool rising;
    double step;
  };
  for (const Case c : {Case{TS::kStop, 0.0f, 1.0f, false, 0.875}, Case{TS::kStop, 0.5f, 0.0f, false, 0.5},
                       Case{TS::kStop, 1.0f, 0.0f, false, 0.125}, Case{TS::kScratch, 1.0f, 0.0f, true, 0.875},
                       Case{TS::kScratch, 0.0f, 0.5f, true, 0.5}, Case{TS::kScratch, 0.0f, 1.0f, true, 0.125}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.downSlope << " " << c.upSlope);
    engine->setAttribute(TS::kAttrMode, c.mode);
    play(0.0f, 1.0f, c.downSlope, c.upSlope);
    bench.setSubBlockSizes({1});
    bool crossed = false;  // speed 0.5 passed in the case's direction
    for (int i = 0; i < 20000 && !crossed; ++i) {
      const double before = engine->getSpeed();
      run(signals::silence(1));
      const double after = engine->getSpeed();
      crossed = c.rising ? before < 0.5 && after >= 0.5 : before > 0.5 && after <= 0.5;
    }
    ASSERT_TRUE(crossed);
    const double before = engine->getPosition();
    run(signals::silence(1));
    EXPECT_NEAR(engine->getPosition() - before, c.step, 2e-3);
  }
}

// A fresh Vinylizer stops its tape with the Down Slope it is built with, 0.23: at full Slow Down
// the speed falls from 1 to 0 by 16 / 22050 per sample, the head moving by the shaped step
// a + 2k (s - a), a = 1 - (1 - s)^3, each time. Over a recorded ramp the stopped head then holds
// the level of the tape sample it rests on; the DC blocker behind it is undone.
TEST_F(VinylizerTest, AStopFollowsTheDownSlopeItIsBuiltWith) {
  bench.setParameter(TS::kSize, 0.0f);
  bench.setParameter(TS::kSlowDown, 1.0f);
  bench.switchOn();
  std::vector<float> ramp(1600);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 4096.0f;
  const std::vector<float> out = run(ramp);
  double x = 0.0, prevY = 0.0;
  for (const float y : out) {
    x = y - 0.998 * prevY + x;
    prevY = y;
  }
  const double k = 0.23, d = 16.0 / 22050.0;
  double rest = 0.0;
  for (double s = 1.0; s > 0.0; s -= d) {
    const double a = 1.0 - (1.0 - s) * (1.0 - s) * (1.0 - s);
    rest += a + 2.0 * k * (s - a);
  }
  EXPECT_NEAR(x * 4096.0, rest, 0.1);
}

TEST_F(VinylizerTest, ManualPlaysAtTheSlowDownRate) {
  // The head steps Slow Down tape samples per sample whatever the speed does: a recorded 1 kHz
  // tone comes back at Slow Down x 1 kHz.
  engine->setAttribute(TS::kAttrMode, TS::kManual);
  for (const float slowDown : {0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(slowDown);
    play(0.0f, slowDown);
    const std::vector<float> out = run(signals::sine(1000.0, kRate, 2 * 44100, 0.5));
    EXPECT_NEAR(signals::goertzel(out, 1000.0 * slowDown, kRate, 44100, 44100), 0.5, 0.02);
  }
}

TEST_F(VinylizerTest, HeadAtTheTapesEndTurnsBackAtAQuarterSpeed) {
  // "Scratch" at Slow Down 0 takes 40 beats to swing from 1 to 0, so the head reaches the end of
  // its 16-beat tape while still going forwards; it turns back there at speed -0.25 and plays the
  // recorded 1 kHz tone at 250 Hz.
  engine->setAttribute(TS::kAttrMode, TS::kScratch);
  play(0.0f, 0.0f);
  const double end = engine->getCapacity();
  run(signals::sine(1000.0, kRate, static_cast<size_t>(end), 0.5));
  bench.setSubBlockSizes({1});
  double previous = engine->getPosition();
  bool turned = false;
  for (int i = 0; i < 400000 && !turned; ++i) {
    run(signals::silence(1));
    turned = engine->getPosition() < previous;
    previous = engine->getPosition();
  }
  ASSERT_TRUE(turned);
  EXPECT_GT(previous, end - 2.0);
  bench.setRandomSubBlocks(5);
  const std::vector<float> back = run(signals::silence(2505));
  EXPECT_NEAR(signals::goertzel(back, 250.0, kRate, 300, 2205), 0.5, 0.05);
  EXPECT_NEAR(engine->getPosition(), end - 1.0 - 0.25 * 2505, 10.0);
}

TEST_F(VinylizerTest, LevelFadesOverTheTapesLast64Samples) {
  // "Manual" at Slow Down 1 plays the tape as it was recorded; with no cycles the level falls
  // over the tape's last 64 samples, then the head rests at its end.
  engine->setAttribute(TS::kAttrMode, TS::kManual);
  play(0.0f, 1.0f);
  const size_t end = engine->getCapacity();
  const double full = 0.5 / std::sqrt(2.0);
  const std::vector<float> out = run(signals::sine(11025.0, kRate, end + 4410, 0.5));
  struct Case {
    int centre;   // of a 16-sample window, counted from the fade's start 64 samples before the end
    double gain;  // at the centre
  };
  for (const Case c : {Case{-136, 1.0}, Case{-8, 1.0}, Case{16, 0.75}, Case{32, 0.5}, Case{48, 0.25}}) {
    SCOPED_TRACE(c.centre);
    EXPECT_NEAR(signals::rms(out, end - 64 + c.centre - 8, 16) / full, c.gain, 0.02);
  }
  EXPECT_LT(signals::peak(out, end + 2205), 1e-3);
}

TEST_F(VinylizerTest, ScratchSwingsBothWaysAndBouncesOffTheTapeStart) {
  engine->setAttribute(TS::kAttrMode, TS::kScratch);
  play(0.0f, 1.0f);
  bench.setSubBlockSizes({1});
  double lowest = 1.0, highest = -1.0;
  bool bounced = false;
  for (int i = 0; i < 20000; ++i) {
    const double before = engine->getSpeed();
    run(signals::silence(1));
    lowest = std::min(lowest, engine->getSpeed());
    highest = std::max(highest, engine->getSpeed());
    if (engine->getPosition() == 0.0 && engine->getSpeed() == 0.25 && before != 0.25) bounced = true;
  }
  EXPECT_EQ(lowest, -1.0);
  EXPECT_GT(highest, 1.0);
  EXPECT_LT(highest, 1.001);
  EXPECT_TRUE(bounced);
}

TEST_F(VinylizerTest, CyclesFadeAtTheirEdgesExceptTheFirstStart) {
  play(0.44f, 0.0f);  // "1/8": cycles of 11025 samples
  ASSERT_EQ(engine->getCycleLength(), 11025u);
  const size_t L = 11025;
  const std::vector<float> out = run(signals::sine(5000.0, kRate, 3 * L, 0.5));
  EXPECT_NEAR(signals::rms(out, 8, 64), 0.5 / std::sqrt(2.0), 0.05);  // no fade-in at the start
  for (size_t k = 1; k < 3; ++k) {
    EXPECT_LT(signals::rms(out, k * L - 16, 32), 0.05) << k;  // the fade-out meets the fade-in
    EXPECT_NEAR(signals::rms(out, k * L + 100, 500), 0.5 / std::sqrt(2.0), 0.05) << k;
    EXPECT_NEAR(signals::rms(out, k * L - 600, 500), 0.5 / std::sqrt(2.0), 0.05) << k;
  }
}

// Sample by sample at the cycle edges: a constant input, played back as recorded ("Manual" at
// Slow Down 1), comes out of the cycle's gain as the fade-out's and fade-in's straight lines.
// The DC blocker behind them is undone: x = y - 0.998 y' + x', from rest at the switch-on.
TEST_F(VinylizerTest, CycleEdgesFadeLinearlyOver64Samples) {
  engine->setAttribute(TS::kAttrMode, TS::kManual);
  play(0.44f, 1.0f);  // "1/8": cycles of 11025 samples
  const size_t L = 11025;
  const std::vector<float> out = run(signals::dc(3 * L, 0.5f));
  std::vector<double> x(out.size());
  double prevX = 0.0, prevY = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    x[i] = out[i] - 0.998 * prevY + prevX;
    prevX = x[i];
    prevY = out[i];
  }
  struct Case {
    int offset;  // from a cycle's start
    double gain;
  };
  const Case cases[] = {{-65, 1.0},        {-64, 1.0},   {-63, 63.0 / 64.0}, {-32, 0.5}, {-1, 1.0 / 64.0},
                        {0, 0.0},          {1, 1.0 / 64.0}, {32, 0.5},       {62, 62.0 / 64.0},
                        {63, 63.0 / 64.0}, {64, 1.0},   {100, 1.0}};
  for (size_t k = 1; k < 3; ++k)
    for (const Case& c : cases)
      EXPECT_NEAR(x[k * L + c.offset] / 0.5, c.gain, 1e-4) << "cycle " << k << " offset " << c.offset;
}

// A switch-on starts the DC blocker at rest: silence in is silence out from the first sample,
// whatever played before.
TEST_F(VinylizerTest, ASwitchOnStartsTheDcBlockerAtRest) {
  play(0.0f, 0.0f);
  run(signals::dc(4096, 0.9f));
  play(0.0f, 0.0f);
  EXPECT_EQ(signals::peak(run(signals::silence(2048))), 0.0);
}

// The DC blocker takes a step away on both sides alike: 0.998 of the last output per sample.
TEST_F(VinylizerTest, DcBlockerLetsAStepDieAwayOnBothSides) {
  play(0.0f, 0.0f);
  std::vector<float> l = signals::dc(4096, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_EQ(l, r);
  EXPECT_NEAR(r[2000] / r[1000], std::pow(0.998, 1000.0), 1e-3);
}

TEST(VinylizerTexts, SizeLengthsAndTexts) {
  EngineBench bench(kRate, 120.0);
  ASSERT_TRUE(bench.create(FX_VINYLIZER));
  TS& e = *static_cast<TS*>(bench.effect());
  struct Case {
    int mode;
    float value;
    uint64_t samples;
    const char* text;
  };
  for (const Case c : {Case{TS::kSync, 0.0f, 0, "Off"}, Case{TS::kSync, 1.0f / 7.0f, 44100, "1/2"},
                       Case{TS::kSync, 1.0f, 689, "1/128"}, Case{TS::kSync, 0.44f, 11025, "1/8"},
                       Case{TS::kSyncTP, 0.0f, 0, "Off"}, Case{TS::kFree, 0.5f, 11245, "255 ms"},
                       Case{TS::kFree, 0.0f, 22050, "500 ms"}}) {
    e.setAttribute(TS::kAttrTimeMode, c.mode);
    EXPECT_EQ(e.getSamplesForSyncMode(c.mode, bench.info(), c.value), c.samples) << c.mode << " " << c.value;
    char text[32];
    e.getParameterValueString(TS::kSize, c.value, text);
    EXPECT_STREQ(text, c.text);
  }
  char text[32];
  e.getParameterValueString(TS::kDownSlope, 0.23f, text);
  EXPECT_STREQ(text, "23.00");
  EXPECT_EQ(e.getCapacity(), 16u * 22050u);
  EXPECT_FLOAT_EQ(gateFunction(0.2f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(gateFunction(0.75f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(gateFunction(0.95f, 0.1f), 0.5f);
  EXPECT_FLOAT_EQ(gateFunction(0.9f, 0.0f), 1.0f);
}

}  // namespace
