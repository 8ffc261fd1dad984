#include "OTLib/dsp/OTDirectFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTFilterCurveTables.h"
#include "support/FilterGrids.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;

// ---- reference written from the filter's description, in double precision ---------------

double refHz(double v) { return v > 1.0 ? v : (v * 18000.0 + 2000.0) * std::pow(0.9 * v + 0.1, 2.0); }

// Frequency table row/column landmarks typed from the tuned grid.
struct GridValue { int row; int col; double freq; double damp; };

struct SvfCoeffs { double f; double q; };

// The grids read at the filter's column and row positions.
SvfCoeffs refSvf(int mode, double hz, double resonance, double fs) {
  const double r = resonance * (mode == 0 ? 0.9 : 0.75);
  const double p = std::pow(r, 0.9);
  const double x = hz * 20.0 / fs;
  const double y = mode == 0 ? (p > 0.96 ? 9.599999 : 10.0 * std::max(p, 0.0)) : (p > 0.9 ? 9.0 : 10.0 * std::max(p, 0.0));
  const filter_grids::Coefficients k = filter_grids::read(x, y);
  return {k.f, k.d};
}

// Chamberlin high-pass: H = 1 / (1 + q f z^-1/(1 - z^-1) + f^2 z^-1/(1 - z^-1)^2).
cd svfHigh(double f, double q, double w) {
  const cd zi = std::polar(1.0, -w);
  const cd d = 1.0 - zi;
  return 1.0 / (1.0 + q * f * zi / d + f * f * zi / (d * d));
}
// Low output of one stage: f^2 z^-1 / (1 - z^-1)^2 times the high output.
cd svfLow(double f, double q, double w) {
  const cd zi = std::polar(1.0, -w);
  const cd d = 1.0 - zi;
  return f * f * zi / (d * d) * svfHigh(f, q, w);
}

class DirectFilterTest : public ::testing::Test {
 protected:
  OTSystemInfo info{1, nullptr, nullptr, nullptr};

  // Steady-state amplitude of a unit sine at hz through the filter (stereo, left measured).
  double measure(OTDirectFilter& filter, double hz, double amplitude = 0.5, int lenSamples = 44100) {
    const double fs = info.sampleRate;
    std::vector<float> l = signals::sine(hz, fs, lenSamples, amplitude);
    std::vector<float> r = l;
    for (int pos = 0; pos < lenSamples; pos += 64) {
      const int n = std::min(64, lenSamples - pos);
      filter.blockprocessReal(l.data() + pos, r.data() + pos, n);
    }
    const size_t tail = static_cast<size_t>(lenSamples / 2);
    EXPECT_EQ(l, r);
    return signals::goertzel(l, hz, fs, static_cast<size_t>(lenSamples) - tail, tail) / amplitude;
  }
};

}  // namespace

TEST(FilterCurveTables, GridValuesAndRules) {
  const GridValue cases[] = {
      {0, 0, 0.0, 2.0},          {0, 1, 0.28179, 1.71821},   {1, 0, 0.0, 1.91489},
      {5, 5, 0.99094, 0.89479},  {9, 9, 1.46875, 0.52063},   {8, 3, 0.83036, 0.43503},
      {10, 0, 0.0, 0.0},         {10, 10, 1.0, 1.0},         {3, 10, 1.0, 1.0},
  };
  for (const GridValue& c : cases) {
    const int i = c.col + 11 * c.row;
    EXPECT_NEAR(OTCurveValue(_ftable88table, i), c.freq, 1e-5) << c.row << "," << c.col;
    EXPECT_NEAR(OTCurveValue(_ftable222table, i), c.damp, 1e-5) << c.row << "," << c.col;
  }
  for (int col = 0; col < 10; ++col) {
    EXPECT_NEAR(OTCurveValue(_ftable88table, col + 110), 2.0 * std::sin(M_PI * col / 20.0), 1e-6);
    EXPECT_FLOAT_EQ(OTCurveValue(_ftable222table, col), 2.0f - OTCurveValue(_ftable88table, col));
    EXPECT_EQ(OTCurveValue(_ftable222table, col + 110), 0.0f);
  }
  for (const float* t : {_ftable88table, _ftable222table}) {
    for (int i = 0; i < 120; ++i) ASSERT_EQ(t[2 * i + 1], t[2 * i + 2] - t[2 * i]) << i;
    EXPECT_EQ(t[240], 1.0f);
    EXPECT_EQ(t[241], 1.0f);
  }
  // Interpolating read: index trunc(x - 0.5), so 1.4 reads entry 0 plus 1.4 slopes.
  EXPECT_FLOAT_EQ(OTCurveRead(_ftable88table, 1.4f), 0.0f + 1.4f * 0.28179f);
}

// Every point of both grids, in hundred-thousandths, rows by resonance and columns by frequency.
TEST(FilterCurveTables, EveryGridPointHoldsItsValue) {
  for (int row = 0; row < 11; ++row)
    for (int col = 0; col < 11; ++col) {
      const int i = col + 11 * row;
      EXPECT_NEAR(OTCurveValue(_ftable88table, i), filter_grids::frequency(i), 6e-6) << row << "," << col;
      EXPECT_NEAR(OTCurveValue(_ftable222table, i), filter_grids::damping(i), 6e-6) << row << "," << col;
    }
}

TEST(DirectFilterMapping, PositionsAndHertz) {
  EXPECT_FLOAT_EQ(OTDirectFilter::mapFrequency(0.0f), 20.0f);
  EXPECT_FLOAT_EQ(OTDirectFilter::mapFrequency(0.5f), 3327.5f);
  EXPECT_FLOAT_EQ(OTDirectFilter::mapFrequency(1.0f), 20000.0f);
  EXPECT_FLOAT_EQ(OTDirectFilter::mapFrequency(1.01f), 1.01f);
  EXPECT_FLOAT_EQ(OTDirectFilter::mapFrequency(440.0f), 440.0f);
}

TEST_F(DirectFilterTest, ConstructionState) {
  OTDirectFilter f(info);
  EXPECT_EQ(f.mode, 0);
  EXPECT_EQ(f.lineLength, 1600u);
  EXPECT_GE(f.lineLeft.capacity, 1600u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f.lineLeft.data) % 16, 0u);
  EXPECT_FLOAT_EQ(f.storedFrequency, 20.000002f);
  EXPECT_GT(f.storedFrequency, 20.0f);
  EXPECT_EQ(f.glideA, f.hpTargetF);
  EXPECT_EQ(f.glideB, f.hpTargetQ);
  EXPECT_EQ(f.glideStepA, 0.0f);
  EXPECT_FLOAT_EQ(f.columnScale, 20.0f / 44100.0f);
}

TEST_F(DirectFilterTest, CoefficientsMatchReference) {
  struct Case { float fs; float freq; float res; };
  const Case cases[] = {
      {44100, 0.0f, 0.0f},  {44100, 0.3f, 0.2f},  {44100, 0.5f, 0.5f}, {44100, 0.8f, 0.9f},
      {44100, 1.0f, 1.0f},  {44100, 1.0f, 0.0f},  {48000, 0.65f, 0.35f}, {96000, 0.9f, 0.7f},
      {44100, 5000.0f, 1.2f}, {22050, 0.95f, 0.1f}, {44100, 12000.0f, 0.66f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(info.setSampleRate(c.fs));
    OTDirectFilter f(info);
    const double hz = refHz(c.freq);
    for (int mode : {0, 2}) {
      f.prepare(mode, c.freq, c.res);
      const SvfCoeffs want = refSvf(mode, hz, c.res, c.fs);
      const float gotF = mode == 0 ? f.hpTargetF : f.lpTargetF;
      const float gotQ = mode == 0 ? f.hpTargetQ : f.lpTargetQ;
      EXPECT_NEAR(gotF, want.f, 2e-5) << "mode " << mode << " fs " << c.fs << " v " << c.freq << " r " << c.res;
      EXPECT_NEAR(gotQ, want.q, 2e-5) << "mode " << mode << " fs " << c.fs << " v " << c.freq << " r " << c.res;
      EXPECT_EQ(f.glideA, gotF);
      EXPECT_EQ(f.glideB, gotQ);
    }

    f.prepare(1, c.freq, c.res);
    const double p = std::pow(static_cast<double>(c.res), 0.9);
    const double fw = std::clamp(hz, c.fs / 24576.0, c.fs * 8.0 / 17.0);
    const double w = fw * 2.0 * M_PI / c.fs;
    const double alpha = (1.0 - 0.97 * p) * std::sin(w);
    const double a = 1.0 / (1.0 + alpha);
    EXPECT_NEAR(f.bpB0, 0.5 * std::sin(w) * a, 2e-5);
    EXPECT_EQ(f.bpB2, -f.bpB0);
    EXPECT_NEAR(f.bpA1, 2.0 * std::cos(w) * a, 2e-5);
    EXPECT_NEAR(f.bpA2, (alpha - 1.0) * a, 2e-5);

    f.prepare(4, c.freq, c.res);
    const double ff = 2.0 * hz / c.fs;
    const double p4 = ff * (1.8 - 0.8 * ff);
    const double t = 1.386249 * (1.0 - p4);
    const double t2 = t * t + 12.0;
    EXPECT_NEAR(f.ladderP, p4, 1e-5);
    EXPECT_NEAR(f.ladderK, 2.0 * p4 - 1.0, 2e-5);
    EXPECT_NEAR(f.ladderR, c.res * (t2 + 8.317493 * (1 - p4)) / (t2 - 8.317493 * (1 - p4)), 1e-4);

    f.prepare(3, c.freq, c.res);
    EXPECT_NEAR(f.combTargetDelay, 500.0 / hz * c.fs * 0.001, 1e-3 * (500.0 / hz * c.fs * 0.001));
    EXPECT_EQ(f.glideA, f.combTargetDelay);
    EXPECT_NEAR(f.combFeedback, -p, 1e-6);
    EXPECT_EQ(f.glideB, f.combFeedback);
  }
}

TEST_F(DirectFilterTest, TopPositionExtrapolatesPastColumnNine) {
  OTDirectFilter f(info);
  f.prepare(0, 1.0f, 0.0f);  // 20 kHz: x = 9.07, column 8, fraction 1.07
  const double c8 = filter_grids::frequency(8);
  const double c9 = filter_grids::frequency(9);
  const float u = 20000.0f * 20.0f / 44100.0f - 8.0f;
  EXPECT_NEAR(u, 1.07f, 0.01f);
  EXPECT_NEAR(f.hpTargetF, (1 - u) * c8 + u * c9, 1e-6);
  EXPECT_GT(f.hpTargetF, c9);  // c9 > c8 in row 0, so reading past 9 gives more than c9
}

TEST_F(DirectFilterTest, ResonanceRowPositions) {
  OTDirectFilter f(info);
  // Mode 0 at resonance 1: row position 9.095; beyond ~1.062 held at 9.599999.
  f.prepare(0, 0.5f, 1.0f);
  EXPECT_NEAR(f.hpTargetF, refSvf(0, 3327.5, 1.0, 44100).f, 2e-5);
  f.prepare(0, 0.5f, 1.1f);
  const float held = f.hpTargetQ;
  f.prepare(0, 0.5f, 5.0f);
  EXPECT_EQ(f.hpTargetQ, held);
  // Mode 2 beyond ~1.186: held at 9.0.
  f.prepare(2, 0.5f, 1.2f);
  const float held2 = f.lpTargetQ;
  f.prepare(2, 0.5f, 3.0f);
  EXPECT_EQ(f.lpTargetQ, held2);
}

TEST_F(DirectFilterTest, MeasuredResponseMatchesCoefficients) {
  struct Case { int mode; float freq; float res; };
  const Case cases[] = {
      {0, 1000.0f, 0.0f}, {0, 0.5f, 0.6f}, {0, 300.0f, 1.0f},
      {2, 1000.0f, 0.0f}, {2, 0.4f, 0.8f}, {2, 5000.0f, 0.3f},
  };
  const double probes[] = {50, 200, 700, 1000, 2000, 4000, 9000, 15000};
  for (const Case& c : cases) {
    OTDirectFilter f(info);
    f.prepare(c.mode, c.freq, c.res);
    const double a = c.mode == 0 ? f.hpTargetF : f.lpTargetF;
    const double q = c.mode == 0 ? f.hpTargetQ : f.lpTargetQ;
    for (double hz : probes) {
      f.prepare(c.mode, c.freq, c.res);  // cleared memories for each probe
      const double got = measure(f, hz);
      const double w = 2.0 * M_PI * hz / 44100.0;
      const double want = c.mode == 0 ? std::abs(svfHigh(a, q, w)) : std::norm(svfLow(a, q, w));
      EXPECT_NEAR(signals::toDb(got), signals::toDb(want), 0.1)
          << "mode " << c.mode << " f " << c.freq << " r " << c.res << " at " << hz << " Hz";
    }
  }
  // And the shapes are what the names say.
  OTDirectFilter hp(info);
  hp.prepare(0, 1000.0f, 0.0f);
  EXPECT_LT(measure(hp, 100), 0.05);
  hp.prepare(0, 1000.0f, 0.0f);
  EXPECT_GT(measure(hp, 12000), 0.9);
  OTDirectFilter lp(info);
  lp.prepare(2, 1000.0f, 0.0f);
  EXPECT_NEAR(measure(lp, 100), 1.0, 0.05);
  lp.prepare(2, 1000.0f, 0.0f);
  EXPECT_LT(measure(lp, 8000), 0.01);
}

TEST_F(DirectFilterTest, BandpassAndLadderResponses) {
  OTDirectFilter f(info);
  // Band-pass: the response of its own coefficients, with the input history one sample deep.
  f.prepare(1, 2000.0f, 0.8f);
  const double b0 = f.bpB0, b2 = f.bpB2, a1 = f.bpA1, a2 = f.bpA2;
  for (double hz : {200.0, 1000.0, 2000.0, 4000.0, 12000.0}) {
    f.prepare(1, 2000.0f, 0.8f);
    const double got = measure(f, hz);
    const cd zi = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
    const double want = std::abs((b0 + b2 * zi) / (1.0 - a1 * zi - a2 * zi * zi));
    EXPECT_NEAR(signals::toDb(got), signals::toDb(want), 0.1) << hz;
  }
  f.prepare(1, 2000.0f, 0.8f);
  const double atCentre = measure(f, 2000);
  f.prepare(1, 2000.0f, 0.8f);
  EXPECT_GT(atCentre, 4.0 * measure(f, 200));

  // Ladder at a small level (its clipping sits inside the last stage's loop): passes the
  // bass, cuts the treble.
  f.prepare(4, 1000.0f, 0.0f);
  const double low = measure(f, 100, 0.02);
  f.prepare(4, 1000.0f, 0.0f);
  const double high = measure(f, 10000, 0.02);
  EXPECT_NEAR(low, 1.0, 0.03);
  EXPECT_LT(high, 0.01);
}

TEST_F(DirectFilterTest, CombEchoesAtHalfPeriodRightOneLater) {
  OTDirectFilter f(info);
  f.prepare(3, 441.0f, 0.5f);  // half a period of 441 Hz = 50 samples at 44.1 kHz
  ASSERT_FLOAT_EQ(f.combTargetDelay, 50.0f);
  std::vector<float> l = signals::impulse(400, 0, 0.5f), r = l;
  f.blockprocessReal(l.data(), r.data(), 400);
  EXPECT_EQ(signals::firstAbove(l, 1e-6f), 50u);
  EXPECT_EQ(signals::firstAbove(r, 1e-6f), 51u);
  // Negative feedback: the second echo has the opposite sign.
  EXPECT_GT(l[50], 0.0f);
  float second = 0.0f;
  for (int i = 95; i < 110; ++i)
    if (std::fabs(l[i]) > std::fabs(second)) second = l[i];
  EXPECT_LT(second, 0.0f);
}

TEST_F(DirectFilterTest, CombResonatesAtItsFrequencyAndOddHarmonics) {
  const double fs = 44100;
  auto level = [&](double hz) {
    OTDirectFilter f(info);
    f.prepare(3, 441.0f, 0.9f);
    std::vector<float> l = signals::sine(hz, fs, 22050, 0.1), r = l;
    for (int pos = 0; pos < 22050; pos += 64) f.blockprocessReal(l.data() + pos, r.data() + pos, std::min(64, 22050 - pos));
    return signals::goertzel(l, hz, fs, 11025, 11025) / 0.1;
  };
  const double at1 = level(441), at2 = level(882), at3 = level(1323);
  EXPECT_GT(at1, 4.0 * at2);
  EXPECT_GT(at3, 4.0 * at2);
  EXPECT_GT(at1, 2.0);
}

// Without feedback the comb is one pass through its loop: the line, then the loop's low-pass.
// That low-pass is 3 dB down at 6196 Hz at 44.1 kHz and at 7241 Hz at 22.05 kHz (a textbook
// 6 kHz design would be 3 dB down at 5998 and 5922 Hz). Every round trip of a ringing comb
// loses what this pass loses, so the corner sets how fast the upper resonances die away.
TEST_F(DirectFilterTest, OnePassThroughTheCombIsThreeDecibelsDownAtTheLoopsCorner) {
  struct Case {
    float rate;
    double corner;  // Hz
  };
  for (const Case c : {Case{44100.0f, 6196.0}, Case{22050.0f, 7241.0}}) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(info.setSampleRate(c.rate));
    OTDirectFilter f(info);
    // A whole-sample delay (50 and 25 samples): a fractional one reads one sample twice at every
    // turn of the line.
    f.prepare(OTDirectFilter::kComb, 441.0f, 0.0f);
    // Small enough that the line's soft saturation takes less than 2e-5 of the level.
    const double amplitude = 1e-4;
    const size_t second = static_cast<size_t>(c.rate);
    std::vector<float> l = signals::sine(c.corner, c.rate, 2 * second, amplitude), r = l;
    for (size_t pos = 0; pos < l.size(); pos += 64) {
      const int n = static_cast<int>(std::min<size_t>(64, l.size() - pos));
      f.blockprocessReal(l.data() + pos, r.data() + pos, n);
    }
    // Whole cycles in the last second: the reading holds no leakage.
    EXPECT_NEAR(signals::goertzel(l, c.corner, c.rate, second, second) / amplitude, std::sqrt(0.5), 1e-4);
    EXPECT_NEAR(signals::goertzel(r, c.corner, c.rate, second, second) / amplitude, std::sqrt(0.5), 1e-4);
  }
}

TEST_F(DirectFilterTest, StereoCombLimitsInputMonoDoesNot) {
  OTDirectFilter f(info);
  f.prepare(3, 441.0f, 0.0f);
  f.lineLeft.data[f.writePosition] = 0.0f;
  std::vector<float> l = {1.7f}, r = {-3.0f};
  // The input is limited before filtering; the buffer then receives the output. Check the
  // value that entered the line: v (1 - |v|/4) with v = 1 is 0.75.
  const unsigned int w = f.writePosition;
  f.blockprocessReal(l.data(), r.data(), 1);
  EXPECT_FLOAT_EQ(f.lineLeft.data[w], 0.75f);
  EXPECT_FLOAT_EQ(f.lineRight.data[(w + 1) % f.lineLength], -0.75f);

  OTDirectFilter m(info);
  m.prepare(3, 441.0f, 0.0f);
  const unsigned int wm = m.writePosition;
  std::vector<float> s = {1.7f};
  m.blockprocessRealMono(s.data(), 1);
  EXPECT_FLOAT_EQ(m.lineLeft.data[wm], 1.7f * (1.0f - 0.25f * 1.7f));
}

TEST_F(DirectFilterTest, GlideArrivesAfterStepsAndStopsOnUnchangedClock) {
  OTDirectFilter f(info);
  f.prepare(0, 0.2f, 0.1f);
  const float from = f.hpTargetF;
  f.clock(0, 0.6f, 0.1f, 64);
  const float to = f.hpTargetF;
  ASSERT_NE(from, to);
  EXPECT_EQ(f.glideA, from);
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  f.blockprocessReal(l.data(), r.data(), 64);
  EXPECT_NEAR(f.glideA, to, 1e-5);
  // Unchanged settings: the glide stands at the targets.
  f.clock(0, 0.6f, 0.1f, 64);
  EXPECT_EQ(f.glideA, to);
  EXPECT_EQ(f.glideStepA, 0.0f);
  // Same settings, other mode: the new mode's targets are computed and glided to.
  f.clock(2, 0.6f, 0.1f / 0.75f * 0.9f, 64);
  EXPECT_EQ(f.mode, 2);
  EXPECT_NE(f.glideStepA, 0.0f);
}

// A glide rests on its targets exactly when a clock with unchanged settings would store nothing
// new: then such a clock leaves the glide, the stored settings and the mode as they are.
TEST_F(DirectFilterTest, GlideRestsOnTargetsWhereAnUnchangedClockStoresNothingNew) {
  const auto state = [](const OTDirectFilter& f) {
    return std::vector<float>{f.glideA,          f.glideStepA,      f.glideB, f.glideStepB,
                              f.storedFrequency, f.storedResonance, f.lastFrequencyArg, static_cast<float>(f.mode)};
  };
  for (int mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    OTDirectFilter f(info);
    f.prepare(mode, 0.2f, 0.4f);
    EXPECT_TRUE(f.glideRestsOnTargets());
    f.clock(mode, 0.7f, 0.4f, 64);
    std::vector<float> l = signals::noise(64, 0.3), r = l;
    f.blockprocessReal(l.data(), r.data(), 64);
    const bool glides = mode == 0 || mode == 2 || mode == 3;
    EXPECT_EQ(f.glideRestsOnTargets(), !glides);  // the gliding modes still step
    f.clock(mode, 0.7f, 0.4f, 64);
    ASSERT_TRUE(f.glideRestsOnTargets());
    f.blockprocessReal(l.data(), r.data(), 64);
    EXPECT_TRUE(f.glideRestsOnTargets());
    const std::vector<float> before = state(f);
    f.clock(mode, 0.7f, 0.4f, 64);
    EXPECT_EQ(state(f), before);
    if (glides) {
      f.glideA = std::nextafter(f.glideA, 1.0f);
      EXPECT_FALSE(f.glideRestsOnTargets());
    }
  }
}

TEST_F(DirectFilterTest, ClockWithoutStepsJumpsToTarget) {
  for (int steps : {0, -5}) {
    OTDirectFilter f(info);
    f.prepare(3, 441.0f, 0.5f);
    f.clock(3, 882.0f, 0.7f, steps);
    EXPECT_EQ(f.glideA, f.combTargetDelay) << steps;
    EXPECT_EQ(f.glideStepA, 0.0f);
    EXPECT_EQ(f.glideStepB, 0.0f);
    f.clock(0, 1000.0f, 0.3f, steps);
    EXPECT_EQ(f.glideA, f.hpTargetF);
    EXPECT_EQ(f.glideStepA, 0.0f);
    std::vector<float> l = signals::noise(64), r = l;
    f.blockprocessReal(l.data(), r.data(), 64);
    EXPECT_TRUE(signals::allFinite(l));
  }
}

TEST_F(DirectFilterTest, SampleRateChangeRecomputesComb) {
  OTDirectFilter f(info);
  f.prepare(3, 441.0f, 0.5f);
  ASSERT_FLOAT_EQ(f.combTargetDelay, 50.0f);
  ASSERT_TRUE(info.setSampleRate(88200.0f));
  f.onSRATEChange();
  EXPECT_EQ(f.lineLength, 3200u);
  EXPECT_GE(f.lineLeft.capacity, 3200u);
  // Same settings as before: the next clock still computes the comb length for the new rate.
  f.clock(3, 441.0f, 0.5f, 64);
  EXPECT_FLOAT_EQ(f.combTargetDelay, 100.0f);
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  f.blockprocessReal(l.data(), r.data(), 64);
  EXPECT_NEAR(f.glideA, 100.0f, 1e-3);
  f.clock(3, 441.0f, 0.5f, 64);
  std::vector<float> il = signals::impulse(300, 0, 0.5f), ir = il;
  f.blockprocessReal(il.data(), ir.data(), 300);
  EXPECT_EQ(signals::firstAbove(il, 1e-6f), 100u);

  // The table-driven modes are recomputed for the new rate too.
  OTSystemInfo ref{1, nullptr, nullptr, nullptr};
  ASSERT_TRUE(ref.setSampleRate(88200.0f));
  OTDirectFilter g(ref);
  g.prepare(2, 3000.0f, 0.4f);
  f.clock(2, 3000.0f, 0.4f, 64);
  EXPECT_EQ(f.lpTargetF, g.lpTargetF);
}

TEST_F(DirectFilterTest, CombDelayStaysInsideTheLine) {
  OTDirectFilter f(info);
  // 5 Hz asks for a delay of 4410 samples; the line holds 1600.
  f.prepare(3, 5.0f, 0.9f);
  std::vector<float> l = signals::impulse(2000, 0, 0.5f), r = l;
  f.blockprocessReal(l.data(), r.data(), 2000);
  const size_t first = signals::firstAbove(l, 1e-6f);
  EXPECT_GE(first, 1500u);
  EXPECT_LT(first, 1600u);
  EXPECT_TRUE(signals::allFinite(l));

  // A glide that started before the rate fell, with the write position past the new length.
  ASSERT_TRUE(info.setSampleRate(96000.0f));
  OTDirectFilter g(info);
  g.prepare(3, 20.0f, 0.5f);  // 2400 samples at 96 kHz, inside a 3483-sample line
  std::vector<float> n = signals::noise(3400), n2 = n;
  g.blockprocessReal(n.data(), n2.data(), 3400);
  ASSERT_GT(g.writePosition, 1600u);
  ASSERT_TRUE(info.setSampleRate(44100.0f));
  g.onSRATEChange();
  EXPECT_EQ(g.lineLength, 1600u);
  g.clock(3, 20.0f, 0.5f, 64);
  std::vector<float> m = signals::noise(4096), m2 = m;
  for (int pos = 0; pos < 4096; pos += 64) g.blockprocessReal(m.data() + pos, m2.data() + pos, 64);
  EXPECT_TRUE(signals::allFinite(m));
  EXPECT_LT(g.writePosition, 1600u);
}

TEST_F(DirectFilterTest, ModeOutsideRangeAndEmptyBlocksLeaveAudio) {
  OTDirectFilter f(info);
  f.prepare(7, 0.5f, 0.5f);
  std::vector<float> l = signals::noise(64), r = l, keep = l;
  f.blockprocessReal(l.data(), r.data(), 64);
  f.blockprocessRealMono(l.data(), 64);
  EXPECT_EQ(l, keep);
  f.prepare(0, 0.5f, 0.5f);
  f.blockprocessReal(l.data(), r.data(), 0);
  f.blockprocessReal(l.data(), r.data(), -3);
  EXPECT_EQ(l, keep);
}

TEST_F(DirectFilterTest, MonoMatchesLeftOfStereo) {
  for (int mode = 0; mode <= 4; ++mode) {
    OTDirectFilter s(info), m(info);
    s.prepare(mode, 0.2f, 0.3f);
    m.prepare(mode, 0.2f, 0.3f);
    s.clock(mode, 0.45f, 0.5f, 64);
    m.clock(mode, 0.45f, 0.5f, 64);
    std::vector<float> l = signals::noise(64, 0.5), r = signals::noise(64, 0.5, 99), mono = l;
    s.blockprocessReal(l.data(), r.data(), 64);
    m.blockprocessRealMono(mono.data(), 64);
    EXPECT_EQ(l, mono) << "mode " << mode;
    // Mono ran on the left channel's memories: a stereo block after it goes on from there.
    std::vector<float> l2 = signals::noise(64, 0.5, 7), r2 = signals::noise(64, 0.5, 8), ml = l2, mr = r2;
    s.blockprocessReal(l2.data(), r2.data(), 64);
    m.blockprocessReal(ml.data(), mr.data(), 64);
    EXPECT_EQ(l2, ml) << "mode " << mode;
  }
}

TEST_F(DirectFilterTest, ResetModeClearsOnlyHighpass) {
  OTDirectFilter f(info);
  f.prepare(0, 0.5f, 0.5f);
  std::vector<float> l = signals::noise(64), r = l;
  f.blockprocessReal(l.data(), r.data(), 64);
  f.resetMode(1);
  EXPECT_NE(f.hpBand[0], 0.0f);
  f.resetMode(0);
  EXPECT_EQ(f.hpBand[0], 0.0f);
  EXPECT_EQ(f.hpLow[1], 0.0f);
  EXPECT_EQ(f.hpHigh[1], 0.0f);
}

TEST(DirectFilterLifecycle, LinesRegisterWithTheMemoryManager) {
  OTMemoryManager manager;
  OTSystemInfo info{1, &manager, nullptr, nullptr};
  {
    OTDirectFilter f(info);
    ASSERT_EQ(manager.entries.size(), 2u);
    EXPECT_EQ(manager.entries[0].bytes, 1600u * sizeof(float));
    EXPECT_EQ(manager.entries[0].block, f.lineLeft.data);
  }
  EXPECT_TRUE(manager.entries.empty());
}

TEST(DirectFilterLifecycle, LateContextViaSetSysinfo) {
  OTDirectFilter f;
  EXPECT_EQ(f.lineLeft.data, nullptr);
  EXPECT_EQ(f.frequencyTable, _ftable88table);
  EXPECT_EQ(f.storedFrequency, -1.0f);
  std::vector<float> l = signals::noise(64), r = l;
  f.prepare(3, 0.5f, 0.5f);  // ignored without a context
  f.blockprocessReal(l.data(), r.data(), 64);
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  f.setSysinfo(&info);
  EXPECT_EQ(f.lineLength, 1600u);
  f.prepare(3, 441.0f, 0.5f);
  std::vector<float> il = signals::impulse(100, 0, 0.5f), ir = il;
  f.blockprocessReal(il.data(), ir.data(), 100);
  EXPECT_EQ(signals::firstAbove(il, 1e-6f), 50u);
}
