// The FreezeVerb on real signals: a frozen tail keeps its energy, the first echo sits at the
// shortest comb at any rate and each comb answers after its length, the all-pass echoes halve
// each round, width cross-mix, the output
// filter passing its input while its coefficient is 0 (no slow drift), and the parameter
// mappings and texts.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Reverb3.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using R3 = OTReverb3;

class Reverb3Test : public ::testing::Test {
 protected:
  void make(float rate = 44100.0f) {
    bench = std::make_unique<EngineBench>(rate, 120.0);
    engine = new R3(FX_FREEZEVERB, bench->info());
    bench->adopt(engine);
  }
  void run(std::vector<float>& l, std::vector<float>& r) { bench->process(l, r); }

  std::unique_ptr<EngineBench> bench;
  R3* engine = nullptr;
};

TEST_F(Reverb3Test, FreezeHoldsTheTailEnergyForFiveSeconds) {
  make();
  bench->setParameter(R3::kSize, 0.5f);
  bench->setParameter(R3::kDamp, 0.5f);
  bench->setParameter(R3::kWidth, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::noise(44100, 0.5, 7), r = signals::noise(44100, 0.5, 8);
  run(l, r);
  bench->setParameter(R3::kFreeze, 0.51f);  // just above the switch point
  std::vector<float> sl(5 * 44100 + 22050, 0.0f), sr = sl;
  run(sl, sr);
  // Skip the first half second: the last unfrozen input still leaves the all-passes there.
  const double first = signals::rms(sl, 22050, 22050) + signals::rms(sr, 22050, 22050);
  const double last = signals::rms(sl, sl.size() - 22050, 22050) + signals::rms(sr, sr.size() - 22050, 22050);
  EXPECT_GT(first, 1e-3);
  EXPECT_NEAR(signals::toDb(last / first), 0.0, 0.5);

  // At one half it is not frozen: the same tail dies away.
  bench->setParameter(R3::kFreeze, 0.5f);
  std::vector<float> tl(3 * 44100, 0.0f), tr = tl;
  run(tl, tr);
  EXPECT_LT(signals::rms(tl, tl.size() - 22050, 22050), 1e-3 * first);
}

TEST_F(Reverb3Test, FreezeIsOnOnlyAboveOneHalf) {
  make();
  bench->setParameter(R3::kFreeze, 0.5f);
  bench->switchOn();
  std::vector<float> l = signals::noise(4410, 0.5), r = l;
  run(l, r);
  EXPECT_GT(signals::rms(l, 2000), 1e-4);  // input still reaches the combs
  // Just above the switch point the reverb freezes: an empty one keeps no new input.
  make();
  bench->setParameter(R3::kFreeze, 0.51f);
  bench->switchOn();
  l = signals::noise(4410, 0.5);
  r = l;
  run(l, r);
  EXPECT_LT(signals::rms(l, 2000), 1e-6);
  char text[32];
  engine->getParameterValueString(R3::kFreeze, 0.5f, text);
  EXPECT_STREQ(text, "Off");
  engine->getParameterValueString(R3::kFreeze, 0.51f, text);
  EXPECT_STREQ(text, "On");
  engine->getParameterValueString(R3::kSize, 0.25f, text);
  EXPECT_STREQ(text, "25.00");
  engine->getParameterValueString(R3::kFilter, 1.0f, text);
  EXPECT_STREQ(text, "100.00");
}

TEST_F(Reverb3Test, FirstEchoAtTheShortestCombWhateverTheRate) {
  for (const float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    make(rate);
    bench->setParameter(R3::kWidth, 1.0f);
    bench->switchOn();
    std::vector<float> l = signals::impulse(3000, 0, 1.0f), r = l;
    run(l, r);
    EXPECT_EQ(signals::firstAbove(l, 1e-6f), 1116u);
    EXPECT_EQ(signals::firstAbove(r, 1e-6f), 1139u);
  }
}

TEST_F(Reverb3Test, EachCombAnswersAfterItsLength) {
  // Eight parallel combs feed a chain of all-passes, so each comb's first echo arrives on its
  // own sample after silence. The left 1557 is left out: the first comb's echo through the
  // 441 all-pass lands on it too, and the two cancel.
  make();
  bench->setParameter(R3::kWidth, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::impulse(3000, 0, 1.0f), r = l;
  run(l, r);
  for (const size_t c : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u, 1617u}) {
    EXPECT_GT(std::fabs(l[c]), 0.03f) << c;
    EXPECT_LT(std::fabs(l[c - 1]), 1e-6f) << c;
  }
  for (const size_t c : {1139u, 1211u, 1300u, 1379u, 1445u, 1514u, 1580u, 1640u}) {
    EXPECT_GT(std::fabs(r[c]), 0.03f) << c;
    EXPECT_LT(std::fabs(r[c - 1]), 1e-6f) << c;
  }
}

TEST_F(Reverb3Test, AllPassEchoesHalveEachRound) {
  // The first comb's echo (input 2 x 0.015, wet 1.05) meets four all-passes in series; an all-pass
  // of length D answers an impulse with -1 now, then +1, 1/2, 1/4 ... every D samples. These
  // samples are reached by one road only: the 225 all-pass going round one to four times, the
  // 341 one going round two and three times, the other three passing straight.
  make();
  bench->setParameter(R3::kWidth, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::impulse(2400, 0, 1.0f), r = l;
  run(l, r);
  const double echo = 2.0 * 0.015 * 1.05;
  struct Case {
    size_t at;
    double value;
  };
  for (const Case c : {Case{1116 + 225, -1.0}, Case{1116 + 2 * 225, -0.5}, Case{1116 + 3 * 225, -0.25},
                       Case{1116 + 4 * 225, -0.125}, Case{1116 + 2 * 341, -0.5}, Case{1116 + 3 * 341, -0.25}})
    EXPECT_NEAR(l[c.at], c.value * echo, 1e-6) << c.at;
}

TEST_F(Reverb3Test, WidthCrossMix) {
  make();
  struct Case {
    float width, wet1, wet2;
  };
  for (const Case c : {Case{1.0f, 1.05f, 0.0f}, Case{0.0f, 0.525f, 0.525f}, Case{0.5f, 0.7875f, 0.2625f}}) {
    SCOPED_TRACE(c.width);
    bench->setParameter(R3::kWidth, c.width);
    bench->switchOn();
    std::vector<float> l = signals::noise(4096, 0.5), r = signals::noise(4096, 0.5, 99);
    run(l, r);
    EXPECT_FLOAT_EQ(engine->wet1, c.wet1);
    EXPECT_FLOAT_EQ(engine->wet2, c.wet2);
    if (c.width == 0.0f) {
      EXPECT_EQ(l, r);
    }
  }
}

TEST_F(Reverb3Test, SizeAndDampMapping) {
  make();
  struct Case {
    float v, room, damp;
  };
  for (const Case c : {Case{0.0f, 0.7f, 0.0f}, Case{1.0f, 0.98f, 0.4f}, Case{0.5f, 0.84f, 0.2f}}) {
    engine->setParameter(R3::kSize, c.v);
    engine->setParameter(R3::kDamp, c.v);
    EXPECT_FLOAT_EQ(engine->room, c.room);
    EXPECT_FLOAT_EQ(engine->damp1, c.damp);
    EXPECT_FLOAT_EQ(engine->damp2, 1.0f - c.damp);
  }
  engine->setParameter(R3::kFreeze2, 1.0f);  // the second freeze parameter drives the same field
  EXPECT_EQ(engine->freeze, 1.0f);
  engine->setParameter(6, 0.3f);  // unknown index: ignored
  EXPECT_EQ(engine->freeze, 1.0f);
}

TEST_F(Reverb3Test, ConstructionSendsNoValues) {
  make();
  for (unsigned int i = 0; i < R3::kNumParams; ++i) EXPECT_EQ(engine->values[i], 0.0f) << i;
  const float expected[] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
  for (unsigned int i = 0; i < R3::kNumParams; ++i) EXPECT_EQ(engine->getDefaultValue(i), expected[i]) << i;
  EXPECT_STREQ(engine->name, "Reverb");
  const char* const names[4] = {"Size", "Damp", "Width", "Freeze"};
  for (unsigned int i = 0; i < 4; ++i) EXPECT_STREQ(engine->paramnames[i], names[i]) << i;
  EXPECT_STREQ(engine->paramnames[4], "no name set");
  EXPECT_FLOAT_EQ(engine->room, 0.84f);
  EXPECT_EQ(engine->filterL.f, 0.0);
}

TEST_F(Reverb3Test, UnsetOutputFilterPassesItsInputWithoutDrift) {
  make();
  bench->setParameter(R3::kWidth, 1.0f);
  bench->switchOn();
  // A minute of silence: only the input's denormal guard runs through the network.
  std::vector<float> l(60 * 44100, 0.0f), r = l;
  run(l, r);
  EXPECT_LT(signals::peak(l, l.size() - 44100), 1e-6);
  EXPECT_LT(signals::peak(r, r.size() - 44100), 1e-6);
}

TEST_F(Reverb3Test, OutputFilterHighPassesWhenSet) {
  make();
  bench->setParameter(R3::kWidth, 1.0f);
  bench->switchOn();
  engine->setParameter(R3::kFilter, 0.5f);  // f = 0.0625
  EXPECT_DOUBLE_EQ(engine->filterL.f, 0.0625);
  engine->setParameter(R3::kFilter, 1.5f);  // fourth power above 1: ignored
  EXPECT_DOUBLE_EQ(engine->filterR.f, 0.0625);
  engine->setParameter(R3::kFilter, 1.0f);  // a fourth power of exactly 1 is taken
  EXPECT_DOUBLE_EQ(engine->filterL.f, 1.0);
  engine->setParameter(R3::kFilter, 0.5f);
  std::vector<float> lowL = signals::sine(40.0, 44100.0, 44100, 0.5), lowR = lowL;
  std::vector<float> highL = signals::sine(4000.0, 44100.0, 44100, 0.5), highR = highL;
  run(lowL, lowR);
  bench->switchOn();
  engine->setParameter(R3::kFilter, 0.5f);
  run(highL, highR);
  EXPECT_GT(signals::rms(highL, 22050), 4.0 * signals::rms(lowL, 22050));
}

TEST_F(Reverb3Test, PrepareLeavesSilenceForSilentInput) {
  make();
  bench->switchOn();
  std::vector<float> l = signals::noise(8192, 0.5), r = l;
  run(l, r);
  bench->switchOff();
  bench->switchOn();
  std::vector<float> sl(8192, 0.0f), sr = sl;
  run(sl, sr);
  EXPECT_LT(signals::peak(sl), 1e-7);
  EXPECT_LT(signals::peak(sr), 1e-7);
}

}  // namespace
