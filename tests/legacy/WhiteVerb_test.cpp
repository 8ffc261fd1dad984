// The white reverb: its default mapping, the lengths at the ends of Size, the impulse response's
// decay against the lanes' loop gains and lengths at two settings, and the absorption held below
// 1 so that no lane rings on at the Nyquist frequency.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/legacy/OTWhiteVerb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTWhiteVerb& white(Rig& rig) { return static_cast<OTWhiteVerb&>(*rig.fx); }

using reverb_rig::expectLanes;

TEST(WhiteVerb, DefaultMappingAndTheEndsOfSize)
{
  Rig rig = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {}, 64);
  OTWhiteVerb& w = white(rig);
  EXPECT_NEAR(w.N, 25.81f, 0.01f);
  expectLanes(w.A.AP, {1213, 1327, 1459, 1601}, "all-pass A");
  expectLanes(w.B.AP, {1259, 1381, 1523, 1669}, "all-pass B");
  expectLanes(w.A.DL, {263, 337, 433, 563}, "delay A");
  EXPECT_NEAR(w.RT, 0.70f, 0.01f);
  EXPECT_NEAR(w.fin, 18.81f, 0.01f);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(w.A.c[l], 0.0f);  // locut 0
  rig.bench->setParameter(OTWhiteVerb::kSize, 0.0f);
  expectLanes(w.A.AP, {659, 719, 787, 863}, "all-pass A at 0");
  rig.bench->setParameter(OTWhiteVerb::kSize, 1.0f);
  expectLanes(w.A.AP, {8581, 9403, 10321, 11321}, "all-pass A at 1");
  const float rt = w.RT;
  rig.bench->setParameter(OTWhiteVerb::kSize, 0.95f);
  expectLanes(w.A.AP, {8581, 9403, 10321, 11321}, "all-pass A at 0.95");
  EXPECT_LT(w.RT, rt);
  rig.bench->setParameter(OTWhiteVerb::kTail, 0.5f);
  EXPECT_NEAR(w.r, 1.0f, 1e-5f);
}

// Slope in dB per second of the stereo impulse response's level in 20 ms windows, from 0.4 of
// the decay time on down to 40 dB below.
double whiteDecaySlope(Rig& rig, double rt)
{
  std::vector<float> l = signals::impulse(static_cast<std::size_t>(44100 * (0.5 + 2.5 * rt))), r = signals::silence(l.size());
  rig.bench->process(l, r);
  std::vector<double> db;
  for (std::size_t at = 0; at + 882 <= l.size(); at += 882) {
    const double a = signals::rms(l, at, 882), b = signals::rms(r, at, 882);
    db.push_back(10.0 * std::log10(a * a + b * b + 1e-30));
  }
  const std::size_t first = static_cast<std::size_t>(0.4 * rt / 0.02) + 2;
  std::size_t last = first + 1;
  while (last < db.size() && db[last] > db[first] - 40.0) ++last;
  EXPECT_GT(last, first + 10);
  return reverb_rig::levelSlope(db, first, last, 0.02);
}

TEST(WhiteVerb, ImpulseDecayFollowsTheLoopGains)
{
  // Without shelves and absorption a line's only loss is its gain, ln g = -3 AP / (sr RT) once
  // per pass. Every pass length stays with Size, so at one Size each mode's decay rate, and so
  // the response's, goes with 1 / RT: slope times RT is the same for both Tails.
  for (float size : {0.22f, 0.4f}) {
    double product[2];
    const float tails[2] = {1.0f, 0.6f};
    for (int i = 0; i < 2; ++i) {
      Rig rig = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {size, tails[i], 0.0f, 0.0f}, 4410);
      OTWhiteVerb& w = white(rig);
      const double rt = w.r * 2.994012 * w.S * (0.035 * size + 0.005);
      EXPECT_NEAR(w.RT, rt, 1e-4 * rt);
      EXPECT_NEAR(std::log(w.A.g[0]), -3.0 * w.A.AP[0] / (44100.0 * rt), 1e-4);
      product[i] = whiteDecaySlope(rig, rt) * rt;
    }
    EXPECT_NEAR(product[1], product[0], 0.1 * std::fabs(product[0])) << size;
  }
}

TEST(WhiteVerb, AbsorptionBelowOneLetsEveryLaneDecay)
{
  // Size 0, Tail 0 and locut 1 would set the absorption to 1: each lane's filter would keep its
  // last output, alternating in sign, for ever.
  Rig rig = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}, 64);
  OTWhiteVerb& w = white(rig);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(w.A.c[k], 0.999f);
  std::vector<float> l = signals::noise(4410, 0.5, 9u), r = l;
  l.resize(44100 * 4, 0.0f);
  r.resize(l.size(), 0.0f);
  rig.bench->process(l, r);
  EXPECT_LT(signals::rms(l, l.size() - 4410), 1e-3 * signals::rms(l, 0, 4410));
}

}  // namespace
