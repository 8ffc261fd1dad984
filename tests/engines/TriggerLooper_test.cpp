// The Looper on signals whose captured position can be read back from the output: a ramp whose
// value is its own sample index, and constant levels that tell one capture from another.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/TriggerLooper.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

// 44.1 kHz at 120 BPM: 22050 samples per beat, a bar of 88200, a sixteenth of 5512.5.
using enginetest::kRate;
constexpr size_t kLoopBar = 88200;
constexpr float kSixteenthSize = 0.5f;     // Size value of "1/16" in "Sync"
constexpr float kThirtySecond = 0.7f;  // Size value of "1/32" in "Sync"

float rampAt(size_t i) { return 0.001f + static_cast<float>(i) * 1e-5f; }

std::vector<float> ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = rampAt(i);
  return v;
}

class LooperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_LOOPER));
    looper = static_cast<OTTriggerLooper*>(bench.effect());
  }

  // Plays `in` (both channels) one sample at a time; returns the left output and, in starts,
  // the index of the first sample of every cycle after the first.
  std::vector<float> playTracked(const std::vector<float>& in, std::vector<size_t>& starts) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      const int before = looper->getPlayPosition();
      const int step = looper->getPlayStep();
      float l = in[i], r = in[i];
      bench.process(&l, &r, 1);
      out[i] = l;
      if (looper->getPlayPosition() != before + step) starts.push_back(i + 1);
    }
    return out;
  }

  EngineBench bench{kRate, 120.0};
  OTTriggerLooper* looper = nullptr;
};

struct SwingCase {
  int mode;
  float size;
  float swing;
  double loopLength;
  std::vector<size_t> starts;  // first samples of the next four cycles
};

class LooperSwingTest : public LooperTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(LooperSwingTest, CyclesAlternateLongAndShort) {
  const SwingCase& c = GetParam();
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, c.mode);
  bench.setParameter(OTTriggerLooper::kSize, c.size);
  bench.setParameter(OTTriggerLooper::kSwing, c.swing);
  bench.switchOn();
  std::vector<size_t> starts;
  playTracked(signals::dc(c.starts.back() + 10, 0.5f), starts);
  EXPECT_DOUBLE_EQ(looper->getLoopLength(), c.loopLength);
  ASSERT_GE(starts.size(), c.starts.size());
  starts.resize(c.starts.size());
  EXPECT_EQ(starts, c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, LooperSwingTest,
    ::testing::Values(
        // 1/16 with swing 0.5: 6890.625 and 4134.375 samples, a pair lasts exactly two loops.
        SwingCase{OTTriggerLooper::kSync, kSixteenthSize, 0.5f, 5512.5, {6891, 11025, 17916, 22050}},
        // Swing 1: 8268.75 and 2756.25 samples.
        SwingCase{OTTriggerLooper::kSync, kSixteenthSize, 1.0f, 5512.5, {8269, 11025, 19294, 22050}},
        // The shortest free loop with full swing: the short cycle is held at 88 samples.
        SwingCase{OTTriggerLooper::kFree, 0.0f, 1.0f, 88.0, {132, 220, 352, 440}}));

struct DirectionCase {
  int direction;
  std::vector<bool> backwards;  // per cycle, from the first
  // Samples of another level played before the slot is switched off and on again (0: a fresh
  // engine). 11002 ends inside the second cycle's fade, with the play step left at -1.
  size_t earlierRun = 0;
};

class LooperDirectionTest : public LooperTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(LooperDirectionTest, PlaysTheRecordedRamp) {
  const DirectionCase& c = GetParam();
  looper->setAttribute(OTTriggerLooper::kAttrDirection, c.direction);
  bench.setParameter(OTTriggerLooper::kSize, kSixteenthSize);
  bench.setParameter(OTTriggerLooper::kSwing, 0.0f);
  bench.switchOn();
  if (c.earlierRun > 0) {
    std::vector<float> l = signals::dc(c.earlierRun, 0.9f), r = l;
    bench.process(l, r);
    bench.switchOff();
    bench.switchOn();
  }
  std::vector<size_t> starts;
  const std::vector<float> out = playTracked(ramp(6 * 5513), starts);
  starts.insert(starts.begin(), 0);
  ASSERT_GE(starts.size(), c.backwards.size() + 1);
  // The first cycle plays the input as it is recorded, at full gain from the first sample.
  for (size_t m = 0; m < 50; ++m) ASSERT_FLOAT_EQ(out[m], rampAt(m)) << "sample " << m;
  // Without swing every cycle's last sample is trunc(5512.5 - 44) + 43 = 5511.
  for (size_t cycle = 0; cycle < c.backwards.size(); ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    const size_t begin = starts[cycle], length = starts[cycle + 1] - begin;
    EXPECT_NEAR(static_cast<double>(length), 5512.5, 0.5);
    for (size_t m = 50; m + 50 < length; m += 97) {
      const size_t pos = c.backwards[cycle] ? 5511 - m : m;
      ASSERT_FLOAT_EQ(out[begin + m], rampAt(pos)) << "sample " << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, LooperDirectionTest,
                         ::testing::Values(DirectionCase{OTTriggerLooper::kForward, {false, false, false, false}},
                                           DirectionCase{OTTriggerLooper::kBackward, {false, true, true, true}},
                                           DirectionCase{OTTriggerLooper::kPingPong, {false, true, false, true}},
                                           DirectionCase{OTTriggerLooper::kBackward, {false, true, true, true}, 11002},
                                           DirectionCase{OTTriggerLooper::kPingPong, {false, true, false, true}, 11002}));

TEST_F(LooperTest, TriggerRecapturesAtTheNextCycleFromTheUntouchedInput) {
  bench.setParameter(OTTriggerLooper::kSwing, 0.3f);
  bench.setRandomSubBlocks(5);
  bench.switchOn();
  // Two bars at one level: the first bar is captured, the second is not.
  std::vector<float> l = signals::dc(2 * kLoopBar, 0.25f), r = l;
  bench.process(l, r);
  EXPECT_FALSE(looper->isRecording());
  EXPECT_FLOAT_EQ(l[2 * kLoopBar - 2000], 0.25f);

  // A new signal that the loop ignores until Trigger rises.
  const size_t n = 3 * 5513;
  std::vector<float> fresh(n);
  for (size_t i = 0; i < n; ++i) fresh[i] = 0.5f + static_cast<float>(i) * 1e-5f;
  l.assign(fresh.begin(), fresh.begin() + 3000);
  r = l;
  bench.process(l, r);
  EXPECT_FLOAT_EQ(looper->capturedSample(0, 100), 0.25f);

  bench.setParameter(OTTriggerLooper::kTrigger, 1.0f);
  l.assign(fresh.begin() + 3000, fresh.end());
  r = l;
  bench.process(l, r);
  EXPECT_FALSE(looper->isCaptureRequested());

  // The capture began at some sample K of the fresh signal; index 0 holds K's input itself.
  const double kk = std::round((looper->capturedSample(0, 1) - 0.5f) / 1e-5f) - 1.0;
  ASSERT_GE(kk, 3000.0);
  const size_t k = static_cast<size_t>(kk);
  for (uint32_t m = 0; m < 2000; ++m) {
    ASSERT_FLOAT_EQ(looper->capturedSample(0, m), fresh[k + m]) << m;
    ASSERT_FLOAT_EQ(looper->capturedSample(1, m), fresh[k + m]) << m;
  }
  // The cycle that starts there plays the new capture.
  EXPECT_FLOAT_EQ(l[k + 1 + 1000 - 3000], fresh[k + 1000]);

  // Holding Trigger up asks for nothing more.
  std::vector<float> more = signals::dc(20000, 0.9f), moreR = more;
  bench.process(more, moreR);
  EXPECT_FLOAT_EQ(looper->capturedSample(0, 1000), fresh[k + 1000]);
}

struct TriggerCase {
  std::vector<float> values;  // the first value is where Trigger stands at switch-on
  bool requested;
};

class LooperTriggerTest : public LooperTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(LooperTriggerTest, OnlyARiseThroughTheMiddleRequestsACapture) {
  const TriggerCase& c = GetParam();
  looper->setParameter(OTTriggerLooper::kTrigger, c.values[0]);
  looper->prepare();
  float l[16] = {}, r[16] = {};
  looper->blockprocessWet(l, r, 16);  // the switch-on's own request is dropped while recording
  ASSERT_FALSE(looper->isCaptureRequested());
  for (size_t i = 1; i < c.values.size(); ++i) looper->setParameter(OTTriggerLooper::kTrigger, c.values[i]);
  EXPECT_EQ(looper->isCaptureRequested(), c.requested);
}

INSTANTIATE_TEST_SUITE_P(Edges, LooperTriggerTest,
                         ::testing::Values(TriggerCase{{0.4f, 0.6f}, true}, TriggerCase{{0.6f, 0.7f}, false},
                                           TriggerCase{{0.6f, 0.4f, 0.45f}, false}, TriggerCase{{0.0f, 0.5f}, true},
                                           TriggerCase{{0.4f, 0.49f}, false}, TriggerCase{{0.5f, 0.9f}, false}));

// Processes until the loop length changes; returns the number of samples played by then.
size_t samplesUntilLengthChange(EngineBench& bench, OTTriggerLooper& looper, size_t limit) {
  const double before = looper.getLoopLength();
  for (size_t i = 0; i < limit; ++i) {
    float l = 0.3f, r = 0.3f;
    bench.process(&l, &r, 1);
    if (looper.getLoopLength() != before) return i + 1;
  }
  return limit;
}

struct LengthChangeCase {
  int mode;
  float from, to;
  size_t appliedAfter;  // samples since switch-on
};

class LooperLengthChangeTest : public LooperTest, public ::testing::WithParamInterface<LengthChangeCase> {};

TEST_P(LooperLengthChangeTest, NewSizeWaitsForItsBoundary) {
  const LengthChangeCase& c = GetParam();
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, c.mode);
  bench.setParameter(OTTriggerLooper::kSize, c.from);
  bench.setParameter(OTTriggerLooper::kSwing, 0.5f);
  bench.switchOn();
  std::vector<float> l = signals::dc(1000, 0.3f), r = l;
  bench.process(l, r);
  bench.setParameter(OTTriggerLooper::kSize, c.to);
  EXPECT_EQ(1000 + samplesUntilLengthChange(bench, *looper, 40000), c.appliedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LooperLengthChangeTest,
    ::testing::Values(
        // "Sync" applies at the next cycle end (after the long first cycle of 6891 samples).
        LengthChangeCase{OTTriggerLooper::kSync, kSixteenthSize, kThirtySecond, 6891},
        // "Sync X" applies a shorter length only at the end of a long/short pair.
        LengthChangeCase{OTTriggerLooper::kSyncX, kSixteenthSize, kThirtySecond, 11025},
        // A longer one (1/8: q = 32 ticks, one beat) waits for a pair end on a beat.
        LengthChangeCase{OTTriggerLooper::kSyncX, kSixteenthSize, 1.0f / 3.0f, 22050},
        LengthChangeCase{OTTriggerLooper::kSync, kSixteenthSize, 1.0f / 3.0f, 6891}));

// A new length starts its loop in step with the 1/32-beat grid (689.0625 samples at 120 BPM),
// however far off the beat the old loop ran: a free loop of (22050 - 88) x 0.5 + 88 = 11069
// samples, then "Sync" 1/8 (11025 samples). The change comes at the cycle end at 44276, 176
// samples past tick 64, so the first new cycle ends 176 samples early, at tick 80, and every
// later one starts on the half beat.
TEST_F(LooperTest, ANewLengthStartsOnTheGridOfThirtySecondBeats) {
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, OTTriggerLooper::kFree);
  bench.setParameter(OTTriggerLooper::kSize, 0.5f);
  bench.setParameter(OTTriggerLooper::kSwing, 0.0f);
  bench.switchOn();
  const std::vector<float> in = ramp(140000);
  std::vector<size_t> starts;
  playTracked(std::vector<float>(in.begin(), in.begin() + 40000), starts);
  EXPECT_EQ(starts, (std::vector<size_t>{11069, 22138, 33207}));

  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, OTTriggerLooper::kSync);
  bench.setParameter(OTTriggerLooper::kSize, 1.0f / 3.0f);
  std::vector<size_t> later;
  const std::vector<float> out = playTracked(std::vector<float>(in.begin() + 40000, in.end()), later);
  for (size_t& s : later) s += 40000;
  const std::vector<size_t> want{44276, 55125, 66150, 77175, 88200, 99225, 110250, 121275};
  ASSERT_GE(later.size(), want.size());
  later.resize(want.size());
  EXPECT_EQ(later, want);
  // Each cycle replays the capture from its start.
  for (const size_t s : want) EXPECT_FLOAT_EQ(out[s + 5000 - 40000], rampAt(5000)) << s;
}

TEST_F(LooperTest, ACycleLongerThanTheBarPlaysSilencePastTheCapture) {
  // "1/2P" (three beats) with full swing: a long cycle of 4.5 beats over a one-bar capture.
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, OTTriggerLooper::kSyncTP);
  bench.setParameter(OTTriggerLooper::kSize, 0.0f);
  bench.setParameter(OTTriggerLooper::kSwing, 1.0f);
  bench.switchOn();
  std::vector<float> l = signals::dc(99000, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_DOUBLE_EQ(looper->getLoopLength(), 66150.0);
  EXPECT_DOUBLE_EQ(looper->getSegmentEnd(), 66150.0 - 44.0 + 33075.0);
  EXPECT_DOUBLE_EQ(signals::peak(l, 1000, kLoopBar - 2000), 0.5);
  EXPECT_EQ(signals::peak(l, kLoopBar, 99000 - kLoopBar), 0.0);
}

TEST_F(LooperTest, TempoChangeKeepsTheLoopAndRestartsARecordingBeyondTheNewBar) {
  bench.switchOn();
  std::vector<float> l = signals::dc(60000, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_EQ(looper->getRecordPosition(), 60000u);
  bench.setTempo(240.0);
  float a = 0.5f, b = 0.5f;
  bench.process(&a, &b, 1);
  EXPECT_EQ(looper->getBufferLength(), 44100u);
  EXPECT_EQ(looper->getRecordPosition(), 1u);
  EXPECT_TRUE(looper->isRecording());
  EXPECT_DOUBLE_EQ(looper->getLoopLength(), 5512.5);
  EXPECT_DOUBLE_EQ(looper->getTargetLength(), 5512.5);
  // Size sent again follows the new tempo.
  bench.setParameter(OTTriggerLooper::kSize, kSixteenthSize + 0.01f);
  l = signals::dc(64, 0.5f);
  r = l;
  bench.process(l, r);
  EXPECT_DOUBLE_EQ(looper->getTargetLength(), 2756.25);
}

TEST(LooperTempoJump, APlayPositionPastTheShortenedBarReadsSilence) {
  EngineBench bench(kRate, 45.0);
  ASSERT_TRUE(bench.create(FX_LOOPER));
  auto* looper = static_cast<OTTriggerLooper*>(bench.effect());
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, OTTriggerLooper::kSyncTP);
  bench.setParameter(OTTriggerLooper::kSize, 0.0f);  // "1/2P": 176400 samples at 45 BPM
  bench.setParameter(OTTriggerLooper::kSwing, 1.0f);
  bench.setRandomSubBlocks(23);
  bench.switchOn();
  std::vector<float> l = signals::dc(100000, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_EQ(looper->getBufferLength(), 235200u);
  bench.setTempo(400.0);  // the bar shrinks to 26460 samples, the cycle keeps its length
  l = signals::dc(50000, 0.5f);
  r = l;
  bench.process(l, r);
  EXPECT_EQ(looper->getBufferLength(), 26460u);
  EXPECT_DOUBLE_EQ(looper->getLoopLength(), 176400.0);
  EXPECT_GT(looper->getPlayPosition(), 26460);
  EXPECT_EQ(signals::peak(l), 0.0);
}

TEST_F(LooperTest, ValueTextsAndOptions) {
  char text[32];
  looper->getParameterValueString(OTTriggerLooper::kSize, 0.5f, text);
  EXPECT_STREQ(text, "1/16");
  looper->getParameterValueString(OTTriggerLooper::kTrigger, 0.5f, text);
  EXPECT_STREQ(text, "On");
  looper->getParameterValueString(OTTriggerLooper::kTrigger, 0.49f, text);
  EXPECT_STREQ(text, "Off");
  looper->getParameterValueString(OTTriggerLooper::kSwing, 0.25f, text);
  EXPECT_STREQ(text, "25.00");
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, OTTriggerLooper::kFree);
  looper->getParameterValueString(OTTriggerLooper::kSize, 1.0f, text);
  EXPECT_STREQ(text, "500 ms");
  looper->setAttribute(OTTriggerLooper::kAttrTimeMode, 9);
  EXPECT_EQ(looper->getAttribute(OTTriggerLooper::kAttrTimeMode), OTTriggerLooper::kSyncX);
  std::vector<std::string> options;
  looper->getAttributeOptions(OTTriggerLooper::kAttrDirection, options);
  EXPECT_EQ(options, (std::vector<std::string>{"Forward", "Backward", "PingPong"}));
  options.clear();
  looper->getAttributeOptions(1, options);
  EXPECT_TRUE(options.empty());
  EXPECT_STREQ(looper->name, "TriggerLooper");
  const char* names[] = {"Size", "Swing", "Trigger", "Amp"};
  for (unsigned int i = 0; i < 4; ++i) EXPECT_STREQ(looper->paramnames[i], names[i]) << i;
}

}  // namespace
