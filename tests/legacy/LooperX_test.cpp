// The capture looper and the looper family's conventions: texts and step menus, the Gate
// protocol's start and re-trigger, a loop that repeats its capture, the Size threshold on tempo
// changes, the decay's fade time, and tempo jumps during a capture.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLooperX.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTLooperX& makeLooper(LegacyBench& bench)
{
  return static_cast<OTLooperX&>(bench.create(*legacy::find("OTLooperX"), 1.0f));
}

}  // namespace

TEST(OTLooperX, TextsAndStepMenus)
{
  LegacyBench bench;
  auto& fx = makeLooper(bench);
  EXPECT_STREQ(fx.name, "Looper");
  const std::vector<std::string> names = {"bar",  "1/1T",  "1/2",  "1/2T",  "1/4",  "1/4T",  "1/8",   "1/8T",
                                          "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T", "1/128", "1/128T"};
  std::vector<std::string> menu;
  fx.fillParamMenu(OTLooperX::kSize, menu);
  EXPECT_EQ(menu, std::vector<std::string>(names.rbegin(), names.rend()));
  EXPECT_EQ(fx.getNumSteps(OTLooperX::kSize), 16.0f);
  EXPECT_EQ(fx.getNumSteps(OTLooperX::kDirection), 0.0f);
  std::vector<std::string> none;
  fx.fillParamMenu(OTLooperX::kXFade, none);
  EXPECT_TRUE(none.empty());
  for (int k = 0; k < 16; ++k) EXPECT_EQ(probe::valueText(fx, 0, static_cast<float>(k) / 15.0f), menu[static_cast<std::size_t>(k)]);
  EXPECT_EQ(probe::valueText(fx, 0, 0.6f), "1/8");

  struct Case {
    unsigned int index;
    float value;
    const char* text;
  };
  const Case cases[] = {{1, 0.0f, "-100 %"},   {1, 1.0f, "100 %"},     {1, 0.25f, "-50.0 %"},
                        {1, 0.5f, "0.0 %"},     {2, 1.0f, "100 %"},     {2, 0.2f, "20.0 %"},
                        {2, 0.05f, "5.00 %"},   {2, 0.0f, "0.00 %"},    {3, 0.5f, "unchanged"},
                        {4, 1.0f, "unchanged"}, {5, 1.0f, "unchanged"}};
  for (const Case& c : cases) EXPECT_EQ(probe::valueText(fx, c.index, c.value), c.text) << c.index << " " << c.value;
  EXPECT_TRUE(fx.getBipolarDisplay(OTLooperX::kDirection));
  EXPECT_FALSE(fx.getBipolarDisplay(OTLooperX::kSize));
}

TEST(OTLooperX, GateStartsOnceAndReTriggersOnANewValue)
{
  LegacyBench bench, twin;
  auto& fx = makeLooper(bench);
  auto& plain = makeLooper(twin);
  auto in = signals::noise(2000, 0.5);
  auto l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);  // inactive: the input passes while the ring records
  EXPECT_FALSE(fx.active);

  for (LegacyBench* b : {&bench, &twin}) {
    b->setParameter(OTLooperX::kDecay, 1.0f);
    auto x = in, y = in;
    if (b == &twin) b->process(x, y);
    b->setParameter(OTLooperX::kGate, 0.5f);
  }
  EXPECT_TRUE(fx.active);
  EXPECT_EQ(fx.loop, 11025);  // "1/8" at 120 BPM
  EXPECT_EQ(fx.fadeCounter, 0.0f);
  auto more = signals::noise(300, 0.5, 3u);
  float lastOut = 0.0f;
  for (LegacyBench* b : {&bench, &twin}) {
    auto x = more, y = more;
    b->process(x, y);
    if (b == &bench) lastOut = x.back();
    b->setParameter(OTLooperX::kGate, 0.5f);  // the same value again: nothing
  }
  EXPECT_EQ(fx.captureWrite, 300);
  bench.setParameter(OTLooperX::kGate, 0.7f);  // another value: a re-trigger
  twin.setParameter(OTLooperX::kGate, 0.7f);
  EXPECT_EQ(fx.captureWrite, 0);
  EXPECT_EQ(fx.readPos, 0.0f);
  EXPECT_EQ(fx.fadeCounter, 64.0f);
  plain.fadeCounter = 0.0f;  // the twin plays the new loop without the fade
  // At full mix and level the output is the tone filter's own: the fade starts from the last
  // sample heard before the re-trigger.
  const float held = lastOut;
  auto next = signals::noise(200, 0.5, 5u);
  auto a = next, b = next, c = next, d = next;
  bench.process(a, b);
  twin.process(c, d);
  for (int i = 0; i < 64; ++i) {
    const float w = static_cast<float>(63 - i) / 64.0f;
    ASSERT_NEAR(a[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)] * (1.0f - w) + held * w, 1e-6f) << i;
  }
  EXPECT_NE(a[10], c[10]);
  for (std::size_t i = 64; i < a.size(); ++i) ASSERT_EQ(a[i], c[i]) << i;

  bench.setParameter(OTLooperX::kGate, 0.0f);
  EXPECT_FALSE(fx.active);
  auto e = in, f = in;
  bench.process(e, f);
  EXPECT_EQ(e, in);
}

TEST(OTLooperX, RepeatsItsCaptureEveryLoop)
{
  LegacyBench bench;
  auto& fx = makeLooper(bench);
  bench.setParameter(OTLooperX::kDecay, 1.0f);
  bench.setParameter(OTLooperX::kXFade, 0.0f);
  fx.prepare();
  const std::size_t loop = 11025;
  auto in = signals::noise(3 * loop, 0.5);
  auto l = in, r = in;
  bench.process(l, r);
  // The tone filter settles within a few hundred samples; after it, every loop is the first.
  for (std::size_t i = 500; i < loop; ++i) {
    ASSERT_NEAR(l[loop + i], l[i], 1e-5f) << i;
    ASSERT_NEAR(l[2 * loop + i], l[i], 1e-5f) << i;
  }
  EXPECT_GT(std::fabs(l[600] - in[loop + 600]), 0.0f);
}

TEST(OTLooperX, SizeChangesUnder33SamplesAreIgnored)
{
  LegacyBench bench;
  auto& fx = makeLooper(bench);
  fx.prepare();
  EXPECT_EQ(fx.nextLoop, 11025);
  bench.setTempo(120.1);  // "1/8" becomes 11015 samples: 10 apart
  EXPECT_EQ(fx.nextLoop, 11025);
  bench.setTempo(121.0);  // 10933: 92 apart, taken at the next wrap
  EXPECT_EQ(fx.nextLoop, 10933);
  EXPECT_EQ(fx.loop, 11025);
  std::vector<float> l(11025, 0.0f), r(11025, 0.0f);
  bench.process(l, r);
  EXPECT_EQ(fx.loop, 10933);
  bench.setParameter(OTLooperX::kSize, 0.6f + 0.01f);  // the same entry
  EXPECT_EQ(fx.nextLoop, 10933);
  bench.setParameter(OTLooperX::kSize, 1.0f);  // "bar"
  EXPECT_EQ(fx.nextLoop, static_cast<int>(bench.info().samplesPerBeatD * 4.0));
}

TEST(OTLooperX, DecayFadesInItsStatedTime)
{
  // Decay 0: d = 0.03, 45 ms from full level to silence (1984.5 samples at 44.1 kHz). Before
  // Decay is ever set the amount follows the stored value (0), as for a restored engine.
  for (const bool setDecay : {true, false}) {
    LegacyBench bench;
    auto& fx = makeLooper(bench);
    if (setDecay) bench.setParameter(OTLooperX::kDecay, 0.0f);
    fx.prepare();
    std::vector<float> l(3000, 0.5f), r(3000, 0.5f);
    bench.process(l, r);
    // The tone filter passes a held level unchanged once settled.
    EXPECT_NEAR(l[992], 0.5f * (1.0f - 992.0f / 1984.5f), 2e-3f);
    EXPECT_GT(l[1975], 0.0f);
    EXPECT_EQ(l[1990], 0.0f);
    EXPECT_EQ(l[2999], 0.0f);
  }
  LegacyBench bench;
  auto& fx = makeLooper(bench);
  bench.setParameter(OTLooperX::kDecay, 0.99f);
  fx.prepare();
  std::vector<float> l(44100, 0.5f), r(44100, 0.5f);
  bench.process(l, r);
  EXPECT_NEAR(l[3 * 11025 + 5000], 0.5f, 1e-5f);  // mid-loop, away from the crossfade into the (silent) pre-roll
}

TEST(OTLooperX, TempoJumpsDuringACaptureAndAMissingBar)
{
  LegacyBench bench;
  auto& fx = makeLooper(bench);
  fx.prepare();
  auto in = signals::noise(20000, 0.9);
  for (double bpm : {500.0, 45.0, 300.0, 45.0}) {
    auto l = in, r = in;
    bench.process(l, r);
    for (float x : l) ASSERT_TRUE(std::isfinite(x));
    bench.setTempo(bpm);
    bench.setSampleRate(bpm > 100.0 ? 11050.0f : 96000.0f);
  }
  EXPECT_LT(fx.captureWrite, 2 * fx.bar - 1);

  // A context without a tempo gives no bar: status 3, the input passes.
  bench.info().samplesPerBeat = 0.0f;
  fx.onBPMChange();
  EXPECT_EQ(fx.state, 3);
  auto l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
}

TEST(OTLooperX, TheSeamCrossfadesIntoTheBarBeforeTheCapture)
{
  // Rate 1 makes the tone filter pass a held level unchanged once settled: a loop of 0.5 joined
  // to a pre-roll of -0.5 sweeps linearly across the crossfade and ends on the pre-roll's level.
  LegacyBench bench;
  auto& fx = makeLooper(bench);
  bench.setParameter(OTLooperX::kDecay, 1.0f);
  bench.setParameter(OTLooperX::kXFade, 0.5f);
  std::vector<float> pre(88200, -0.5f), preR = pre;
  bench.process(pre, preR);  // the ring holds a bar of -0.5
  fx.prepare();
  const int loop = 11025;
  std::vector<float> l(static_cast<std::size_t>(loop), 0.5f), r = l;
  bench.process(l, r);
  const float xf = static_cast<float>(loop - 1) * 0.5f;
  EXPECT_NEAR(l[2000], 0.5f, 1e-3f);
  const auto mid = static_cast<std::size_t>(static_cast<float>(loop) - xf / 2.0f);
  EXPECT_NEAR(l[mid], 0.0f, 0.02f);
  EXPECT_NEAR(l[static_cast<std::size_t>(loop - 1)], -0.5f + 1.0f / xf, 0.02f);
}

TEST(OTLooperX, TheToneFilterDarkensWithTheReplayRate)
{
  // The state-variable low-pass h = x - 0.73 b - l, b += c h, l += c b with c = 0.1 + 0.9 rate^2:
  // L/X = c^2 / ((1 - z^-1)^2 + 0.73 c z^-1 (1 - z^-1) + c^2 z^-1). At rate 0.5 each captured
  // sample is read twice, which scales a tone of output frequency f by cos(pi f / sample rate).
  struct Case {
    float rate;
    double outHz;
  };
  const Case cases[] = {{1.0f, 3000.0}, {1.0f, 9000.0}, {0.5f, 500.0}, {0.5f, 2500.0}};
  const double sr = 44100.0;
  for (const Case& k : cases) {
    LegacyBench bench;
    auto& fx = makeLooper(bench);
    bench.setParameter(OTLooperX::kDecay, 1.0f);
    bench.setParameter(OTLooperX::kXFade, 0.0f);
    bench.setParameter(OTLooperX::kDirection, k.rate);
    fx.prepare();
    // The first pass replays the capture as it is being made.
    const std::size_t from = 2048, count = 4096;
    std::vector<float> l = signals::sine(k.outHz / k.rate, sr, from + count, 0.1), r = l;
    bench.process(l, r);
    const double c = 0.1 + 0.9 * k.rate * k.rate;
    const double w = 2.0 * M_PI * k.outHz / sr;
    const std::complex<double> zi = std::polar(1.0, -w);
    const double filter = std::abs(c * c / ((1.0 - zi) * (1.0 - zi) + 0.73 * c * zi * (1.0 - zi) + c * c * zi));
    const double held = k.rate == 1.0f ? 1.0 : std::cos(w / 2.0);
    const double got = signals::goertzel(l, k.outHz, sr, from, count) / 0.1;
    EXPECT_NEAR(signals::toDb(got), signals::toDb(filter * held), 0.2) << k.rate << " at " << k.outHz << " Hz";
  }
}
