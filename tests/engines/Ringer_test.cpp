// The Ringmodulator measured with Goertzel filters: a 1 kHz sine times a 300 Hz sine gives
// sidebands at 700 and 1300 Hz with the input gone; VCA blends in the rectified modulator,
// which restores part of the input. Also the pitch mapping, filter targets and texts.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Ringer.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using R = OTRinger;
constexpr double kRingRate = 44100.0;
using signals::kPi;

class RingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    ASSERT_TRUE(bench->create(FX_RINGMODULATOR));
    engine = static_cast<R*>(bench->effect());
  }
  // A 0.5 sine at 1 kHz through a 300 Hz modulator ("Lo" range) with the VCA blend vca; the
  // second second of output, left channel.
  std::vector<float> modulate(float vca) {
    engine->setAttribute(0, R::kLo);
    bench->setParameter(R::kPitch, 0.99f);  // 3 + 297 Hz
    bench->setParameter(R::kVCA, vca);
    bench->switchOn();
    std::vector<float> l = signals::sine(1000.0, kRingRate, 88200, 0.5), r = l;
    bench->process(l, r);
    return std::vector<float>(l.begin() + 44100, l.end());
  }
  std::unique_ptr<EngineBench> bench;
  R* engine = nullptr;
};

TEST_F(RingerTest, RingModulationLeavesOnlyTheSidebands) {
  const std::vector<float> y = modulate(0.0f);
  EXPECT_NEAR(signals::goertzel(y, 700.0, kRingRate), 0.25, 0.01);
  EXPECT_NEAR(signals::goertzel(y, 1300.0, kRingRate), 0.25, 0.01);
  EXPECT_LT(signals::goertzel(y, 1000.0, kRingRate), 0.002);  // the input itself is gone
  EXPECT_LT(signals::goertzel(y, 300.0, kRingRate), 0.002);   // and so is the modulator
}

TEST_F(RingerTest, VcaRestoresPartOfTheInput) {
  // |sin| = 2/pi - 4/pi * (cos(2wt)/3 + ...): the input comes back at 2/pi, the sidebands
  // move to +-600 Hz.
  const std::vector<float> full = modulate(1.0f);
  EXPECT_NEAR(signals::goertzel(full, 1000.0, kRingRate), 0.5 * 2.0 / kPi, 0.01);
  EXPECT_NEAR(signals::goertzel(full, 400.0, kRingRate), 0.5 * 2.0 / (3.0 * kPi), 0.01);
  EXPECT_NEAR(signals::goertzel(full, 1600.0, kRingRate), 0.5 * 2.0 / (3.0 * kPi), 0.01);
  EXPECT_LT(signals::goertzel(full, 700.0, kRingRate), 0.003);
  SetUp();
  const std::vector<float> half = modulate(0.5f);
  EXPECT_NEAR(signals::goertzel(half, 1000.0, kRingRate), 0.25 * 2.0 / kPi, 0.01);
  EXPECT_NEAR(signals::goertzel(half, 700.0, kRingRate), 0.125, 0.01);
}

TEST_F(RingerTest, AmtAddsTheSecondAndThirdHarmonics) {
  engine->setAttribute(0, R::kLo);
  bench->setParameter(R::kPitch, 0.99f);
  bench->setParameter(R::kAmt, 1.0f);
  bench->switchOn();
  std::vector<float> l = signals::sine(2000.0, kRingRate, 88200, 0.5), r = l;
  bench->process(l, r);
  const std::vector<float> y(l.begin() + 44100, l.end());
  for (double f : {1700.0, 2300.0, 1400.0, 2600.0, 1100.0, 2900.0}) EXPECT_GT(signals::goertzel(y, f, kRingRate), 0.15) << f;
}

TEST_F(RingerTest, PitchRangesAndFilterTargets) {
  struct Case {
    int range;
    float v;
    double hz;
    const char* text;
  };
  for (const Case c : {Case{R::kHi, 0.0f, 16.3516, "12.00"}, Case{R::kHi, 1.0f, 2093.0, "96.00"},
                       Case{R::kHi, 0.5f, 184.997, "54.00"}, Case{R::kLo, 0.0f, 3.0, "0.00"},
                       Case{R::kLo, 1.0f, 303.0, "100.00"}}) {
    engine->setAttribute(0, c.range);  // switching re-sends the pitch
    engine->setParameter(R::kPitch, c.v);
    EXPECT_NEAR(engine->pitchTarget(), c.hz, c.hz * 2e-4) << c.range << " " << c.v;
    char text[32];
    engine->getParameterValueString(R::kPitch, c.v, text);
    EXPECT_STREQ(text, c.text);
  }
  engine->setAttribute(0, R::kHi);
  engine->setParameter(R::kPitch, 1.0f);
  engine->setAttribute(0, R::kLo);
  EXPECT_NEAR(engine->pitchTarget(), 303.0, 1e-3);
  for (auto [v, f] : {std::pair{0.0f, 1.0}, std::pair{1.0f, 0.08}, std::pair{0.5f, 0.9425}}) {
    engine->setParameter(R::kWaveform, v);
    EXPECT_NEAR(engine->filterTarget(), f, 1e-6) << v;
  }
  char text[32];
  engine->getParameterValueString(R::kVCA, 0.25f, text);
  EXPECT_STREQ(text, "25.00");
  EXPECT_EQ(engine->getDefaultValue(0), 0.0f);
  EXPECT_EQ(engine->getDefaultValue(3), 0.0f);
}

}  // namespace
