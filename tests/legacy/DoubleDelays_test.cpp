// The double and level delays: echo positions from the shared table at two tempos and rates,
// the width offset between the sides, the silent-mix bypass that clears the lines and the
// restart that fades the input in, the level delay's cross-coupling and dry level, slow tempos
// and time values outside 0..1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTDoubleDelays.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

template <typename T>
T& makeDouble(LegacyBench& bench, const char* cls, float mix)
{
  return static_cast<T&>(bench.create(*legacy::find(cls), mix));
}

using legacy_rates::at;

// Samples out[n] and out[n + 1] carry the impulse split linearly at delay d.
void expectSplit(const std::vector<float>& out, double d, double height)
{
  const auto n = static_cast<std::size_t>(d);
  const double frac = d - static_cast<double>(n);
  // Positions are formed in float: the split carries about a thousandth of a sample.
  EXPECT_NEAR(out[n], height * (1.0 - frac), 2e-3) << d;
  EXPECT_NEAR(out[n + 1], height * frac, 2e-3) << d;
  EXPECT_LT(signals::peak(out, 1, n - 1), 1e-6);
}

}  // namespace

TEST(OTDelayTable, TimeValuesSelectFromFourBeatsDownToThreeOver128AndAreClamped)
{
  EXPECT_EQ(otlegacy::delayTableEntry(0.0f), 0.25f);   // 4 beats
  EXPECT_EQ(otlegacy::delayTableEntry(1.0f), 42.666668f);  // 3/128 beat
  EXPECT_EQ(otlegacy::delayTableEntry(0.5f), 2.666667f);   // index 8: 3/8 beat
  EXPECT_EQ(otlegacy::delayTableEntry(-2.0f), 0.25f);
  EXPECT_EQ(otlegacy::delayTableEntry(3.0f), 42.666668f);
  EXPECT_EQ(otlegacy::delayTableEntry(std::nanf("")), 42.666668f);  // a NaN index counts as 0
}

TEST(OTDoubleDelay, EchoesAtTheTableLengthsWithTheWidthOffsetOnTheLeft)
{
  struct Case {
    float rate;
    double bpm;
    float timeL, timeR, width;
  };
  const Case cases[] = {
      {44100.0f, 120.0, 0.5f, 0.5f, 1.0f},  // equal times: the left 32 samples later
      {48000.0f, 97.0, 0.7697f, 0.6498f, 0.0f},
      {96000.0f, 140.0, 0.2f, 0.9f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bpm));
    LegacyBench bench(at(c.rate, c.bpm));
    auto& fx = makeDouble<OTDoubleDelay>(bench, "OTDoubleDelay", 1.0f);
    bench.setParameter(OTDoubleDelay::kTimeLeft, c.timeL);
    bench.setParameter(OTDoubleDelay::kTimeRight, c.timeR);
    bench.setParameter(OTDoubleDelay::kWidth, c.width);
    bench.setParameter(OTDoubleDelay::kFeedback, 0.0f);
    probe::settle(bench, 64 * 600);
    const float spb = bench.info().samplesPerBeat;
    const double right = spb / otlegacy::delayTableEntry(c.timeL);
    const double left = spb / otlegacy::delayTableEntry(c.timeR) + 32.0 * c.width;
    ASSERT_NEAR(fx.smoothA, right, 0.05);
    ASSERT_NEAR(fx.smoothB, left, 0.05);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(std::fmax(left, right)) + 8, 0.5f);
    // The crossfade at mix 1 keeps 0.9999 of the wet signal.
    expectSplit(out.right, fx.smoothA, 0.5 * 0.9999);
    expectSplit(out.left, fx.smoothB, 0.5 * 0.9999);
    if (c.width == 1.0f) {
      EXPECT_EQ(probe::peakAt(out.left), probe::peakAt(out.right) + 32);
    }
  }
}

// Each side feeds its own read back at 0.8 x Feedback, a sample after the read: the repeat
// carries that share of the echo before it, split over the samples around twice the delay.
TEST(OTDoubleDelay, RepeatsCarryEightTenthsOfTheFeedback)
{
  for (const float feedback : {0.5f, 1.0f}) {
    LegacyBench bench;
    auto& fx = makeDouble<OTDoubleDelay>(bench, "OTDoubleDelay", 1.0f);
    bench.setParameter(OTDoubleDelay::kTimeLeft, 0.7697f);
    bench.setParameter(OTDoubleDelay::kTimeRight, 0.7697f);
    bench.setParameter(OTDoubleDelay::kWidth, 0.0f);
    bench.setParameter(OTDoubleDelay::kFeedback, feedback);
    probe::settle(bench, 64 * 600);
    const double d = fx.smoothA;
    const auto out = probe::impulse(bench, static_cast<std::size_t>(2.0 * d) + 16, 0.5f);
    auto around = [&](const std::vector<float>& x, double at) {
      double sum = 0.0;
      for (auto i = static_cast<std::size_t>(at) - 2; i <= static_cast<std::size_t>(at) + 4; ++i) sum += x[i];
      return sum;
    };
    for (const std::vector<float>* side : {&out.left, &out.right}) {
      EXPECT_NEAR(around(*side, d), 0.5 * 0.9999, 1e-4) << feedback;
      EXPECT_NEAR(around(*side, 2.0 * d), 0.5 * 0.8 * feedback * 0.9999, 1e-4) << feedback;
    }
  }
}

TEST(OTDoubleDelay, ASilentMixClearsTheLinesAndSlowTemposReadInside)
{
  LegacyBench bench;
  auto& fx = makeDouble<OTDoubleDelay>(bench, "OTDoubleDelay", 0.0f);
  probe::settle(bench, 64 * 100);  // the 0.48 start fades to 0
  const std::vector<float> in = signals::noise(20000, 0.5, 2u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(signals::peak(fx.lineA.data, fx.length), 0.0);
  EXPECT_EQ(fx.aL, 0.0f);

  // "Diff" changes nothing.
  std::vector<float> outs[2];
  for (float diff : {0.0f, 1.0f}) {
    LegacyBench b;
    makeDouble<OTDoubleDelay>(b, "OTDoubleDelay", 1.0f);
    b.setParameter(OTDoubleDelay::kDiff, diff);
    std::vector<float> x = signals::noise(30000, 0.5, 3u), y = x;
    b.process(x, y);
    outs[diff == 0.0f ? 0 : 1] = x;
  }
  EXPECT_EQ(outs[0], outs[1]);

  // Four beats at 20 BPM are past the 250,000-sample line: the read stays inside it.
  LegacyBench slow;
  auto& s = makeDouble<OTDoubleDelay>(slow, "OTDoubleDelay", 1.0f);
  slow.setParameter(OTDoubleDelay::kTimeLeft, 0.0f);
  slow.setParameter(OTDoubleDelay::kFeedback, 0.0f);
  slow.info().setTempo(20.0);
  s.onBPMChange();
  probe::settle(slow, 64 * 600);
  const auto out = probe::impulse(slow, s.length, 0.5f);
  EXPECT_TRUE(signals::allFinite(out.right));
  EXPECT_EQ(probe::peakAt(out.right), static_cast<std::size_t>(s.length - 2));
}

TEST(OTDoubleDelay, AStoppedDelayRestartsFromEmptyLinesAndFadesItsInputIn)
{
  // Echoes of loud noise fill the lines, all the way round; the mix falls to 0 and rests past
  // the delay, so the stop clears what the read head meets next. A steady 0.5 then starts it
  // again at a tick: the old noise must not come back, and the new echo must rise over the first
  // control period as the dry signal fell, never by a step.
  LegacyBench bench;
  auto& fx = makeDouble<OTDoubleDelay>(bench, "OTDoubleDelay", 1.0f);
  bench.setParameter(OTDoubleDelay::kTimeLeft, 1.0f);  // 3/128 beat: 516.8 samples
  bench.setParameter(OTDoubleDelay::kTimeRight, 1.0f);
  bench.setParameter(OTDoubleDelay::kWidth, 0.0f);
  bench.setParameter(OTDoubleDelay::kFeedback, 1.0f);
  const std::size_t round = fx.length + 4000;
  std::vector<float> l = signals::noise(round, 0.8, 5u), r = signals::noise(round, 0.8, 6u);
  bench.process(l, r);
  bench.setdrywet(0.0f);
  l = signals::noise(64 * 32 + static_cast<std::size_t>(bench.untilTick()), 0.8, 7u);
  r = l;
  bench.process(l, r);
  ASSERT_EQ(bench.untilTick(), 0);
  bench.setdrywet(1.0f);
  const double delay = bench.info().samplesPerBeat / 42.666668f;
  const auto echo = static_cast<std::size_t>(delay);
  std::vector<float> left(echo + 300, 0.5f), right = left;
  bench.process(left, right);
  for (const std::vector<float>* y : {&left, &right}) {
    const double ramp = 0.5 / 64.0;
    for (std::size_t i = 1; i < y->size(); ++i)
      ASSERT_LE(std::fabs((*y)[i] - (*y)[i - 1]), 1.02 * ramp) << "step at " << i;
    EXPECT_LT(signals::peak(*y, 64, echo - 64), 1e-4);  // nothing left of the noise
    EXPECT_NEAR(y->back(), 0.5 * 0.9999, 1e-4);          // the new echo has come
  }
}

TEST(OTLevelDelay, IndependentSaturatingLinesWithoutCrossAndWidth)
{
  for (float rate : {44100.0f, 48000.0f}) {
    for (double bpm : {120.0, 83.0}) {
      SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(bpm));
      LegacyBench bench(at(rate, bpm));
      auto& fx = makeDouble<OTLevelDelay>(bench, "OTLevelDelay", 1.0f);
      bench.setParameter(OTLevelDelay::kTime, 0.5f);
      bench.setParameter(OTLevelDelay::kDiff, 0.0f);
      bench.setParameter(OTLevelDelay::kWidth, 0.0f);
      bench.setParameter(OTLevelDelay::kFeedback, 0.0f);
      probe::settle(bench, 64 * 600);
      const double d = bench.info().samplesPerBeat / 2.666667f;
      ASSERT_NEAR(fx.smoothL, d, 0.05);
      ASSERT_NEAR(fx.smoothR, d, 0.05);
      const auto out = probe::impulse(bench, static_cast<std::size_t>(d) + 8, 1.0f);
      expectSplit(out.left, fx.smoothL, 0.75);  // s(1) = 0.75
      expectSplit(out.right, fx.smoothR, 0.75);
    }
  }
  // With cross-coupling the left echo reaches the right line.
  LegacyBench bench;
  auto& fx = makeDouble<OTLevelDelay>(bench, "OTLevelDelay", 1.0f);
  bench.setParameter(OTLevelDelay::kDiff, 1.0f);
  bench.setParameter(OTLevelDelay::kFeedback, 0.0f);
  bench.setParameter(OTLevelDelay::kTime, 1.0f);  // 3/128 beat
  probe::settle(bench, 64 * 600);
  const auto out = probe::impulse(bench, 4000, 0.5f, true, false);
  const auto first = probe::peakAt(out.left);
  EXPECT_NEAR(static_cast<double>(first), fx.smoothL, 1.0);
  EXPECT_GT(signals::peak(out.right, first, 1000), 0.01);
}

TEST(OTLevelDelay, CrossFeedbackAndWidthSetTheLaterEchoes)
{
  // One beat at 120 BPM and 44.1 kHz is 22050 samples on the left line. An impulse of 0.5 on the
  // left echoes there as s(0.5) = 0.4375. One sample later that echo goes back into the left line
  // times the feedback gain 0.79 x "Feedbac", and into the right line times the cross gain
  // 0.19 x "diff", each through its saturator; the right line is longer by the width offset
  // (64 - 57.6 x "Time_Le") x "width". An echo split over two samples keeps its sum.
  const double d = 22050.0;
  const float time = 0.27f;  // entry trunc(0.73 x 15 + 0.5) = 11: one beat
  struct Case {
    float diff, feedback, width;
    bool timeLast;  // the offset formed when "Time_Le" is set, else when "width" is
  };
  for (const Case& c : {Case{1.0f, 0.0f, 0.0f, false}, Case{0.5f, 1.0f, 0.0f, false}, Case{1.0f, 0.5f, 1.0f, true},
                        Case{0.7f, 1.0f, 0.4f, false}}) {
    SCOPED_TRACE(std::to_string(c.diff) + " " + std::to_string(c.feedback) + " " + std::to_string(c.width));
    LegacyBench bench;
    makeDouble<OTLevelDelay>(bench, "OTLevelDelay", 1.0f);
    bench.setParameter(OTLevelDelay::kTime, time);
    bench.setParameter(OTLevelDelay::kWidth, c.width);
    if (c.timeLast) bench.setParameter(OTLevelDelay::kTime, time);
    bench.setParameter(OTLevelDelay::kFeedback, c.feedback);
    bench.setParameter(OTLevelDelay::kDiff, c.diff);
    probe::settle(bench, 64 * 600);
    const double offset = (64.0 - 57.6 * static_cast<double>(time)) * c.width;
    const auto out = probe::impulse(bench, static_cast<std::size_t>(2 * d + offset) + 64, 0.5f, true, false);
    // Sum and centre of the samples around a position.
    const auto echo = [](const std::vector<float>& x, double at, double& centre) {
      double sum = 0.0, moment = 0.0;
      for (std::size_t i = static_cast<std::size_t>(at) - 4; i <= static_cast<std::size_t>(at) + 6; ++i) {
        sum += x[i];
        moment += x[i] * static_cast<double>(i);
      }
      centre = sum != 0.0 ? moment / sum : 0.0;
      return sum;
    };
    const auto sat = [](double x) { return (1.0 - 0.25 * std::fabs(x)) * x; };
    const double first = sat(0.5);
    double centre = 0.0;
    EXPECT_NEAR(echo(out.left, d, centre), first, 1e-4);
    EXPECT_NEAR(echo(out.left, 2 * d + 1, centre), sat(0.79 * c.feedback * first), 2e-5);
    EXPECT_NEAR(echo(out.right, 2 * d + 1 + offset, centre), sat(0.19 * c.diff * first), 2e-5);
    EXPECT_NEAR(centre, 2 * d + 1 + offset, 0.15);  // a read just behind the write index leans a little
    EXPECT_LT(signals::peak(out.right, 0, static_cast<std::size_t>(2 * d + offset) - 8), 1e-6);
  }
}

TEST(OTLevelDelay, DryLevelRestingBypassAndHotInput)
{
  LegacyBench bench;
  OTEffect* raw = legacy::find("OTLevelDelay")->make(bench.info());
  auto* fx = static_cast<OTLevelDelay*>(raw);
  const std::vector<float> in = signals::noise(64 * 4, 0.5, 5u);
  std::vector<float> l = in, r = in;
  raw->blockprocess(l.data(), r.data(), 64);  // before any clock: passed through
  EXPECT_TRUE(std::equal(l.begin(), l.begin() + 64, in.begin()));
  raw->clock();  // the dry gain falls to its target 0 within one period; the mix is 0
  raw->blockprocess(l.data() + 64, r.data() + 64, 64);
  EXPECT_NEAR(fx->dry, 0.0f, 1e-5f);
  raw->clock();
  raw->blockprocess(l.data() + 128, r.data() + 128, 64);
  EXPECT_LT(signals::peak(l, 128, 64), 1e-5);  // silent until a mix arrives
  delete raw;

  // "dry" 1 with mix 0 at rest passes the input and keeps the lines cleared.
  auto& d = static_cast<OTLevelDelay&>(bench.create(*legacy::find("OTLevelDelay"), 0.0f));
  bench.setParameter(OTLevelDelay::kDry, 1.0f);
  probe::settle(bench, 64 * 10);
  std::vector<float> x = signals::noise(5000, 0.5, 6u), y = x;
  const std::vector<float> copy = x;
  bench.process(x, y);
  EXPECT_EQ(x, copy);
  EXPECT_EQ(signals::peak(d.lineL.data, d.length), 0.0);

  // Hot input with full feedback stays bounded: the soft clip stops at |x| = 4.
  LegacyBench hot;
  hot.create(*legacy::find("OTLevelDelay"), 1.0f);
  hot.setParameter(OTLevelDelay::kTime, 1.0f);
  hot.setParameter(OTLevelDelay::kFeedback, 1.0f);
  hot.setParameter(OTLevelDelay::kDiff, 1.0f);
  std::vector<float> hl = signals::dc(64 * 300, 30.0f), hr = hl;
  hot.process(hl, hr);
  EXPECT_TRUE(signals::allFinite(hl) && signals::allFinite(hr));
  EXPECT_LE(signals::peak(hl, 64 * 200), 1.0 + 1e-6);
}

// Every length of the table heard as an echo: at 120 BPM and 44.1 kHz (22050 samples a beat),
// 3/128 of a beat up to 4 beats, dotted and straight by turns, for each of the sixteen settings.
TEST(OTDoubleDelay, EachLengthEchoesAtItsShareOfTheBeat)
{
  constexpr double kSamplesPerBeat = 22050.0;
  const double beats[16] = {3.0 / 128, 1.0 / 32, 3.0 / 64, 1.0 / 16, 3.0 / 32, 1.0 / 8, 3.0 / 16, 1.0 / 4,
                            3.0 / 8,   1.0 / 2,  3.0 / 4,  1.0,      3.0 / 2,  2.0,     3.0,      4.0};
  LegacyBench bench;
  auto& fx = makeDouble<OTDoubleDelay>(bench, "OTDoubleDelay", 1.0f);
  bench.setParameter(OTDoubleDelay::kFeedback, 0.0f);
  bench.setParameter(OTDoubleDelay::kWidth, 0.0f);
  bench.setParameter(OTDoubleDelay::kTimeRight, 0.0f);
  // A time value t plays entry (1 - t) x 15, rounded: the longest first, so each one changes.
  for (int k = 15; k >= 0; --k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    bench.setParameter(OTDoubleDelay::kTimeLeft, 1.0f - static_cast<float>(k) / 15.0f);
    probe::settle(bench, 64 * 600);
    const double expected = kSamplesPerBeat * beats[k];
    EXPECT_NEAR(fx.smoothA, expected, 0.05 + 3e-6 * expected);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(expected) + 16, 0.5f, true, true);
    // The left time steers the right side.
    EXPECT_NEAR(probe::echoCentre(out.right), expected, 0.01 + 4e-6 * expected);
  }
}
