// The early delays and the pitcher: echo positions measured with impulses, the tonal delay's
// bypass and clipper, the pitcher's shifted frequency, and note names.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTDelay.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

std::string note(float n)
{
  char out[32];
  converttonotes(n, out);
  return out;
}

// Index of the largest magnitude at or after from.
std::size_t loudest(const std::vector<float>& x, std::size_t from = 0)
{
  std::size_t best = from;
  for (std::size_t i = from; i < x.size(); ++i)
    if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
  return best;
}

// An impulse at 0 through the bench, the echo's position in the wet output.
std::size_t echoPosition(LegacyBench& bench, std::size_t length)
{
  std::vector<float> l = signals::impulse(length), r = l;
  bench.process(l, r);
  return loudest(l, 1);
}

TEST(Converttonotes, NamesAcrossTheRangeAndBelowZero)
{
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0f, "C-2"}, {12.0f, "C-1"}, {13.0f, "C#-1"}, {23.0f, "B-1"}, {24.0f, "C0"},  {60.0f, "C3"},
      {61.9f, "C#3"}, {69.0f, "A3"}, {127.0f, "G8"}, {-12.0f, "C-3"}, {-24.0f, "C-4"}, {-1.0f, "err"},
      {-13.0f, "err"}, {-0.5f, "C-2"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(note(n), name) << n;
  for (int n = 0; n < 128; ++n) {
    const std::string s = note(static_cast<float>(n));
    EXPECT_LT(s.size(), 5u);
    EXPECT_EQ(s.substr(0, s.find_first_of("-0123456789")),
              (std::vector<std::string>{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"})[n % 12]);
  }
}

struct SyncedCase {
  double tempo;
  int step;
  unsigned int expected;
};

TEST(OTDelay, SyncedEchoesAtTheNoteLength)
{
  const std::vector<SyncedCase> cases = {{120.0, 10, 22050}, {120.0, 8, 11025}, {120.0, 9, 16537},
                                         {90.0, 6, 7350},    {140.0, 11, 28350}, {120.0, 0, 689}};
  for (const SyncedCase& c : cases) {
    LegacyBench::Options options;
    options.tempo = c.tempo;
    LegacyBench bench(options);
    auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
    fx.setAttribute(0, OTDelay::kSynced);
    bench.setParameter(OTDelay::kFeedback, 0.0f);
    bench.setParameter(OTDelay::kDelay, c.step / 14.0f);
    ASSERT_EQ(fx.targetLength, c.expected) << c.tempo << " BPM step " << c.step;
    fx.prepare();
    EXPECT_EQ(echoPosition(bench, c.expected + 500), c.expected) << c.tempo << " BPM step " << c.step;
  }
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(0, OTDelay::kSynced);
  fx.setParameter(OTDelay::kDelay, 1.0f);
  EXPECT_EQ(fx.targetLength, 88199u);  // four beats held at capacity - 1
  EXPECT_EQ(parameterText(fx, 0, 10.0f / 14.0f), "1/4");
  EXPECT_EQ(parameterText(fx, 0, 0.0f), "1/128");
  EXPECT_EQ(parameterText(fx, 0, 1.0f), "1/1");
}

TEST(OTDelay, FreeAndNoteModesEchoWhereTheyShould)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(-1, 0);  // jumps, no glide
  bench.setParameter(OTDelay::kFeedback, 0.0f);
  bench.setParameter(OTDelay::kDelay, 0.0f);
  EXPECT_EQ(fx.targetLength, 128u);
  bench.setParameter(OTDelay::kDelay, 0.25f);
  EXPECT_EQ(fx.targetLength, 22049u);
  fx.prepare();
  EXPECT_EQ(echoPosition(bench, 23000), 22049u);
  EXPECT_EQ(parameterText(fx, 0, 0.25f), "25.00 %");

  fx.setAttribute(0, OTDelay::kNote);
  bench.setParameter(OTDelay::kDelay, 69.0f / 126.0f - 0.5f / 126.0f);  // MIDI 69, 440 Hz
  EXPECT_EQ(fx.targetLength, 100u);
  fx.prepare();
  EXPECT_EQ(echoPosition(bench, 400), 100u);
  // 0.5 lies halfway between MIDI 63 and 64 and is named after 63.
  bench.setParameter(OTDelay::kDelay, 0.5f);
  const float f63 = 440.0f * std::exp2(-6.0f / 12.0f), f64 = 440.0f * std::exp2(-5.0f / 12.0f);
  EXPECT_NEAR(fx.targetLength, 44100.0f / ((f63 + f64) * 0.5f), 1.0f);
  EXPECT_EQ(parameterText(fx, 0, 0.5f), "D#3");
  EXPECT_EQ(fx.getNumSteps(0), 127.0f);
}

// Each repeat of the line is the one before times 0.98 x Feedback.
TEST(OTDelay, RepeatsFallByTheFeedbackTimesNinetyEightHundredths)
{
  for (const float feedback : {0.5f, 0.9f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay"), 1.0f));
    fx.setAttribute(-1, 0);  // jumps, no glide
    bench.setParameter(OTDelay::kFeedback, feedback);
    bench.setParameter(OTDelay::kDelay, 0.0f);  // 128 samples
    fx.prepare();
    std::vector<float> l = signals::impulse(128 * 4 + 8), r = l;
    bench.process(l, r);
    ASSERT_GT(std::fabs(l[128]), 0.1f);
    for (std::size_t k = 2; k <= 4; ++k)
      EXPECT_NEAR(l[128 * k] / l[128 * (k - 1)], 0.98 * feedback, 1e-4) << feedback << " repeat " << k;
  }
}

TEST(OTDelay, GlideBendsTheHeadTowardTheNewLength)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(-1, 0);
  bench.setParameter(OTDelay::kDelay, 0.1f);
  fx.prepare();
  std::vector<float> l(3000, 0.1f), r = l;
  bench.process(l, r);
  bench.setParameter(OTDelay::kDelay, 0.05f);  // without glide: at once
  EXPECT_EQ(fx.speed, 1.0f);
  auto distance = [&] {
    float d = static_cast<float>(fx.writeIndex) - fx.readPos;
    while (d < 0.0f) d += static_cast<float>(fx.capacity);
    return d;
  };
  EXPECT_NEAR(distance(), static_cast<float>(fx.targetLength), 0.5f);

  fx.setAttribute(-1, 1);
  bench.setParameter(OTDelay::kDelay, 0.1f);
  EXPECT_LT(fx.speed, 1.0f);  // the distance grows: the head slows down
  std::vector<float> l2(44100 * 2, 0.1f), r2 = l2;
  bench.process(l2, r2);
  // From 4410 samples away to within the float read position's resolution at this index.
  EXPECT_NEAR(distance(), static_cast<float>(fx.targetLength), 40.0f);
}

TEST(OTDelay, SyncedGlideStretchesOrCompressesTheStoredEcho)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(0, OTDelay::kSynced);
  for (unsigned int k = 0; k < fx.capacity; ++k) fx.lineL[k] = static_cast<float>(k);
  fx.setParameter(OTDelay::kDelay, 8.0f / 14.0f);  // 1/8: 11025
  fx.writeIndex = 50000;
  fx.readPos = 50000.0f - 11025.0f;
  fx.setParameter(OTDelay::kDelay, 10.0f / 14.0f);  // 1/4: twice as long, ratio 0.5
  ASSERT_EQ(fx.targetLength, 22050u);
  EXPECT_EQ(fx.readPos, 50000.0f - 22050.0f);
  for (unsigned int j : {0u, 1u, 2u, 3u, 1001u, 22049u})
    EXPECT_EQ(fx.lineL[50000 - 22050 + j], static_cast<float>(38975 + j / 2)) << j;

  for (unsigned int k = 0; k < fx.capacity; ++k) fx.lineL[k] = static_cast<float>(k);
  fx.setParameter(OTDelay::kDelay, 8.0f / 14.0f);  // back to 1/8: ratio 2, newest first
  for (unsigned int j : {0u, 1u, 2u, 500u, 11024u})
    EXPECT_EQ(fx.lineL[50000 - 1 - j], static_cast<float>(50000 - 1 - 2 * j)) << j;
  EXPECT_EQ(fx.lineL[50000 - 11026], static_cast<float>(50000 - 11026));  // outside: untouched

  fx.setAttribute(-1, 0);  // without glide the line stays as it is
  for (unsigned int k = 0; k < fx.capacity; ++k) fx.lineL[k] = static_cast<float>(k);
  fx.setParameter(OTDelay::kDelay, 10.0f / 14.0f);
  EXPECT_EQ(fx.lineL[50000 - 22050], static_cast<float>(50000 - 22050));
}

TEST(OTDelay, ResetForcesFeedbackHalfAndWidthZero)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setParameter(OTDelay::kFeedback, 1.0f);
  fx.setParameter(OTDelay::kWidth, 1.0f);
  fx.reset();
  EXPECT_EQ(fx.feedback, 0.5f);
  EXPECT_EQ(fx.width, 0.0f);
  EXPECT_EQ(fx.targetLength, 0u);
  EXPECT_EQ(fx.values[OTDelay::kFeedback], 1.0f);
}

TEST(OTDelay, TempoChangeGrowsTheLinesAndKeepsTheSyncedLength)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(0, OTDelay::kSynced);
  bench.setParameter(OTDelay::kFeedback, 0.0f);
  bench.setParameter(OTDelay::kDelay, 10.0f / 14.0f);
  bench.setTempo(60.0);
  EXPECT_EQ(fx.capacity, 176400u);
  EXPECT_EQ(fx.allocatedSize, 176400u);
  EXPECT_EQ(fx.targetLength, 44100u);
  bench.setTempo(180.0);  // a shorter capacity keeps the lines
  EXPECT_EQ(fx.capacity, 58800u);
  EXPECT_EQ(fx.allocatedSize, 176400u);
  EXPECT_EQ(fx.targetLength, 14700u);
  fx.prepare();
  EXPECT_EQ(echoPosition(bench, 15000), 14700u);
}

TEST(OTTonalDelay, SettledMixZeroLeavesBuffersAndLinesAlone)
{
  LegacyBench bench;
  auto& fx = static_cast<OTTonalDelay&>(bench.create(*legacy::find("OTTonalDelay"), 0.0f));
  bench.setParameter(OTTonalDelay::kLevel, 1.0f);
  bench.setParameter(OTTonalDelay::kDelay, 0.5f);
  const unsigned int write = fx.writeIndex;
  const std::vector<float> in = signals::noise(1000, 1.0, 2u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
  EXPECT_EQ(fx.writeIndex, write);
}

// A tonal delay tuned to A3 (440 Hz, 100 samples), wet only, jumping to new lengths, with its
// wet and level ramps settled.
OTTonalDelay& wetTonalDelayAtA3(LegacyBench& bench, float feedback)
{
  auto& fx = static_cast<OTTonalDelay&>(bench.create(*legacy::find("OTTonalDelay"), 1.0f));
  fx.setAttribute(-1, 0);
  bench.setParameter(OTTonalDelay::kLevel, 0.0f);
  bench.setParameter(OTTonalDelay::kFeedback, feedback);
  bench.setParameter(OTTonalDelay::kDelay, 69.0f / 126.0f);
  std::vector<float> settle(256, 0.0f), settleR = settle;
  bench.process(settle, settleR);
  return fx;
}

// Width w leaves 1 - w of each echo on its own side and sends w across: through the mixed and
// the wet-only road of the delay, and through the tonal delay (whose soft clipper shapes it).
TEST(OTDelay, WidthSendsItsShareOfEachEchoAcross)
{
  for (const float width : {0.0f, 0.25f, 1.0f}) {
    for (const bool wetOnly : {false, true}) {
      LegacyBench bench;
      auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay"), 1.0f));
      fx.setAttribute(-1, 0);  // jumps, no glide
      bench.setParameter(OTDelay::kFeedback, 0.0f);
      bench.setParameter(OTDelay::kWidth, width);
      bench.setParameter(OTDelay::kDelay, 0.0f);  // 128 samples
      fx.prepare();
      std::vector<float> l = signals::impulse(256), r(256, 0.0f);  // the left side only
      if (wetOnly)
        fx.blockprocessWet(l.data(), r.data(), 256);
      else
        bench.process(l, r);
      const float gain = wetOnly ? 1.0f : fx.wetgain;
      EXPECT_NEAR(l[128], (1.0f - width) * gain, 1e-5f) << width << " " << wetOnly;
      EXPECT_NEAR(r[128], width * gain, 1e-5f) << width << " " << wetOnly;
    }
    LegacyBench bench;
    auto& tonal = wetTonalDelayAtA3(bench, 0.0f);  // echo after 100 samples
    bench.setParameter(OTTonalDelay::kWidth, width);
    ASSERT_EQ(tonal.targetLength, 100u);
    std::vector<float> l = signals::impulse(200, 0, 0.5f), r(200, 0.0f);
    bench.process(l, r);
    auto clipped = [](float x) { return x * (1.0f - std::fabs(x) / 4.0f); };
    EXPECT_NEAR(l[100], clipped((1.0f - width) * 0.5f), 1e-5f) << "tonal " << width;
    EXPECT_NEAR(r[100], clipped(width * 0.5f), 1e-5f) << "tonal " << width;
  }
}

TEST(OTTonalDelay, EchoAtTheNotePeriodAndOutputWithinOne)
{
  LegacyBench bench;
  auto& fx = wetTonalDelayAtA3(bench, 0.0f);
  EXPECT_EQ(fx.targetLength, 100u);
  EXPECT_EQ(parameterText(fx, 0, 69.0f / 126.0f), "A3");
  EXPECT_EQ(parameterText(fx, 4, 0.5f), "untouched");
  ASSERT_EQ(fx.currentWet, 1.0f);
  ASSERT_EQ(fx.currentLevel, 0.0f);
  std::vector<float> l = signals::impulse(400, 0, 0.5f), r = l;
  bench.process(l, r);
  EXPECT_EQ(loudest(l), 100u);
  EXPECT_NEAR(l[100], 0.5f * (1.0f - 0.5f / 4.0f), 1e-4f);  // through the soft clipper

  bench.setParameter(OTTonalDelay::kFeedback, 1.0f);
  bench.setParameter(OTTonalDelay::kLevel, 1.0f);
  std::vector<float> loud = signals::dc(20000, 1.0f), loudR = signals::dc(20000, -1.0f);
  bench.process(loud, loudR);
  EXPECT_LE(signals::peak(loud), 1.0);
  EXPECT_LE(signals::peak(loudR), 1.0);
}

TEST(OTTonalDelay, EachRepeatFallsByTheFeedbackOfItsTopValue)
{
  LegacyBench bench;
  const auto& fx = wetTonalDelayAtA3(bench, 1.0f);  // a repeat every 100 samples
  ASSERT_EQ(fx.currentWet, 1.0f);
  std::vector<float> l = signals::impulse(1000, 0, 0.01f), r = l;
  bench.process(l, r);
  // Each echo as it left the line, the soft clipper's y = x·(1 - |x| / 4) taken off.
  auto echo = [&](std::size_t k) { return 2.0 * (1.0 - std::sqrt(1.0 - static_cast<double>(l[100 * k]))); };
  ASSERT_NEAR(echo(1), 0.01, 1e-7);
  for (std::size_t k = 1; k < 9; ++k) {
    EXPECT_EQ(loudest(l, 100 * k + 1), 100 * (k + 1)) << k;
    EXPECT_NEAR(echo(k + 1) / echo(k), 0.97, 1e-5) << "repeat " << k;
  }
}

TEST(OTTonalDelay, LowNotesAtHighRatesStayInsideTheLine)
{
  LegacyBench::Options options;
  options.sampleRate = 196000.0f;
  LegacyBench bench(options);
  auto& fx = static_cast<OTTonalDelay&>(bench.create(*legacy::find("OTTonalDelay"), 1.0f));
  bench.setParameter(OTTonalDelay::kDelay, 0.0f);  // MIDI 0, 8.18 Hz: 23960 samples asked
  EXPECT_EQ(fx.targetLength, 21575u);  // the last of the 21,576 positions
  std::vector<float> l = signals::noise(30000, 0.5, 4u), r = l;
  bench.process(l, r);
  EXPECT_TRUE(signals::allFinite(l));
}

// Power-weighted mean frequency of the last half of x between lo and hi, in 1 Hz steps: the
// crossfading heads spread the shifted tone into sidebands around it.
double centroid(const std::vector<float>& x, double lo, double hi)
{
  const std::size_t from = x.size() / 2;
  double sum = 0.0, weighted = 0.0;
  for (double f = lo; f <= hi; f += 1.0) {
    const double level = signals::goertzel(x, f, 44100.0, from, x.size() - from);
    sum += level * level;
    weighted += f * level * level;
  }
  return weighted / sum;
}

TEST(OTPitcher, ShiftsASineByItsSpeed)
{
  for (float pitch : {0.0f, 0.25f, 0.75f, 1.0f}) {
    LegacyBench bench;
    bench.create(*legacy::find("OTPitcher"), 1.0f);
    bench.setParameter(OTPitcher::kPitch, pitch);
    // Five cycles per window: the two heads, a window apart, read the sine in phase.
    const double in = 5.0 * 44100.0 / 512.0;
    const double expected = in * (1.0 + OTPitcher::speedFor(pitch));
    std::vector<float> l = signals::sine(in, 44100.0, 44100, 0.5), r = l;
    bench.process(l, r);
    EXPECT_NEAR(centroid(l, expected * 0.8, expected * 1.2), expected, expected * 0.003) << "Pitch " << pitch;
  }
}

// The two heads read a steady input alike; their gains are the square roots of the window
// position and of its rest, so the output swells to the square root of 2 halfway and is the
// input where one head is alone.
TEST(OTPitcher, HeadsCrossfadeWithEqualPowerGains)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTPitcher"), 1.0f);
  bench.setParameter(OTPitcher::kPitch, 0.0f);  // an octave down: the window turns every 1024 samples
  std::vector<float> l(16384, 0.25f), r = l;
  bench.process(l, r);
  const double top = signals::peak(l, 4096), bottom = *std::min_element(l.begin() + 4096, l.end());
  EXPECT_NEAR(top, 0.25 * std::sqrt(2.0), 2e-3);
  EXPECT_NEAR(bottom, 0.25, 2e-3);
}

TEST(OTPitcher, SpeedFollowsTheStoredPitchBeforeItIsSetAndTexts)
{
  LegacyBench bench;
  auto& fx = static_cast<OTPitcher&>(bench.create(*legacy::find("OTPitcher")));
  EXPECT_EQ(fx.speed, -0.5f);  // value 0: an octave down
  EXPECT_STREQ(fx.name, "OTEffect unspecified");
  EXPECT_EQ(parameterText(fx, 0, 0.5f), "0.00");
  EXPECT_EQ(parameterText(fx, 0, 0.0f), "-12.00");
  EXPECT_EQ(parameterText(fx, 1, 0.0f), "untouched");
  EXPECT_TRUE(fx.getBipolarDisplay(0));
  EXPECT_FALSE(fx.getBipolarDisplay(1));
  // Pitch 0.5: both heads stand still, the sine passes at its own frequency.
  bench.setParameter(OTPitcher::kPitch, 0.5f);
  std::vector<float> l = signals::sine(1000.0, 44100.0, 8192, 0.5), r = l;
  bench.process(l, r);
  EXPECT_NEAR(centroid(l, 800.0, 1200.0), 1000.0, 1.0);
}

// Lines grown for a slower tempo start silent: what the memory held before is never heard.
TEST(OTDelay, LinesGrownByASlowerTempoStartSilent)
{
  // Large blocks from the heap and kept there, so that the grown lines are made where loud
  // samples were just given back.
  // A sanitizer's allocator takes no such options and keeps what is freed aside anyway.
  if (mallopt(M_MMAP_THRESHOLD, 64 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 256 << 20) != 1)
    GTEST_SKIP() << "the allocator here takes no options: freed blocks are not handed out again at once";
  LegacyBench bench;
  auto& fx = static_cast<OTDelay&>(bench.create(*legacy::find("OTDelay")));
  fx.setAttribute(0, OTDelay::kSynced);
  bench.setParameter(OTDelay::kFeedback, 0.0f);
  bench.setParameter(OTDelay::kDelay, 10.0f / 14.0f);  // one beat
  constexpr std::size_t kLine = 176400;                // four beats at 60 BPM
  std::vector<float*> blocks;
  for (int i = 0; i < 4; ++i) {
    auto* block = static_cast<float*>(std::malloc(kLine * sizeof(float) + 64));
    ASSERT_NE(block, nullptr);
    std::fill(block, block + kLine, 0.9f);
    blocks.push_back(block);
  }
  for (float* block : blocks) std::free(block);

  bench.setTempo(60.0);
  ASSERT_EQ(fx.allocatedSize, kLine);
  std::vector<float> l(kLine + 1000, 0.0f), r = l;
  bench.process(l, r);
  // Silence, but for the engine's own guard against denormals (a few millionths).
  EXPECT_LT(signals::peak(l), 1e-4);
  EXPECT_LT(signals::peak(r), 1e-4);
}

}  // namespace
