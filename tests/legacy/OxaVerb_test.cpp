// The macro reverb: its default mapping against the hand-worked values, no dry signal at the
// output, and the impulse response's decay against the decay gains at two tails.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/legacy/OTOxaVerb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTOxaVerb& oxa(Rig& rig) { return static_cast<OTOxaVerb&>(*rig.fx); }

TEST(OxaVerb, DefaultMapping)
{
  Rig rig = reverb_rig::make("OTOxaVerb", 44100.0f, 1.0f, {}, 4410);
  OTOxaVerb& o = oxa(rig);
  EXPECT_NEAR(o.travel, 0.067622f, 2e-6f);
  EXPECT_NEAR(o.offset, -185.2f, 0.05f);
  const float early[6] = {527.3f, 249.8f, 178.2f, 465.6f, 282.9f, 157.4f};
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(o.early[j], early[j], 0.06f) << j;
  EXPECT_NEAR(o.M, 69.96f, 0.01f);
  EXPECT_NEAR(o.Omega, 0.5858f, 2e-4f);
  EXPECT_NEAR(o.g1, 0.4689f, 2e-4f);
  EXPECT_NEAR(o.g2, 0.5000f, 2e-4f);
  EXPECT_NEAR(o.bal, 0.4017f, 1e-4f);
  // The late and long delays have arrived at their tick values after 100 ms.
  EXPECT_NEAR(o.slot(OTOxaVerb::kL1), 0.5063291f * o.Tp, 0.02f);
  EXPECT_NEAR(o.slot(OTOxaVerb::kLL), 1.49830711f * o.Tp, 0.02f);
  EXPECT_NEAR(o.slot(OTOxaVerb::kRL), 1.49830711f * o.Tm, 0.02f);
  EXPECT_FLOAT_EQ(o.slot(OTOxaVerb::kMix), 1.0f);
  char text[32] = {};
  o.getParameterValueString(1, 0.5f, text);
  EXPECT_STREQ(text, "todo");
}

TEST(OxaVerb, DrySignalNeverReachesTheOutput)
{
  // With the mix at 0 nothing enters the network: loud input, silent output.
  Rig rig = reverb_rig::make("OTOxaVerb", 44100.0f, 0.0f, {}, 0);
  std::vector<float> l = signals::noise(4410, 0.9, 5u), r = signals::noise(4410, 0.9, 6u);
  rig.bench->process(l, r);
  EXPECT_EQ(signals::peak(l), 0.0);
  EXPECT_EQ(signals::peak(r), 0.0);
}

TEST(OxaVerb, ImpulseDecayFollowsTheDecayGains)
{
  // Tail changes only the decay scale and the blend: each pass through a long line loses
  // 6.2831 (t +- 0.003) / Omega nepers, so at one size the decay rate goes with 1 / Omega.
  Rig rig[2] = {reverb_rig::make("OTOxaVerb", 44100.0f, 1.0f, {0.3f, 0.5f}, 4410),
                reverb_rig::make("OTOxaVerb", 44100.0f, 1.0f, {0.3f, 0.8f}, 4410)};
  double product[2];
  for (int i = 0; i < 2; ++i) {
    OTOxaVerb& o = oxa(rig[i]);
    EXPECT_NEAR(std::log(o.g1), -6.2831 * (o.travel + 0.003) / o.Omega * std::log(2.718), 1e-4);
    product[i] = reverb_rig::impulseDecaySlope(rig[i], 44100 * 3, 15) * o.Omega;
  }
  EXPECT_NEAR(product[1], product[0], 0.15 * std::fabs(product[0]));
  EXPECT_LT(product[0], 0.0);
}

}  // namespace
