// The macro reverb: its default mapping against the hand-worked values, no dry signal at the
// output, the impulse response's decay against the decay gains at two tails, and each late
// branch's first sound through the fixed low and high shelves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/legacy/OTOxaVerb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;
constexpr double kPiD = 3.14159265358979323846;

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
  // From t alone: Tp = (t + 3 ms) 44100 = 3114.41 and Tm = (t - 3 ms) 44100 = 2849.81 samples,
  // L1, L2 = 0.5063291, 0.8039215 of Tp and R1, R2 the same of Tm.
  EXPECT_NEAR(o.Tp, 3114.41f, 0.1f);
  EXPECT_NEAR(o.Tm, 2849.81f, 0.1f);
  EXPECT_NEAR(o.slot(OTOxaVerb::kL2), 2503.74f, 0.1f);
  EXPECT_NEAR(o.slot(OTOxaVerb::kR1), 1442.94f, 0.1f);
  EXPECT_NEAR(o.slot(OTOxaVerb::kR2), 2291.03f, 0.1f);
  EXPECT_NEAR(o.slot(OTOxaVerb::kLL), 4666.35f, 0.15f);
  EXPECT_FLOAT_EQ(o.slot(OTOxaVerb::kMix), 1.0f);
  char text[32] = {};
  o.getParameterValueString(1, 0.5f, text);
  EXPECT_STREQ(text, "todo");
}

TEST(OxaVerb, QuadratureFollowsTheLfoThroughAFirstOrderAllPass)
{
  // The 0.33 Hz sine (negated) through the all-pass whose corner sits at the LFO's own rate, so
  // that Q runs a quarter turn behind it; Q is taken at the last tick, one block before the end.
  for (float rate : {44100.0f, 96000.0f}) {
    const std::size_t blocks = 1400;
    Rig rig = reverb_rig::make("OTOxaVerb", rate, 1.0f, {}, 64 * blocks);
    const double t = std::tan(kPiD * 0.33 / rate), c = (t - 1.0) / (t + 1.0);
    double x1 = 0.0, y = 0.0;
    for (std::size_t n = 1; n <= 64 * (blocks - 1); ++n) {
      const double x = -std::sin(2.0 * kPiD * 0.33 * static_cast<double>(n) / rate);
      y = c * (x - y) + x1;
      x1 = x;
    }
    // Single-precision phase and recursion over two seconds drift by a few parts in a thousand.
    EXPECT_NEAR(oxa(rig).Q, 0.866025 * y, 3e-3) << rate;
    EXPECT_GT(std::fabs(y), 0.3) << rate;
  }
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

// A biquad in double precision, coefficients divided by a0.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  double step(double x)
  {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The shelves' frequency limits and their sin w0 sinh(beta) with the two-octave bandwidth.
double shelfAngle(double f, double rate)
{
  f = 0.47058824 * rate < f ? 0.47058824 * rate : std::max(f, 0.000040690105 * rate);
  return f * 6.2831855 / rate;
}
double twoSinh(double w0)
{
  const double beta = std::min(0.69314766 * w0 / std::sin(w0), 1.5707999);
  return std::sin(w0) * (std::exp(0.99999934 * beta) - std::exp(-0.99999934 * beta));
}

// The fixed low shelf (the "locut" setting 0.2: 108.74 Hz, -6.48 dB) and high shelf (note 135,
// 19908 Hz, -3 dB) of the late branches, from the cookbook formulas.
Biquad lowShelf(double rate)
{
  const double w0 = shelfAngle(8.17742 * std::pow(1.0594600439071655, static_cast<double>((64.0f - 40.0f) * 0.2f + 40.0f)), rate);
  const double A = std::exp(0.5 * std::log(std::exp(-2.0723267 * 0.2 * (2.0 - 0.2))));
  const double t = std::exp(0.5 * std::log(A)) * twoSinh(w0), c = std::cos(w0);
  const double a0 = (A + 1) + (A - 1) * c + t;
  return {A * ((A + 1) - (A - 1) * c + t) / a0, 2 * A * ((A - 1) - (A + 1) * c) / a0,
          A * ((A + 1) - (A - 1) * c - t) / a0, -2 * ((A - 1) + (A + 1) * c) / a0, ((A + 1) + (A - 1) * c - t) / a0};
}
Biquad highShelf(double rate)
{
  const double w0 = shelfAngle(8.17742 * std::pow(1.0594600439071655, 135.0), rate);
  const double A = 0.84139514, t = 0.917275965 * twoSinh(w0), c = std::cos(w0);
  const double a0 = (A + 1) - (A - 1) * c + t;
  return {A * ((A + 1) + (A - 1) * c + t) / a0, (0.266898721 - 3.09868193 * c) / a0,
          A * ((A + 1) + (A - 1) * c - t) / a0, (-0.317209721 - 3.68279028 * c) / a0, ((A + 1) - (A - 1) * c - t) / a0};
}

TEST(OxaVerb, LateBranchesPassTheirEarlySoundThroughBothFixedShelves)
{
  // Until the first late line delivers (R1: its delay less the depth), each late all-pass passes
  // 0.666667 times its input and the long lines are silent, so each branch's late sound is
  // 0.666667^3 times its early sound through the low and the high shelf. "tail_el" 1 gives the
  // late sound alone (balance 1), "tail_el" 0 a quarter of it with three quarters of the early
  // sound; the network is the same for both.
  for (float rate : {44100.0f, 22050.0f, 96000.0f}) {
    Rig at[2] = {reverb_rig::make("OTOxaVerb", rate, 1.0f, {0.5998f, 0.0f}, 64 * 69),
                 reverb_rig::make("OTOxaVerb", rate, 1.0f, {0.5998f, 1.0f}, 64 * 69)};
    ASSERT_EQ(oxa(at[0]).bal, 0.25f);
    ASSERT_EQ(oxa(at[1]).bal, 1.0f);
    const auto end = static_cast<std::size_t>(oxa(at[0]).slot(OTOxaVerb::kR1) - oxa(at[0]).M - 2.0f);
    std::vector<float> out[2][2];
    for (int k = 0; k < 2; ++k) {
      out[k][0] = signals::impulse(end);
      out[k][1] = signals::silence(end);
      at[k].bench->process(out[k][0], out[k][1]);
    }
    const double k3 = std::pow(0.666667, 3.0);
    for (int ch = 0; ch < 2; ++ch) {
      Biquad low = lowShelf(rate), high = highShelf(rate);
      const std::vector<float>& mixed = out[0][ch];
      const std::vector<float>& late = out[1][ch];
      const double top = signals::peak(late);
      ASSERT_GT(top, 1e-3) << rate;
      for (std::size_t i = 0; i < end; ++i) {
        const double early = (mixed[i] - 0.25 * late[i]) / 0.75;
        const double want = k3 * high.step(low.step(early));
        ASSERT_NEAR(late[i], want, 2e-4 * top) << rate << " channel " << ch << " at " << i;
      }
    }
    // The coefficients themselves: the high shelf's corner is held at 0.47058824 of the rate
    // (19908 Hz at 44.1 and 96 kHz, 10376 Hz at 22.05 kHz), where little of the sound lies.
    const OTOxaVerb& o = oxa(at[0]);
    for (const auto& [got, want] : {std::pair{o.lo, lowShelf(rate)}, std::pair{o.hi, highShelf(rate)}}) {
      EXPECT_NEAR(got.b0, want.b0, 2e-6 * std::fabs(want.b0) + 1e-6) << rate;
      EXPECT_NEAR(got.b1, want.b1, 2e-6 * std::fabs(want.b1) + 1e-6) << rate;
      EXPECT_NEAR(got.b2, want.b2, 2e-6 * std::fabs(want.b2) + 1e-6) << rate;
      EXPECT_NEAR(got.a1, want.a1, 2e-6 * std::fabs(want.a1) + 1e-6) << rate;
      EXPECT_NEAR(got.a2, want.a2, 2e-6 * std::fabs(want.a2) + 1e-6) << rate;
    }
    // The low shelf takes 6.48 dB off the bottom.
    EXPECT_NEAR(o.lo.b0 + o.lo.b1 + o.lo.b2, std::pow(10.0, -6.48 / 20.0) * (1.0 + o.lo.a1 + o.lo.a2), 1e-4) << rate;
  }
}

}  // namespace
