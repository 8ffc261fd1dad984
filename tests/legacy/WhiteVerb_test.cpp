// The white reverb: its default mapping, the lengths at the ends of Size, the impulse response's
// decay against the lanes' loop gains and lengths at two settings, the absorption held below 1 so
// that no lane rings on at the Nyquist frequency, and the first arrival of every line: at its
// delay (network B's included), with the signs of the output sums, and filtered by the "hicut"
// shelf and the "locut" absorption.

#include <gtest/gtest.h>

#include <algorithm>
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
  // Tail alone retunes the loop gains: RT = 2.994012 10^(0.7 + 1.2 0.95) (0.035 0.95 + 0.005)
  // = 7.9229 s, g = 2.718^(-3 AP / (44100 RT)) for AP 8581 and 9403.
  EXPECT_NEAR(w.A.g[0], 0.928978f, 2e-5f);
  EXPECT_NEAR(w.A.g[1], 0.922445f, 2e-5f);
  const float defaults[] = {0.22f, 1.0f, 0.1498f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.getDefaultValue(i), defaults[i]) << i;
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

TEST(WhiteVerb, PartMixesAddWetAndDryBySineLaw)
{
  // The network does not see the mix, so a twin at full mix gives the wet signal; a mix x sets
  // m = x^2, the wet gain sin(m pi / 2) and the dry one sin((1 - m) pi / 2).
  for (float x : {0.5f, 0.8f}) {
    Rig part = reverb_rig::make("OTWhiteVerb", 44100.0f, x, {}, 640);
    Rig full = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {}, 640);
    const std::vector<float> inL = signals::noise(4096, 0.5, 31u), inR = signals::noise(4096, 0.2, 32u);
    std::vector<float> pl = inL, pr = inR, fl = inL, fr = inR;
    part.bench->process(pl, pr);
    full.bench->process(fl, fr);
    const double m = static_cast<double>(x) * x, wet = std::sin(m * signals::kPi / 2), dry = std::sin((1.0 - m) * signals::kPi / 2);
    for (std::size_t i = 0; i < inL.size(); ++i) {
      ASSERT_NEAR(pl[i], wet * fl[i] + dry * inL[i], 1e-5) << x << " at " << i;
      ASSERT_NEAR(pr[i], wet * fr[i] + dry * inR[i], 1e-5) << x << " at " << i;
    }
  }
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
      // The tail's ratio 2^((24 tail - 12) / 12), linear between whole semitones; the size's
      // scale 10^(0.7 + 1.2 size).
      const double semis = 24.0 * tails[i] - 12.0, whole = std::floor(semis);
      const double r = std::pow(2.0, whole / 12.0) + (semis - whole) * (std::pow(2.0, (whole + 1.0) / 12.0) - std::pow(2.0, whole / 12.0));
      const double rt = r * 2.994012 * std::pow(10.0, 0.7 + 1.2 * size) * (0.035 * size + 0.005);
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

// The response to an impulse on the left input, its first 700 samples, at "Size" 0.22 and full
// mix. A second pass through lines i and j arrives at DL_i + DL_j + 1 (the feedback waits a
// sample), the first of them at 527.
struct FirstArrivals {
  Rig rig;
  std::vector<float> l, r;
};
FirstArrivals firstArrivals(float hicut, float locut)
{
  FirstArrivals f{reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {0.22f, 1.0f, hicut, locut}, 4410), {}, {}};
  f.l = signals::impulse(700);
  f.r = signals::silence(700);
  f.rig.bench->process(f.l, f.r);
  return f;
}

TEST(WhiteVerb, EachLineArrivesOnceAtItsDelayWithItsOutputSigns)
{
  // Network B's delay lines at Size 0.22 and 0: prime(P kB_l), P the period of note N + oB_l.
  Rig at0 = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {0.0f, 1.0f, 0.0f, 0.0f}, 64);
  expectLanes(white(at0).B.AP, {691, 757, 829, 911}, "all-pass B at 0");
  expectLanes(white(at0).B.DL, {163, 199, 269, 347}, "delay B at 0");
  expectLanes(white(at0).A.DL, {139, 181, 233, 307}, "delay A at 0");

  // Without shelf and absorption, the high-passed input e0 = -0.125 / (1 + tin) passes each
  // line's all-pass directly (x 0.707107) and arrives at the line's delay, times its gain g.
  // A line of network A leaves its matrix as -Q on both outputs; line l of network B as +-Q,
  // with the signs of the output sums at matrix row l + 1: (-, +), (+, -), (+, -), (-, +).
  FirstArrivals f = firstArrivals(0.0f, 0.0f);
  OTWhiteVerb& w = white(f.rig);
  expectLanes(w.B.DL, {293, 383, 491, 631}, "delay B");
  const double x = 18.81 * 3.14159 / 44100.0;  // the input high-pass's number at Size 0.22
  const double tin = x + 0.333333 * x * x * x + 1.333333 * std::pow(x, 5);
  const double e0 = -0.125 / (1.0 + tin);
  const double signB[4] = {-1.0, 1.0, 1.0, -1.0};
  std::vector<float> lengths;
  for (const OTWhiteVerb::Network* n : {&w.A, &w.B})
    for (int lane = 0; lane < 4; ++lane) lengths.push_back(n->DL[lane]);
  int checked = 0;
  for (int net = 0; net < 2; ++net) {
    const OTWhiteVerb::Network& n = net == 0 ? w.A : w.B;
    for (int lane = 0; lane < 4; ++lane) {
      const auto at = static_cast<std::size_t>(n.DL[lane]);
      bool secondPass = false;  // network B's last line (631) meets the pass 293 + 337 + 1
      for (float a : lengths)
        for (float b : lengths) secondPass = secondPass || a + b + 1.0f == n.DL[lane];
      if (secondPass) continue;
      ++checked;
      const double q = 0.707107 * n.g[lane] * e0;
      const double wantL = net == 0 ? -q : signB[lane] * q, wantR = net == 0 ? -q : -signB[lane] * q;
      EXPECT_NEAR(f.l[at], wantL, 0.03 * std::fabs(q)) << net << " lane " << lane;
      EXPECT_NEAR(f.r[at], wantR, 0.03 * std::fabs(q)) << net << " lane " << lane;
      EXPECT_LT(std::fabs(f.l[at - 1]), 0.05 * std::fabs(q)) << net << " lane " << lane;
    }
  }
  EXPECT_EQ(checked, 7);
  // Nothing before the shortest line.
  EXPECT_EQ(signals::peak(f.l, 0, 263), 0.0);
  EXPECT_EQ(signals::peak(f.r, 0, 263), 0.0);
}

TEST(WhiteVerb, HicutShelfAndLocutAbsorptionFilterEachLine)
{
  // Between the first line's arrival (263, network A lane 1) and the next one (293) the output
  // is that line alone: with "hicut" or "locut" set it is the plain arrival filtered by the
  // lane's shelf or absorption filter, worked out from the mapping.
  FirstArrivals plain = firstArrivals(0.0f, 0.0f);
  const double g = white(plain.rig).A.g[0];
  // hicut 1: shelf frequency 329.63 Hz / G in lane 1, G = 1.059^-6; DC gain G^2, none at the top.
  const double G = std::pow(1.059, -6.0);
  const double x = 329.6276 / G * 3.14159 / 44100.0;
  const double t = x + 0.333333 * x * x * x + 1.333333 * std::pow(x, 5);
  std::vector<double> shelf(30);
  double s1 = 0.0;
  for (std::size_t n = 0; n < shelf.size(); ++n) {
    const double y = n == 0 ? 1.0 : 0.0;
    const double s = (y - (t - 1.0) * s1) / (1.0 + t);
    shelf[n] = y + (G * G - 1.0) * (s + s1) * t;
    s1 = s;
  }
  // locut 1: c = (ln g / ln 10) Lc with Lc = 0.5756466 (1 - 0.122312196 / p); the filter is
  // Q = (1 - c) g r - c Q'.
  const double p = std::pow(1.0594630, -41.6935 - 36.3763);
  const double c = std::clamp(std::log(g) / 2.3025851 * 0.5756466 * (1.0 - 0.122312196 / p), 0.0, 1.0);
  ASSERT_GT(c, 0.2);
  std::vector<double> absorb(30);
  for (std::size_t n = 0; n < absorb.size(); ++n) absorb[n] = (1.0 - c) * std::pow(-c, static_cast<double>(n));

  struct Case {
    float hicut, locut;
    const std::vector<double>* filter;
  };
  for (const Case& k : {Case{1.0f, 0.0f, &shelf}, Case{0.0f, 1.0f, &absorb}}) {
    FirstArrivals f = firstArrivals(k.hicut, k.locut);
    if (k.hicut > 0.0f) {
      EXPECT_NEAR(white(f.rig).G, G, 1e-5);
      EXPECT_NEAR(white(f.rig).Fh, 329.6276f, 0.01f);
    }
    for (int ch = 0; ch < 2; ++ch) {
      const std::vector<float>& in = ch == 0 ? plain.l : plain.r;
      const std::vector<float>& out = ch == 0 ? f.l : f.r;
      const double top = signals::peak(in, 263, 30);
      ASSERT_GT(top, 0.01);
      for (std::size_t n = 263; n < 293; ++n) {
        double want = 0.0;
        for (std::size_t j = 0; j <= n - 263; ++j) want += (*k.filter)[j] * in[n - j];
        EXPECT_NEAR(out[n], want, 2e-4 * top) << "hicut " << k.hicut << " locut " << k.locut << " at " << n;
      }
    }
  }
}

}  // namespace
