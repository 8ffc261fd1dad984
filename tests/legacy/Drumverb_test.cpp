// The drum reverb: its default mapping against the hand-worked values, silence until a mix is
// given, the low shelf measured on sines against the cookbook shelf's corner values, and the
// impulse response's decay against the decay gains at two tails.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/legacy/OTDrumverb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTDrumverb& drum(Rig& rig) { return static_cast<OTDrumverb&>(*rig.fx); }

TEST(Drumverb, DefaultMappingAndMixTargets)
{
  Rig rig = reverb_rig::make("OTDrumverb", 44100.0f, 1.0f, {}, 4410);
  OTDrumverb& d = drum(rig);
  EXPECT_NEAR(d.travel, 0.027234f, 2e-6f);
  struct Want {
    int ramp;
    float value;
  };
  const Want targets[] = {{OTDrumverb::kPre, 259.5f},     {OTDrumverb::kE1, 17.76f},
                          {OTDrumverb::kE1 + 1, 14.91f},  {OTDrumverb::kE1 + 2, 6.00f},
                          {OTDrumverb::kG1, 199.63f},     {OTDrumverb::kG1 + 1, 68.44f},
                          {OTDrumverb::kG1 + 2, 67.46f},  {OTDrumverb::kL1, 675.1f}};
  for (const Want& w : targets) {
    EXPECT_NEAR(d.tick[w.ramp].target, w.value, 0.02f) << w.ramp;
    EXPECT_NEAR(d.slot(w.ramp), w.value, 0.02f) << w.ramp;  // arrived after 100 ms
  }
  EXPECT_NEAR(d.k, 0.45333f, 1e-5f);
  EXPECT_NEAR(d.slot(OTDrumverb::kKappa), d.k * d.k * d.k, 1e-6f);
  EXPECT_NEAR(d.M, 36.8f, 1e-4f);
  EXPECT_NEAR(d.Omega, 0.09982f, 1e-4f);
  EXPECT_NEAR(d.gL, 0.1491f, 1e-4f);
  EXPECT_NEAR(d.gR, 0.2175f, 1e-4f);
  EXPECT_NEAR(d.e0, 0.9119f, 1e-4f);
  EXPECT_NEAR(d.l0, 0.4104f, 1e-4f);
  // locut 0 passes the late branches unshelved.
  EXPECT_FLOAT_EQ(d.lo.b0, 1.0f);
  EXPECT_NEAR(d.lo.b1, d.lo.a1, 1e-6f);
  EXPECT_NEAR(d.lo.b2, d.lo.a2, 1e-6f);
  rig.bench->setdrywet(0.5f);
  EXPECT_NEAR(d.dry0, 0.9239f, 1e-4f);
  EXPECT_NEAR(d.wet0, 0.3827f, 1e-4f);
  rig.bench->setdrywet(1.0f);
  EXPECT_NEAR(d.dry0, 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(d.wet0, 1.0f);
}

TEST(Drumverb, SilentUntilAMixThenDryAtZero)
{
  LegacyBench bench;
  OTEffect* fx = legacy::find("OTDrumverb")->make(bench.info());
  const std::vector<float> in = signals::noise(640, 0.5, 3u);
  std::vector<float> l = in, r = in;
  for (std::size_t pos = 0; pos < in.size(); pos += 64) {
    fx->clock();
    fx->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  EXPECT_EQ(signals::peak(l), 0.0);
  EXPECT_EQ(signals::peak(r), 0.0);
  fx->setdrywet(0.0f);
  l = in;
  r = in;
  for (std::size_t pos = 0; pos < in.size(); pos += 64) {
    fx->clock();
    fx->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  // From the second control period on the dry gain has arrived at 1 and the wet at 0.
  for (std::size_t i = 128; i < in.size(); ++i) EXPECT_NEAR(l[i], in[i], 1e-6f) << i;
  delete fx;
}

// Gain in dB of the engine's low-shelf coefficients on a sine, after its transient.
double shelfGainDb(const OTDrumverb& d, double freq)
{
  const std::vector<float> x = signals::sine(freq, 44100.0, 44100);
  std::vector<float> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = d.lo.b0 * x[i] + d.lo.b1 * x1 + d.lo.b2 * x2 - d.lo.a1 * y1 - d.lo.a2 * y2;
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    y1 = v;
    y[i] = static_cast<float>(v);
  }
  return signals::toDb(signals::rms(y, 22050) / signals::rms(x, 22050));
}

TEST(Drumverb, LowShelfMatchesTheCookbookShelf)
{
  Rig rig = reverb_rig::make("OTDrumverb", 44100.0f, 1.0f, {0.1296f, 0.16f, 1.0f, 1.0f}, 64);
  OTDrumverb& d = drum(rig);
  // locut 1: an 18 dB cut below 329.63 Hz; the cookbook shelf is halfway (-9 dB) at its corner
  // and flat far above it.
  EXPECT_NEAR(shelfGainDb(d, 10.0), -18.0, 0.3);
  EXPECT_NEAR(shelfGainDb(d, 329.63), -9.0, 0.3);
  EXPECT_NEAR(shelfGainDb(d, 15000.0), 0.0, 0.1);
  // locut 0.5: -13.5 dB below 164.8 Hz.
  rig.bench->setParameter(OTDrumverb::kLocut, 0.5f);
  EXPECT_NEAR(shelfGainDb(d, 5.0), -13.5, 0.3);
  EXPECT_NEAR(shelfGainDb(d, 164.81), -6.75, 0.3);
}

TEST(Drumverb, ImpulseDecayFollowsTheDecayGains)
{
  // Tail changes only the decay scale: every loop length stays with Size, and each pass through
  // a long line loses 6.2831 (t +- 0.003) / Omega nepers, so the decay rate goes with 1 / Omega.
  Rig rig[2] = {reverb_rig::make("OTDrumverb", 44100.0f, 1.0f, {0.1296f, 0.16f, 0.0f, 1.0f}, 4410),
                reverb_rig::make("OTDrumverb", 44100.0f, 1.0f, {0.1296f, 0.6f, 0.0f, 1.0f}, 4410)};
  double product[2];
  for (int i = 0; i < 2; ++i) {
    OTDrumverb& d = drum(rig[i]);
    const double t = d.travel;
    EXPECT_NEAR(std::log(d.gL), -6.2831 * (t + 0.003) / d.Omega * std::log(2.718), 1e-4);
    product[i] = reverb_rig::impulseDecaySlope(rig[i], 44100 * 2, 6) * d.Omega;
  }
  EXPECT_NEAR(product[1], product[0], 0.15 * std::fabs(product[0]));
  EXPECT_LT(product[0], 0.0);
}

}  // namespace
