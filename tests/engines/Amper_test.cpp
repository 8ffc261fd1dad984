// The Levelizer on hand-computed cases: the four crush curves, the three hold behaviours,
// pan and volume, and a clean pass at the neutral settings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Amper.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using A = OTAmper;

// Runs the engine inside a bench at 44.1 kHz and 120 BPM and compares its output with values
// worked out by hand. Most tests call set(), which writes the two attributes and the four
// parameters and then switches on, and pass a left and a right buffer to process(), which
// overwrites them with the output. A test that needs a ramp changes a parameter after set()
// without switching on again. The curve cases call the static crush() directly and need neither
// bench nor engine.
class AmperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    engine = new A(FX_LEVELIZER, bench->info(), nullptr);
    bench->adopt(engine);
  }
  // Settings switched on, so the ramps stand at their targets.
  void set(float volume, float pan, float crush, float rate, int curve = 0, int hold = 0) {
    engine->setAttribute(A::kCrushAttribute, curve);
    engine->setAttribute(A::kHoldAttribute, hold);
    bench->setParameter(A::kVolume, volume);
    bench->setParameter(A::kPan, pan);
    bench->setParameter(A::kCrush, crush);
    bench->setParameter(A::kSamplerate, rate);
    bench->switchOn();
  }
  std::unique_ptr<EngineBench> bench;
  A* engine = nullptr;
};

TEST_F(AmperTest, NeutralSettingsPassTheSignalUnchanged) {
  set(0.5f, 0.5f, 0.0f, 0.0f);
  // The two channels get different noise, so a swap or a mix of them would show. The comparison is
  // exact: volume 0.5 is a gain of 1 and pan 0.5 leaves both sides at 1, so not even rounding may
  // alter a sample.
  const std::vector<float> inL = signals::noise(1000, 0.9, 1), inR = signals::noise(1000, 0.9, 2);
  std::vector<float> l = inL, r = inR;
  bench->process(l, r);
  EXPECT_EQ(l, inL);
  EXPECT_EQ(r, inR);
}

TEST(AmperCrush, CurvesOnHandComputedCases) {
  struct Case {
    int curve;
    float x, q, expected;
  };
  // Normal cuts toward zero to a multiple of q: -0.85 is 2.125 steps of 0.4, so it becomes -0.8,
  // not -1.2. Hi quantises the square root and squares the result, Low quantises the square and
  // takes the root, and both keep the sign. Clip multiplies by g = 1 + 20q, quantises, limits to 1
  // either way and divides by g, which is 9 at q = 0.4.
  const Case cases[] = {
      {A::kCrushNormal, 0.39f, 0.4f, 0.0f},    {A::kCrushNormal, -0.39f, 0.4f, 0.0f},
      {A::kCrushNormal, 0.5f, 0.4f, 0.4f},     {A::kCrushNormal, -0.85f, 0.4f, -0.8f},
      {A::kCrushNormal, 1.0f, 0.4f, 0.8f},     {A::kCrushNormal, 0.26f, 0.05f, 0.25f},
      {A::kCrushHi, 0.5f, 0.4f, 0.16f},        // sqrt 0.707 -> 0.4 -> 0.16
      {A::kCrushHi, -0.81f, 0.4f, -0.64f},     // sqrt 0.9 -> 0.8 -> -0.64
      {A::kCrushHi, 0.1f, 0.4f, 0.0f},         //
      {A::kCrushLow, 0.9f, 0.4f, 0.894427f},   // 0.81 -> 0.8 -> sqrt
      {A::kCrushLow, -0.9f, 0.4f, -0.894427f}, //
      {A::kCrushLow, 0.5f, 0.4f, 0.0f},        // 0.25 -> 0
      {A::kCrushClip, 0.5f, 0.4f, 1.0f / 9.0f},   // 4.5 -> 4.4 -> clamped to 1 -> / 9
      {A::kCrushClip, -3.0f, 0.4f, -1.0f / 9.0f}, //
      {A::kCrushClip, 0.01f, 0.4f, 0.0f},         // 0.09 -> 0
      {A::kCrushClip, 0.03f, 0.01f, 0.025f},      // g 1.2: 0.036 -> 0.03 -> 0.025
  };
  for (const Case& c : cases)
    EXPECT_NEAR(A::crush(c.x, c.q, c.curve), c.expected, 1e-5f) << c.curve << " " << c.x << " " << c.q;
}

TEST_F(AmperTest, CrushOneQuantisesToStepsOfFourTenths) {
  set(0.5f, 0.5f, 1.0f, 0.0f);
  // The inputs lie just beside multiples of 0.4, where rounding to nearest would differ from
  // cutting: 0.39 must give 0 and -0.79 must give -0.4.
  std::vector<float> l = {0.39f, -0.39f, 0.41f, -0.79f, 0.81f, 1.0f}, r = l;
  bench->process(l, r);
  const std::vector<float> expected = {0.0f, 0.0f, 0.4f, -0.4f, 0.8f, 0.8f};
  for (size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i], expected[i], 1e-6f) << i;
}

// The step grows with the cube of Crush: 0.05 at one half, 0.4 / 64 at one quarter.
TEST_F(AmperTest, CrushStepGrowsWithTheCube) {
  struct Case {
    float crush, in, out;
  };
  // At Crush 0.25 the step is 0.4 * 0.015625 = 0.00625; 0.02 holds 3.2 of them and comes out as 3
  // * 0.00625 = 0.01875.
  for (const Case c : {Case{0.5f, 0.07f, 0.05f}, Case{0.5f, 0.16f, 0.15f}, Case{0.25f, 0.02f, 0.01875f}}) {
    SCOPED_TRACE(c.crush);
    set(0.5f, 0.5f, c.crush, 0.0f);
    std::vector<float> l = signals::dc(64, c.in), r = l;
    bench->process(l, r);
    EXPECT_NEAR(l[63], c.out, 1e-6f);
  }
}

TEST_F(AmperTest, ClipNeverExceedsItsBound) {
  set(0.5f, 0.5f, 0.5f, 0.0f, A::kCrushClip);
  // Crush 0.5 gives a step of 0.05, so g = 1 + 20 * 0.05 = 2 and no output may pass 1 / 2.
  const float q = 0.4f * 0.125f;
  std::vector<float> l = signals::noise(4096, 4.0), r = l;
  bench->process(l, r);
  EXPECT_LE(signals::peak(l), 1.0 / (1.0 + 20.0 * q) + 1e-6);
}

TEST_F(AmperTest, HoldBehaviours) {
  // A ramp input makes every captured sample recognisable.
  std::vector<float> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1) * 1e-3f;

  set(0.5f, 0.5f, 0.0f, 1.0f);  // Normal, 200-sample hold at any rate
  std::vector<float> l = ramp, r = ramp;
  bench->process(l, r);
  // The integer division finds the index of the captured sample: for i = 399, 399 / 200 * 200 =
  // 200, so samples 200 to 399 all repeat ramp[200].
  for (size_t i = 0; i < l.size(); ++i) ASSERT_EQ(l[i], ramp[i / 200 * 200]) << i;

  set(0.5f, 0.5f, 0.0f, 0.5f);  // trunc(200 * 0.25) = 50
  l = ramp, r = ramp;
  bench->process(l, r);
  for (size_t i = 0; i < l.size(); ++i) ASSERT_EQ(l[i], ramp[i / 50 * 50]) << i;

  // Dynamic with a silent left channel renews the pair every sample.
  set(0.5f, 0.5f, 0.0f, 1.0f, 0, A::kHoldDynamic);
  // The left level scales the hold for both channels, so a zero there gives a hold of zero samples
  // however loud the right is.
  l = signals::silence(1000), r = ramp;
  bench->process(l, r);
  EXPECT_EQ(r, ramp);
  // Dynamic: the hold follows the left level, trunc(200 * 1 * 0.1) = 20.
  set(0.5f, 0.5f, 0.0f, 1.0f, 0, A::kHoldDynamic);
  l = signals::dc(100, 0.1f), r = ramp;
  r.resize(100);
  bench->process(l, r);
  for (size_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], ramp[i / 20 * 20]) << i;

  // Absurd: the held pair loses 5 % every sample, the capture sample included.
  set(0.5f, 0.5f, 0.0f, 0.1f, 0, A::kHoldAbsurd);  // trunc(200 * 0.01) = 2
  l = signals::dc(6, 1.0f), r = l;
  bench->process(l, r);
  // The third value is 0.95 again because a new pair is captured after two samples; without that
  // the decay would go on to about 0.857.
  const float expected[] = {0.95f, 0.9025f, 0.95f, 0.9025f, 0.95f, 0.9025f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(l[i], expected[i]) << i;

  // Switched on again 150 samples into a 200-sample hold: the hold starts afresh with the
  // first new sample.
  set(0.5f, 0.5f, 0.0f, 1.0f);
  l = ramp, r = ramp;
  l.resize(150), r.resize(150);
  bench->process(l, r);
  // The old hold still has 50 samples to run here. If it outlived the switch, the output would
  // begin with the old ramp[0], 0.001, instead of -0.3.
  bench->switchOn();
  l = signals::dc(64, -0.3f), r = l;
  bench->process(l, r);
  EXPECT_EQ(l, signals::dc(64, -0.3f));
}

TEST_F(AmperTest, PanAndVolume) {
  struct Case {
    float volume, pan, left, right;
  };
  // The gain is twice the volume, and pan only lowers the far side: left is min(1, 2 * (1 - pan)),
  // right is min(1, 2 * pan). Volume 0.25 with pan 0.25 gives 0.5 * 1 on the left and 0.5 * 0.5 =
  // 0.25 on the right.
  for (const Case c : {Case{0.5f, 1.0f, 0.0f, 1.0f}, Case{0.5f, 0.0f, 1.0f, 0.0f}, Case{1.0f, 0.5f, 2.0f, 2.0f},
                       Case{0.5f, 0.75f, 0.5f, 1.0f}, Case{0.25f, 0.25f, 0.5f, 0.25f}, Case{0.0f, 0.5f, 0.0f, 0.0f},
                       Case{0.5f, 0.45f, 1.0f, 0.9f}, Case{0.5f, 0.55f, 0.9f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
    set(c.volume, c.pan, 0.0f, 0.0f);
    std::vector<float> l = signals::dc(64, 0.5f), r = l;
    bench->process(l, r);
    EXPECT_FLOAT_EQ(l[63], 0.5f * c.left);
    EXPECT_FLOAT_EQ(r[63], 0.5f * c.right);
  }
}

TEST_F(AmperTest, VolumeRampsOverOneControlPeriod) {
  set(0.5f, 0.5f, 0.0f, 0.0f);
  bench->setSubBlockSizes({64});
  bench->setParameter(A::kVolume, 1.0f);  // gain 1 -> 2 over the next 64 samples
  std::vector<float> l = signals::dc(128, 1.0f), r = l;
  bench->process(l, r);
  // The first sample already carries one of the 64 steps, so sample i has a gain of 1 + (i + 1) /
  // 64 and the target is reached at index 63, then held.
  EXPECT_NEAR(l[0], 1.0f + 1.0f / 64.0f, 1e-6f);
  EXPECT_NEAR(l[31], 1.5f, 1e-6f);
  EXPECT_NEAR(l[63], 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(l[127], 2.0f);
}

// Crush turned while playing moves its step over the next control period: 0.05 to 0.4.
TEST_F(AmperTest, CrushTurnedWhilePlayingRampsOverOneControlPeriod) {
  set(0.5f, 0.5f, 0.5f, 0.0f);
  bench->setSubBlockSizes({64});
  bench->setParameter(A::kCrush, 1.0f);
  std::vector<float> l = signals::dc(128, 0.77f), r = l;
  bench->process(l, r);
  // 0.77 / 0.225 is about 3.4, so three whole steps remain, 0.675. Once the step has reached 0.4,
  // the same input holds just one.
  EXPECT_NEAR(l[31], 3 * (0.05f + 0.35f * 32.0f / 64.0f), 1e-5f);  // a step of 0.225 holds 3 of them
  EXPECT_NEAR(l[127], 0.4f, 1e-6f);
}

TEST_F(AmperTest, AttributesTextsAndDefaults) {
  std::vector<std::string> crush, hold, none;
  engine->getAttributeOptions(2, crush);
  engine->getAttributeOptions(3, hold);
  engine->getAttributeOptions(0, none);
  engine->getAttributeOptions(1, none);
  EXPECT_EQ(crush, (std::vector<std::string>{"Normal", "Hi", "Low", "Clip"}));
  EXPECT_EQ(hold, (std::vector<std::string>{"Normal", "Dynamic", "Absurd"}));
  EXPECT_TRUE(none.empty());
  // Options outside a menu are brought to its nearer end: 9 becomes 3, the last crush curve, and
  // -1 becomes 0. Attribute 0 has no options and stays at 0 whatever is set.
  engine->setAttribute(2, 9);
  EXPECT_EQ(engine->getAttribute(2), 3);
  engine->setAttribute(3, -1);
  EXPECT_EQ(engine->getAttribute(3), 0);
  engine->setAttribute(0, 2);
  EXPECT_EQ(engine->getAttribute(0), 0);
  EXPECT_STREQ(engine->name, "Amper");
  EXPECT_EQ(engine->values[0], 0.5f);
  EXPECT_EQ(engine->values[1], 0.5f);
  EXPECT_EQ(engine->values[2], 0.0f);
  char text[32];
  // The volume text is the gain in percent, so the neutral 0.5 reads 100, while pan shows its
  // plain value times 100.
  engine->getParameterValueString(A::kVolume, 0.5f, text);
  EXPECT_STREQ(text, "100.00");
  engine->getParameterValueString(A::kPan, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
}

}  // namespace
