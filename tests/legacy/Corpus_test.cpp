// The resonant body: the tuning chain's values at the defaults, its response to sines against
// the response of a ring whose lanes (all-passes, delays, gains) and shelves are designed in the
// test from the parameters, its first arrivals through the input shelf, the lane gains from "tail" and the decay
// they give, and the sine-law mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/legacy/OTCorpus.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;
using reverb_rig::Rig;

OTCorpus& corpus(Rig& rig) { return static_cast<OTCorpus&>(*rig.fx); }

// The four lanes designed from the parameters with every ramp arrived: notes 65 (1 - size) + 28
// plus (18.75 shape + 0.75) k semitones; the all-pass centred where atan of the dispersion
// curve puts it ("materia" through its sixth-root law), 0.67 wide; each lane's delay the rest of
// one period of its own note after the all-pass's phase and the one-sample step to the next
// lane, held to 8..44097; each lane losing 6.2831 / (40 T f / F0) nepers (base 2.718) a pass.
struct LaneDesign {
  double notes[4], A[4], B[4], D[4], g[4];
};

LaneDesign designLanes(double rate, double size, double tail, double shape, double materia)
{
  LaneDesign lanes{};
  const double base = 65.0 * (1.0 - size) + 28.0, spread = 18.75 * shape + 0.75;
  const double y = 36.30685 * std::pow(materia, 1.0 / 6.0) - 37.0;
  const double ec = std::pow(2.71828, 1.9679809 + 0.06938715 * y);
  const double ed = std::pow(2.71828, -2.9274 - 0.02329 * y - 0.001795 * y * y);
  const double tailFactor = std::pow(2.0, (36.0 * tail - 24.0) / 12.0);  // 0.25 .. 2
  const double f0 = 8.175799 * std::pow(1.059463, base);
  for (int k = 0; k < 4; ++k) {
    const double note = base + spread * k;
    const double hz = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
    const double disp = std::clamp(rate * std::atan(std::exp(ed * (note - 20.0) - ec)) / (2.0 * M_PI),
                                   0.000040690105 * rate, 0.47058824 * rate);
    const double w2 = 2.0 * M_PI * disp / rate, alpha = 0.67 * std::sin(w2);
    const double a = (1.0 - alpha) / (1.0 + alpha), b = -2.0 * std::cos(w2) / (1.0 + alpha);
    const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * hz / rate)), z2 = z1 * z1;
    double theta = std::arg((a + b * z1 + z2) / (1.0 + b * z1 + a * z2));
    if (theta > 0.0) theta -= 2.0 * M_PI;
    const double period = rate / std::max(hz, 0.000022676766 * rate);
    lanes.notes[k] = note;
    lanes.A[k] = a;
    lanes.B[k] = b;
    lanes.D[k] = std::max(std::min(period * (1.0 + theta / (2.0 * M_PI)) - 1.0, 44097.0), 8.0);
    lanes.g[k] = std::pow(2.718, -6.2831 / (40.0 * tailFactor * hz / f0));
  }
  return lanes;
}

// The DC one-pole at 35 Hz, by its short tangent series: {a, b}.
std::array<double, 2> dcOnePole(double rate)
{
  const double x = 35.0 * M_PI / rate, t = x + 0.333333 * x * x * x + 1.333333 * x * x * x * x * x;
  return {t / (1.0 + t), (1.0 - t) / (1.0 + t)};
}

// The cookbook's +6 dB high shelf 19 semitones above the top lane's note: {b0, b1, b2, c1, c2},
// the c terms taken with a plus sign on the past outputs.
std::array<double, 5> inputShelf(double topNote, double rate)
{
  const double fs =
      std::clamp(8.175799 * std::pow(1.059463, topNote + 19.0), 0.000040690105 * rate, 0.47058824 * rate);
  const double A = std::pow(10.0, 6.0 / 40.0), w = 2.0 * M_PI * fs / rate, cw = std::cos(w);
  const double beta = 2.0 * std::sqrt(A) * std::sin(w);
  const double a0 = (A + 1.0) - (A - 1.0) * cw + beta;
  return {A * ((A + 1.0) + (A - 1.0) * cw + beta) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0,
          A * ((A + 1.0) + (A - 1.0) * cw - beta) / a0, -2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0,
          -((A + 1.0) - (A - 1.0) * cw - beta) / a0};
}

// Wet output over the summed input at hz: DC one-pole and shelf S1 on the input; per lane the
// all-pass and a delay of D samples; lane k - 1's output times its gain enters lane k one sample
// later, and the shelved eighth of all outputs times their gains is taken from every lane.
double ringResponse(const LaneDesign& c, double hz, double rate)
{
  const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * hz / rate)), z2 = z1 * z1;
  const auto [dcA, dcB] = dcOnePole(rate);
  const cd dc = 1.0 - dcA * (1.0 + z1) / (1.0 - dcB * z2);
  const auto [b0, b1, b2, c1, c2] = inputShelf(c.notes[3], rate);
  const cd shelf = (b0 + b1 * z1 + b2 * z2) / (1.0 - c1 * z1 - c2 * z2);
  std::array<cd, 4> h;
  for (int k = 0; k < 4; ++k)
    h[k] = (c.A[k] + c.B[k] * z1 + z2) / (1.0 + c.B[k] * z1 + c.A[k] * z2) * std::exp(cd(0.0, -2.0 * M_PI * hz / rate * c.D[k]));
  // (I - H z^-1 (P G - S/8 1 1' G)) r = s/8 H 1, solved by Gaussian elimination.
  cd m[4][5];
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      cd fbk = (j == (k + 3) % 4 ? 1.0 : 0.0) * c.g[j] - 0.125 * shelf * c.g[j];
      m[k][j] = (k == j ? 1.0 : 0.0) - h[k] * z1 * fbk;
    }
    m[k][4] = 0.125 * shelf * dc * h[k];
  }
  for (int col = 0; col < 4; ++col)
    for (int row = col + 1; row < 4; ++row) {
      const cd f = m[row][col] / m[col][col];
      for (int j = col; j < 5; ++j) m[row][j] -= f * m[col][j];
    }
  std::array<cd, 4> r;
  for (int k = 3; k >= 0; --k) {
    cd s = m[k][4];
    for (int j = k + 1; j < 4; ++j) s -= m[k][j] * r[j];
    r[k] = s / m[k][k];
  }
  return std::abs(r[0] + r[1] + r[2] + r[3]);
}

TEST(Corpus, TuningChainAtTheDefaults)
{
  Rig rig = reverb_rig::make("OTCorpus", 44100.0f, 1.0f, {}, 4410);
  const OTCorpus& c = corpus(rig);
  const float notes[4] = {28.0f, 47.5f, 67.0f, 86.5f}, hz[4] = {41.20f, 127.09f, 392.0f, 1209.0f};
  const float disp[4] = {11.8f, 34.2f, 98.6f, 284.5f}, delay[3] = {134.3f, 39.9f, 11.4f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(c.notes[k], notes[k], 1e-3f) << k;
    EXPECT_NEAR(c.f[k], hz[k], 0.002f * hz[k]) << k;
    EXPECT_NEAR(c.dispersionHz[k], disp[k], 0.01f * disp[k]) << k;
    if (k < 3) {
      EXPECT_NEAR(c.D[k], delay[k], 0.01f * delay[k]) << k;
    }
  }
  EXPECT_EQ(c.D[3], 8.0f);
  EXPECT_NEAR(c.F0, 41.2f, 0.05f);
  EXPECT_NEAR(c.g[0], 0.9245f, 5e-4f);
  rig.bench->setParameter(OTCorpus::kTail, 0.0f);
  std::vector<float> l(64), r(64);
  rig.bench->process(l, r);
  EXPECT_NEAR(c.g[0], 0.533f, 1e-3f);
  rig.bench->setParameter(OTCorpus::kSize, 0.0f);
  l.assign(44100 / 10, 0.0f);
  r = l;
  rig.bench->process(l, r);
  EXPECT_NEAR(c.N, 93.0f, 1e-4f);
  EXPECT_NEAR(c.F0, 1760.0f, 2.0f);

  // "materia" between its ends moves the lane all-passes' dispersion and with it the delays.
  for (float materia : {0.5f, 0.1f}) {
    Rig m = reverb_rig::make("OTCorpus", 44100.0f, 1.0f, {1.0f, 1.0f, 1.0f, materia}, 4410);
    const LaneDesign want = designLanes(44100.0, 1.0, 1.0, 1.0, materia);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(corpus(m).D[k], want.D[k], 0.005 * want.D[k]) << materia << " lane " << k;
  }
}

// Gain of the left output on a sine at hz (the same sine on both inputs, so the summed input is
// twice it), over the second half of half a second.
double corpusGain(float rate, const std::vector<float>& values, double hz)
{
  Rig rig = reverb_rig::make("OTCorpus", rate, 1.0f, values, static_cast<std::size_t>(rate * 0.2f));
  const std::size_t n = static_cast<std::size_t>(rate * 0.5f);
  std::vector<float> l = signals::sine(hz, rate, n, 0.25), r = l;
  rig.bench->process(l, r);
  return signals::goertzel(l, hz, rate, n / 2, n / 2) / 0.5;
}

class CorpusRates : public ::testing::TestWithParam<float> {};

TEST_P(CorpusRates, BodyResonancesMatchTheRingOfTheTunedLanes)
{
  const float rate = GetParam();
  const std::vector<float> tails = rate == 44100.0f ? std::vector<float>{1.0f, 0.0f} : std::vector<float>{1.0f};
  for (float tail : tails) {
    const std::vector<float> values = {1.0f, tail, 1.0f, 1.0f};
    const LaneDesign c = designLanes(rate, 1.0, tail, 1.0, 1.0);
    // Peaks and troughs of the computed response between 30 Hz and 600 Hz.
    std::vector<double> peaks, troughs;
    double before = ringResponse(c, 29.0, rate), here = ringResponse(c, 30.0, rate);
    for (double hz = 30.0; hz < 600.0; hz += 1.0) {
      const double next = ringResponse(c, hz + 1.0, rate);
      if (here > before && here > next) peaks.push_back(hz);
      if (here < before && here < next) troughs.push_back(hz);
      before = here;
      here = next;
    }
    ASSERT_GE(peaks.size(), 4u) << tail;
    // The lowest lane's all-pass sits so near its poles that the last bit of its float
    // coefficients moves that lane's delay by several samples at 96 kHz (706 where the design
    // gives 698), which shifts its upper harmonics.
    const double within = rate > 50000.0f ? 1.0 : 0.5;
    for (const std::vector<double>* list : {&peaks, &troughs})
      for (double hz : *list) {
        const double want = signals::toDb(ringResponse(c, hz, rate)), got = signals::toDb(corpusGain(rate, values, hz));
        EXPECT_NEAR(got, want, within) << "tail " << tail << " at " << hz << " Hz, rate " << rate;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, CorpusRates, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

// v[i - back], or 0 before the start.
double past(const std::vector<double>& v, std::size_t i, std::size_t back) { return i >= back ? v[i - back] : 0.0; }

// The first arrivals, before any lane's output can come round again (two of the shortest lane
// delays): the summed input through the DC one-pole at 35 Hz and the +6 dB high shelf 19
// semitones above the top lane, both designed here, an eighth of it into each lane's all-pass
// and a four-point read D samples back (the read position formed in floats, as the loop does).
TEST(Corpus, FirstArrivalsCarryTheInputShelf)
{
  struct Case {
    float rate, size, shape;
    double topNote;
  };
  // Size 1, shape 0.5: lanes 10.125 semitones apart, the top one at note 58.375, the shelf near
  // 714 Hz. Size 0, shape 1: the top lane at note 151.5, the shelf held at its upper limit.
  for (const Case& cs : {Case{44100.0f, 1.0f, 0.5f, 58.375}, Case{48000.0f, 1.0f, 0.5f, 58.375},
                        Case{44100.0f, 0.0f, 1.0f, 151.5}}) {
    const float rate = cs.rate;
    SCOPED_TRACE(testing::Message() << rate << " " << cs.topNote);
    const std::vector<float> values = {cs.size, 1.0f, cs.shape, 1.0f};
    Rig rig = reverb_rig::make("OTCorpus", rate, 1.0f, values, static_cast<std::size_t>(rate * 0.2f));
    const OTCorpus& c = corpus(rig);
    ASSERT_NEAR(c.notes[3], cs.topNote, 1e-4);
    const LaneDesign lanes = designLanes(rate, cs.size, 1.0, cs.shape, 1.0);
    const unsigned length = 65536, start = static_cast<unsigned>(c.writeIndex);
    const double shortest = *std::min_element(lanes.D, lanes.D + 4);
    const std::size_t n = static_cast<std::size_t>(2.0 * shortest);
    std::vector<float> l = signals::impulse(n), r = signals::silence(n);
    rig.bench->process(l, r);

    const auto [dcA, dcB] = dcOnePole(rate);
    const auto [b0, b1, b2, c1, c2] = inputShelf(cs.topNote, rate);
    // Lane input: an eighth of the shelved, DC-freed input.
    std::vector<double> e(n, 0.0), y(n, 0.0), h(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const double m = i == 0 ? 1.0 : 0.0, mPrev = i == 1 ? 1.0 : 0.0;
      y[i] = dcA * (m + mPrev) + (i >= 2 ? dcB * y[i - 2] : 0.0);
      h[i] = m - y[i];
      e[i] = b0 * h[i] + b1 * past(h, i, 1) + b2 * past(h, i, 2) + c1 * past(e, i, 1) + c2 * past(e, i, 2);
    }
    for (double& v : e) v *= 0.125;
    std::vector<double> expected(n, 0.0);
    for (int k = 0; k < 4; ++k) {
      std::vector<double> line(length, 0.0), out(n, 0.0);
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = lanes.A[k] * (e[i] - past(out, i, 2)) + lanes.B[k] * (past(e, i, 1) - past(out, i, 1)) + past(e, i, 2);
        const unsigned write = (start + static_cast<unsigned>(i)) & (length - 1);
        const float pos = static_cast<float>(write) - static_cast<float>(lanes.D[k]) + static_cast<float>(length - 1);
        const auto j = static_cast<unsigned>(pos);
        const double fr = pos - static_cast<float>(j);
        const double y0 = line[j & (length - 1)], y1 = line[(j + 1) & (length - 1)];
        const double y2 = line[(j + 2) & (length - 1)], y3 = line[(j + 3) & (length - 1)];
        const double k1 = 0.5 * (y2 - y0), k2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
        const double k3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
        expected[i] += ((k3 * fr + k2) * fr + k1) * fr + y1;
        line[write] = out[i];
      }
    }
    double peak = 0.0;
    for (double v : expected) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.01);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(l[i], expected[i], 1e-5 * peak) << i;
  }
}

TEST(Corpus, SineLawMix)
{
  const std::vector<float> in = signals::noise(2048, 0.5, 23u);
  auto render = [&](float mix) {
    Rig rig = reverb_rig::make("OTCorpus", 44100.0f, mix, {}, 0);
    std::vector<float> l = in, r = in;
    rig.bench->process(l, r);
    return l;
  };
  const std::vector<float> dry = render(0.0f), half = render(0.5f), wet = render(1.0f);
  EXPECT_EQ(dry, in);
  const float h = std::sin(0.5f * 1.5707964f);
  for (std::size_t i = 64; i < in.size(); i += 5) EXPECT_NEAR(half[i], h * (in[i] + wet[i]), 1e-5f) << i;
  EXPECT_GT(signals::rms(wet, 1024), 0.01);
}

}  // namespace
