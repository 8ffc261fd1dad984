// The envelope-driven delays: echo positions and the cubic split at two tempos and rates, the
// feedback both of OTDynPitchDelay's lines take from the left tap, the pitch bend a rising
// envelope gives OTDynPitchDelay's echoes, the envelope steering
// OTIcebergDelay's filter column, the limit on the stretched delay, and the menus.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTEnvelopeDelays.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using legacy_rates::at;

// Catmull-Rom weights of x[i] and x[i + 1] at fraction f.
double weight0(double f) { return (3.0 * f * f * f - 5.0 * f * f + 2.0) / 2.0; }
double weight1(double f) { return (-3.0 * f * f * f + 4.0 * f * f + f) / 2.0; }

}  // namespace

TEST(OTEnvelopeDelays, EchoesAtTheirBeatsWithTheCubicSplit)
{
  struct Case {
    const char* cls;
    float rate;
    double bpm;
    float time;
    double beatsPerTime, beatsOffset;
  };
  const Case cases[] = {
      {"OTDynPitchDelay", 44100.0f, 120.0, 0.02f, 4.0, 0.0125},
      {"OTDynPitchDelay", 48000.0f, 97.0, 0.07f, 4.0, 0.0125},
      {"OTIcebergDelay", 44100.0f, 120.0, 0.0696f, 3.9875, 0.0125},
      {"OTIcebergDelay", 96000.0f, 140.0, 0.03f, 3.9875, 0.0125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.rate) + " " + std::to_string(c.bpm));
    LegacyBench bench(at(c.rate, c.bpm));
    OTEffect& fx = bench.create(*legacy::find(c.cls), 1.0f);
    bench.setParameter(0, c.time);
    bench.setParameter(1, 0.0f);  // no feedback
    bench.setParameter(2, 0.0f);  // no envelope
    probe::settle(bench, 64 * 400);
    const double beats = static_cast<double>(static_cast<float>(c.beatsPerTime) * c.time + 0.0125f);
    const double D = static_cast<double>(static_cast<float>(beats) * bench.info().samplesPerBeat);
    ASSERT_NEAR(static_cast<OTEnvelopeDelayFrame&>(fx).delayTarget, D, 1e-3);
    // The float tick ramp can stop a few hundredths short of a five-digit target: the split
    // follows the delay actually reached.
    const double reached = std::string(c.cls) == "OTIcebergDelay" ? static_cast<OTIcebergDelay&>(fx).delayCur
                                                                   : static_cast<OTDynPitchDelay&>(fx).delayCur;
    ASSERT_NEAR(reached, D, 0.05);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(D) + 64, 0.5f);
    // The read sits D behind the write, so the impulse lands between samples floor(D) and ceil(D).
    const auto n = static_cast<std::size_t>(D);
    const double f = std::ceil(reached) - reached;  // fraction of the read position past its lower point
    const double a = out.left[n], b = out.left[n + 1];
    // The line holds the impulse after the 60 Hz high-pass and the saturator.
    const double w = 60.0 * M_PI / c.rate;
    const double t = w + w * w * w * (0.333333 + 1.333333 * w * w);
    const double h = 0.5 * (1.0 - t / (1.0 + t));
    const double s = h / std::pow(1.0 + std::pow(h, 2.5), 0.4);
    EXPECT_NEAR(a, weight1(f) * s, 0.006);
    EXPECT_NEAR(b, weight0(f) * s, 0.006);
    EXPECT_EQ(probe::peakAt(out.left), std::fabs(a) > std::fabs(b) ? n : n + 1);
    if (std::string(c.cls) == "OTDynPitchDelay") {  // the right output lags one sample
      EXPECT_NEAR(out.right[n + 1], a, 1e-6);
      EXPECT_NEAR(out.right[n + 2], b, 1e-6);
    } else {
      EXPECT_NEAR(out.right[n], a, 1e-6);
    }
  }
}

TEST(OTDynPitchDelay, ARisingEnvelopeLowersTheEchoPitchBySlowingTheRead)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDynPitchDelay&>(bench.create(*legacy::find("OTDynPitchDelay"), 1.0f));
  bench.setParameter(1, 0.0f);
  bench.setParameter(3, 0.6f);  // quick smoothing
  probe::settle(bench, 64 * 100);
  const double sr = 44100.0, f0 = 1000.0;
  const std::size_t n = 44100;
  // The amplitude rises linearly, so the envelope and the delay (1 + e) D grow steadily.
  std::vector<float> l(n), r(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double amp = 0.05 + 0.45 * static_cast<double>(i) / static_cast<double>(n);
    l[i] = r[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * f0 * static_cast<double>(i) / sr));
  }
  std::vector<float> e(n);
  for (std::size_t i = 0; i < n; ++i) {
    bench.process(l.data() + i, r.data() + i, 1);
    e[i] = fx.env1;
  }
  const std::size_t from = 15000, count = 20000;
  const double rise = (e[from + count] - e[from]) / static_cast<double>(count);
  const double expected = f0 * (1.0 - fx.delayCur * rise);
  EXPECT_LT(expected, 0.97 * f0);  // a clear bend
  EXPECT_NEAR(probe::crossingFrequency(l, from, count, sr), expected, 0.004 * f0);

  // A steady envelope holds the delay: the echoes keep the input's pitch.
  LegacyBench steady;
  steady.create(*legacy::find("OTDynPitchDelay"), 1.0f);
  steady.setParameter(1, 0.0f);
  steady.setParameter(3, 0.6f);
  std::vector<float> s = signals::sine(f0, sr, n, 0.4), s2 = s;
  steady.process(s, s2);
  EXPECT_NEAR(probe::crossingFrequency(s, 20000, 20000, sr), f0, 0.001 * f0);
}

// A steady level L settles the envelope at 8 x Amount x L (the smoothing passes a steady level
// whole), so the delay stretches to (1 + 8 A L) times its beats. A dip under the steady level
// lifts nothing; its echo shows where the read stands.
TEST(OTDynPitchDelay, ASteadyLevelStretchesTheDelayByEightTimesAmountTimesTheLevel)
{
  for (const float amount : {0.05f, 0.1f}) {
    SCOPED_TRACE(amount);
    auto run = [&](bool dip) {
      LegacyBench bench;
      bench.create(*legacy::find("OTDynPitchDelay"), 1.0f);
      bench.setParameter(OTDynPitchDelay::kTime, 0.05f);  // 0.2125 beats: 4685.6 samples
      bench.setParameter(OTDynPitchDelay::kFeedback, 0.0f);
      bench.setParameter(OTDynPitchDelay::kAmount, amount);
      bench.setParameter(OTDynPitchDelay::kRate, 1.0f);  // the quickest smoothing
      std::vector<float> l(30000, 0.5f), r = l;
      if (dip) l[10000] = r[10000] = -0.5f;
      bench.process(l, r);
      return l;
    };
    const std::vector<float> with = run(true), without = run(false);
    std::vector<float> echo(with.size());
    for (std::size_t i = 0; i < with.size(); ++i) echo[i] = with[i] - without[i];
    const double want = (1.0 + 8.0 * amount * 0.5) * 0.2125 * 22050.0;
    EXPECT_NEAR(static_cast<double>(probe::peakAt(echo, 10001)) - 10000.0, want, 3.0);
  }
}

// Both lines take their feedback from the left tap. With the time set to 0.02 beats (441
// samples at 120 BPM), feedback 0.5 and no envelope, an impulse of 0.5 on the left comes back
// on the left after 441 samples, then every 442 (the tap of the sample before feeds the line);
// the right line takes the same repeats and plays them one sample later. An impulse on the
// right comes back once on the right and never repeats. Each line input loses the share
// b = t / (1 + t) of an impulse to the 60 Hz high-pass and passes the saturator h / (1 + |h|^2.5)^0.4.
TEST(OTDynPitchDelay, BothLinesRepeatWhatTheLeftTapHolds)
{
  const double w = 60.0 * M_PI / 44100.0;
  const double t = w + w * w * w * (0.333333 + 1.333333 * w * w);
  const double keep = 1.0 - t / (1.0 + t);
  const auto line = [keep](double u) {
    const double h = u * keep;
    return h / std::pow(1.0 + std::pow(std::fabs(h), 2.5), 0.4);
  };
  const double e1 = line(0.5), e2 = line(0.5 * e1), e3 = line(0.5 * e2);
  struct Case {
    bool left, right;
    // Expected left and right outputs at 441, 442, 883, 884, 1325 and 1326.
    double l[6], r[6];
  };
  const Case cases[] = {
      {true, false, {e1, 0, e2, 0, e3, 0}, {0, 0, 0, e2, 0, e3}},
      {false, true, {0, 0, 0, 0, 0, 0}, {0, e1, 0, 0, 0, 0}},
  };
  const std::size_t at[6] = {441, 442, 883, 884, 1325, 1326};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left ? "left impulse" : "right impulse");
    LegacyBench bench;
    auto& fx = static_cast<OTDynPitchDelay&>(bench.create(*legacy::find("OTDynPitchDelay"), 1.0f));
    bench.setParameter(OTDynPitchDelay::kTime, 0.001875f);  // 4 x 0.001875 + 0.0125 = 0.02 beats
    bench.setParameter(OTDynPitchDelay::kFeedback, 0.5f);
    bench.setParameter(OTDynPitchDelay::kAmount, 0.0f);
    probe::settle(bench, 64 * 400);
    ASSERT_NEAR(fx.delayCur, 441.0, 1e-3);
    const auto out = probe::impulse(bench, 1400, 0.5f, c.left, c.right);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(out.left[at[k]], c.l[k], 0.003) << at[k];
      EXPECT_NEAR(out.right[at[k]], c.r[k], 0.003) << at[k];
    }
  }
}

TEST(OTDynPitchDelay, ALoudInputStretchesTheDelayNoFurtherThanTheLine)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDynPitchDelay&>(bench.create(*legacy::find("OTDynPitchDelay"), 1.0f));
  bench.setParameter(0, 1.0f);  // about four beats, 88,000 samples
  bench.setParameter(2, 1.0f);  // gain 8
  std::vector<float> l = signals::dc(64 * 200, 1e6f), r = l;  // e near 8e6: far past the line
  bench.process(l, r);
  EXPECT_TRUE(signals::allFinite(l) && signals::allFinite(r));
  EXPECT_LT(fx.write, fx.length);
  EXPECT_EQ(fx.length, 2097152u);
}

// The iceberg delay follows its own echoes: a steady tone's taps, whose peak the output shows at
// mix 1, settle the envelope at 8 x Amount times that peak.
TEST(OTIcebergDelay, SteadyEchoesSettleTheEnvelopeAtEightTimesAmountTimesTheirPeak)
{
  for (const float amount : {0.05f, 0.1f}) {
    LegacyBench bench;
    auto& fx = static_cast<OTIcebergDelay&>(bench.create(*legacy::find("OTIcebergDelay"), 1.0f));
    bench.setParameter(OTIcebergDelay::kTime, 0.05f);
    bench.setParameter(OTIcebergDelay::kFeedback, 0.0f);
    bench.setParameter(OTIcebergDelay::kAmount, amount);
    bench.setParameter(OTIcebergDelay::kRate, 0.0f);  // the slowest fall: the level holds the peak
    std::vector<float> l = signals::sine(200.0, 44100.0, 88200, 0.2), r = l;
    bench.process(l, r);
    const double peak = signals::peak(l, 66150);
    ASSERT_GT(peak, 0.1);
    EXPECT_NEAR(fx.env1, 8.0 * amount * peak, 0.02 * 8.0 * amount * peak) << amount;
  }
}

TEST(OTIcebergDelay, TheEchoEnvelopeMovesTheFilterColumnAndTheMenusSetTypeAndResonance)
{
  LegacyBench bench;
  auto& fx = static_cast<OTIcebergDelay&>(bench.create(*legacy::find("OTIcebergDelay"), 1.0f));
  std::vector<std::string> opts;
  fx.getAttributeOptions(2, opts);
  fx.getAttributeOptions(3, opts);
  fx.getAttributeOptions(4, opts);
  EXPECT_EQ(opts, (std::vector<std::string>{"Min", "Low", "Med", "Max", "LP", "BP", "HP"}));
  EXPECT_EQ(fx.resonance, 2);
  EXPECT_EQ(fx.filterType, 0);
  // Quiet echoes: the column of note 62; louder echoes lift it along k e + o.
  for (int type : {0, 2}) {
    fx.setAttribute(3, type);
    for (float level : {0.0f, 0.3f}) {
      fx.env1 = level;
      fx.clock();
      const float note = std::fmin((type == 2 ? 126.0f : 62.0f) * level + (type == 2 ? 0.0f : 62.0f), 126.0f);
      const float u = 8.175799f * std::pow(2.0f, note / 12.0f) * 20.0f / 44100.0f;
      const int i = static_cast<int>(u - 0.5f);
      EXPECT_EQ(fx.colIndex, std::min(std::max(i, 0), 10)) << type << " " << level;
      if (i < 10) {
        EXPECT_NEAR(fx.colWeight, u - static_cast<float>(i), 0.02f);
      }
    }
  }
  fx.setAttribute(3, 7);
  EXPECT_EQ(fx.filterType, 2);
  EXPECT_EQ(fx.sweepK, 126.0f);
  fx.setAttribute(2, 9);
  EXPECT_EQ(fx.resonance, 3);
  EXPECT_NEAR(fx.fbTarget, 0.989f / (1.0f + 0.402f), 1e-6f);

  // "Max" with the input present holds the row between 7 and 8; the hold then falls over 100 s.
  std::vector<float> l = signals::noise(4410, 0.5, 3u), r = l;
  bench.process(l, r);
  EXPECT_FLOAT_EQ(fx.hold.level, 1.0f);
  probe::settle(bench, 44100);
  EXPECT_NEAR(fx.hold.level, 1.0f - (1.0f - 0.2f) / 100.0f, 0.002f);

  // "LP" to "HP" glides the type through 1: the filter briefly gives its band output.
  LegacyBench glide;
  auto& g = static_cast<OTIcebergDelay&>(glide.create(*legacy::find("OTIcebergDelay"), 1.0f));
  probe::settle(glide, 64 * 4);
  g.setAttribute(3, 2);
  ASSERT_EQ(glide.untilTick(), 0);
  probe::settle(glide, 40);  // past half of the tick's ramp from 0 to 2
  EXPECT_EQ(static_cast<int>(g.typeCurL), 1);
  EXPECT_EQ(static_cast<int>(g.typeCurR), 1);
  probe::settle(glide, 64);
  EXPECT_EQ(g.typeCurL, 2.0f);
}

TEST(OTEnvelopeDelays, ARateChangeThatKeepsTheLineSizeKeepsItsContent)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDynPitchDelay&>(bench.create(*legacy::find("OTDynPitchDelay"), 1.0f));
  std::vector<float> l = signals::noise(4096, 0.5, 1u), r = l;
  bench.process(l, r);
  const float before = fx.lineL.data[100];
  ASSERT_NE(before, 0.0f);
  bench.setSampleRate(48000.0f);  // 2,097,152 at both rates
  EXPECT_EQ(fx.lineL.data[100], before);
  bench.setSampleRate(96000.0f);  // grows: cleared
  EXPECT_EQ(fx.length, 4194304u);
  EXPECT_EQ(fx.lineL.data[100], 0.0f);
}
