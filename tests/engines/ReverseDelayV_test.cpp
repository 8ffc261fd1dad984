// The Reverse Delay on impulses and short asymmetric shapes: where each comes back, in which
// order, and at which fade gain, follows from the segment and fade lengths alone.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/ReverseDelayV.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using enginetest::kRate;

// At 120 BPM "Time" 0.1 and 0.2 in "Sync" are "1/4": segments of 22050 samples. After the
// switch-on the first segment (still silent history) lasts until sample 22050; the second
// starts at sample 22051 reading backwards from index 22051, so input sample p returns at
// 44102 - p, m = 22051 - p samples into that segment.
constexpr size_t kSecondSegment = 22051;
constexpr int kFade = 2788;  // trunc((11025 - 128) * 0.25) + 64

float fadeGain(size_t m) {
  const int elapsed = static_cast<int>(m), countdown = 22050 - static_cast<int>(m);
  if (elapsed < kFade) return static_cast<float>(elapsed) / kFade;
  if (countdown < kFade) return static_cast<float>(countdown) / kFade;
  return 1.0f;
}

class ReverseDelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_REVERSE_DELAY));
    delay = static_cast<OTReverseDelayV*>(bench.effect());
    bench.setRandomSubBlocks(13);
  }

  EngineBench bench{kRate, 120.0};
  OTReverseDelayV* delay = nullptr;
};

TEST_F(ReverseDelayTest, SwitchingOnReportsSuccess) { EXPECT_EQ(delay->prepare(), 1); }

TEST_F(ReverseDelayTest, ShapesComeBackReversedAtTheirMirrorPositionWithTheFade) {
  // A fresh engine, then one switched on again after more than its six beats of buffer with full
  // feedback: the buffers, segments and feedback start afresh.
  for (size_t earlier : {0, 140000}) {
    SCOPED_TRACE(earlier);
    if (earlier > 0) {
      bench.setParameter(OTReverseDelayV::kFeedback, 1.0f);
      bench.switchOn();
      std::vector<float> l = signals::noise(earlier, 0.7), r = signals::noise(earlier, 0.5, 777u);
      bench.process(l, r);
    }
    bench.setParameter(OTReverseDelayV::kFeedback, 0.0f);
    bench.switchOn();
    // A falling three-sample shape at each place: mid-segment, in the fade-in, in the fade-out.
    const size_t places[] = {11000, 21000, 1000};
    std::vector<float> l(45000, 0.0f);
    for (size_t p : places) {
      l[p] = 1.0f;
      l[p + 1] = 0.5f;
      l[p + 2] = 0.25f;
    }
    std::vector<float> r = l;
    for (float& v : r) v = -v;
    bench.process(l, r);

    EXPECT_EQ(delay->getSegmentLength(0), 22050);
    EXPECT_EQ(delay->getFadeLength(0), kFade);
    std::vector<bool> expected(l.size(), false);
    for (size_t p : places) {
      SCOPED_TRACE("shape at " + std::to_string(p));
      for (size_t k = 0; k < 3; ++k) {
        const size_t in = p + k, out = 2 * kSecondSegment - in;
        const float height = k == 0 ? 1.0f : (k == 1 ? 0.5f : 0.25f);
        const float g = fadeGain(kSecondSegment - in);
        EXPECT_NEAR(l[out], height * g, 1e-6f) << "left at " << out;
        EXPECT_NEAR(r[out], -height * g, 1e-6f) << "right at " << out;
        expected[out] = true;
      }
    }
    // Mid-segment the shape is whole and reversed: 0.25, 0.5, 1 in ascending time.
    EXPECT_FLOAT_EQ(l[33100], 0.25f);
    EXPECT_FLOAT_EQ(l[33101], 0.5f);
    EXPECT_FLOAT_EQ(l[33102], 1.0f);
    for (size_t i = 0; i < l.size(); ++i)
      if (!expected[i]) {
        ASSERT_EQ(l[i], 0.0f) << "nothing else sounds on the left, sample " << i;
        ASSERT_EQ(r[i], 0.0f) << "nothing else sounds on the right, sample " << i;
      }
  }
}

TEST_F(ReverseDelayTest, EachChannelPlaysItsOwnSegmentLength) {
  // Left "1/4" (22050 samples) as above: input p returns at 44102 - p. Right "1/2" (44100): its
  // silent first segment lasts until sample 44100 and the second starts at 44101, so input p
  // returns at 88202 - p, with fades of trunc((22050 - 128) * 0.25) + 64 = 5544 samples.
  bench.setParameter(OTReverseDelayV::kTimeRight, 0.0f);
  bench.setParameter(OTReverseDelayV::kFeedback, 0.0f);
  bench.switchOn();
  std::vector<float> l(60000, 0.0f), r(60000, 0.0f);
  l[11000] = 1.0f;   // mid-segment on the left: full level
  r[30000] = -1.0f;  // 14101 samples into the right segment: full level
  r[42000] = 0.5f;   // 2101 samples into it: in the fade-in, 2101 / 5544
  bench.process(l, r);
  EXPECT_EQ(delay->getSegmentLength(1), 44100);
  EXPECT_EQ(delay->getFadeLength(1), 5544);
  for (size_t i = 0; i < l.size(); ++i) {
    const float wantL = i == 33102 ? 1.0f : 0.0f;
    const float wantR = i == 58202 ? -1.0f : i == 46202 ? 0.5f * 2101.0f / 5544.0f : 0.0f;
    ASSERT_NEAR(l[i], wantL, 1e-6f) << "left at " << i;
    ASSERT_NEAR(r[i], wantR, 1e-6f) << "right at " << i;
  }
}

TEST_F(ReverseDelayTest, TimesChangedDuringTheFirstPassWaitForHistory) {
  // Left "Free" 0.2: trunc(21962 * 0.2 + 88) = 4480 samples, so the second left segment starts
  // at sample 4481 with the write position 4481. A time of exactly 4481 then is not larger
  // than it: a full segment reads back from 4481, and input p returns at 8962 - p.
  // Right "1/4" until sample 22050; "1/2" (44100) from its second segment at 22051 on: still
  // in the first pass, that segment is 44100 - 22051 = 22049 samples of silence, the next
  // starts at 44101 and input p returns at 88202 - p.
  bench.setParameter(OTReverseDelayV::kFeedback, 0.0f);
  delay->setAttribute(OTReverseDelayV::kAttrTimeModeLeft, OTReverseDelayV::kFree);
  bench.setParameter(OTReverseDelayV::kTimeLeft, 0.2f);
  bench.switchOn();
  ASSERT_EQ(delay->getTime(0), 4480u);
  std::vector<float> l(60000, 0.0f), r(60000, 0.0f);
  l[2000] = 1.0f;   // 2481 samples into a 4481-sample segment whose fades are 592: full level
  r[30000] = 1.0f;  // 14101 samples into the right segment: full level
  bench.process(l.data(), r.data(), 4481);
  delay->setParameter(OTReverseDelayV::kTimeLeft, 0.20003f);
  ASSERT_EQ(delay->getTime(0), 4481u);
  bench.process(l.data() + 4481, r.data() + 4481, 22051 - 4481);
  delay->setParameter(OTReverseDelayV::kTimeRight, 0.0f);
  bench.process(l.data() + 22051, r.data() + 22051, l.size() - 22051);
  for (size_t i = 0; i < l.size(); ++i) {
    ASSERT_NEAR(l[i], i == 6962 ? 1.0f : 0.0f, 1e-6f) << "left at " << i;
    ASSERT_NEAR(r[i], i == 58202 ? 1.0f : 0.0f, 1e-6f) << "right at " << i;
  }
}

TEST_F(ReverseDelayTest, FeedbackReturnsTheEchoInvertedAndTheBufferIsLimited) {
  struct Case {
    float feedback;
    float input;
    float firstEcho;
    float secondEcho;
  };
  const Case cases[] = {{0.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, -1.0f}, {0.5f, 0.8f, 0.8f, -0.4f},
                        {0.0f, 1.5f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("feedback " + std::to_string(c.feedback) + " input " + std::to_string(c.input));
    ASSERT_TRUE(bench.create(FX_REVERSE_DELAY));
    bench.setParameter(OTReverseDelayV::kFeedback, c.feedback);
    bench.switchOn();
    std::vector<float> l(60000, 0.0f);
    l[11000] = c.input;
    std::vector<float> r = l;
    bench.process(l, r);
    // The echo at 33102 is written back (inverted, scaled) where it sounded; the third segment
    // starts at 44102 and meets it 11000 samples in.
    EXPECT_FLOAT_EQ(l[33102], c.firstEcho);
    EXPECT_FLOAT_EQ(l[44102 + 11000], c.secondEcho);
  }
}

TEST_F(ReverseDelayTest, NoFadeWhenTheFadeLengthIsNotPositive) {
  // Free 0: 88-sample segments; Fade 1 gives trunc((44 - 128) * 1) + 64 = -20.
  delay->setAttribute(OTReverseDelayV::kAttrTimeModeLeft, OTReverseDelayV::kFree);
  bench.setParameter(OTReverseDelayV::kTimeLeft, 0.0f);
  bench.setParameter(OTReverseDelayV::kFade, 1.0f);
  bench.setParameter(OTReverseDelayV::kFeedback, 0.0f);
  bench.switchOn();
  std::vector<float> l = signals::dc(2000, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_EQ(delay->getTime(0), 88u);
  EXPECT_EQ(delay->getFadeLength(0), -20);
  // The read of index w itself (written after it is read) is the only gap per segment.
  size_t full = 0;
  for (size_t i = 1000; i < 2000; ++i) full += l[i] == 0.5f;
  EXPECT_GE(full, 1000u - 1000u / 89u - 1u);
}

TEST_F(ReverseDelayTest, TempoJumpKeepsTheTimesAndReadsInsideTheShorterBuffer) {
  EngineBench slow(kRate, 45.0);
  ASSERT_TRUE(slow.create(FX_REVERSE_DELAY));
  auto* engine = static_cast<OTReverseDelayV*>(slow.effect());
  slow.setParameter(OTReverseDelayV::kTimeLeft, 0.0f);   // "1/2": 117600 samples at 45 BPM
  slow.setParameter(OTReverseDelayV::kTimeRight, 0.0f);
  slow.setRandomSubBlocks(21);
  slow.switchOn();
  std::vector<float> l = signals::noise(400000, 0.5, 3), r = l;
  slow.process(l, r);
  EXPECT_EQ(engine->getBufferLength(), 352800);
  ASSERT_EQ(engine->getTime(0), 117600u);

  slow.setTempo(400.0);  // a buffer of 39690 samples, a third of one segment
  l = signals::noise(300000, 0.5, 4);
  r = l;
  slow.process(l, r);
  EXPECT_EQ(engine->getBufferLength(), 39690);
  EXPECT_EQ(engine->getTime(0), 117600u);
  EXPECT_EQ(engine->getSegmentLength(0), 117600);
  EXPECT_TRUE(signals::allFinite(l));
  EXPECT_LE(signals::peak(l), 1.0);
  EXPECT_GT(signals::rms(l, 200000, 100000), 0.05);
  // The time follows the tempo once it is sent again.
  slow.setParameter(OTReverseDelayV::kTimeLeft, 0.01f);
  l.assign(64, 0.0f);
  r = l;
  slow.process(l, r);
  EXPECT_EQ(engine->getTime(0), 13230u);
}

TEST_F(ReverseDelayTest, TimesAndTexts) {
  struct Case {
    int mode;
    float v;
    uint32_t samples;
    const char* text;
  };
  // The built-in times 0.1 and 0.2 in "Free": trunc((22050 - 88) * v + 88).
  delay->setAttribute(OTReverseDelayV::kAttrTimeModeLeft, OTReverseDelayV::kFree);
  delay->setAttribute(OTReverseDelayV::kAttrTimeModeRight, OTReverseDelayV::kFree);
  EXPECT_EQ(delay->getTime(0), 2284u);
  EXPECT_EQ(delay->getTime(1), 4480u);
  const Case cases[] = {{OTReverseDelayV::kSync, 0.0f, 44100, "1/2"},
                        {OTReverseDelayV::kSync, 0.1f, 22050, "1/4"},
                        {OTReverseDelayV::kSyncTP, 0.0f, 66150, "1/2P"},
                        {OTReverseDelayV::kFree, 0.0f, 88, "0.00"},
                        {OTReverseDelayV::kFree, 0.5f, 11069, "50.00"},
                        {OTReverseDelayV::kFree, 0.995f, 21940, "Off"}};
  for (const Case& c : cases) {
    delay->setAttribute(OTReverseDelayV::kAttrTimeModeRight, c.mode);
    delay->setParameter(OTReverseDelayV::kTimeRight, c.v);
    EXPECT_EQ(delay->getTime(1), c.samples) << c.mode << " " << c.v;
    char text[32];
    delay->getParameterValueString(OTReverseDelayV::kTimeRight, c.v, text);
    EXPECT_STREQ(text, c.text);
  }
  char text[32];
  delay->getParameterValueString(OTReverseDelayV::kFeedback, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
  delay->setAttribute(OTReverseDelayV::kAttrTimeModeLeft, 7);
  EXPECT_EQ(delay->getAttribute(OTReverseDelayV::kAttrTimeModeLeft), OTReverseDelayV::kFree);
  EXPECT_EQ(delay->getBufferLength(), 132300);
  EXPECT_STREQ(delay->name, "Reverse Delay");
}

}  // namespace
