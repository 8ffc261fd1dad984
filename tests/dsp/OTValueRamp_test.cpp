/*
 * Checks a single-value ramp: setTarget names the goal, clock takes the reciprocal of the period
 * in samples and fixes the step, and next moves by one step and returns the new value.
 */
#include "OTLib/dsp/OTValueRamp.h"

#include <gtest/gtest.h>

TEST(OTValueRamp, ArrivesAfterOneControlPeriod) {
  OTValueRampD ramp(1e-8, 0.0);
  ramp.setTarget(1.0);
  ramp.clock(1.0 / 64.0);
  double v = 0.0;
  // After 63 of 64 steps the value is 63/64, about 0.984.
  for (int i = 0; i < 63; ++i) v = ramp.next();
  EXPECT_LT(v, 1.0);
  EXPECT_GT(v, 0.9);
  EXPECT_NEAR(ramp.next(), 1.0, 1e-12);
}

TEST(OTValueRamp, FloatRampMovesHalfWayInHalfAPeriod) {
  OTValueRampF ramp(1e-7f, 2.0f);
  ramp.setTarget(-2.0f);
  ramp.clock(1.0f / 200.0f);
  // The step is -4 / 200 = -0.02, so 100 steps lead from 2 to 0.
  for (int i = 0; i < 100; ++i) ramp.next();
  EXPECT_NEAR(ramp.value(), 0.0f, 1e-5f);
}

TEST(OTValueRamp, SnapsWhenStepBelowThreshold) {
  struct Case { double threshold; double distance; bool snaps; };
  const Case cases[] = {
      {1e-8, 1e-7, true},    // step 1e-7/64 below 1e-8
      {1e-8, 1e-5, false},   // step ~1.6e-7 above
      {1e-10, 1e-7, false},  // finer owner threshold keeps ramping
      {1e-7, 1e-6, true},
  };
  for (const Case& c : cases) {
    OTValueRampD ramp(c.threshold, 0.0);
    ramp.setTarget(c.distance);
    ramp.clock(1.0 / 64.0);
    // Exact equality works as the test because a snap lands on the target itself.
    EXPECT_EQ(ramp.value() == c.distance, c.snaps) << c.threshold << " " << c.distance;
    EXPECT_EQ(ramp.isRamping(), !c.snaps);
  }
}

TEST(OTValueRamp, PrepareJumpsToTarget) {
  OTValueRampF ramp(1e-7f, 0.0f);
  ramp.setTarget(0.5f);
  ramp.clock(1.0f / 64.0f);
  ramp.next();
  ramp.prepare();
  EXPECT_EQ(ramp.value(), 0.5f);
  // The old step must be gone, or next would overshoot 0.5.
  EXPECT_EQ(ramp.next(), 0.5f);
}
