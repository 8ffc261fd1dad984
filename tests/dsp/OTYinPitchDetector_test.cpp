// The zero-crossing period tracker on sines: a known period found, short periods reported as
// multiples, quiet signals ignored, the context's pitch fields, and long stretches without a
// crossing or a re-allocation handled safely.

#include <gtest/gtest.h>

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

TEST_F(YinTest, ShortPeriodsComeOutAsMultiples) {
  const std::vector<float> x = signals::sine(44100.0 / 150.0, 44100.0, 150 * 40, 0.5, 0.3);
  EXPECT_NEAR(run(x), 300.0f, 0.5f);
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
