// The fixed three-band equaliser and the two-band bell equaliser: transparency at their neutral
// settings, band gains measured on sines against the responses their Parts' coefficients give,
// the width menus, glides and mixes, and the three-band equaliser's one real-time notice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/legacy/OTEqualisers.h"
#include "base/ChunkTestSupport.h"
#include "support/AllocationGuard.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using cd = std::complex<double>;
using signals::kPi;
using legacy_rates::kRate;

cd zInv(double hz, double rate = kRate) { return std::exp(cd(0.0, -2.0 * kPi * hz / rate)); }

// The nearest frequency with whole cycles in 8192 samples, so a measurement window leaks nothing.
using legacy_rates::aligned;

// One section of the three-band equaliser: y = gl low + gm band + gh high with the states
// taken before the sample's update.
cd eqSection(double c, double gl, double gm, double gh, double hz)
{
  const cd zi = zInv(hz);
  const cd u = 1.0 / (1.0 - zi);
  const cd high = 1.0 / (1.0 + 2.0 * c * zi * u + c * c * zi * u * u);
  return gl * zi * c * c * u * u * high + gm * zi * c * u * high + gh * high;
}

TEST(EQ, NeutralIsTransparentInBothCalls)
{
  LegacyBench bench;
  OTEQ& fx = static_cast<OTEQ&>(bench.create(*legacy::find("OTEQ"), 0.3f));
  EXPECT_EQ(fx.values[0], 0.0f);
  EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
  const std::vector<float> in = signals::noise(4096, 0.8, 5u);
  std::vector<float> l = in, r = in;
  fx.blockprocessWet(l.data(), r.data(), 4096);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i], 2e-6f) << i;
  for (unsigned i = 0; i < 3; ++i) bench.setParameter(i, 0.5f);
  l = in, r = in;
  fx.blockprocess(l.data(), r.data(), 4096);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(r[i], in[i] * (fx.drygain + fx.wetgain), 4e-6f) << i;
}

TEST(EQ, BandGainsMatchTheSectionResponses)
{
  struct Case { float low, mid, high; } cases[] = {{1.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.2f, 0.7f, 1.0f}};
  for (const Case& c : cases) {
    LegacyBench bench;
    OTEQ& fx = static_cast<OTEQ&>(bench.create(*legacy::find("OTEQ"), 1.0f));
    bench.setParameter(0, c.low);
    bench.setParameter(1, c.mid);
    bench.setParameter(2, c.high);
    const double gl = 1.75 * c.low + 0.125, gm = 3.5 * c.mid + 0.25, gh = 1.75 * c.high + 0.125;
    for (double hz : {aligned(40.0), aligned(500.0), aligned(1000.0), aligned(8000.0)}) {
      const cd h = eqSection(2 * kPi * 525.0 / kRate, gl, gm, gh, hz) * eqSection(2 * kPi * 1050.0 / kRate, gl, gm, gh, hz);
      std::vector<float> l = signals::sine(hz, kRate, 16384, 0.25), r = l;
      fx.reset();
      fx.blockprocessWet(l.data(), r.data(), 16384);
      EXPECT_NEAR(signals::goertzel(l, hz, kRate, 8192) / 0.25, std::abs(h), 0.01 * std::abs(h))
          << c.low << " " << c.mid << " " << c.high << " at " << hz;
    }
  }
  // Low 1 lifts the lows by 1.875 per section and leaves the highs alone.
  const cd lows = eqSection(2 * kPi * 525.0 / kRate, 1.875, 2.0, 1.0, 20.0);
  EXPECT_NEAR(std::abs(lows), 1.875, 0.02);
}

TEST(EQ, ARateChangeClearsTheStatesAndAParameterChangeDoesNot)
{
  // A low sine at Low 1 leaves the sections charged; silence after it rings unless cleared.
  for (const bool rateChange : {false, true}) {
    LegacyBench bench;
    OTEQ& fx = static_cast<OTEQ&>(bench.create(*legacy::find("OTEQ"), 1.0f));
    bench.setParameter(0, 1.0f);
    std::vector<float> l = signals::sine(60.0, kRate, 4000, 0.5), r = l;
    fx.blockprocessWet(l.data(), r.data(), 4000);
    bench.setParameter(1, 0.5f);
    if (rateChange) fx.onSRATEChange();
    std::vector<float> ql(256, 0.0f), qr(256, 0.0f);
    fx.blockprocessWet(ql.data(), qr.data(), 256);
    if (rateChange) {
      EXPECT_LT(signals::peak(ql), 1e-6);
      EXPECT_LT(signals::peak(qr), 1e-6);
    } else {
      EXPECT_GT(signals::peak(ql), 0.01);
    }
  }
}

TEST(EQ, ValueTextPostsOneNoticeAndWritesNothing)
{
  useApplicationIdentity();
  RecordedNotices notices;
  OTDrainNoticePosts();
  notices.requests.clear();
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTEQ"));
  char out[32] = "caller";
  {
    alloc_guard::Scope guard;
    alloc_guard::reset();
    fx.getParameterValueString(3, 0.5f, out);
    fx.getParameterValueString(1, 0.5f, out);
    fx.getParameterValueString(0, 0.2f, out);
    EXPECT_EQ(alloc_guard::count(), 0u);
  }
  EXPECT_STREQ(out, "caller");
  EXPECT_TRUE(notices.requests.empty());
  EXPECT_EQ(OTDrainNoticePosts(), 1);
  ASSERT_EQ(notices.requests.size(), 1u);
  EXPECT_EQ(notices.requests[0].text, "realtimeAssertion in OTLib/OTEQ 42");
  EXPECT_TRUE(fx.getBipolarDisplay(2));
}

// The equaliser's bell: bilinear transform prewarped at f0 of 1 + (A^2 - 1) d s / (s^2 + d s + 1).
cd eqBell(double f0, double dB, double octaves, double hz, double rate)
{
  const double K = std::tan(kPi * f0 / rate);
  const double A = std::pow(1.059, dB);
  const double B = std::pow(1.414, octaves);
  const double d = std::min(100.0, std::max(0.01, (B * B - 1.0) / (B * A)));
  const cd zi = zInv(hz, rate);
  const cd bp = K * (1.0 - zi * zi) / ((1.0 + d * K + K * K) + 2.0 * (K * K - 1.0) * zi + (1.0 - d * K + K * K) * zi * zi);
  return 1.0 + (A * A - 1.0) * d * bp;
}

struct EzqRig {
  LegacyBench bench;
  OTEZQ2& fx = static_cast<OTEZQ2&>(bench.create(*legacy::find("OTEZQ2"), 1.0f));
  // Lets every glide land (8 ms) on silence.
  void settle()
  {
    std::vector<float> l(2048, 0.0f), r(2048, 0.0f);
    bench.process(l, r);
  }
  double gainAt(double hz)
  {
    std::vector<float> l = signals::sine(hz, kRate, 16384, 0.1), r = l;
    bench.process(l, r);
    return signals::goertzel(l, hz, kRate, 8192) / 0.1;
  }
};

TEST(EZQ2, BellGainAtTheCentreAndTheBandEdgesForGainsAndWidths)
{
  for (int option : {0, 1, 2, 4}) {
    for (float level : {0.0f, 0.25f, 0.8f, 1.0f}) {
      EzqRig rig;
      rig.fx.setAttribute(1, option);
      if (option == 1) rig.bench.setSubBlock(1);  // blocks of a single sample filter as well
      rig.bench.setParameter(0, 0.4f);   // note 62.4
      rig.bench.setParameter(1, level);
      rig.bench.setParameter(3, 0.5f);   // band 2 at 0 dB
      rig.settle();
      const double f0 = 440.0 * std::pow(2.0, (24.0 + 96.0 * 0.4 - 69.0) / 12.0);
      const double dB = 36.0 * level - 18.0;
      const double octaves = option == 0 ? 0.1 : option;
      EXPECT_NEAR(rig.fx.bands[0].hz, f0, 0.01 * f0);
      EXPECT_NEAR(20.0 * std::log10(std::abs(eqBell(f0, dB, octaves, f0, kRate))), 0.9958 * dB, 0.05);
      for (double hz : {aligned(f0), aligned(f0 * std::pow(2.0, octaves / 2.0)), aligned(f0 / std::pow(2.0, octaves / 2.0)),
                         aligned(10.0 * f0)}) {
        const double want = std::abs(eqBell(rig.fx.bands[0].hz, dB, octaves, hz, kRate));
        EXPECT_NEAR(rig.gainAt(hz), want, 0.01 * want) << "option " << option << " level " << level << " at " << hz;
      }
    }
  }
}

TEST(EZQ2, ZeroDecibelsIsTransparentAndUnsetMixPassesTheInput)
{
  EzqRig rig;
  rig.bench.setParameter(1, 0.5f);
  rig.bench.setParameter(3, 0.5f);
  rig.settle();
  const std::vector<float> in = signals::noise(2048, 0.7, 9u);
  std::vector<float> l = in, r = in;
  rig.bench.process(l, r);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(l[i], in[i], 1e-5f) << i;

  LegacyBench bench;
  OTEffect* fx = legacy::find("OTEZQ2")->make(bench.info());  // no setdrywet: the input passes
  l = signals::sine(1000.0, kRate, 2048, 0.5), r = l;
  const std::vector<float> before = l;
  for (int pos = 0; pos < 2048; pos += 64) {
    fx->clock();
    fx->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  for (std::size_t i = 0; i < l.size(); ++i) ASSERT_NEAR(l[i], before[i], 1e-6f);
  delete fx;
}

// A new mix glides in a straight line over 8 ms of ticks (at 48 kHz, six ticks of 64 samples),
// each tick's step spread over its samples; the wet share is the square of the glide. The
// filters run apart from the mix, so a twin engine held fully wet gives the wet signal.
TEST(EZQ2, MixGlidesOverEightMillisecondsAndWeighsTheWetByItsSquare)
{
  LegacyBench::Options options;
  options.sampleRate = 48000.0f;
  LegacyBench gliding(options), wet(options);
  OTEffect& fx = gliding.create(*legacy::find("OTEZQ2"), 0.0f);
  wet.create(*legacy::find("OTEZQ2"), 1.0f);
  for (LegacyBench* b : {&gliding, &wet}) {
    b->setParameter(OTEZQ2::kLvl1, 0.9f);
    b->setParameter(OTEZQ2::kLvl2, 0.95f);
    std::vector<float> l = signals::noise(2048, 0.5, 4u), r = l;
    b->process(l, r);
    ASSERT_EQ(b->untilTick(), 0);
  }
  fx.setdrywet(1.0f);
  const std::vector<float> in = signals::noise(8 * 64, 0.5, 5u);
  std::vector<float> g = in, gr = in, w = in, wr = in;
  gliding.process(g, gr);
  wet.process(w, wr);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double m = std::min(1.0, (static_cast<double>(i / 64) + static_cast<double>(i % 64 + 1) / 64.0) / 6.0);
    EXPECT_NEAR(g[i], in[i] + m * m * (w[i] - in[i]), 1e-4) << i;
  }
}

TEST(EZQ2, WidthMenusGlidesAndLowRates)
{
  EzqRig rig;
  std::vector<std::string> list;
  rig.fx.getAttributeOptions(0, list);
  rig.fx.getAttributeOptions(2, list);
  EXPECT_TRUE(list.empty());
  rig.fx.getAttributeOptions(1, list);
  EXPECT_EQ(list, (std::vector<std::string>{"1 Oct", "2 Oct", "3 Oct", "4 Oct", "5 Oct", "6 Oct"}));
  struct W { int option, stored; double octaves; } widths[] = {{0, 0, 0.1}, {-3, -3, 0.1}, {9, 5, 5.0}, {3, 3, 3.0}, {6, 5, 5.0}, {5, 5, 5.0}};
  for (const W& w : widths) {
    rig.fx.setAttribute(3, w.option);
    EXPECT_EQ(rig.fx.bands[1].width, w.stored);
    EXPECT_FLOAT_EQ(rig.fx.bands[1].B, static_cast<float>(std::pow(1.414, w.octaves)));
  }
  EXPECT_EQ(rig.fx.values[0], 0.19f);
  const float defaults[] = {0.19f, 1.0f, 0.8297f, 0.6799f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.fx.getDefaultValue(i), defaults[i]) << i;
  // A value already targeted starts nothing.
  rig.settle();
  const otcurve::Glide before = rig.fx.ramps[0];
  rig.bench.setParameter(0, 0.19f);
  EXPECT_EQ(rig.fx.ramps[0].remaining, before.remaining);
  char out[32] = "";
  rig.fx.getParameterValueString(2, 0.3f, out);
  EXPECT_STREQ(out, "todo");

  // At 11050 Hz the top band (8372 Hz) is held below tan's pole and stays finite.
  LegacyBench::Options options;
  options.sampleRate = 11050.0f;
  LegacyBench low(options);
  OTEZQ2& fx = static_cast<OTEZQ2&>(low.create(*legacy::find("OTEZQ2"), 1.0f));
  low.setParameter(2, 1.0f);
  low.setParameter(3, 1.0f);
  std::vector<float> l = signals::noise(4096, 1.0, 2u), r = l;
  low.process(l, r);
  EXPECT_LE(fx.bands[1].hz, 0.4638f * 11050.0f);
  EXPECT_TRUE(std::isfinite(fx.bands[1].K));
  for (float x : l) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 100.0f);
}

// Noise through an EZQ2 with both bands boosted, after the given bandwidth options (none: as
// constructed); the left output.
std::vector<float> renderEzq(int width1, int width2)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTEZQ2"), 1.0f);
  if (width1 >= 0) fx.setAttribute(OTEZQ2::kWidth1, width1);
  if (width2 >= 0) fx.setAttribute(OTEZQ2::kWidth2, width2);
  bench.setParameter(OTEZQ2::kLvl1, 0.9f);
  bench.setParameter(OTEZQ2::kLvl2, 0.9f);
  std::vector<float> l = signals::noise(8820, 0.25, 3u), r = l;
  bench.process(l, r);
  return l;
}

// A fresh two-band bell sounds like one given two octaves on both bands ("3 Oct"), and not like
// one a band wider.
TEST(EZQ2, BothBandsStartTwoOctavesWide)
{
  const std::vector<float> fresh = renderEzq(-1, -1);
  EXPECT_LT(signals::largestDifference(fresh, renderEzq(2, 2)), 1e-6);
  EXPECT_GT(signals::largestDifference(fresh, renderEzq(3, 2)), 1e-3);
  EXPECT_GT(signals::largestDifference(fresh, renderEzq(2, 3)), 1e-3);
}

}  // namespace
