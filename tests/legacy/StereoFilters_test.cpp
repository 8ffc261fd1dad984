// The oversampled state-variable filters: their resonance curves, the responses of the
// two-step core (measured on small sines, against the transfer function of its equations) with
// the stereo spread of the cutoffs, the band limiter at full resonance, and the follower's
// envelope law on stepped levels and its smoother's settling time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <complex>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTStereoFilters.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {

using cd = std::complex<double>;
using signals::kPi;
using legacy_rates::kRate;

using legacy_rates::aligned;

TEST(FilterCurves, GivenRowsExactMonotoneAndTheirExamples)
{
  EXPECT_EQ(sDataList145table, sDataList241table);
  EXPECT_EQ(sDataList150table, sDataList246table);
  struct R { int i; float v; } roots[] = {{0, 0.0f}, {1, 0.125008f}, {256, 0.500031f}, {1024, 0.707150f}, {4095, 1.0f}};
  for (const R& r : roots) EXPECT_EQ(sDataList145table[r.i], r.v) << r.i;
  for (const otsvf::Row& row : otsvf::kGainRows) EXPECT_EQ(sDataList150table[row.index].value, row.value) << row.index;
  for (int i = 0; i + 1 < otsvf::kCurveSize; ++i) {
    ASSERT_LT(sDataList145table[i], sDataList145table[i + 1]) << i;
    ASSERT_LE(sDataList150table[i + 1].value, sDataList150table[i].value) << i;
    ASSERT_EQ(sDataList150table[i].slope, sDataList150table[i + 1].value - sDataList150table[i].value) << i;
    ASSERT_NEAR(sDataList145table[i], std::pow(i / 4095.0, 0.25), 1e-6) << i;
    const double six = std::round(static_cast<double>(sDataList150table[i].value) * 1e6) / 1e6;
    ASSERT_NEAR(sDataList150table[i].value, six, 1e-7) << i;
  }
  EXPECT_EQ(sDataList150table[4095].slope, 0.0f);
  // Halfway between the rows the curve is the cubic on the averaged secants (Fritsch-Carlson):
  // between 256 and 512, (y1 + y2) / 2 + h (m1 - m2) / 8 = 0.980119.
  const R mids[] = {{128, 0.993450f},  {384, 0.980119f},  {768, 0.959120f},  {1280, 0.929224f},
                    {1792, 0.896435f}, {2304, 0.859765f}, {2816, 0.817443f}, {3328, 0.764922f},
                    {3712, 0.712104f}, {3920, 0.671643f}, {4047, 0.635248f}};
  for (const R& m : mids) EXPECT_NEAR(sDataList150table[m.i].value, m.v, 2e-6f) << m.i;

  LegacyBench bench;
  OTStereoFilter& fx = static_cast<OTStereoFilter&>(bench.create(*legacy::find("OTStereoFilter")));
  bench.setParameter(1, 0.81f);  // the default
  EXPECT_NEAR(fx.core.r, 0.946246f, 1e-6f);
  EXPECT_NEAR(fx.core.dampingSource, 0.1075f, 1e-4f);
  EXPECT_NEAR(fx.core.inputGain, 0.6818f, 5e-5f);
  bench.setParameter(1, 0.0f);
  EXPECT_EQ(fx.core.r, 0.0f);
  EXPECT_EQ(fx.core.inputGain, 1.0f);
  EXPECT_EQ(fx.core.ch[0].q, 2.0f - fx.core.ch[0].g);
  bench.setParameter(1, 1.0f);
  EXPECT_NEAR(fx.core.r, 0.997487f, 1e-6f);
  // The curve between its last two rows (4000 and 4095) holds the top value inside them.
  EXPECT_GT(fx.core.inputGain, 0.585786f);
  EXPECT_LT(fx.core.inputGain, 0.648876f);
  EXPECT_NEAR(fx.core.inputGain, 0.6065f, 5e-5f);
  const float held = fx.core.inputGain;
  bench.setParameter(1, NAN);  // ignored
  EXPECT_EQ(fx.core.inputGain, held);
}

// g of a cutoff note by the filter's cutoff law at 44.1 kHz.
double coefficient(double note)
{
  const double hz = std::min(std::max(8.175799 * std::pow(1.059463, note), 1.0), 0.330033 * kRate);
  const double w = hz * 3.1417 / kRate;
  return w - 0.000334 * w * w - 0.040984 * w * w * w;
}

// Low, band and high outputs of the two-step core at hz for an input of 1 (limiter at rest).
struct CoreResponse {
  cd low, band, high;
};
CoreResponse core(double g, double q, double hz)
{
  const cd D = std::exp(cd(0.0, -2.0 * kPi * hz / kRate));
  const cd M = 0.5625 * (D + D * D) - 0.0625 * (1.0 + D * D * D);
  // Linear forms c[0] B + c[1] L + c[2] in the end-of-sample states B (band) and L (low).
  using Form = std::array<cd, 3>;
  auto add = [](Form a, Form b, cd kb) { return Form{a[0] + kb * b[0], a[1] + kb * b[1], a[2] + kb * b[2]}; };
  const Form v = {D * (1.0 - g * q), -g * D, g * M};
  const Form lowHalf = add(Form{0.0, D, 0.0}, v, g);
  const Form high = add(add(Form{0.0, 0.0, D}, lowHalf, -1.0), v, -q);
  const Form B = add(v, high, g);
  const Form L = add(lowHalf, B, g);
  // B = B(B, L), L = L(B, L): solve the 2 x 2 system.
  const cd a11 = 1.0 - B[0], a12 = -B[1], a21 = -L[0], a22 = 1.0 - L[1];
  const cd det = a11 * a22 - a12 * a21;
  const cd b = (B[2] * a22 - a12 * L[2]) / det;
  const cd l = (a11 * L[2] - a21 * B[2]) / det;
  return {l, b, high[0] * b + high[1] * l + high[2]};
}

TEST(StereoFilter, CornerResonanceAndStereoSpreadMatchTheCore)
{
  struct Case { float cutoff, res, stereo; } cases[] = {{0.5f, 0.3f, 0.5f}, {0.4f, 0.95f, 0.5f}, {0.5f, 0.81f, 0.0f}};
  for (const Case& c : cases) {
    for (int type : {0, 1, 2}) {
      LegacyBench bench;
      OTStereoFilter& fx = static_cast<OTStereoFilter&>(bench.create(*legacy::find("OTStereoFilter"), 1.0f));
      fx.setAttribute(0, type);
      bench.setParameter(0, c.cutoff);
      bench.setParameter(1, c.res);
      bench.setParameter(2, c.stereo);
      const double p = 0.375 + 0.25 * c.stereo;
      const double r = std::pow(std::trunc(c.res * 4054.05f) / 4095.0, 0.25);
      double corner[2];
      for (int ch = 0; ch < 2; ++ch) {
        const double note = 26.0 + 200.0 * (ch == 0 ? 1.0 - p : p) * c.cutoff;
        corner[ch] = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
        EXPECT_NEAR(fx.core.ch[ch].g, coefficient(note), 1e-5) << ch;
      }
      if (c.stereo == 0.0f) {
        EXPECT_GT(corner[0], corner[1]);  // the left channel opens further
      }
      std::vector<float> settle(4096, 0.0f), settleR = settle;
      bench.process(settle, settleR);  // the mix glides to 1
      for (double f : {0.5, 1.0, 2.0}) {
        const double hz = aligned(f * corner[0]);
        std::vector<float> l = signals::sine(hz, kRate, 16384, 0.02), rr = l;
        bench.process(l, rr);
        const std::vector<float>* out[2] = {&l, &rr};
        for (int ch = 0; ch < 2; ++ch) {
          const double g = coefficient(26.0 + 200.0 * (ch == 0 ? 1.0 - p : p) * c.cutoff);
          const double q = std::min(2.0 * (1.0 - r), 2.0 - g);
          const CoreResponse h = core(g, q, hz);
          const double want = fx.core.inputGain * std::abs(type == 0 ? h.low : (type == 1 ? h.band : h.high));
          EXPECT_NEAR(signals::goertzel(*out[ch], hz, kRate, 8192) / 0.02, want, 0.01 * want + 1e-3)
              << "cutoff " << c.cutoff << " res " << c.res << " stereo " << c.stereo << " type " << type << " ch " << ch
              << " at " << hz;
        }
      }
    }
  }
}

TEST(FollowFilter, CornerAndResonanceAtAFixedEnvelope)
{
  for (int type : {0, 1, 2}) {
    LegacyBench bench;
    OTFollowFilter& fx = static_cast<OTFollowFilter&>(bench.create(*legacy::find("OTFollowFilter"), 1.0f));
    fx.setAttribute(0, type);
    bench.setParameter(0, 0.4f);
    bench.setParameter(1, 0.9f);
    bench.setParameter(2, 0.0f);  // the envelope stays at 0
    std::vector<float> settle(4096, 0.0f), settleR = settle;
    bench.process(settle, settleR);
    const double note = 26.0 + 100.0 * 0.4;
    const double g = coefficient(note);
    const double r = std::pow(std::trunc(0.9f * 4054.05f) / 4095.0, 0.25);
    const double q = std::min(2.0 * (1.0 - r), 2.0 - g);
    const double corner = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
    for (double f : {0.5, 1.0, 2.0}) {
      const double hz = aligned(f * corner);
      std::vector<float> l = signals::sine(hz, kRate, 16384, 0.02), rr = l;
      bench.process(l, rr);
      const CoreResponse h = core(g, q, hz);
      const double want = fx.core.inputGain * std::abs(type == 0 ? h.low : (type == 1 ? h.band : h.high));
      EXPECT_NEAR(signals::goertzel(l, hz, kRate, 8192) / 0.02, want, 0.01 * want + 1e-3) << type << " at " << hz;
      EXPECT_EQ(l, rr);
    }
  }
}

TEST(StereoFilter, OptionsTypesAndTheUnsetMix)
{
  LegacyBench bench;
  OTStereoFilter& fx = static_cast<OTStereoFilter&>(bench.create(*legacy::find("OTStereoFilter")));
  std::vector<std::string> list;
  fx.getAttributeOptions(1, list);
  EXPECT_TRUE(list.empty());
  fx.getAttributeOptions(0, list);
  EXPECT_EQ(list, (std::vector<std::string>{"Lowpass", "Bandpass", "Highpass"}));
  fx.setAttribute(0, 7);
  EXPECT_EQ(fx.core.typeIndex, 2);
  fx.setAttribute(0, -1);
  EXPECT_EQ(fx.core.typeIndex, 2);
  EXPECT_EQ(fx.values[3], 0.0f);
  bench.setParameter(3, 1.0f);  // a parameter in name only
  EXPECT_EQ(fx.core.typeIndex, 2);
  EXPECT_EQ(fx.values[0], 0.5399f);

  OTEffect* raw = legacy::find("OTStereoFilter")->make(bench.info());
  std::vector<float> l = signals::sine(300.0, kRate, 1024, 0.5), r = l;
  const std::vector<float> in = l;
  for (int pos = 0; pos < 1024; pos += 64) {
    raw->clock();
    raw->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  for (std::size_t i = 0; i < 1024; ++i) ASSERT_NEAR(l[i], in[i], 2e-4f);  // wet gain ~ 1.9e-4
  delete raw;
}

// The follower's envelope for a held positive level: the smoother's DC gain is 1.
TEST(FollowFilter, SteppedLevelsMoveTheCutoffByTheFollowerLaw)
{
  LegacyBench bench;
  OTFollowFilter& fx = static_cast<OTFollowFilter&>(bench.create(*legacy::find("OTFollowFilter"), 1.0f));
  EXPECT_NEAR(fx.core.ch[0].g, coefficient(26.0), 1e-6);
  bench.setParameter(0, 0.2f);
  bench.setParameter(2, 0.5f);  // amount 2
  bench.setParameter(3, 1.0f);  // fastest release and smoothing
  for (float level : {0.02f, 0.05f, 0.1f, 0.3f, 0.0f, -0.3f}) {
    std::vector<float> l(22050, level), r = l;
    bench.process(l, r);
    const double e = std::min(1.0, std::max(0.0, 2.0 * 2.0 * level));
    EXPECT_NEAR(fx.core.ch[0].g, coefficient(26.0 + 100.0 * (0.2 + e)), 2e-4) << level;
    EXPECT_EQ(fx.core.ch[1].g, fx.core.ch[0].g);
  }
  // With "amt" 0 the cutoff stays at its setting whatever the input.
  bench.setParameter(2, 0.0f);
  std::vector<float> l = signals::noise(22050, 1.0, 4u), r = l;
  bench.process(l, r);
  EXPECT_NEAR(fx.core.ch[0].g, coefficient(26.0 + 20.0), 1e-5);
}

// The band-pass output of one channel of the two-step core, limiter included, for the input x
// (before the input gain), sample by sample as its equations run.
std::vector<float> limitedBand(const std::vector<float>& in, float g, float q, float gain)
{
  float x1 = 0, x2 = 0, x3 = 0, band = 0, low = 0, s = 0;
  std::vector<float> out(in.size());
  for (std::size_t n = 0; n < in.size(); ++n) {
    const float x = gain * in[n];
    const float mid = 0.5625f * (x1 + x2) - 0.0625f * (x + x3);
    const float v = band + g * (mid - low - q * band);
    s = s + (g / 8.0f) * (std::max(std::fabs(v), 1.1f) - 1.1f - s);
    const float bandHalf = v / (1.0f + s * s);
    const float lowHalf = low + g * v;
    const float high = x1 - lowHalf - q * bandHalf;
    band = bandHalf + g * high;
    low = lowHalf + g * band;
    out[n] = band;
    x3 = x2;
    x2 = x1;
    x1 = x;
  }
  return out;
}

TEST(StereoFilter, TheLimiterHoldsTheRingingBandAtFullResonance)
{
  // "res" 1: r = 0.997487, input gain 0.6065. A 2 kHz tone at the corner drives the band state
  // far past the threshold 1.1; the limiter divides it by 1 + s^2, s following the excess at
  // g / 8 per half sample.
  const double hz = aligned(2000.0);
  const double note = 69.0 + 12.0 * std::log2(hz / 440.0);
  const float cutoff = static_cast<float>((note - 26.0) / 100.0);
  const double g = coefficient(26.0 + 100.0 * static_cast<double>(cutoff));
  const double q = std::min(2.0 * (1.0 - 0.997487), 2.0 - g);
  for (double amplitude : {0.05, 0.2}) {
    LegacyBench bench;
    OTStereoFilter& fx = static_cast<OTStereoFilter&>(bench.create(*legacy::find("OTStereoFilter"), 1.0f));
    fx.setAttribute(0, 1);
    bench.setParameter(0, cutoff);
    bench.setParameter(1, 1.0f);
    bench.setParameter(2, 0.5f);
    std::vector<float> settle(4096, 0.0f), settleR = settle;
    bench.process(settle, settleR);  // the mix glides to 1
    const std::vector<float> in = signals::sine(hz, kRate, 16384, amplitude);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    const std::vector<float> want = limitedBand(in, static_cast<float>(g), static_cast<float>(q), 0.6065f);
    const double got = signals::goertzel(l, hz, kRate, 8192), expected = signals::goertzel(want, hz, kRate, 8192);
    EXPECT_GT(signals::peak(want, 8192), 1.1) << "the limiter is at work";
    EXPECT_NEAR(signals::toDb(got), signals::toDb(expected), 0.05) << amplitude;
    // From the tone's first sample on, as the limiter catches the rising band at its rate g / 8.
    double worst = 0.0;
    for (std::size_t i = 0; i < l.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(l[i] - want[i])));
    EXPECT_LT(worst, 1e-3 * signals::peak(want)) << amplitude;
  }
}

TEST(FollowFilter, TheEnvelopeSmootherFeedsBackItsOutputOfTwoSamplesBefore)
{
  // "rate" 0.5: smoothing at 40 x 0.5 - 12 = 8 Hz, y = a y[n-2] + b (level + previous level).
  // A held level of 0.5 (amount 1 on 0.25 + 0.25) moves the cutoff note 26 + 100 (0.2 + e);
  // the note for e = 0.25 is reached at the first tick after the smoother passes half way.
  const double x = 8.0 * 3.14159 / 44100.0;
  const double p = x + x * x * x / 3.0 + 1.333333 * std::pow(x, 5.0);
  const double a = (1.0 - p) / (1.0 + p), b = p / (1.0 + p);
  std::size_t half = 0;
  for (double y1 = 0.0, y2 = 0.0, previous = 0.0; y1 < 0.25; ++half) {
    const double y = a * y2 + b * (0.5 + previous);
    previous = 0.5;
    y2 = y1;
    y1 = y;
  }
  LegacyBench bench;
  OTFollowFilter& fx = static_cast<OTFollowFilter&>(bench.create(*legacy::find("OTFollowFilter"), 1.0f));
  bench.setParameter(0, 0.2f);
  bench.setParameter(2, 0.25f);  // amount 1
  bench.setParameter(3, 0.5f);
  std::vector<float> quiet(640, 0.0f), quietR = quiet;
  bench.process(quiet, quietR);  // the amount glides to 1; the cutoff rests at its setting
  const double halfway = coefficient(26.0 + 100.0 * (0.2 + 0.25));
  ASSERT_LT(fx.core.ch[0].g, halfway);
  std::size_t reached = 0;
  for (; reached < 10000 && fx.core.ch[0].g < halfway; ++reached) {
    float l = 0.25f, r = 0.25f;
    bench.process(&l, &r, 1);
  }
  EXPECT_GE(reached, half);
  EXPECT_LE(reached, half + 64);
}

TEST(FollowFilter, ReleaseFallsInAStraightLineOverTheRateTime)
{
  for (float rate : {1.0f, 0.8f}) {
    LegacyBench bench;
    OTFollowFilter& fx = static_cast<OTFollowFilter&>(bench.create(*legacy::find("OTFollowFilter"), 1.0f));
    bench.setParameter(2, 0.25f);  // amount 1
    bench.setParameter(3, rate);
    std::vector<float> l(8192, 0.25f), r = l;
    bench.process(l, r);
    ASSERT_NEAR(fx.level, 0.5f, 1e-5f);
    const double ms = std::exp((1.0 - rate) * 6.907755 + 2.763102);
    int samples = 0;
    while (fx.level > 0.0f && samples < 1000000) {
      float zl = 0.0f, zr = 0.0f;
      bench.process(&zl, &zr, 1);
      ++samples;
    }
    EXPECT_NEAR(samples, ms * 44.1, 2.0) << rate;
  }
}

TEST(FollowFilter, ValueTexts)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(*legacy::find("OTFollowFilter"));
  struct T { unsigned i; float v; const char* text; } texts[] = {
      {2, 0.5f, "200 %"}, {0, 0.05f, "5.00 %"}, {0, 0.5f, "50.0 %"}, {0, -0.5f, "-50.0 %"}, {2, -0.5f, "-200.00 %"},
      {3, 1.0f, "100 %"}, {5, 0.5f, "keep"}};
  for (const T& t : texts) {
    char out[32] = "keep";
    fx.getParameterValueString(t.i, t.v, out);
    EXPECT_STREQ(out, t.text) << t.i << " " << t.v;
  }
  EXPECT_EQ(fx.values[3], 0.06f);
  EXPECT_EQ(fx.getDefaultValue(1), 0.81f);
}

}  // namespace
