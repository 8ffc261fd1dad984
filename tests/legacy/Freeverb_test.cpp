// The comb/all-pass reverb pair on real signals: impulse-response decay against the combs'
// feedback and damping, the mix laws, OTReverb's progressive clearing while fully dry and
// OTReverb2's one clear, the wet-only call, the cutoff and width settings and the notice for an
// unknown parameter.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/legacy/OTReverb.h"
#include "ReverbRig.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

// Energy decay of the eight left combs of loop gain |h| per pass, started equal: seconds for the
// sum to fall from -5 dB to -20 dB, scaled to 60 dB.
double combModelDecay(double loopGain, double rate)
{
  auto level = [&](double t) {
    double e = 0.0;
    for (int len : otfreeverb::combsLsize) e += std::pow(loopGain, 2.0 * t * rate / len);
    return 10.0 * std::log10(e / 8.0);
  };
  double a = -1.0, b = -1.0;
  for (double t = 0.0; t < 60.0 && b < 0.0; t += 0.0005) {
    if (a < 0.0 && level(t) <= -5.0) a = t;
    if (level(t) <= -20.0) b = t;
  }
  return 4.0 * (b - a);
}

// The same from a measured envelope (dB per frame, frame hop in seconds), by the first frames
// at or below -5 and -20 dB of the first frame's level.
double measuredDecay(const std::vector<double>& db, double hop)
{
  std::size_t a = 0, b = 0;
  for (std::size_t i = 0; i < db.size(); ++i) {
    if (a == 0 && db[i] <= db[0] - 5.0) a = i;
    if (db[i] <= db[0] - 20.0) {
      b = i;
      break;
    }
  }
  return b > a && a > 0 ? 4.0 * static_cast<double>(b - a) * hop : -1.0;
}

// Energy (dB) per frame: of the whole signal, or of a band of nine Goertzel bins around hz.
std::vector<double> envelope(const std::vector<float>& x, double rate, double hz, std::size_t frame)
{
  std::vector<double> db;
  for (std::size_t at = 0; at + frame <= x.size(); at += frame / 2) {
    double e = 0.0;
    if (hz <= 0.0) {
      const double r = signals::rms(x, at, frame);
      e = r * r;
    } else {
      for (int k = -4; k <= 4; ++k) {
        const double g = signals::goertzel(x, hz + k * rate / frame, rate, at, frame);
        e += g * g;
      }
    }
    db.push_back(10.0 * std::log10(e + 1e-30));
  }
  // Energy from here on (the Schroeder integral over the frames), so that modes beating do not
  // decide the crossing points.
  for (std::size_t i = db.size(); i-- > 0;) {
    const double here = std::pow(10.0, db[i] / 10.0);
    const double after = i + 1 < db.size() ? std::pow(10.0, db[i + 1] / 10.0) : 0.0;
    db[i] = 10.0 * std::log10(here + after);
  }
  return db;
}

using reverb_rig::Rig;

// The smoothed gains arrive within the first control period.
Rig makeFreeverb(const char* cls, float rate, float mix, const std::vector<float>& values)
{
  return reverb_rig::make(cls, rate, mix, values, 256);
}

class FreeverbRates : public ::testing::TestWithParam<float> {};

TEST_P(FreeverbRates, DecayFollowsTheCombFeedback)
{
  const float rate = GetParam();
  const std::vector<float> sizes = rate == 44100.0f ? std::vector<float>{0.0f, 0.5f, 1.0f} : std::vector<float>{0.5f};
  for (const char* cls : {"OTReverb", "OTReverb2"})
    for (float size : sizes) {
      Rig rig = makeFreeverb(cls, rate, 1.0f, {size, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f});
      const double fb = 0.28 * size + 0.7;
      const double expected = combModelDecay(fb, rate);
      std::vector<float> l = signals::impulse(static_cast<std::size_t>(rate * (0.1 + 0.45 * expected))), r = l;
      rig.bench->process(l, r);
      const double got = measuredDecay(envelope(l, rate, 0.0, 512), 256.0 / rate);
      EXPECT_NEAR(got, expected, 0.12 * expected) << cls << " size " << size << " rate " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FreeverbRates, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

TEST(Freeverb, DampingShortensTheHighBandByTheCombLowPass)
{
  const double rate = 44100.0;
  for (float damp : {0.0f, 1.0f}) {
    Rig rig = makeFreeverb("OTReverb", 44100.0f, 1.0f, {0.5f, 0.5f, damp, 1.0f, 0.0f});
    std::vector<float> l = signals::impulse(60000), r = l;
    rig.bench->process(l, r);
    for (double hz : {400.0, 10000.0}) {
      // Loop gain of a comb at hz: feedback times the low-pass (1 - d) / (1 - d z^-1).
      const double d = 0.4 * damp;
      const std::complex<double> z = std::exp(std::complex<double>(0.0, -2.0 * M_PI * hz / rate));
      const double h = 0.84 * std::abs((1.0 - d) / (1.0 - d * z));
      const double expected = combModelDecay(h, rate);
      const double got = measuredDecay(envelope(l, rate, hz, 1024), 512.0 / rate);
      EXPECT_NEAR(got, expected, 0.2 * expected) << "damp " << damp << " at " << hz;
    }
  }
}

TEST(Freeverb, MixLaws)
{
  const std::vector<float> in = signals::noise(4096, 0.5, 9u);
  auto render = [&](const char* cls, float mix, std::vector<float> values) {
    Rig rig = makeFreeverb(cls, 44100.0f, mix, values);
    std::vector<float> l = in, r = in;
    rig.bench->process(l, r);
    return l;
  };
  // OTReverb: a linear crossfade of the dry input and the filtered wet signal; fully dry leaves
  // the audio as it is.
  const std::vector<float> d0 = render("OTReverb", 0.0f, {}), d5 = render("OTReverb", 0.5f, {}),
                           d1 = render("OTReverb", 1.0f, {});
  EXPECT_EQ(d0, in);
  for (std::size_t i = 0; i < in.size(); i += 5) EXPECT_NEAR(d5[i], 0.5f * in[i] + 0.5f * d1[i], 1e-6f) << i;
  EXPECT_GT(signals::rms(d1, 2048), 0.01);
  // Its mix value, for an owner that reads it, is the cube of the mix.
  EXPECT_FLOAT_EQ(makeFreeverb("OTReverb", 44100.0f, 0.5f, {}).fx->mix, 0.125f);
  // OTReverb2 with Dry 1: the wet level scales the reverb's input and its output, a quarter of
  // the wet signal at mix 0.5; mix 0 is dry.
  const std::vector<float> w0 = render("OTReverb2", 0.0f, {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f}),
                           w5 = render("OTReverb2", 0.5f, {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f}),
                           w1 = render("OTReverb2", 1.0f, {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f});
  for (std::size_t i = 0; i < in.size(); i += 5) {
    EXPECT_NEAR(w0[i], in[i], 1e-6f) << i;
    EXPECT_NEAR(w5[i] - in[i], 0.25f * (w1[i] - in[i]), 1e-5f) << i;
  }
  // A mix set after the Dry level leaves that level alone.
  Rig late = makeFreeverb("OTReverb2", 44100.0f, 1.0f, {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f});
  late.fx->setdrywet(1.0f);
  std::vector<float> ll = in, lr = in;
  late.bench->process(ll, lr);
  for (std::size_t i = 0; i < in.size(); i += 5) EXPECT_NEAR(ll[i], w1[i], 1e-6f) << i;
  // Width 0 gives both channels the same mix.
  Rig rig = makeFreeverb("OTReverb", 44100.0f, 1.0f, {0.5f, 0.5f, 0.5f, 0.0f, 0.0f});
  std::vector<float> l = in, r = signals::noise(4096, 0.5, 10u);
  rig.bench->process(l, r);
  EXPECT_EQ(l, r);
}

int nonZero(const float* buf, int n)
{
  int count = 0;
  for (int i = 0; i < n; ++i) count += buf[i] != 0.0f;
  return count;
}

TEST(Freeverb, FullyDryClearsProgressivelyOrAtOnce)
{
  Rig rig = makeFreeverb("OTReverb", 44100.0f, 1.0f, {0.9f, 0.5f, 0.2f, 1.0f, 0.0f});
  std::vector<float> l = signals::noise(8192, 0.5, 3u), r = l;
  rig.bench->process(l, r);
  auto& rev = static_cast<OTReverb&>(*rig.fx);
  rig.bench->setdrywet(0.0f);
  const std::vector<float> in = signals::noise(64 * 40, 0.5, 4u);
  l = in;
  r = in;
  rig.bench->process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(rev.silence, -1);
  // 25 blocks of 64 cleared 1600 samples of every line: only the longest combs keep some.
  for (int side = 0; side < 2; ++side) {
    const int* sizes = side == 0 ? otfreeverb::combsLsize : otfreeverb::combsRsize;
    for (int i = 0; i < otfreeverb::kCombs; ++i) {
      const int left = nonZero(rev.lines.ch[side].comb[i], sizes[i]);
      EXPECT_LE(left, std::max(0, sizes[i] - 1600)) << side << " comb " << i;
    }
    const int* apSizes = side == 0 ? otfreeverb::allpassLsize : otfreeverb::allpassRsize;
    for (int j = 0; j < otfreeverb::kAllpasses; ++j)
      EXPECT_EQ(nonZero(rev.lines.ch[side].allpass[j], apSizes[j]), 0) << side << " all-pass " << j;
  }
  EXPECT_GT(nonZero(rev.lines.ch[0].comb[7], 1617), 0);
  // A first fully dry block of no samples still sets the counter.
  LegacyBench fresh;
  OTEffect& first = fresh.create(*legacy::find("OTReverb"), 0.0f);
  first.blockprocess(l.data(), r.data(), 0);
  EXPECT_EQ(static_cast<OTReverb&>(first).silence, 1617);

  // OTReverb2: one settled dry block clears everything; the next wet block starts from empty.
  const std::vector<float> values = {0.9f, 0.5f, 0.2f, 1.0f, 0.0f, 1.0f};
  Rig a = makeFreeverb("OTReverb2", 44100.0f, 1.0f, values);
  l = signals::noise(8192, 0.5, 3u);
  r = l;
  a.bench->process(l, r);
  a.bench->setdrywet(0.0f);
  l = in;
  r = in;
  a.bench->process(l, r);
  // The wet level glides out over the first control period; the audio is left alone after it.
  EXPECT_EQ(std::vector<float>(l.begin() + 128, l.end()), std::vector<float>(in.begin() + 128, in.end()));
  a.bench->setdrywet(1.0f);
  Rig b = makeFreeverb("OTReverb2", 44100.0f, 0.0f, values);
  std::vector<float> lb = in, rb = in;
  b.bench->process(lb, rb);  // settles at dry, like a
  b.bench->setdrywet(1.0f);
  l = in;
  r = in;
  lb = in;
  rb = in;
  a.bench->process(l, r);
  b.bench->process(lb, rb);
  for (std::size_t i = 0; i < in.size(); i += 3) EXPECT_NEAR(l[i], lb[i], 1e-5f) << i;
}

TEST(Freeverb, WetCallCutoffTextsAndUnknownParameterNotice)
{
  const std::vector<float> in = signals::noise(2048, 0.5, 6u);
  Rig a = makeFreeverb("OTReverb", 44100.0f, 1.0f, {0.5f, 0.5f, 0.5f, 0.7f, 0.5f});
  Rig b = makeFreeverb("OTReverb", 44100.0f, 1.0f, {0.5f, 0.5f, 0.5f, 0.7f, 0.5f});
  std::vector<float> l = in, r = in, lw = in, rw = in;
  a.bench->process(l, r);
  for (std::size_t at = 0; at < in.size(); at += 64) {
    b.fx->clock();
    b.fx->blockprocessWet(lw.data() + at, rw.data() + at, 64);
  }
  for (std::size_t i = 0; i < in.size(); i += 3) EXPECT_NEAR(lw[i], l[i], 1e-6f) << i;

  auto& rev = static_cast<OTReverb&>(*a.fx);
  EXPECT_DOUBLE_EQ(rev.filterA->f, 0.0625);
  a.fx->setParameter(OTReverb::kCutoff, 1.0f);
  EXPECT_DOUBLE_EQ(rev.filterB->f, 1.0);
  a.fx->setParameter(OTReverb::kCutoff, 1.5f);
  EXPECT_DOUBLE_EQ(rev.filterB->f, 1.0);
  a.fx->setParameter(OTReverb::kSize, 1.0f);
  EXPECT_FLOAT_EQ(rev.lines.feedback, 0.98f);

  char text[32] = "keep";
  a.fx->getParameterValueString(1, 0.5f, text);
  EXPECT_STREQ(text, "50.00 %");
  Rig two = makeFreeverb("OTReverb2", 44100.0f, 1.0f, {});
  std::strcpy(text, "keep");
  two.fx->getParameterValueString(OTReverb2::kDry, 0.5f, text);
  EXPECT_STREQ(text, "keep");
  l = in;
  two.fx->blockprocessWet(l.data(), r.data(), 64);
  EXPECT_EQ(l, in);

  OTDrainNoticePosts();
  for (OTEffect* fx : {a.fx, two.fx}) {
    const std::vector<float> before(fx->values, fx->values + fx->numParams);
    fx->setParameter(fx->numParams, 0.3f);
    EXPECT_EQ(std::vector<float>(fx->values, fx->values + fx->numParams), before);
    EXPECT_EQ(OTDrainNoticePosts(), 1);
    fx->setParameter(fx->numParams + 1, 0.3f);
    EXPECT_EQ(OTDrainNoticePosts(), 0);
  }
}

TEST(Freeverb, OneSampleFormAddsTheSameWetPairToTheInput)
{
  // Use-then-advance gives each line the same delay as the block form's advance-then-use; the
  // one-sample form adds the wet pair to the unscaled input.
  const std::vector<float> in = signals::noise(3000, 0.5, 12u), in2 = signals::noise(3000, 0.5, 13u);
  for (const char* cls : {"OTReverb", "OTReverb2"}) {
    LegacyBench a, b;
    OTEffect& one = a.create(*legacy::find(cls), 1.0f);
    OTEffect& block = b.create(*legacy::find("OTReverb"), 1.0f);
    std::vector<float> l = in, r = in2, lw = in, rw = in2;
    for (std::size_t i = 0; i < in.size(); ++i) one.process(&l[i], &r[i]);
    block.blockprocessWet(lw.data(), rw.data(), static_cast<int>(in.size()));
    for (std::size_t i = 0; i < in.size(); i += 3) {
      ASSERT_NEAR(l[i] - in[i], lw[i], 1e-5f) << cls << " " << i;
      ASSERT_NEAR(r[i] - in2[i], rw[i], 1e-5f) << cls << " " << i;
    }
    EXPECT_GT(signals::rms(lw, 2000), 0.005);
  }
}

TEST(Freeverb, OneSampleFormRecoversFromNonFiniteInput)
{
  // 10 ms of NaN and infinities through the one-sample form: the reverb goes on adding a finite
  // tail to the input afterwards.
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  const std::vector<float> in = signals::noise(22050, 0.5, 14u), in2 = signals::noise(22050, 0.5, 15u);
  for (const char* cls : {"OTReverb", "OTReverb2"}) {
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(cls), 1.0f);
    for (std::size_t i = 0; i < 441; ++i) {
      float l = bad[i % 2], r = -bad[(i / 2) % 2];
      fx.process(&l, &r);
    }
    std::vector<float> l = in, r = in2;
    for (std::size_t i = 0; i < in.size(); ++i) fx.process(&l[i], &r[i]);
    ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << cls;
    std::vector<float> wet(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) wet[i] = l[i] - in[i];
    EXPECT_GT(signals::rms(wet, 11025), 0.005) << cls;
  }
}

// Wet v scales the wet signal by 3 v, split by Width w into 3 v (0.5 w + 0.5) on the own side and
// 3 v 0.5 (1 - w) on the other; the combs take 0.015 of the summed input. Unfiltered (Cutoff 0)
// and undamped, a left impulse's first pass through the 1116-sample left comb comes out whole.
TEST(Freeverb, WetAndWidthScaleTheFirstPass)
{
  struct Case {
    float wet, width;
  };
  for (const char* cls : {"OTReverb", "OTReverb2"})
    for (const Case c : {Case{0.5f, 1.0f}, Case{0.2f, 1.0f}, Case{0.5f, 0.5f}, Case{0.4f, 0.2f}}) {
      SCOPED_TRACE(testing::Message() << cls << " Wet " << c.wet << ", Width " << c.width);
      Rig rig = makeFreeverb(cls, 44100.0f, 1.0f, {0.5f, c.wet, 0.0f, c.width, 0.0f});
      std::vector<float> l = signals::impulse(1200), r = signals::silence(1200);
      rig.bench->process(l, r);
      const double wet = 3.0 * c.wet * 0.015;
      EXPECT_NEAR(l[1116], wet * (0.5 * c.width + 0.5), 1e-6);
      EXPECT_NEAR(r[1116], wet * 0.5 * (1.0 - c.width), 1e-6);
    }
  // As constructed, no parameter set: internal wet 1/3, width 1, no damping, no filter.
  Rig fresh = makeFreeverb("OTReverb", 44100.0f, 1.0f, {});
  std::vector<float> l = signals::impulse(1200), r = signals::silence(1200);
  fresh.bench->process(l, r);
  EXPECT_NEAR(l[1116], 0.015 / 3.0, 1e-7);
  EXPECT_NEAR(r[1116], 0.0, 1e-7);
}

// Each comb's first pass reaches the output after exactly its length, through the all-passes'
// direct paths.
TEST(Freeverb, EachCombIsFirstHeardAfterItsLength)
{
  // Comb lengths in samples, left and right (the right 23 longer).
  const int combs[2][8] = {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
                           {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}};
  // The all-pass (b - x, feedback 0.5) passes an impulse inverted, so four of them in series pass
  // each comb's first pass at +1. One coincidence on the left: the 1116 comb's echo through the
  // 441 all-pass arrives inverted (-1) at 1557 and cancels that comb's first pass there.
  const float expectedLeft[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  for (int side = 0; side < 2; ++side) {
    LegacyBench bench;
    auto& rev = static_cast<OTReverb&>(bench.create(*legacy::find("OTReverb"), 1.0f));
    rev.setParameter(2, 0.0f);  // no damping: a comb's first pass reads back the impulse whole
    std::vector<float> y(1750, 0.0f);
    for (std::size_t i = 0; i < y.size(); ++i) {
      const float x = i == 0 ? 1.0f : 0.0f;
      y[i] = side == 0 ? rev.processleft(x) : rev.processright(x);
    }
    for (int i = 0; i < combs[side][0]; ++i) ASSERT_EQ(y[i], 0.0f) << side << " at " << i;
    for (int k = 0; k < 8; ++k) {
      const auto at = static_cast<std::size_t>(combs[side][k]);
      EXPECT_NEAR(y[at], side == 0 ? expectedLeft[k] : 1.0f, 1e-6f) << side << " comb " << k;
    }
    // The first comb's pass echoed once by each all-pass (556, 441, 341, 225 on the left, 23
    // longer on the right): the echo from the line at +1, the three direct paths at -1.
    const int allpasses[2][4] = {{556, 441, 341, 225}, {579, 464, 364, 248}};
    for (int j = 0; j < 4; ++j) {
      if (side == 0 && j == 1) continue;  // the coincidence above
      const auto at = static_cast<std::size_t>(combs[side][0] + allpasses[side][j]);
      EXPECT_NEAR(y[at], -1.0f, 1e-6f) << side << " all-pass " << j;
      EXPECT_NEAR(y[at - 1], 0.0f, 1e-6f) << side << " all-pass " << j;
    }
  }
}

}  // namespace
