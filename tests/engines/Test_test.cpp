// The test engine, its period analyser and the ring recorder: pass-through until a period is
// found, capture bounded by the ring, playback speed, one-shot and repeated loops, and a
// recorder block crossing the end of its buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/AudioAnalyser.h"
#include "OTLib/engines/SamplerRecorder.h"
#include "OTLib/engines/Test.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

class TestEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    engine = new OTTest(FX_TEST, bench->info(), nullptr);
    bench->adopt(engine);
  }
  // Lets a 50 Hz sine run until the engine starts playing; returns the samples taken.
  size_t startPlaying() {
    const std::vector<float> s = signals::sine(50.0, 44100.0, 44100, 0.5, 0.3);
    for (size_t k = 0; k + 64 <= s.size(); k += 64) {
      std::vector<float> l(s.begin() + k, s.begin() + k + 64), r = l;
      bench->process(l, r);
      if (engine->isPlaying()) return k + 64;
    }
    return 0;
  }
  // Lets a 50 Hz square of 0.5 around `offset` run for a second, until the engine starts playing.
  bool squareStartsPlaying(float offset) {
    for (size_t k = 0; k < 44100; k += 64) {
      std::vector<float> l(64), r(64);
      for (size_t i = 0; i < 64; ++i) l[i] = r[i] = ((k + i) % 882 < 441 ? -0.5f : 0.5f) + offset;
      bench->process(l, r);
      if (engine->isPlaying()) return true;
    }
    return false;
  }
  std::unique_ptr<EngineBench> bench;
  OTTest* engine = nullptr;
};

TEST_F(TestEngineTest, PassesTheInputUntilAPeriodIsFound) {
  bench->setParameter(OTTest::kDecay, 1.0f);
  bench->switchOn();
  const std::vector<float> in = signals::dc(8192, 0.3f);  // never crosses zero
  std::vector<float> l = in, r = in;
  bench->process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_FALSE(engine->isPlaying());
  EXPECT_GT(startPlaying(), 882u);  // two rising crossings of the 50 Hz sine
  EXPECT_TRUE(engine->analyser.found);
}

TEST_F(TestEngineTest, LongCaptureIsBoundedByTheRing) {
  bench->setParameter(OTTest::kAmount, 1.0f);  // 44200 samples asked for
  bench->setParameter(OTTest::kDecay, 1.0f);
  bench->switchOn();
  ASSERT_GT(startPlaying(), 0u);
  EXPECT_EQ(engine->loopSamples(), OTAudioAnalyser::kRingLength);
}

TEST_F(TestEngineTest, PatternSetsThePlaybackSpeed) {
  struct Case {
    float pattern, speed;
  };
  for (const Case c : {Case{0.5f, 1.0f}, Case{0.0f, 0.5f}, Case{1.0f, 2.0f}, Case{0.25f, 0.75f}}) {
    SetUp();
    bench->setParameter(OTTest::kPattern, c.pattern);
    bench->setParameter(OTTest::kDecay, 1.0f);
    bench->switchOn();
    ASSERT_GT(startPlaying(), 0u);
    std::vector<float> l(10, 0.0f), r = l;
    bench->process(l, r);
    EXPECT_FLOAT_EQ(engine->playPosition(), 10.0f * c.speed) << c.pattern;
  }
}

TEST_F(TestEngineTest, DelayBelowOnePlaysTheLoopOnce) {
  bench->setParameter(OTTest::kAmount, 0.0f);  // 100 samples
  bench->setParameter(OTTest::kDecay, 1.0f);
  bench->setParameter(OTTest::kDelay, 0.95f);  // repeat factor trunc(0.975): 0
  bench->setSubBlockSizes({64});
  bench->switchOn();
  ASSERT_GT(startPlaying(), 0u);
  EXPECT_EQ(engine->loopSamples(), 100);
  std::vector<float> l(128, 1.0f), r = l;
  bench->process(l, r);  // 100 samples of loop, then silence for the rest of that block
  EXPECT_GT(signals::peak(l, 40, 40), 0.0);
  EXPECT_EQ(signals::peak(l, 100, 28), 0.0);
  EXPECT_FALSE(engine->isPlaying());

  SetUp();
  bench->setParameter(OTTest::kAmount, 0.0f);
  bench->setParameter(OTTest::kDecay, 1.0f);
  bench->setParameter(OTTest::kDelay, 1.0f);
  bench->switchOn();
  ASSERT_GT(startPlaying(), 0u);
  std::vector<float> m(1000, 1.0f), n = m;
  bench->process(m, n);
  EXPECT_TRUE(engine->isPlaying());
  EXPECT_EQ(engine->loopSamples(), 100);
  EXPECT_GT(signals::peak(m, 940, 40), 0.0);
}

// The loop fades in over its first 44 samples. A 50 Hz square of 0.5 is grabbed from a rising
// edge, so the loop starts with 441 samples of 0.5: the first block played rises by 0.5 / 44.
TEST_F(TestEngineTest, LoopFadesInOverItsFirst44Samples)
{
  bench->setParameter(OTTest::kAmount, 0.0f);  // a 100-sample loop
  bench->setParameter(OTTest::kDecay, 1.0f);
  bench->setSubBlockSizes({64});
  bench->switchOn();
  ASSERT_TRUE(squareStartsPlaying(0.0f));
  std::vector<float> l(64, 0.0f), r = l;
  bench->process(l, r);
  for (size_t k = 0; k < 56; ++k) EXPECT_NEAR(l[k], k < 44 ? 0.5f * static_cast<float>(k) / 44.0f : 0.5f, 1e-6f) << k;
  // and out over its last 44: past position 100 - 44 the gain falls by 1/44 a sample.
  for (size_t k = 56; k < 64; ++k) EXPECT_NEAR(l[k], 0.5f * (1.0f - static_cast<float>(k - 56) / 44.0f), 1e-6f) << k;
}

// Playing lasts trunc(44100 x Decay) samples counted from the capture block: it stops after the
// block that takes the countdown below 0, not at 0.
TEST_F(TestEngineTest, PlayingLastsTheDecayTime)
{
  for (const int samples : {4416, 640}) {
    SCOPED_TRACE(samples);
    SetUp();
    bench->setParameter(OTTest::kDecay, (static_cast<float>(samples) + 0.5f) / 44100.0f);
    bench->setParameter(OTTest::kDelay, 1.0f);
    bench->setSubBlockSizes({64});
    bench->switchOn();
    ASSERT_GT(startPlaying(), 0u);
    std::vector<float> l(64, 0.0f), r = l;
    for (int block = 1; block < samples / 64; ++block) {
      bench->process(l, r);
      ASSERT_TRUE(engine->isPlaying()) << block;
    }
    bench->process(l, r);
    EXPECT_FALSE(engine->isPlaying());
  }
}

// A period whose samples sum to 5 or more (an offset of 0.006 over 882 samples is 5.3) is not
// taken: the input passes on; one just below (0.005, 4.4) is.
TEST_F(TestEngineTest, APeriodWithADcOffsetIsNotTaken)
{
  for (const auto& [offset, taken] : {std::pair{0.005f, true}, std::pair{0.006f, false}, std::pair{0.03f, false}}) {
    SCOPED_TRACE(offset);
    SetUp();
    bench->setParameter(OTTest::kDecay, 1.0f);
    bench->switchOn();
    EXPECT_EQ(squareStartsPlaying(offset), taken);
  }
}

TEST_F(TestEngineTest, TextsAndAttributes) {
  char text[32];
  engine->getParameterValueString(OTTest::kPattern, 0.5f, text);
  EXPECT_STREQ(text, "8  ");
  engine->setAttribute(1, 1);
  engine->getParameterValueString(OTTest::kPattern, 0.5f, text);
  EXPECT_STREQ(text, "8.00  ");
  engine->getParameterValueString(OTTest::kAmount, 0.5f, text);
  EXPECT_STREQ(text, "50.00 %");
  engine->setParameter(OTTest::kDecay, 0.5f);  // the text reads the stored value
  engine->getParameterValueString(OTTest::kDecay, 0.0f, text);
  EXPECT_STREQ(text, "4");
  engine->getParameterValueString(OTTest::kDelay, 0.0f, text);
  EXPECT_STREQ(text, "1/2");
  engine->setAttribute(0, 1);
  engine->getParameterValueString(OTTest::kDelay, 1.0f, text);
  EXPECT_STREQ(text, "16//16");
  EXPECT_EQ(engine->getAttribute(3), 0);
  engine->setAttribute(3, 9);
  EXPECT_EQ(engine->getAttribute(3), 2);
  // The fade and null-delay switches: 0 is off, any positive option on.
  for (const int a : {1, 2}) {
    engine->setAttribute(a, 0);
    EXPECT_EQ(engine->getAttribute(a), 0) << a;
    engine->setAttribute(a, 5);
    EXPECT_EQ(engine->getAttribute(a), 1) << a;
  }
  EXPECT_STREQ(engine->name, "test");
}

TEST(AudioAnalyser, RecordsEachSampleOnceAndMeasuresThePeriodBetweenRisingCrossings) {
  // A 50 Hz sine is 882 samples a period; the blocks are read from one longer buffer.
  const std::vector<float> s = signals::sine(50.0, 44100.0, 4096 + 64, 0.5, 0.3);
  for (auto find : {&OTAudioAnalyser::process, &OTAudioAnalyser::process2}) {
    auto a = std::make_unique<OTAudioAnalyser>();
    // Each block returns whether a period has been found so far: not in the first block.
    std::vector<bool> returned;
    for (size_t k = 0; k < 4096; k += 64) returned.push_back((a.get()->*find)(s.data() + k, s.data() + k, 64));
    EXPECT_FALSE(returned.front());
    EXPECT_TRUE(returned.back());
    EXPECT_TRUE(a->found);
    EXPECT_EQ(a->periodEnd - a->periodStart, 882);
    EXPECT_EQ(a->writePos, 4096);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 4096, a->left));
  }
}

// The loudest search compares mean levels: two periods at 50 Hz, 0.8 high, then three at 25 Hz,
// 0.6 high, whose sums are larger only because they are longer. The 50 Hz period stays found.
TEST(AudioAnalyser, LoudestSearchKeepsThePeriodOfTheHighestMeanLevel) {
  std::vector<float> s;
  auto periods = [&](int count, int length, float height, float offset = 0.0f) {
    for (int p = 0; p < count; ++p)
      for (int k = 0; k < length; ++k)
        s.push_back(height * static_cast<float>(std::sin(2.0 * signals::kPi * (k + 0.5) / length)) + offset);
  };
  periods(2, 882, 0.8f);
  periods(3, 1764, 0.6f);
  // Louder periods whose samples sum to about 8.8 are not taken.
  periods(3, 882, 0.95f, 0.01f);
  auto a = std::make_unique<OTAudioAnalyser>();
  for (size_t k = 0; k + 64 <= s.size(); k += 64) a->process(s.data() + k, s.data() + k, 64);
  ASSERT_TRUE(a->found);
  EXPECT_EQ(a->periodStart, 882);
  EXPECT_EQ(a->periodEnd, 1764);
  EXPECT_NEAR(a->loudest, 0.8 * 2.0 / signals::kPi, 0.01);
}

// Periods between 5 and 100 Hz by the fixed 44100 reckoning, the count being the samples
// after the crossing that opens the period: 8821 samples are 5 Hz (taken), 8822 too slow (only
// the latest search, which has no lower limit, takes it), 443 samples 99.8 Hz (taken), 442 are
// 100 Hz, too fast: that period runs on to the next crossing and two of them are taken. Equal
// periods leave the loudest search at the first one. A wave whose rising edge passes exactly
// through 0 has no sample below 0 followed by one above it, so no crossing.
TEST(AudioAnalyser, PeriodLimitsAndTies) {
  struct Case {
    int length;
    bool exactZero, loudest, latest;
    int found;  // samples between the found period's crossings
  };
  for (const Case c : {Case{8821, false, true, true, 8821}, Case{8822, false, false, true, 8822},
                       Case{443, false, true, true, 443}, Case{442, false, true, true, 884},
                       Case{882, true, false, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.length << (c.exactZero ? " through 0" : ""));
    std::vector<float> s;
    for (int p = 0; p < 6; ++p)
      for (int k = 0; k < c.length; ++k)
        s.push_back(0.5f * static_cast<float>(std::sin(2.0 * signals::kPi * (k + (c.exactZero ? 0.0 : 0.5)) / c.length)));
    if (c.exactZero) {
      for (int p = 0; p < 6; ++p) s[static_cast<size_t>(p * c.length)] = 0.0f;
    }
    for (auto [find, expected] : {std::pair{&OTAudioAnalyser::process, c.loudest}, std::pair{&OTAudioAnalyser::process2, c.latest}}) {
      auto a = std::make_unique<OTAudioAnalyser>();
      for (size_t k = 0; k + 64 <= s.size() && k < 3 * 8822; k += 64) (a.get()->*find)(s.data() + k, s.data() + k, 64);
      EXPECT_EQ(a->found != 0, expected);
      if (expected) {
        EXPECT_EQ((a->periodEnd - a->periodStart + OTAudioAnalyser::kRingLength) % OTAudioAnalyser::kRingLength, c.found);
      }
      if (expected && find == &OTAudioAnalyser::process) {
        EXPECT_EQ(a->periodStart, c.length);  // the first of the equal periods stays
      }
    }
  }
}

TEST(SamplerRecorder, BlockCrossingTheEndContinuesAtTheStart) {
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  OTSamplerRecorder rec(info);
  rec.setAllocSize(100);
  ASSERT_TRUE(rec.alloc());
  rec.recording = true;
  std::vector<float> a(60), b(60);
  for (int i = 0; i < 60; ++i) a[i] = static_cast<float>(i + 1), b[i] = -a[i];
  rec.doProcess(a.data(), b.data(), 60);
  EXPECT_EQ(rec.writePos, 60u);
  rec.doProcess(a.data(), b.data(), 60);  // 40 at the end, 20 at the start
  EXPECT_EQ(rec.writePos, 20u);
  EXPECT_EQ(rec.left[99], 40.0f);
  EXPECT_EQ(rec.left[0], 41.0f);
  EXPECT_EQ(rec.right[19], -60.0f);
  rec.doProcess(a.data(), b.data(), 10);  // follows on from there
  EXPECT_EQ(rec.left[20], 1.0f);
  EXPECT_EQ(rec.writePos, 30u);
  // A smaller allocation leaves the write position beyond it: the block goes to the start.
  rec.setAllocSize(20);
  ASSERT_TRUE(rec.alloc());
  rec.doProcess(a.data(), b.data(), 10);
  EXPECT_EQ(rec.left[0], 1.0f);
  EXPECT_EQ(rec.writePos, 10u);
  // A block longer than the buffer keeps its last part and writes nothing beyond it.
  rec.doProcess(a.data(), b.data(), 60);  // 41..50 at 10, 51..60 at the start
  EXPECT_EQ(rec.left[19], 50.0f);
  EXPECT_EQ(rec.left[9], 60.0f);
  EXPECT_EQ(rec.right[19], -50.0f);
  EXPECT_EQ(rec.right[9], -60.0f);
  EXPECT_EQ(rec.writePos, 10u);
  // A stop ends the recording at the write position; only an armed recorder becomes ready.
  rec.playPos = 7;
  rec.stopRequest = true;
  rec.doProcess(a.data(), b.data(), 0);
  EXPECT_FALSE(rec.recording);
  EXPECT_EQ(rec.recordedLength, 10u);
  EXPECT_FALSE(rec.ready);
  EXPECT_EQ(rec.playPos, 7u);
  rec.arm = true;
  rec.doProcess(a.data(), b.data(), 0);
  EXPECT_TRUE(rec.ready);
  EXPECT_EQ(rec.playPos, 0u);
}

// Every allocation starts silent, also where the memory handed back last held a recording
// (freed blocks of one size are what the next request of that size gets).
TEST(SamplerRecorder, NewBuffersAreSilentWhateverTheOldOnesHeld) {
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  OTSamplerRecorder rec(info);
  rec.setAllocSize(2000);
  rec.recording = true;
  const std::vector<float> sound(2000, 0.5f);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(rec.alloc());
    for (unsigned int i = 0; i < 2000; ++i) {
      ASSERT_EQ(rec.left[i], 0.0f) << i;
      ASSERT_EQ(rec.right[i], 0.0f) << i;
    }
    rec.doProcess(sound.data(), sound.data(), 2000);
    ASSERT_EQ(rec.left[1999], 0.5f);
  }
}

}  // namespace
