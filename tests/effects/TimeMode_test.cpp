// Time modes of the time-based engines at 44.1 kHz and 120 BPM (22050 samples per beat).

#include <gtest/gtest.h>

#include <string>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

class TimeModeTest : public ::testing::Test {
 protected:
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
};

TEST_F(TimeModeTest, StraightValuesFromHalfTo128th) {
  struct Case {
    float v;
    const char* text;
    uint64_t samples;
  };
  for (const Case c : {Case{0.0f, "1/2", 44100}, Case{1.0f, "1/128", 689}, Case{0.5f, "1/16", 5512}}) {
    EXPECT_STREQ(OTTimeMode::reverseDelayText(0, c.v), c.text);
    EXPECT_EQ(OTTimeMode::reverseDelaySamples(0, info, c.v), c.samples) << c.v;
  }
  // 1/128 is 1/32 beat: 689.0625 samples, kept whole by the members that do not truncate.
  EXPECT_DOUBLE_EQ(OTTimeMode::looperSamples(0, info, 1.0f), 689.0625);
  EXPECT_DOUBLE_EQ(OTTimeMode::looperSamples(3, info, 1.0f), 689.0625);
  EXPECT_FLOAT_EQ(OTTimeMode::stutterSamples(0, info, 1.0f), 689.0625f);
}

TEST_F(TimeModeTest, DottedStraightTripletList) {
  EXPECT_STREQ(OTTimeMode::reverseDelayText(1, 0.0f), "1/2P");
  EXPECT_EQ(OTTimeMode::reverseDelaySamples(1, info, 0.0f), 66150u);
  EXPECT_STREQ(OTTimeMode::reverseDelayText(1, 0.5f), "1/16");  // index 10
  EXPECT_STREQ(OTTimeMode::pitchLooperText(1, 1.0f), "1/128T");
  // The looper truncates this list only; a 1/4T lasts 0.66666664 beats.
  EXPECT_DOUBLE_EQ(OTTimeMode::looperSamples(1, info, 5.0f / 20.0f), 14699.0);
  EXPECT_STREQ(OTTimeMode::looperText(1, info, 5.0f / 20.0f), "1/4T");
}

TEST_F(TimeModeTest, LooperFreeTime) {
  EXPECT_DOUBLE_EQ(OTTimeMode::looperSamples(2, info, 0.0f), 88.0);
  EXPECT_STREQ(OTTimeMode::looperText(2, info, 0.0f), "  1 ms");
  EXPECT_DOUBLE_EQ(OTTimeMode::looperSamples(2, info, 1.0f), 22050.0);
  EXPECT_STREQ(OTTimeMode::looperText(2, info, 1.0f), "500 ms");
  // At 50 BPM a beat lasts 1.2 s: from a second on the text is in seconds, 60 BPM included.
  info.setTempo(50.0);
  EXPECT_STREQ(OTTimeMode::looperText(2, info, 1.0f), "1.20 s");
  info.setTempo(60.0);
  EXPECT_STREQ(OTTimeMode::looperText(2, info, 1.0f), "1.00 s");
}

TEST_F(TimeModeTest, StutterModes) {
  EXPECT_STREQ(OTTimeMode::stutterText(2, 0.0f), "500 ms");
  EXPECT_STREQ(OTTimeMode::stutterText(2, 1.0f), "  3 ms");
  // Samples per millisecond is a float near 44.1, so a whole count may land one below.
  EXPECT_NEAR(OTTimeMode::stutterSamples(2, info, 0.0f), 22050.0f, 1.0f);
  EXPECT_FLOAT_EQ(OTTimeMode::stutterSamples(2, info, 1.0f), 132.0f);
  EXPECT_STREQ(OTTimeMode::stutterText(1, 1.0f / 13.0f), "1/2T");
  EXPECT_STREQ(OTTimeMode::stutterText(5, 0.0f), "1/2P");
  EXPECT_FLOAT_EQ(OTTimeMode::stutterSamples(5, info, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(OTTimeMode::stutterSamples(4, info, 0.0f), 66150.0f);
}

TEST_F(TimeModeTest, FreeTimesOfTheDelays) {
  EXPECT_EQ(OTTimeMode::reverseDelaySamples(2, info, 0.0f), 88u);
  EXPECT_EQ(OTTimeMode::reverseDelaySamples(2, info, 1.0f), 22050u);
  EXPECT_STREQ(OTTimeMode::reverseDelayText(2, 0.5f), "50.00");
  EXPECT_STREQ(OTTimeMode::reverseDelayText(2, 0.995f), "Off");
  EXPECT_STREQ(OTTimeMode::reverseDelayText(2, 0.99f), "99.00");  // "Off" only above 0.99
  EXPECT_STREQ(OTTimeMode::pitchLooperText(2, 0.5f), "50.00 %");

  // Pitch Delay: reversed direction, offset by 2048 or 64 samples.
  EXPECT_EQ(OTTimeMode::pitchDelaySamples(2, info, 0.0f, 2048), 24098u);
  EXPECT_EQ(OTTimeMode::pitchDelaySamples(2, info, 1.0f, 2048), 2048u);
  EXPECT_EQ(OTTimeMode::pitchDelaySamples(2, info, 1.0f, 64), 64u);
  EXPECT_STREQ(OTTimeMode::pitchDelayText(2, info, 1.0f, 2048), "46.00 ms");
  EXPECT_STREQ(OTTimeMode::pitchDelayText(2, info, 0.5f, 64), "251 ms");
  EXPECT_STREQ(OTTimeMode::patternDelayText(2, info, 1.0f), "1.00 ms");
  EXPECT_EQ(OTTimeMode::patternDelaySamples(2, info, 0.0f), 22114u);
  info.setTempo(60.0);  // one beat is a second
  EXPECT_STREQ(OTTimeMode::patternDelayText(2, info, 0.0f), "1.00 s");
  // Both sides of 100 ms: 4390 samples are 99 whole ms, 4429 samples 100.
  info.setTempo(120.0);
  EXPECT_STREQ(OTTimeMode::patternDelayText(2, info, 0.8038f), "99.00 ms");
  EXPECT_STREQ(OTTimeMode::patternDelayText(2, info, 0.802f), "100 ms");
}

// Free lengths at three rates (120 BPM): the Reverse Delay's shortest is 88 samples at 44.1 kHz
// and scales with the rate; the Stutter's 3 ms and the Vinylizer's 10 ms are whole samples of
// the rate's milliseconds.
TEST_F(TimeModeTest, FreeLengthsFollowTheRate) {
  struct Case {
    float rate;
    uint64_t shortest;  // trunc(88 x rate / 44100)
    uint64_t half;      // trunc((rate / 2 - shortest) x 0.5 + shortest), before truncating shortest
    float stutter;      // trunc(3 x rate / 1000)
    uint64_t vinyl;     // trunc(10 x rate / 1000)
  };
  for (const Case c : {Case{44100.0f, 88, 11069, 132.0f, 441}, Case{96000.0f, 191, 24095, 288.0f, 960},
                       Case{22050.0f, 44, 5534, 66.0f, 220}}) {
    ASSERT_TRUE(info.setSampleRate(c.rate));
    EXPECT_EQ(OTTimeMode::reverseDelaySamples(2, info, 0.0f), c.shortest) << c.rate;
    EXPECT_EQ(OTTimeMode::reverseDelaySamples(2, info, 0.5f), c.half) << c.rate;
    EXPECT_FLOAT_EQ(OTTimeMode::stutterSamples(2, info, 1.0f), c.stutter) << c.rate;
    EXPECT_NEAR(static_cast<double>(OTTimeMode::vinylizerSamples(2, info, 1.0f)), static_cast<double>(c.vinyl), 1.0)
        << c.rate;
  }
}

TEST_F(TimeModeTest, VinylizerOffAndFree) {
  EXPECT_STREQ(OTTimeMode::vinylizerText(0, 0.0f), "Off");
  EXPECT_EQ(OTTimeMode::vinylizerSamples(0, info, 0.0f), 0u);
  EXPECT_STREQ(OTTimeMode::vinylizerText(1, 0.0f), "Off");
  EXPECT_EQ(OTTimeMode::vinylizerSamples(0, info, 1.0f / 7.0f), 44100u);
  EXPECT_STREQ(OTTimeMode::vinylizerText(2, 0.0f), "500 ms");
  EXPECT_STREQ(OTTimeMode::vinylizerText(2, 1.0f), " 10 ms");
  EXPECT_NEAR(static_cast<double>(OTTimeMode::vinylizerSamples(2, info, 1.0f)), 441.0, 1.0);
  // Halfway: 490 x 0.5 + 10 = 255 ms, 11245.5 samples.
  EXPECT_NEAR(static_cast<double>(OTTimeMode::vinylizerSamples(2, info, 0.5f)), 11245.0, 1.0);
}

TEST_F(TimeModeTest, FlangerTimes) {
  EXPECT_EQ(OTTimeMode::flangerSamples(0, info, 0.0f), 44u);
  EXPECT_NEAR(static_cast<double>(OTTimeMode::flangerSamples(0, info, 1.0f)), 882.0, 1.0);
  EXPECT_STREQ(OTTimeMode::flangerText(0, info, 0.0f), "1.00 ms");
  EXPECT_NEAR(static_cast<double>(OTTimeMode::flangerSamples(1, info, 0.0f)), 882.0, 1.0);
  EXPECT_EQ(OTTimeMode::flangerSamples(1, info, 1.0f), 2160u);
  EXPECT_STREQ(OTTimeMode::flangerText(2, info, 0.995f), "Off");
}

TEST_F(TimeModeTest, TestEngineSixteenths) {
  EXPECT_STREQ(OTTimeMode::testText(1, info, 0.0f), "1//16");
  EXPECT_EQ(OTTimeMode::testSamples(1, info, 1.0f), 88200u);
}

TEST_F(TimeModeTest, UnknownModeGivesZeroAndDot) {
  EXPECT_EQ(OTTimeMode::reverseDelaySamples(7, info, 0.5f), 0u);
  EXPECT_STREQ(OTTimeMode::reverseDelayText(7, 0.5f), ".");
  EXPECT_DOUBLE_EQ(OTTimeMode::looperSamples(9, info, 0.5f), 0.0);
  EXPECT_STREQ(OTTimeMode::looperText(9, info, 0.5f), ".");
  EXPECT_FLOAT_EQ(OTTimeMode::stutterSamples(6, info, 0.5f), 0.0f);
  EXPECT_STREQ(OTTimeMode::stutterText(6, 0.5f), ".");
  EXPECT_EQ(OTTimeMode::flangerSamples(3, info, 0.5f), 0u);
  EXPECT_STREQ(OTTimeMode::flangerText(3, info, 0.5f), ".");
  EXPECT_EQ(OTTimeMode::vinylizerSamples(3, info, 0.5f), 0u);
  EXPECT_STREQ(OTTimeMode::vinylizerText(3, 0.5f), ".");
  EXPECT_EQ(OTTimeMode::pitchDelaySamples(3, info, 0.5f, 64), 0u);
  EXPECT_STREQ(OTTimeMode::pitchDelayText(3, info, 0.5f, 64), ".");
}

TEST_F(TimeModeTest, ValuesOutsideTheRangeStayInTheList) {
  EXPECT_STREQ(OTTimeMode::reverseDelayText(0, -3.0f), "1/2");
  EXPECT_STREQ(OTTimeMode::reverseDelayText(0, 7.0f), "1/128");
  EXPECT_EQ(OTTimeMode::reverseDelaySamples(2, info, -5.0f), 0u);
}

}  // namespace
