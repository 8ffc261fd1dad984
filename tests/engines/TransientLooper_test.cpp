// The Reactor: untouched output while nothing triggers, the envelope's rise and fall timing the
// trigger, hold lengths and end positions, the
// cycle's fade-in and fade-out lengths, the reverb's freeze point, a hold shorter than both
// fades, and the names and texts the attributes switch.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PanLooper.h"
#include "OTLib/engines/Reverb3.h"
#include "OTLib/engines/TransientLooper.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using TL = OTTransientLooper;

class TransientLooperTest : public ::testing::Test {
 protected:
  void make(float rate = 44100.0f, double tempo = 120.0) {
    bench = std::make_unique<EngineBench>(rate, tempo);
    engine = new TL(FX_REACTOR, bench->info(), nullptr);
    bench->adopt(engine);
  }
  std::unique_ptr<EngineBench> bench;
  TL* engine = nullptr;
};

TEST_F(TransientLooperTest, OutputEqualsInputWhileNothingTriggers) {
  make();
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    engine->setAttribute(TL::kAttrEngine, mode);
    bench->setParameter(TL::kThreshold, 1.0f);  // the envelope of this input never gets there
    bench->setParameter(TL::kSpeed, 0.7f);
    bench->switchOn();
    const std::vector<float> inL = signals::noise(20000, 0.9, 3), inR = signals::noise(20000, 0.9, 4);
    std::vector<float> l = inL, r = inR;
    bench->process(l, r);
    EXPECT_EQ(l, inL);
    EXPECT_EQ(r, inR);
    EXPECT_FALSE(engine->isRunning());
  }
}

TEST_F(TransientLooperTest, PeakEnvelopePassesHalfAStepAfter67Updates) {
  // The envelope follows every 4th input sample and closes 99 % of the way to a louder input in
  // R / 100 updates: on a step to 1 it passes 0.5 after ln 0.5 / (100 / R x ln 0.01) = 66.4
  // updates, so with one update a 4-sample block the 67th block triggers.
  make();
  engine->setAttribute(TL::kAttrTrigger, TL::kTriggerThreshold);
  bench->setSubBlockSizes({4});
  bench->setParameter(TL::kThreshold, 0.5f);
  bench->switchOn();
  int blocks = 0;
  while (!engine->isRunning() && blocks < 1000) {
    std::vector<float> l(4, 1.0f), r = l;
    bench->process(l, r);
    ++blocks;
  }
  EXPECT_EQ(blocks, static_cast<int>(std::ceil(std::log(0.5) / (100.0 / 44100.0 * std::log(0.01)))));
}

TEST_F(TransientLooperTest, EnvelopeLeftByASilenceDecidesTheNextTriggerTime) {
  // A long loud input holds the envelope at 1 (threshold 1: no cycle). After k silent updates it
  // has fallen 99 % per R / 66.67 updates, to E = 0.01^(66.67 k / R); a new step to 1 then passes
  // 0.5 after ln(0.5 / (1 - E)) / (100 / R x ln 0.01) updates: 24.8 from E = 0.352 at 44.1 kHz.
  for (const float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    make(rate);
    engine->setAttribute(TL::kAttrTrigger, TL::kTriggerThreshold);
    bench->setSubBlockSizes({4});
    bench->setParameter(TL::kThreshold, 1.0f);
    bench->switchOn();
    std::vector<float> loud(4 * 5000, 1.0f), loudR = loud;
    bench->process(loud, loudR);
    const int k = static_cast<int>(std::lround(150.0 * rate / 44100.0));
    std::vector<float> quiet(4 * static_cast<size_t>(k), 0.0f), quietR = quiet;
    bench->process(quiet, quietR);
    ASSERT_FALSE(engine->isRunning());
    const double left = std::pow(0.01, 66.666664 * k / rate);
    const double updates = std::log(0.5 / (1.0 - left)) / (100.0 / rate * std::log(0.01));
    engine->setParameter(TL::kThreshold, 0.5f);
    int blocks = 0;
    while (!engine->isRunning() && blocks < 1000) {
      std::vector<float> l(4, 1.0f), r = l;
      bench->process(l, r);
      ++blocks;
    }
    EXPECT_EQ(blocks, static_cast<int>(std::ceil(updates)));
  }
}

TEST_F(TransientLooperTest, ActiveSwitchTriggersOnlyAboveOneHalf) {
  for (auto [value, triggers] : {std::pair{0.5f, false}, std::pair{0.51f, true}}) {
    make();
    engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
    bench->setParameter(TL::kThreshold, value);
    bench->switchOn();
    std::vector<float> l(64, 0.0f), r = l;
    bench->process(l, r);
    EXPECT_EQ(engine->isRunning(), triggers) << value;
  }
}

TEST_F(TransientLooperTest, HoldLengthsAndEndPosition) {
  make();
  struct Case {
    int timeMode;
    float v;
    double hold;
  };
  for (const Case c : {Case{0, 0.5f, 22050.0}, Case{0, 0.0f, 88200.0}, Case{0, 1.0f, 5512.5},
                       Case{1, 1.0f, 22050.0 * 4 * 0.04166666666}, Case{2, 0.0f, 25.0 * 44.1},
                       Case{2, 1.0f, 1015.0 * 44.1}}) {
    SCOPED_TRACE(testing::Message() << c.timeMode << " " << c.v);
    engine->setAttribute(TL::kAttrTimeMode, c.timeMode);
    engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
    engine->setAttribute(TL::kAttrEngine, TL::kReverb);
    bench->setParameter(TL::kThreshold, 1.0f);
    bench->setParameter(TL::kHoldTime, c.v);
    bench->switchOn();
    std::vector<float> l(64, 0.0f), r = l;
    bench->process(l, r);
    EXPECT_NEAR(engine->holdLength(), c.hold, 0.01);
    EXPECT_EQ(engine->endPosition(), static_cast<int>(c.hold) - 384);
    bench->setParameter(TL::kThreshold, 0.0f);
    bench->switchOn();
  }
}

// "SyncT" holds one of ten lengths, longest first: HoldTime k / 9 takes the k-th.
TEST_F(TransientLooperTest, SyncTHoldTakesEachOfTheTenTripletLengths) {
  const double beats[10] = {4, 2.666664, 2, 1.33333332, 1, 0.66666664, 0.5, 0.33333333332, 0.25, 0.16666666664};
  make();
  engine->setAttribute(TL::kAttrTimeMode, 1);
  engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
  engine->setAttribute(TL::kAttrEngine, TL::kReverb);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    bench->setParameter(TL::kThreshold, 0.51f);  // the switch is on above one half
    bench->setParameter(TL::kHoldTime, static_cast<float>(k) / 9.0f);
    bench->switchOn();
    std::vector<float> l(64, 0.0f), r = l;
    bench->process(l, r);
    EXPECT_NEAR(engine->holdLength(), beats[k] * 22050.0, 0.01);
    bench->setParameter(TL::kThreshold, 0.0f);
    bench->switchOn();
  }
}

TEST_F(TransientLooperTest, CycleFadesInOverThreeAndOutOverSixControlPeriods) {
  for (const float rate : {44100.0f, 88200.0f}) {
    SCOPED_TRACE(rate);
    make(rate);
    const int fadeIn = static_cast<int>(192 * rate / 44100.0f), fadeOut = 2 * fadeIn;
    engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
    engine->setAttribute(TL::kAttrEngine, TL::kLooper);
    bench->setParameter(TL::kHoldTime, 1.0f);  // "1/16": 5512.5 samples at 120 BPM, 44.1 kHz
    bench->setParameter(TL::kThreshold, 1.0f);
    bench->switchOn();
    bench->setSubBlockSizes({1});
    std::vector<float> one(1, 0.1f), two = one;
    int samples = 0;
    do {
      bench->process(one, two);
      ++samples;
    } while (engine->crossfadeGain() < 1.0f && samples < 100000);
    EXPECT_NEAR(samples, fadeIn, 1);  // the summed steps may land a hair below 1
    // The looper passes its first segment through, so the crossfade from the input to it leaves
    // the level where it was (each output went back in as the next input).
    EXPECT_NEAR(one[0], 0.1f, 1e-6f);
    bench->setParameter(TL::kThreshold, 0.0f);  // no retrigger after the cycle
    while (!engine->isEnding() && samples < 100000) {
      bench->process(one, two);
      ++samples;
    }
    EXPECT_NEAR(engine->elapsedSamples(), engine->endPosition(), 1.0);
    int out = 1;  // the sample that began the fade-out
    while (engine->isRunning() && out < 100000) {
      bench->process(one, two);
      ++out;
    }
    EXPECT_NEAR(out, fadeOut, 2);
  }
}

// The Looper engine is the Pan Looper: once the cycle has faded in, its first segment passes the
// input through unchanged while it records it.
TEST_F(TransientLooperTest, LooperEnginePassesItsFirstSegmentWhileRecording) {
  make();
  engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
  engine->setAttribute(TL::kAttrEngine, TL::kLooper);
  bench->setParameter(TL::kHoldTime, 1.0f);
  bench->setParameter(TL::kSpeed, 0.5f);
  bench->setParameter(TL::kThreshold, 1.0f);
  bench->switchOn();
  const std::vector<float> in = signals::noise(5000, 0.5, 7);
  std::vector<float> l = in, r = in;
  bench->process(l, r);
  ASSERT_TRUE(engine->isRunning());
  EXPECT_EQ(std::vector<float>(l.begin() + 200, l.end()), std::vector<float>(in.begin() + 200, in.end()));
}

// Each trigger starts the Reverb engine's lines empty: the last cycle's tail does not sound in the next.
TEST_F(TransientLooperTest, ReverbStartsEmptyAtEveryTrigger) {
  make();
  engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
  engine->setAttribute(TL::kAttrEngine, TL::kReverb);
  bench->setParameter(TL::kHoldTime, 1.0f);  // "1/16"
  bench->setParameter(TL::kSpeed, 1.0f);     // all reverb
  bench->setParameter(TL::kThreshold, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::noise(4000, 0.5), r = l;
  bench->process(l, r);
  bench->setParameter(TL::kThreshold, 0.0f);
  std::vector<float> one(64, 0.0f), two = one;
  for (int k = 0; k < 1000 && engine->isRunning(); ++k) bench->process(one, two);
  ASSERT_FALSE(engine->isRunning());
  bench->setParameter(TL::kThreshold, 1.0f);
  std::vector<float> sl(2048, 0.0f), sr = sl;
  bench->process(sl, sr);
  ASSERT_TRUE(engine->isRunning());
  // Only the combs' damping states, which the clear keeps, leave a trace below -40 dB.
  EXPECT_LT(signals::peak(sl), 0.01);
  EXPECT_LT(signals::peak(sr), 0.01);
}

TEST_F(TransientLooperTest, ReverbFreezesAfterTheIntensityTime) {
  struct Case {
    float intensity;
    double beats;
  };
  for (const Case c : {Case{1.0f, 0.3}, Case{0.0f, 1.3}}) {
    SCOPED_TRACE(c.intensity);
    make();
    engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
    engine->setAttribute(TL::kAttrEngine, TL::kReverb);
    engine->setAttribute(TL::kAttrTimeMode, 0);
    bench->setParameter(TL::kHoldTime, 0.0f);  // a bar
    bench->setParameter(TL::kPitch, c.intensity);
    bench->setParameter(TL::kThreshold, 1.0f);
    bench->switchOn();
    bench->setSubBlockSizes({16});
    std::vector<float> l(16, 0.1f), r = l;
    double frozenAt = -1.0;
    for (int k = 0; k < 10000 && frozenAt < 0.0; ++k) {
      const double before = engine->elapsedSamples();
      bench->process(l, r);
      if (engine->embeddedReverb().freeze > 0.5f) frozenAt = before;
    }
    EXPECT_NEAR(frozenAt, c.beats * 22050.0, 17.0);
  }
}

// The Reverb engine sounds 2.4 / 1.05 times as loud as a FreezeVerb at its own wet gain, set to
// the same size and damping ("Mix" 1: feedback 0.98, damping 0.08, all reverb). The width
// cross-mix keeps the sum of both sides at the wet gain times the two networks' sum, whatever
// the width, and scales their difference by the width: 0.41 here against the FreezeVerb's 1.
TEST_F(TransientLooperTest, ReverbEngineSoundsAtItsWetGain) {
  make();
  engine->setAttribute(TL::kAttrTrigger, TL::kTriggerActive);
  engine->setAttribute(TL::kAttrEngine, TL::kReverb);
  engine->setAttribute(TL::kAttrTimeMode, 0);
  bench->setParameter(TL::kHoldTime, 0.0f);  // a bar
  bench->setParameter(TL::kSpeed, 1.0f);     // all reverb
  bench->setParameter(TL::kPitch, 0.0f);     // frozen only after 1.3 beats
  bench->setParameter(TL::kThreshold, 1.0f);
  bench->switchOn();
  std::vector<float> quiet(64, 0.0f), quietR = quiet;
  bench->process(quiet, quietR);
  ASSERT_TRUE(engine->isRunning());

  OTReverb3 reference(0, bench->info());
  reference.room = 0.98f;
  reference.damp1 = 0.08f;
  reference.width = 1.0f;  // at its width target from the start: no glide, no cross-feed
  reference.clock();
  reference.clearFiltersAndBuffers();
  const size_t n = 16384;  // within the 28665 samples before the freeze
  std::vector<float> l = signals::noise(n, 0.5), r = signals::noise(n, 0.5, 9);
  std::vector<float> refL = l, refR = r;
  bench->process(l, r);
  reference.blockprocessWet(refL.data(), refR.data(), static_cast<int>(n));
  double out = 0.0, ref = 0.0, outSide = 0.0, refSide = 0.0;
  for (size_t i = 4096; i < n; ++i) {  // long after the fade-in
    out += (l[i] + r[i]) * (l[i] + r[i]);
    ref += (refL[i] + refR[i]) * (refL[i] + refR[i]);
    outSide += (l[i] - r[i]) * (l[i] - r[i]);
    refSide += (refL[i] - refR[i]) * (refL[i] - refR[i]);
  }
  ASSERT_GT(ref, 0.0);
  ASSERT_GT(refSide, 0.0);
  EXPECT_NEAR(std::sqrt(out / ref), 2.4 / 1.05, 0.01);
  EXPECT_NEAR(std::sqrt(outSide / refSide), 0.41 * 2.4 / 1.05, 0.005);
}

TEST_F(TransientLooperTest, HoldShorterThanBothFadesEndsAtOnce) {
  make(44100.0f, 499.0);
  bench->info().setCRate(200);  // fades of 600 and 1200 samples
  bench->setSampleRate(44100.0f);
  engine->setAttribute(TL::kAttrTimeMode, 1);
  engine->setAttribute(TL::kAttrEngine, TL::kLooper);
  bench->setParameter(TL::kHoldTime, 1.0f);  // "1/16T": about 884 samples
  bench->setParameter(TL::kThreshold, 0.3f);
  bench->switchOn();
  std::vector<float> l = signals::dc(200, 0.9f), r = l;
  bench->process(l, r);
  ASSERT_TRUE(engine->isRunning());
  EXPECT_LT(engine->endPosition(), 600);
  std::vector<float> sl(4000, 0.0f), sr = sl;
  bench->process(sl, sr);
  EXPECT_FALSE(engine->isRunning());
  EXPECT_TRUE(signals::allFinite(sl));
}

TEST_F(TransientLooperTest, NamesTextsAndDefaults) {
  make();
  EXPECT_EQ(engine->values[0], 0.5f);
  EXPECT_EQ(engine->values[1], 0.5f);
  EXPECT_EQ(engine->values[2], 0.0f);
  EXPECT_STREQ(engine->name, "TransientLooper");
  EXPECT_FLOAT_EQ(engine->embeddedReverb().room, 0.924f);
  char text[32];
  engine->getParameterValueString(TL::kHoldTime, 0.5f, text);
  EXPECT_STREQ(text, "1/4");
  engine->setAttribute(TL::kAttrTimeMode, 1);
  engine->getParameterValueString(TL::kHoldTime, 1.0f, text);
  EXPECT_STREQ(text, "1/16T");
  engine->setAttribute(TL::kAttrTimeMode, 2);
  engine->getParameterValueString(TL::kHoldTime, 0.0f, text);
  EXPECT_STREQ(text, " 10 ms");
  engine->getParameterValueString(TL::kHoldTime, 1.0f, text);
  EXPECT_STREQ(text, "1.00 s");
  engine->getParameterValueString(TL::kHoldTime, 0.5f, text);  // 990 x 0.5 + 10
  EXPECT_STREQ(text, "505 ms");
  engine->getParameterValueString(TL::kPitch, 0.25f, text);
  EXPECT_STREQ(text, "-50.00");
  engine->setAttribute(TL::kAttrTrigger, 1);
  EXPECT_STREQ(engine->paramnames[0], "Active");
  engine->getParameterValueString(TL::kThreshold, 0.6f, text);
  EXPECT_STREQ(text, "On");
  engine->getParameterValueString(TL::kThreshold, 0.5f, text);  // on only above the middle
  EXPECT_STREQ(text, "Off");
  engine->setAttribute(TL::kAttrEngine, TL::kReverb);
  EXPECT_STREQ(engine->paramnames[2], "Mix");
  EXPECT_STREQ(engine->paramnames[3], "Intensity");
  engine->getParameterValueString(TL::kPitch, 0.25f, text);
  EXPECT_STREQ(text, "25.00");
  engine->setAttribute(TL::kAttrEngine, 7);
  EXPECT_EQ(engine->getAttribute(TL::kAttrEngine), TL::kLooper);
  EXPECT_STREQ(engine->paramnames[2], "Size");
  EXPECT_STREQ(engine->paramnames[3], "Pitch");
  std::vector<std::string> options;
  engine->getAttributeOptions(2, options);
  EXPECT_EQ(options, (std::vector<std::string>{"Freeze", "Reverb", "Looper"}));
}

}  // namespace
