// The drum reverb: its default mapping against the hand-worked values, silence until a mix is
// given, the low shelf measured on sines against the cookbook shelf's corner values, the impulse
// response's decay against the decay gains at two tails, the weights of early and late sound
// when "tail_el" changes, the "hicut" low-passes on each late branch, and the LFO and the late
// delays it swings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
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
                          {OTDrumverb::kG1 + 2, 67.46f},  {OTDrumverb::kL1, 675.1f},
                          // The others from t = 0.0272344 s by their factors and offsets.
                          {OTDrumverb::kF1, 27.80f},      {OTDrumverb::kF1 + 1, 9.53f},
                          {OTDrumverb::kF1 + 2, 9.39f},   {OTDrumverb::kH1, 127.55f},
                          {OTDrumverb::kH1 + 1, 107.11f}, {OTDrumverb::kH1 + 2, 43.10f},
                          {OTDrumverb::kL1 + 1, 1071.90f}, {OTDrumverb::kL1 + 2, 1333.34f},
                          {OTDrumverb::kR1, 541.13f},     {OTDrumverb::kR1 + 1, 859.18f},
                          {OTDrumverb::kR1 + 2, 1068.74f}, {OTDrumverb::kLL, 1997.75f},
                          {OTDrumverb::kRL, 1601.30f}};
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

// A Size change glides the pre-delay over 22 ms of control ticks: 15.16 ticks of 64 samples at
// 44.1 kHz (arriving on the 16th), 33 at 96 kHz. The delays that follow the travel time glide
// over 16 ms from the next tick on: 11.03 ticks (arriving on the 12th), 24 at 96 kHz.
TEST(Drumverb, SizeGlidesThePreDelayOverTwentyTwoMilliseconds)
{
  struct Case { float rate; int pre, delays; } cases[] = {{44100.0f, 16, 12}, {96000.0f, 33, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Rig rig = reverb_rig::make("OTDrumverb", c.rate, 1.0f, {}, 4410);
    OTDrumverb& d = drum(rig);
    rig.bench->setParameter(OTDrumverb::kSize, 0.9f);
    EXPECT_EQ(reverb_rig::ticksToArrive(rig, d.tick[OTDrumverb::kPre], 60), c.pre);
    for (int ramp : {int{OTDrumverb::kE1}, OTDrumverb::kL1 + 2, int{OTDrumverb::kLL}}) {
      Rig other = reverb_rig::make("OTDrumverb", c.rate, 1.0f, {}, 4410);
      other.bench->setParameter(OTDrumverb::kSize, 0.9f);
      EXPECT_EQ(reverb_rig::ticksToArrive(other, drum(other).tick[ramp], 60), c.delays) << ramp;
    }
  }
}

// The two reads of a line, on a line of 8 samples fed 1, 2, 3, ... for 20 samples, so that the
// write index wraps twice: a value read at delay n + fr (n whole) lies between the samples n and
// n + 1 back, weighted 1 - fr and fr. The interpolating read of a delay below one sample, just
// after the index wrapped to 0, does not wrap its position: it reads the entries 0 and 1 with a
// negative fraction, the newest sample and the one written 7 samples earlier.
TEST(Drumverb, LineReadsLieBetweenTheWholeDelaysAroundTheDelay)
{
  struct Case {
    bool interpolating;
    float delay;
  };
  const Case cases[] = {{true, 0.0f}, {true, 1.0f}, {true, 0.25f}, {true, 2.25f}, {true, 5.75f},
                        {false, 0.0f}, {false, 1.0f}, {false, 2.25f}, {false, 5.75f}};
  constexpr unsigned kLength = 8;
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << (c.interpolating ? "interpolating" : "long") << " at " << c.delay);
    otdrum::Line line;
    ASSERT_TRUE(otdrum::createLine(line.buf, kLength, nullptr));
    auto fed = [](double t) { return t < 0.0 ? 0.0 : t + 1.0; };  // the sample written at step t
    const double whole = std::floor(c.delay), fr = c.delay - whole;
    for (int t = 0; t < 20; ++t) {
      const float x = static_cast<float>(fed(t));
      const float got = c.interpolating ? otdrum::readInterp(line, kLength, c.delay, x)
                                        : otdrum::readLong(line, kLength, c.delay, x);
      double want = (1.0 - fr) * fed(t - whole) + fr * fed(t - whole - 1.0);
      if (c.interpolating && c.delay < 1.0 && t % kLength == 0)
        want = fed(t) - fr * (fed(t - static_cast<int>(kLength) + 1) - fed(t));
      EXPECT_NEAR(got, want, 1e-5) << "step " << t;
    }
  }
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
  // Across the transition, the cookbook low shelf of gain A^2 (A = 10^(dB / 40)) with the
  // two-octave bandwidth: alpha = sin w0 sinh(ln 2 w0 / sin w0).
  for (const auto& [locut, corner] : {std::pair{1.0f, 329.63}, std::pair{0.5f, 164.81}}) {
    rig.bench->setParameter(OTDrumverb::kLocut, locut);
    const double A = std::pow(10.0, -18.0 * locut * (2.0 - locut) / 40.0), w0 = 2.0 * signals::kPi * corner / 44100.0;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) * w0 / std::sin(w0)), c = std::cos(w0), sA = std::sqrt(A);
    const double b[3] = {A * ((A + 1) - (A - 1) * c + 2 * sA * alpha), 2 * A * ((A - 1) - (A + 1) * c),
                         A * ((A + 1) - (A - 1) * c - 2 * sA * alpha)};
    const double a[3] = {(A + 1) + (A - 1) * c + 2 * sA * alpha, -2 * ((A - 1) + (A + 1) * c),
                         (A + 1) + (A - 1) * c - 2 * sA * alpha};
    for (double ratio : {0.35, 0.6, 1.6, 3.0}) {
      const std::complex<double> z = std::polar(1.0, -2.0 * signals::kPi * corner * ratio / 44100.0);
      const double want = 20.0 * std::log10(std::abs((b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)));
      EXPECT_NEAR(shelfGainDb(d, corner * ratio), want, 0.03) << locut << " at " << ratio;
    }
  }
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

// The response to an impulse on the left input of an engine settled on settle samples of silence
// at full mix (dry gain 0, wet gain 1), the impulse arriving at a tick boundary; with "tail_el"
// changed to tailLater at sample 640 when it is not negative.
struct Response {
  Rig rig;
  std::vector<float> l, r;
};
Response impulseResponse(float rate, float tail, float hicut, std::size_t n, float tailLater = -1.0f,
                         std::size_t settle = 64 * 69)
{
  Response out{reverb_rig::make("OTDrumverb", rate, 1.0f, {0.1296f, tail, 0.0f, hicut}, settle), {}, {}};
  out.l = signals::impulse(n);
  out.r = signals::silence(n);
  if (tailLater < 0.0f) {
    out.rig.bench->process(out.l, out.r);
  } else {
    out.rig.bench->process(out.l.data(), out.r.data(), 640);
    out.rig.bench->setParameter(OTDrumverb::kTail, tailLater);
    out.rig.bench->process(out.l.data() + 640, out.r.data() + 640, n - 640);
  }
  return out;
}

TEST(Drumverb, RightWeightsJumpWithTailWhileTheLeftOnesGlideOverATick)
{
  // Before the long lines deliver (about 1860 samples) "tail_el" changes nothing in the network,
  // only the weights of early and late sound: an engine switched from 0.16 to 1 at sample 640
  // sounds like one at 0.16 until then; from the next tick on its right channel is that of an
  // engine at 1 at once, and its left channel moves from one to the other in a straight line
  // over the 64 samples of that tick.
  const Response before = impulseResponse(44100.0f, 0.16f, 1.0f, 704);
  const Response after = impulseResponse(44100.0f, 1.0f, 1.0f, 704);
  const Response switched = impulseResponse(44100.0f, 0.16f, 1.0f, 704, 1.0f);
  for (std::size_t i = 0; i < 640; ++i) {
    ASSERT_EQ(switched.l[i], before.l[i]) << i;
    ASSERT_EQ(switched.r[i], before.r[i]) << i;
  }
  const double top = std::max(signals::peak(after.r, 640, 64), signals::peak(before.r, 640, 64));
  ASSERT_GT(top, 0.01);
  double moved = 0.0;
  for (std::size_t i = 640; i < 704; ++i) {
    EXPECT_NEAR(switched.r[i], after.r[i], 1e-6 * top) << i;
    moved = std::max(moved, static_cast<double>(std::fabs(after.r[i] - before.r[i])));
    const double share = static_cast<double>(i - 639) / 64.0;
    EXPECT_NEAR(switched.l[i], before.l[i] + share * (after.l[i] - before.l[i]), 1e-5 * top) << i;
  }
  EXPECT_GT(moved, 0.2 * top);  // the weights do change the sound
}

// Early sound (yG, yH) and late sound (yL, yR) apart, from two engines that differ only in
// "tail_el" (0 and 1), before the long lines deliver.
struct Parts {
  std::vector<double> yG, yH, yL, yR;
};
Parts splitParts(Response& mixed, const Response& late)
{
  OTDrumverb& d = drum(mixed.rig);
  const double gw = 0.70710677;
  Parts p;
  for (std::size_t i = 0; i < mixed.l.size(); ++i) {
    const double lateL = late.l[i] / gw, lateR = late.r[i] / gw;
    const double earlyL = (mixed.l[i] / gw - d.l0 * lateL) / d.e0, earlyR = (mixed.r[i] / gw - d.l0 * lateR) / d.e0;
    p.yG.push_back(0.5 * (earlyL + earlyR));
    p.yH.push_back(0.5 * (earlyL - earlyR));
    p.yL.push_back(0.5 * (lateL + lateR));
    p.yR.push_back(0.5 * (lateL - lateR));
  }
  return p;
}

// The early sound worked from the network as drawn: the mono input through the pre-delay (read
// one sample late), then the four chains of three all-passes, each section feeding back and
// forward the value its line gave in the previous sample (a loop of its delay plus one sample).
// Reads interpolate linearly at the glided delays; history before the impulse is silent. A line's
// read position is its write index less the delay in single precision, and every line has
// taken one sample per sample since construction, settled samples before the impulse.
struct EarlyReference {
  std::vector<double> yG, yH;
};
EarlyReference earlyReference(const OTDrumverb& d, std::size_t n, std::size_t settled)
{
  auto read = [settled](const std::vector<double>& h, std::size_t t, float tau) {
    const float position = static_cast<float>(settled + t) - tau;
    const double at = static_cast<double>(position) - static_cast<double>(settled);
    const double lo = std::floor(at), fr = at - lo;
    auto hAt = [&](double i) { return i < 0.0 ? 0.0 : h[static_cast<std::size_t>(i)]; };
    return hAt(lo) + (hAt(lo + 1.0) - hAt(lo)) * fr;
  };
  struct Section {
    std::vector<double> written;
    double z = 0.0;
  };
  const double k = d.k, kappa = d.slot(OTDrumverb::kKappa);
  auto pass = [&](Section* chain, int slot0, double x, std::size_t t) {
    for (int j = 0; j < 3; ++j) {
      Section& s = chain[j];
      const double v = x - k * s.z;
      s.written.push_back(v);
      const double got = read(s.written, t, d.slot(slot0 + j));
      x = k * v + s.z;
      s.z = got;
    }
    return x;
  };
  Section e[3], f[3], g[3], h[3];
  std::vector<double> mono;
  double u = 0.0;
  EarlyReference out;
  for (std::size_t t = 0; t < n; ++t) {
    mono.push_back(t == 0 ? 0.5 : 0.0);  // an impulse on the left input only
    const double p = read(mono, t, d.slot(OTDrumverb::kPre));
    const double yE = pass(e, OTDrumverb::kE1, u, t);
    const double yF = pass(f, OTDrumverb::kF1, u, t);
    out.yG.push_back(pass(g, OTDrumverb::kG1, yE, t));
    out.yH.push_back(pass(h, OTDrumverb::kH1, yF - kappa * u, t));
    u = p;
  }
  return out;
}

TEST(Drumverb, EarlySoundIsTheFourAllPassChainsOfThePreDelayedInput)
{
  // Delays are counted in samples, so a second rate and a second size move every echo.
  struct Case {
    float rate, size;
  };
  for (const Case c : {Case{44100.0f, 0.1296f}, Case{48000.0f, 0.5f}}) {
    SCOPED_TRACE(c.rate);
    auto response = [&](float tail, std::size_t n) {
      Response r{reverb_rig::make("OTDrumverb", c.rate, 1.0f, {c.size, tail, 0.0f, 1.0f}, 64 * 69), {}, {}};
      r.l = signals::impulse(n);
      r.r = signals::silence(n);
      r.rig.bench->process(r.l, r.r);
      return r;
    };
    Response probe = response(0.0f, 64);
    OTDrumverb& d = drum(probe.rig);
    // Until the shorter long line delivers, the late sound of both engines is the same.
    const float longLine = std::min(d.slot(OTDrumverb::kLL), d.slot(OTDrumverb::kRL));
    const auto n = static_cast<std::size_t>(d.slot(OTDrumverb::kPre) + longLine - 2.0f);
    Response mixed = response(0.0f, n);
    const Response late = response(1.0f, n);
    const Parts p = splitParts(mixed, late);
    const EarlyReference want = earlyReference(drum(mixed.rig), n, 64 * 69);
    double top = 0.0;
    for (std::size_t i = 0; i < n; ++i) top = std::max({top, std::fabs(want.yG[i]), std::fabs(want.yH[i])});
    ASSERT_GT(top, 0.01);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(p.yG[i], want.yG[i], 1e-4 * top) << "yG at " << i;
      ASSERT_NEAR(p.yH[i], want.yH[i], 1e-4 * top) << "yH at " << i;
    }
  }
}

TEST(Drumverb, TheRightLongLineReturnsIntoBothBranchesThroughTheRotation)
{
  // Two engines that differ only in "tail_el" (0 and 1) share the whole network but the decay
  // gains, so their late sounds part when the shorter, right long line first returns: a is gR
  // times that line's read of yR, entering the next sample as +0.70710677 a into the left branch
  // and -0.70710677 a into the right one. Until a damped line delivers that difference or the
  // left long line returns, each branch passes it through its entry low-pass and k^3.
  const std::size_t settle = 64 * 69;  // impulseResponse's
  auto response = [](float tail, std::size_t n) { return impulseResponse(44100.0f, tail, 1.0f, n); };
  Response probe = response(0.0f, 64);
  const OTDrumverb& d0 = drum(probe.rig);
  const float tauR = d0.slot(OTDrumverb::kRL);
  ASSERT_LT(tauR, d0.slot(OTDrumverb::kLL));
  const auto first = static_cast<std::size_t>(d0.slot(OTDrumverb::kPre) + tauR);
  // Until the left long line returns too, and no damped line has delivered the difference.
  const auto n = std::min(static_cast<std::size_t>(d0.slot(OTDrumverb::kPre) + d0.slot(OTDrumverb::kLL)),
                          first + static_cast<std::size_t>(std::min(d0.slot(OTDrumverb::kL1), d0.slot(OTDrumverb::kR1)) - d0.M) - 2);
  Response a = response(0.0f, n), b = response(1.0f, n);
  const EarlyReference early = earlyReference(drum(probe.rig), n, settle);
  // Each engine's late yL and yR, its early sound taken away.
  auto lateOf = [&](Response& r, std::vector<double>& yL, std::vector<double>& yR) {
    const OTDrumverb& d = drum(r.rig);
    const double gw = 0.70710677;
    for (std::size_t i = 0; i < n; ++i) {
      const double sum = r.l[i] / gw - d.e0 * (early.yG[i] + early.yH[i]);
      const double diff = r.r[i] / gw - d.e0 * (early.yG[i] - early.yH[i]);
      yL.push_back((sum + diff) / (2.0 * d.l0));
      yR.push_back((sum - diff) / (2.0 * d.l0));
    }
  };
  std::vector<double> yLa, yRa, yLb, yRb;
  lateOf(a, yLa, yRa);
  lateOf(b, yLb, yRb);
  const OTDrumverb& da = drum(a.rig);
  const OTDrumverb& db = drum(b.rig);
  ASSERT_GT(std::fabs(db.gR - da.gR), 0.1f);
  const auto whole = static_cast<std::size_t>(tauR);
  const double fr = tauR - static_cast<float>(whole);
  auto readR = [&](std::size_t t) {
    auto at = [&](std::size_t back) { return t < back ? 0.0 : yRa[t - back]; };
    return (1.0 - fr) * at(whole) + fr * at(whole + 1);
  };
  const double r = 0.70710677, k3 = std::pow(static_cast<double>(da.k), 3.0);
  double lp[2] = {0.0, 0.0}, prev[2] = {0.0, 0.0}, top = 0.0, worst[2] = {0.0, 0.0};
  for (std::size_t t = 1; t < n; ++t) {
    const double delta = (da.gR - db.gR) * readR(t - 1);
    const double x[2] = {r * delta, -r * delta};
    for (int s = 0; s < 2; ++s) {
      lp[s] = da.c0[s] * (x[s] + prev[s]) + da.c1[s] * lp[s];
      prev[s] = x[s];
    }
    const double got[2] = {yLa[t] - yLb[t], yRa[t] - yRb[t]};
    for (int s = 0; s < 2; ++s) {
      top = std::max(top, std::fabs(k3 * lp[s]));
      worst[s] = std::max(worst[s], std::fabs(got[s] - k3 * lp[s]));
    }
  }
  ASSERT_GT(top, 3e-5);
  EXPECT_LT(worst[0], 1e-3 * top);
  EXPECT_LT(worst[1], 1e-3 * top);
}

TEST(Drumverb, HicutSetsTheLowPassOfEachLateBranch)
{
  // Until a late all-pass's line delivers, each damped section passes k times its input, so the
  // late sound is k^3 times each branch's entry low-pass of its early signal: the left branch
  // filters yG with set 1, the right one yH with set 2. Two engines that differ only in
  // "tail_el" (0 and 1) share the network and give early and late sound apart.
  struct Case {
    float rate, hicut;
  };
  for (const Case c : {Case{44100.0f, 0.0f}, Case{44100.0f, 0.5f}, Case{22050.0f, 1.0f}}) {
    const std::size_t n = static_cast<std::size_t>(c.rate * 0.02f);
    Response mixed = impulseResponse(c.rate, 0.0f, c.hicut, n);
    Response late = impulseResponse(c.rate, 1.0f, c.hicut, n);
    OTDrumverb& d = drum(mixed.rig);
    // Note 135 - 49 (1 - hicut), at most 0.46382192 of the rate.
    const float note = (86.0f - 135.0f) * (1.0f - c.hicut) + 135.0f;
    double f = 8.17742 * std::pow(1.0594600439071655, static_cast<double>(note));
    f = std::min(f, 0.46382192 * c.rate);
    double c0[2], c1[2];
    for (int set = 0; set < 2; ++set) {
      const double z = f * (set == 0 ? 3.1415927 : 3.14159) / c.rate;
      const double theta = z + 0.333333 * z * z * z + 1.333333 * std::pow(z, 5);
      c0[set] = theta / (1.0 + theta);
      c1[set] = (1.0 - theta) / (1.0 + theta);
      EXPECT_NEAR(d.c0[set], c0[set], 1e-6) << c.rate << " " << c.hicut;
      EXPECT_NEAR(d.c1[set], c1[set], 1e-6) << c.rate << " " << c.hicut;
    }
    const double k3 = std::pow(d.k, 3.0);
    // The first damped line to deliver is R1, at the pre-delay plus its delay less the depth.
    const auto end = static_cast<std::size_t>(d.slot(OTDrumverb::kPre) + d.slot(OTDrumverb::kR1) - d.M - 2.0f);
    ASSERT_LT(end, n);
    const Parts p = splitParts(mixed, late);
    const std::vector<double>* branch[2] = {&p.yG, &p.yH};
    const std::vector<double>* got[2] = {&p.yL, &p.yR};
    double lp[2] = {0.0, 0.0}, prev[2] = {0.0, 0.0}, top = 0.0;
    std::vector<double> want[2];
    for (std::size_t i = 0; i < end; ++i) {
      for (int b = 0; b < 2; ++b) {
        lp[b] = c0[b] * ((*branch[b])[i] + prev[b]) + c1[b] * lp[b];
        prev[b] = (*branch[b])[i];
        want[b].push_back(k3 * lp[b]);
        top = std::max(top, std::fabs((*got[b])[i]));
      }
    }
    ASSERT_GT(top, 1e-3);
    for (int b = 0; b < 2; ++b)
      for (std::size_t i = 0; i < end; ++i)
        ASSERT_NEAR((*got[b])[i], want[b][i], 1e-4 * top)
            << c.rate << " hicut " << c.hicut << " branch " << b << " at " << i;
  }
}

TEST(Drumverb, LfoSwingsTheFirstLateDelaysApart)
{
  // A quarter of an LFO turn after construction its sine is near 1: the first damped all-pass of
  // the left branch reads M samples later than its glided delay, the right one's M earlier.
  // Until the second sections deliver, those pass k times their input, so each late signal is
  // k^2 times its first section, whose input is the branch's low-passed early signal.
  const float rate = 44100.0f;
  const std::size_t settle = 64 * 522;  // 33408 samples: phase 0.2500
  Response mixed = impulseResponse(rate, 0.0f, 1.0f, 1200, -1.0f, settle);
  const Response late = impulseResponse(rate, 1.0f, 1.0f, 1200, -1.0f, settle);
  OTDrumverb& d = drum(mixed.rig);
  const Parts p = splitParts(mixed, late);
  const auto end = static_cast<std::size_t>(d.slot(OTDrumverb::kPre) + d.slot(OTDrumverb::kR1 + 1) - d.M - 2.0f);
  ASSERT_LT(end, p.yL.size());
  // The LFO phase as the engine keeps it, a float gaining 0.33 / rate per sample from 0.
  float phase = 0.0f;
  const float step = 0.33f / rate;
  for (std::size_t i = 0; i < settle; ++i) {
    phase += step;
    if (phase >= 1.0f) phase -= 1.0f;
  }
  // The damped section: v = x - k f; d read at the delay with v written; f follows
  // c0 (d + d') + c1 f; out = k v + f (the old f). Run with and without the LFO's offset.
  auto section = [&](const std::vector<double>& early, int branch, double depth) {
    std::vector<double> v, out;
    double lp = 0.0, prevIn = 0.0, f = 0.0, dPrev = 0.0;
    float ph = phase;
    const double base = d.slot(branch == 0 ? OTDrumverb::kL1 : OTDrumverb::kR1);
    for (std::size_t i = 0; i < end; ++i) {
      ph += step;
      if (ph >= 1.0f) ph -= 1.0f;
      const double s = std::sin(2.0 * signals::kPi * static_cast<double>(ph));
      lp = d.c0[branch] * (early[i] + prevIn) + d.c1[branch] * lp;
      prevIn = early[i];
      v.push_back(lp - d.k * f);
      const double at = static_cast<double>(i) - (base + (branch == 0 ? depth : -depth) * s);
      const double lo = std::floor(at), fr = at - lo;
      auto vAt = [&](double k) { return k < 0.0 ? 0.0 : v[static_cast<std::size_t>(k)]; };
      const double read = vAt(lo) + (vAt(lo + 1.0) - vAt(lo)) * fr;
      const double fNew = d.c0[0] * (read + dPrev) + d.c1[0] * f;
      dPrev = read;
      out.push_back(d.k * d.k * (d.k * v.back() + f));
      f = fNew;
    }
    return out;
  };
  for (int branch = 0; branch < 2; ++branch) {
    const std::vector<double>& got = branch == 0 ? p.yL : p.yR;
    const std::vector<double> want = section(branch == 0 ? p.yG : p.yH, branch, d.M);
    const std::vector<double> still = section(branch == 0 ? p.yG : p.yH, branch, 0.0);
    double top = 0.0, miss = 0.0, missStill = 0.0;
    for (std::size_t i = 0; i < end; ++i) top = std::max(top, std::fabs(got[i]));
    for (std::size_t i = 0; i < end; ++i) {
      miss = std::max(miss, std::fabs(got[i] - want[i]));
      missStill = std::max(missStill, std::fabs(got[i] - still[i]));
    }
    EXPECT_LT(miss, 1e-3 * top) << branch;
    EXPECT_GT(missStill, 0.05 * top) << branch;  // the offset matters
  }
}

TEST(Drumverb, LfoTurnsAtAThirdOfAHertzWithItsQuadrature)
{
  // The LFO phase moves 0.33 / rate per sample from 0; once the first-order all-pass (-90 degrees
  // at 0.33 Hz) has settled, Q (refreshed at each tick, here called right after the block) is
  // 0.866025 cos(2 pi phase) of the last sample before the tick.
  for (float rate : {44100.0f, 48000.0f}) {
    Rig rig = reverb_rig::make("OTDrumverb", rate, 1.0f, {}, 0);
    OTDrumverb& d = drum(rig);
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    std::size_t done = 0;
    double worst = 0.0;
    int crossings = 0;
    float last = 0.0f;
    // The phase as the engine keeps it: a float that gains 0.33 / rate per sample.
    float phase = 0.0f;
    const float step = 0.33f / rate;
    while (done < static_cast<std::size_t>(rate * 10.0f)) {
      rig.bench->process(l, r);
      done += 64;
      for (int i = 0; i < 64; ++i) {
        phase += step;
        if (phase >= 1.0f) phase -= 1.0f;
      }
      d.clock();
      if (done > rate * 4.0f) {
        worst = std::max(worst, std::fabs(d.Q - 0.866025 * std::cos(2.0 * signals::kPi * static_cast<double>(phase))));
        crossings += (last < 0.0f) != (d.Q < 0.0f);
      }
      last = d.Q;
    }
    EXPECT_LT(worst, 0.006) << rate;
    EXPECT_EQ(crossings, 4) << rate;  // two turns in the six seconds from 4 s on
  }
}

}  // namespace
