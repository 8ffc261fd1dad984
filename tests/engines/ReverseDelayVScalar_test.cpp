// The Reverse Delay's loop, which steps its read indexes back one sample at a time, against the
// loop it replaced (a floating-point modulo and a blend of two samples for every read): time,
// feedback and fade sweeps in every time mode, tempo jumps that leave segments longer than the
// buffer, and sample-rate changes give the very same samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/EngineHelpers.h"
#include "OTLib/engines/ReverseDelayV.h"
#include "ScalarReference.h"

namespace {

using RD = OTReverseDelayV;

// The former loop.
class ScalarReverseDelay : public OTReverseDelayV {
 public:
  using OTReverseDelayV::OTReverseDelayV;

  // Reads the echo before overwriting the same index, so a read at writePos still gets what was
  // stored one buffer length ago. The caller moves writePos and readPos only after both channels
  // have run.
  float side(Channel& c, OTArray<float>& buffer, uint32_t segmentTime, float input, float fb, float fade) {
    // The countdown runs from the segment length down to 0 inclusive, so a length of 22050
    // occupies 22051 samples.
    if (c.countdown < 1) {
      const int t = static_cast<int>(segmentTime);
      // Until the first wrap, a segment longer than the written history runs only until writePos
      // has passed t, reading down from the buffer's end: t = 44100 at writePos 22051 gives 22049
      // samples.
      if (firstPass && t > writePos) {
        c.segmentLength = t - writePos;
        c.readPos = -1.0;
      } else {
        c.segmentLength = t;
        c.readPos = writePos;
      }
      // A segment of 22050 with fade 0.25 gives trunc(10897 * 0.25) + 64 = 2788. Short segments
      // can go negative, and then neither fade branch below is taken and the gain stays 1.
      c.fadeLength = static_cast<int>(std::trunc(static_cast<float>(c.segmentLength / 2 - 128) * fade)) + 64;
      c.countdown = c.segmentLength;
    } else {
      --c.countdown;
    }
    // A segment longer than the buffer drives readPos several lengths below zero, so one added
    // length would not be enough. fmod keeps the sign, hence the correction after it.
    double position = std::fmod(c.readPos, static_cast<double>(bufferLength));
    if (position < 0.0) position += bufferLength;
    int i = static_cast<int>(position);
    if (i >= bufferLength) i = 0;
    const int j = i + 1 >= bufferLength ? 0 : i + 1;
    // readPos starts whole and steps by 1.0, so the fraction is 0 and the blend returns
    // buffer.data[i] exactly.
    float y = buffer.data[i] + (buffer.data[j] - buffer.data[i]) * static_cast<float>(position - i);
    const int elapsed = c.segmentLength - c.countdown;
    float g = 1.0f;
    if (elapsed < c.fadeLength)
      g = static_cast<float>(elapsed) / static_cast<float>(c.fadeLength);
    else if (c.countdown < c.fadeLength)
      g = static_cast<float>(c.countdown) / static_cast<float>(c.fadeLength);
    y *= g;
    buffer.data[writePos] = std::clamp(input - fb * y, -1.0f, 1.0f);
    return y;
  }

  void blockprocessWet(float* left, float* right, int n) override {
    if (n < 1) return;
    if (bufferLength < 1) {
      std::fill(left, left + n, 0.0f);
      std::fill(right, right + n, 0.0f);
      return;
    }
    const float fade = unit(values[kFade]);
    // Loaded once per block; a new time takes effect only when a channel's countdown next runs
    // out.
    const uint32_t timeL = time[0].load(std::memory_order_relaxed);
    const uint32_t timeR = time[1].load(std::memory_order_relaxed);
    for (int k = 0; k < n; ++k) {
      const float fb = static_cast<float>(feedback.next());
      left[k] = side(chan[0], bufL, timeL, left[k], fb, fade);
      right[k] = side(chan[1], bufR, timeR, right[k], fb, fade);
      if (++writePos >= bufferLength) {
        writePos = 0;
        firstPass = false;
      }
      chan[0].readPos -= 1.0;
      chan[1].readPos -= 1.0;
    }
  }
};

TEST(ReverseDelayVScalar, SweepsModesTempoJumpsAndRateChangesGiveTheSameSamples) {
  EngineBench engine{44100.0f, 120.0}, scalar{44100.0f, 120.0};
  ASSERT_TRUE(engine.create(FX_REVERSE_DELAY));
  scalar.adopt(new ScalarReverseDelay(FX_REVERSE_DELAY, scalar.info(), nullptr));
  const std::vector<reference::Segment> script = {
      {200, {{RD::kTimeLeft, 0.05f, 0.05f}, {RD::kTimeRight, 0.1f, 0.1f}, {RD::kFeedback, 0.9f, 0.9f},
             {RD::kFade, 0.6f, 0.6f}},
       {{RD::kAttrTimeModeLeft, RD::kFree}, {RD::kAttrTimeModeRight, RD::kFree}}},
      {300, {{RD::kTimeLeft, 0.05f, 0.02f}, {RD::kFade, 0.0f, 1.0f}, {RD::kFeedback, 1.0f, 0.2f}}, {}},
      {300, {{RD::kTimeLeft, 0.0f, 0.3f}, {RD::kTimeRight, 0.2f, 0.0f}},
       {{RD::kAttrTimeModeLeft, RD::kSync}, {RD::kAttrTimeModeRight, RD::kSyncTP}}, 400.0},
      {300, {{RD::kFeedback, 0.7f, 1.0f}}, {}, 60.0, 48000.0f},
      {200, {{RD::kFade, 1.0f, 0.3f}}, {{RD::kAttrTimeModeLeft, RD::kFree}}, 0.0, 96000.0f},
  };
  // Zero tolerance: even a last-bit rounding difference between the loops fails.
  EXPECT_EQ(reference::largestDifference(engine, scalar, script), 0.0f);
}

}  // namespace
