// The synced pitch delay: option lists and value texts, the plain synced delay at a centred
// pitch, the measured shift of a sine, the gate's open and closed samples at 120 BPM, a time
// change that returns to the old length mid-fade, and blocks longer than a control period.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTPitchDelayPlexima.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using legacy_rates::at;

OTPitchDelayPlexima& makePitchDelay(LegacyBench& bench, float feedback = 0.0f)
{
  auto& fx = static_cast<OTPitchDelayPlexima&>(bench.create(*legacy::find("OTPitchDelayPlexima"), 1.0f));
  bench.setParameter(OTPitchDelayPlexima::kFeedback, feedback);
  return fx;
}

}  // namespace

TEST(OTPitchDelayPlexima, OptionListsFilterModesAndValueTexts)
{
  LegacyBench bench(at(44100.0f, 120.0));
  auto& fx = makePitchDelay(bench);
  std::vector<std::string> modes, gate, filters;
  fx.getAttributeOptions(0, modes);
  fx.getAttributeOptions(2, gate);
  fx.getAttributeOptions(3, filters);
  EXPECT_EQ(modes, (std::vector<std::string>{"Sync", "SyncTP", "Free"}));
  EXPECT_TRUE(gate.empty());
  const std::vector<std::string> expected = {"Pitch", "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP", "+HP Q",
                                             "-LP ", "-LP Q", "-Comb ", "-Comb Q", "-HP", "-HP Q",
                                             "LP", "LP Q", "Comb ", "Comb Q", "HP", "HP Q"};
  EXPECT_EQ(filters, expected);

  const int filterModes[19] = {2, 2, 2, 3, 3, 0, 0, 2, 2, 3, 3, 0, 0, 2, 2, 3, 3, 0, 0};
  for (int option = 0; option < 19; ++option) {
    fx.setAttribute(3, option);
    EXPECT_EQ(fx.getAttribute(3), option);
    EXPECT_EQ(fx.filterMode, filterModes[option]) << option;
  }
  fx.setAttribute(3, 19);
  EXPECT_EQ(fx.getAttribute(3), 0);
  EXPECT_EQ(fx.getAttribute(7), 0);

  struct Case {
    int mode;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0, 1.0f, "1/2"},     {0, 0.75f, "1/8"},      {0, 0.0f, "1/128"},  {1, 1.0f, "1/2P"},
      {1, 0.5f, "1/16"},    {1, 0.0f, "1/128T"},    {2, 0.0f, "1.00 ms"}, {2, 0.1f, "51.00 ms"},
      {2, 1.0f, "501 ms"},  {3, 0.5f, "."},
  };
  for (const Case& c : cases) {
    fx.setAttribute(0, c.mode);
    fx.setAttribute(1, c.mode);
    EXPECT_EQ(probe::valueText(fx, 0, c.value), c.text) << c.mode << " " << c.value;
    EXPECT_EQ(probe::valueText(fx, 1, c.value), c.text) << c.mode << " " << c.value;
  }
  EXPECT_EQ(probe::valueText(fx, 2, 0.5f), "50.00");
  EXPECT_EQ(probe::valueText(fx, 3, 0.75f), "50.00");
  EXPECT_EQ(probe::valueText(fx, 3, 0.0f), "-100.00");
  EXPECT_EQ(probe::valueText(fx, 4, 0.5f), "unchanged");

  LegacyBench slow(at(44100.0f, 60.0));
  auto& fx60 = makePitchDelay(slow);
  fx60.setAttribute(0, 2);
  EXPECT_EQ(probe::valueText(fx60, 0, 1.0f), "1.00 s");  // 44164 samples
}

TEST(OTPitchDelayPlexima, CentredPitchIsAPlainSyncedDelay)
{
  struct Case {
    float rate;
    double bpm;
    int mode;
    float value;
    double beats;  // synced length; < 0: free
  };
  const Case cases[] = {
      {44100.0f, 120.0, 0, 0.75f, 0.5},   // "1/8"
      {48000.0f, 97.0, 1, 0.6f, 1.0 / 3.0},  // SyncTP entry 8: "1/8T"
      {44100.0f, 140.0, 2, 0.3f, -1.0},   // free: 0.3 beat + 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpm) + " mode " + std::to_string(c.mode));
    LegacyBench bench(at(c.rate, c.bpm));
    auto& fx = makePitchDelay(bench);
    fx.setAttribute(0, c.mode);
    fx.setAttribute(1, c.mode);
    bench.setParameter(OTPitchDelayPlexima::kPitch, 0.5f);
    bench.setParameter(OTPitchDelayPlexima::kDelayLeft, c.value);
    bench.setParameter(OTPitchDelayPlexima::kDelayRight, c.value);
    fx.prepare();
    const double spb = bench.info().samplesPerBeatD;
    long expected = 0;
    if (c.beats > 0.0) expected = static_cast<long>(spb * c.beats);
    else expected = static_cast<long>(c.value * static_cast<float>(spb) + 64.0f);
    const auto s = probe::impulse(bench, static_cast<std::size_t>(expected) + 2000, 0.5f);
    const std::size_t at = probe::peakAt(s.left);
    EXPECT_EQ(static_cast<long>(at), expected);
    EXPECT_NEAR(s.left[at], 0.5f * 127.0f / 128.0f, 1e-6f);
    EXPECT_EQ(probe::peakAt(s.right), at);
    // Nothing else: the second tap sits at the window's edge.
    float rest = 0.0f;
    for (std::size_t i = 0; i < s.left.size(); ++i)
      if (i != at) rest = std::max(rest, std::fabs(s.left[i]));
    EXPECT_LT(rest, 1e-6f);
  }
}

TEST(OTPitchDelayPlexima, PitchShiftsASineByOnePlusItsRate)
{
  struct Case {
    float pitch;
    double ratio;  // 1 + r
  };
  const Case cases[] = {{0.75f, 1.125}, {0.25f, 0.9375}, {1.0f, 2.0}, {0.0f, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    LegacyBench bench(at(44100.0f, 120.0));
    auto& fx = makePitchDelay(bench);
    bench.setParameter(OTPitchDelayPlexima::kPitch, c.pitch);
    fx.prepare();
    // Ten cycles in the taps' 1024-sample spacing: the two taps meet in phase, so their
    // crossfades leave a clean tone.
    const double f = 10.0 * 44100.0 / 1024.0;
    auto l = signals::sine(f, 44100.0, 44100);
    auto r = l;
    bench.process(l, r);
    // Past the synced length plus the tap spread the echo holds the shifted tone.
    const double best = probe::crossingFrequency(l, 16384, 24576, 44100.0);
    EXPECT_NEAR(best, f * c.ratio, 0.002 * f * c.ratio);
  }
}

TEST(OTPitchDelayPlexima, FilterOptionsSetCutoffDirectionShiftAndResonance)
{
  // The filter works on what enters the lines, so an echo's level is the input's times the
  // filter's gain. "Pitch" 0.25 gives the cutoff (18000 x 0.25 + 2000) (0.9 x 0.25 + 0.1)^2 =
  // 687 Hz, and 1 - 0.25 gives (15500) (0.775)^2 = 9310 Hz: with "+" the cutoff follows "Pitch",
  // with "-" it moves against it. Options 1 to 12 also shift the echo of a 3 kHz sine to
  // 3000 (1 + 4 (0.25 - 0.5)^3) = 2812.5 Hz; options 13 to 18 leave it at 3 kHz.
  const auto echo = [](int option, double hz, double at) {
    LegacyBench bench;
    auto& fx = makePitchDelay(bench);
    fx.setAttribute(3, option);
    bench.setParameter(OTPitchDelayPlexima::kPitch, 0.25f);
    fx.prepare();
    std::vector<float> l = signals::sine(hz, 44100.0, 65536, 0.3), r = l;
    bench.process(l, r);
    return signals::goertzel(l, at, 44100.0, 32768, 32768) / 0.3;
  };
  const double shifted = 2812.5;
  struct Pair {
    int blocks, passes;
    double at;
  } pairs[] = {
      {1, 7, shifted},    // "+LP " at 687 Hz against "-LP " at 9310 Hz
      {2, 8, shifted},    // the same with Q
      {11, 5, shifted},   // "-HP" at 9310 Hz against "+HP" at 687 Hz
      {12, 6, shifted},
      {13, 17, 3000.0},   // "LP" and "HP" at 687 Hz, unshifted
      {14, 18, 3000.0},
  };
  for (const Pair& p : pairs) {
    const double passed = echo(p.passes, 3000.0, p.at);
    EXPECT_GT(passed, 0.15) << p.passes;  // the shifted echo is shared among the two taps' windows
    EXPECT_LT(echo(p.blocks, 3000.0, p.at), 0.2 * passed) << p.blocks << " against " << p.passes;
  }
  // Unshifted options leave nothing at the shifted frequency, shifted ones nothing at 3 kHz.
  EXPECT_LT(echo(17, 3000.0, shifted), 0.01);
  EXPECT_LT(echo(5, 3000.0, 3000.0), 0.01);
  // Odd options resonate at 0.74, even ones at 0.99: a sine at the cutoff rings two to four
  // times as high through the even one.
  for (const auto& [odd, even] : {std::pair{13, 14}, std::pair{17, 18}, std::pair{7, 8}}) {
    const double cutoff = odd == 7 ? 9310.0 : 687.0;
    const double at = odd == 7 ? cutoff * 0.9375 : cutoff;
    const double ratio = echo(even, cutoff, at) / echo(odd, cutoff, at);
    EXPECT_GT(ratio, 2.0) << odd << " against " << even;
    EXPECT_LT(ratio, 4.0) << odd << " against " << even;
  }
}

TEST(OTPitchDelayPlexima, GateOpensAndClosesOnItsBeatGrid)
{
  // 120 BPM at 44.1 kHz: one beat is 22050 samples.
  struct Case {
    int mode;
    int period, cycle;
  };
  const Case cases[] = {{1, 22050, 22050}, {2, 22050, 88200}, {3, 22050, 44100}, {5, 11025, 44100}, {9, 5512, 11024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    LegacyBench bench(at(44100.0f, 120.0));
    auto& fx = makePitchDelay(bench);
    fx.setAttribute(2, c.mode);
    fx.prepare();
    // With no feedback the wet signal is the gated line input itself.
    std::vector<float> l(static_cast<std::size_t>(c.cycle) + 200, 0.5f), r = l;
    bench.process(l, r);
    const auto p = static_cast<std::size_t>(c.period), cy = static_cast<std::size_t>(c.cycle);
    EXPECT_FLOAT_EQ(l[0], 0.5f);
    EXPECT_FLOAT_EQ(l[p - 65], 0.5f);
    EXPECT_FLOAT_EQ(l[p - 64], 0.5f * 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(l[p - 2], 0.5f / 64.0f);
    EXPECT_EQ(l[p - 1], 0.0f);
    if (cy > p) {
      EXPECT_EQ(l[cy - 1], 0.0f);
    }
    EXPECT_EQ(l[cy], 0.0f);  // a new cycle fades in from 0
    EXPECT_FLOAT_EQ(l[cy + 1], 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(l[cy + 64], 0.5f);
    EXPECT_EQ(r, l);
  }
}

TEST(OTPitchDelayPlexima, TimeReturningMidFadeKeepsTheEcho)
{
  LegacyBench bench(at(44100.0f, 120.0));
  auto& fx = makePitchDelay(bench);
  bench.setParameter(OTPitchDelayPlexima::kPitch, 0.5f);
  fx.prepare();
  probe::settle(bench, 640);
  bench.setParameter(OTPitchDelayPlexima::kDelayLeft, 1.0f);  // "1/2": the left taps fade out
  probe::settle(bench, static_cast<std::size_t>(bench.untilTick()) + 10);
  EXPECT_LT(fx.rampA.target, 0.5);
  bench.setParameter(OTPitchDelayPlexima::kDelayLeft, 0.75f);  // back to "1/8" before the switch
  probe::settle(bench, 640);
  EXPECT_EQ(fx.rampA.target, 1.0);
  EXPECT_EQ(fx.dL, 11025.0f + 1024.0f);
  const auto s = probe::impulse(bench, 13000, 0.5f);
  EXPECT_EQ(probe::peakAt(s.left), 11025u);
  EXPECT_NEAR(s.left[11025], s.right[11025], 1e-6f);
  EXPECT_NEAR(s.right[11025], 0.5f * 127.0f / 128.0f, 1e-6f);
}

TEST(OTPitchDelayPlexima, LongAndEmptyBlocksMatchControlPeriodPieces)
{
  LegacyBench a(at(44100.0f, 120.0)), b(at(44100.0f, 120.0));
  auto& fa = makePitchDelay(a, 0.6f);
  auto& fb = makePitchDelay(b, 0.6f);
  for (auto* fx : {&fa, &fb}) {
    fx->setAttribute(3, 2);  // "+LP Q": the filter runs per piece
    fx->setParameter(OTPitchDelayPlexima::kDelayLeft, 0.0f);
    fx->setParameter(OTPitchDelayPlexima::kDelayRight, 0.1f);
    fx->prepare();
    fx->clock();
  }
  auto l = signals::noise(12000, 0.5), r = signals::noise(12000, 0.5, 7u);
  auto l2 = l, r2 = r;
  fa.blockprocess(nullptr, nullptr, 0);
  fa.blockprocess(l.data(), r.data(), 300);  // longer than the wet buffers
  for (int at = 0; at < 300; at += 64) {
    const int n = std::min(64, 300 - at);
    fb.blockprocess(l2.data() + at, r2.data() + at, n);
  }
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(std::isfinite(l[static_cast<std::size_t>(i)]));
  }
  EXPECT_EQ(std::vector<float>(l.begin(), l.begin() + 300), std::vector<float>(l2.begin(), l2.begin() + 300));
  EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + 300), std::vector<float>(r2.begin(), r2.begin() + 300));
}

TEST(OTPitchDelayPlexima, LimiterRecoversFromALoudBurstOverFiveMilliseconds)
{
  // A plain synced delay (centred pitch, "1/8"): the tap is 127/128 of the input 1/8 beat
  // before. A burst at 4 drives the follower of |tap| far above 1, where it divides the tap;
  // after it the quiet tone is held down until the follower, falling to 1 % in 5 ms, drops
  // below 1 again.
  const double G = 127.0 / 128.0, loud = 4.0, quiet = 0.5;
  for (const float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    LegacyBench bench(at(rate, 120.0));
    auto& fx = makePitchDelay(bench);
    bench.setParameter(OTPitchDelayPlexima::kPitch, 0.5f);
    fx.prepare();
    const auto delay = static_cast<std::size_t>(bench.info().samplesPerBeatD / 2.0);
    const std::size_t burst = static_cast<std::size_t>(rate / 20.0f);  // 50 ms: the follower settles
    std::vector<float> l(delay + 2 * burst, static_cast<float>(quiet));
    std::fill(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(burst), static_cast<float>(loud));
    auto r = l;
    bench.process(l, r);
    const double c = std::pow(0.01, 1.0 / (0.005 * rate));  // per sample, 1 % after 5 ms
    const double a = G * quiet, e0 = G * loud;
    EXPECT_NEAR(l[delay + burst - 1], 1.0, 1e-5);  // the burst itself is held at 1
    for (const double ms : {0.25, 0.5, 1.0, 1.5, 2.0, 3.0}) {
      const auto k = static_cast<std::size_t>(ms * 0.001 * rate);
      const double e = a + (e0 - a) * std::pow(c, static_cast<double>(k) + 1.0);
      const double expected = e > 1.0 ? a / e : a;
      EXPECT_NEAR(l[delay + burst + k], expected, 2e-4) << ms << " ms";
      EXPECT_FLOAT_EQ(r[delay + burst + k], l[delay + burst + k]);
    }
  }
}
