// The zero-crossing period tracker on sines: a known period found, short periods reported as
// multiples, quiet signals ignored, the context's pitch fields, and long stretches without a
// crossing or a re-allocation handled safely.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTYinPitchDetector.h"
#include "support/Signals.h"

namespace {

class YinTest : public ::testing::Test {
 protected:
  YinTest() : info(1, nullptr, nullptr, nullptr) { detector.init(&info); }
  float run(const std::vector<float>& x) { return detector.process(x.data(), static_cast<unsigned>(x.size())); }
  OTSystemInfo info;
  OTYinPitchDetector detector;
};

TEST_F(YinTest, HistoryIsHundredMilliseconds) {
  EXPECT_EQ(detector.historyLength, 4410u);
  for (int j = 0; j < OTYinPitchDetector::kMarks; ++j) EXPECT_EQ(detector.crossingPos[j], -1);
}

TEST_F(YinTest, FindsAKnownPeriod) {
  // 110.25 Hz at 44.1 kHz: a period of 400 samples. Marks are compared from the first slot
  // up, which the first crossing leaves empty, so a result needs the marks to go round once.
  const std::vector<float> x = signals::sine(44100.0 / 400.0, 44100.0, 400 * 20, 0.5, 0.3);
  EXPECT_NEAR(run(x), 400.0f, 0.5f);
  EXPECT_NEAR(info.pitchPeriod, 400.0f, 0.5f);
  EXPECT_LT(info.pitchError, 0.05f);
  // Count 0 returns the last period and changes nothing.
  const uint32_t pos = detector.writePos;
  EXPECT_EQ(detector.process(x.data(), 0), detector.period);
  EXPECT_EQ(detector.writePos, pos);
}

TEST_F(YinTest, APeriodBetweenSamplesKeepsItsFraction) {
  // The lag between marks is whole samples; the rest comes from where each crossing falls
  // between its two samples. Taking that fraction from the sample after the crossing instead
  // of the one before moves each reading by twice its fractional part (400.37 read as 401.63).
  for (const double p : {400.37, 250.5, 333.8}) {
    SCOPED_TRACE(p);
    detector.reset();
    EXPECT_NEAR(run(signals::sine(44100.0 / p, 44100.0, static_cast<size_t>(p * 20), 0.5, 0.3)), p, 0.05);
    // The marks fall between samples, so the best match leaves a small error, which is published.
    EXPECT_GT(info.pitchError, 0.0f);
    EXPECT_LT(info.pitchError, 0.05f);
  }
}

TEST_F(YinTest, ASmallChangeOfPeriodKeepsTheOldReading) {
  // Once a period is read, a lag within 3 whole samples of it confirms it and nothing is
  // published; 4 or more publish the new period. After 400, 402.5 gives lags of 402 and 403
  // (kept) while 404.5 gives 404 and 405 (read anew); the same downwards.
  struct Case {
    double next, expected;
  } const cases[] = {{402.5, 400.0}, {397.5, 400.0}, {404.5, 404.5}, {395.5, 395.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    detector.reset();
    // One sine whose period steps from 400 to the next one without a jump in phase.
    std::vector<float> x;
    double phase = 0.3;
    for (int i = 0; i < 400 * 20; ++i, phase += 2.0 * M_PI / 400.0) x.push_back(static_cast<float>(0.5 * std::sin(phase)));
    ASSERT_NEAR(run(x), 400.0f, 0.05f);
    x.clear();
    for (int i = 0; i < 405 * 20; ++i, phase += 2.0 * M_PI / c.next) x.push_back(static_cast<float>(0.5 * std::sin(phase)));
    // A lag that straddles the step can be the one read, so a new reading is near, not on, it.
    EXPECT_NEAR(run(x), c.expected, c.expected == 400.0 ? 0.05 : 0.5);
  }
}

TEST_F(YinTest, ShortPeriodsComeOutAsMultiples) {
  const std::vector<float> x = signals::sine(44100.0 / 150.0, 44100.0, 150 * 40, 0.5, 0.3);
  EXPECT_NEAR(run(x), 300.0f, 0.5f);
}

TEST_F(YinTest, PublishesFrom201SamplesAndAboveTheQuietLevel) {
  // A lag of 200 is too short and the reading falls to the next multiple; 201 is taken. A
  // segment counts while 1 - mean|x| stays below 0.98: a sine's mean is 2A/pi, so 0.035 is
  // heard (0.978) and 0.028 is not (0.982).
  struct Case {
    double period, amplitude;
    float expected;
  } const cases[] = {{201.0, 0.5, 201.0f}, {200.0, 0.5, 400.0f}, {400.0, 0.035, 400.0f}, {400.0, 0.028, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << " " << c.amplitude);
    detector.reset();
    EXPECT_NEAR(run(signals::sine(44100.0 / c.period, 44100.0, 400 * 30, c.amplitude, 0.3)), c.expected, 0.05f);
  }
}

TEST_F(YinTest, ACrossingSoonAfterTheReferenceIsMarkedUnusable) {
  // A first crossing after 40 samples becomes the reference (mark 1); the next one comes
  // `gap` samples later. From 33 samples on it becomes the new reference and every error
  // restarts at 0; before that the new mark and the one before it get the error 1000.
  for (const uint32_t gap : {32u, 33u}) {
    SCOPED_TRACE(gap);
    detector.reset();
    std::vector<float> x(40, -0.5f);
    x.resize(40 + gap + 1, 0.5f);
    x[40 + gap - 1] = -0.5f;
    run(x);
    EXPECT_EQ(detector.currentMark, 2u);
    if (gap < 33) {
      EXPECT_EQ(detector.referenceMark, 1u);
      EXPECT_EQ(detector.crossingError[2], 1000.0f);
      EXPECT_EQ(detector.crossingError[1], 1000.0f);
    } else {
      EXPECT_EQ(detector.referenceMark, 2u);
      EXPECT_EQ(detector.crossingError[2], 0.0f);
      EXPECT_EQ(detector.crossingError[1], 0.0f);
    }
  }
}

TEST_F(YinTest, QuietOrOneSidedSignalsPublishNothing) {
  EXPECT_EQ(run(signals::sine(110.25, 44100.0, 8000, 0.005, 0.3)), 0.0f);
  detector.reset();
  EXPECT_EQ(run(signals::dc(8000, 0.4f)), 0.0f);
  EXPECT_EQ(info.pitchPeriod, 0.0f);
}

TEST_F(YinTest, LongSilenceThenASineStaysInsideTheHistory) {
  // Seconds without a crossing make the distance from old marks run past the ring many times.
  run(signals::sine(110.25, 44100.0, 800, 0.5, 0.3));
  run(signals::dc(44100 * 3, 0.25f));
  EXPECT_NEAR(run(signals::sine(44100.0 / 400.0, 44100.0, 400 * 20, 0.5, 0.3)), 400.0f, 0.5f);
}

TEST_F(YinTest, ReallocationFollowsTheRate) {
  info.setSampleRate(96000.0f);
  detector.alloc();
  EXPECT_EQ(detector.historyLength, 9600u);
  detector.init(&info);  // and again: the earlier blocks are released
  detector.reset();
  EXPECT_NEAR(run(signals::sine(96000.0 / 500.0, 96000.0, 500 * 20, 0.5, 0.3)), 500.0f, 0.5f);
}

}  // namespace
