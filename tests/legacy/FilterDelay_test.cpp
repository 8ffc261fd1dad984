// The filter delay: echo positions of the 16 note lengths at two tempos and rates, the echo
// path's measured response against the grid filter computed from the table's coefficients at
// two cutoffs, the line limit at slow tempos, the echo after a rate change that shortens the
// line, clamped sizes, the dry/wet selector and texts.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTFilterDelay.h"
#include "LegacyRates.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

using cd = std::complex<double>;

OTFilterDelayPell& makeFilterDelay(LegacyBench& bench, float mix = 1.0f)
{
  return static_cast<OTFilterDelayPell&>(bench.create(*legacy::find("OTFilterDelayPell"), mix));
}

// The delayed signal dL, sample by sample, for an impulse at sample 0.
std::vector<float> delayedImpulse(LegacyBench& bench, OTFilterDelayPell& fx, std::size_t n)
{
  std::vector<float> d(n);
  for (std::size_t i = 0; i < n; ++i) {
    float l = i == 0 ? 0.5f : 0.0f, r = l;
    bench.process(&l, &r, 1);
    d[i] = fx.dL;
  }
  return d;
}

// The coefficients x of the least-squares fit rows * x = y, by the normal equations.
template <std::size_t N>
std::array<double, N> leastSquares(const std::vector<std::array<double, N>>& rows, const std::vector<double>& y)
{
  double m[N][N + 1] = {};
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = 0; j < N; ++j) m[i][j] += rows[k][i] * rows[k][j];
      m[i][N] += rows[k][i] * y[k];
    }
  for (std::size_t col = 0; col < N; ++col)
    for (std::size_t row = col + 1; row < N; ++row) {
      const double f = m[row][col] / m[col][col];
      for (std::size_t j = col; j <= N; ++j) m[row][j] -= f * m[col][j];
    }
  std::array<double, N> x{};
  for (std::size_t k = N; k-- > 0;) {
    double s = m[k][N];
    for (std::size_t j = k + 1; j < N; ++j) s -= m[k][j] * x[j];
    x[k] = s / m[k][k];
  }
  return x;
}

}  // namespace

TEST(OTFilterDelayPell, EchoesAtTheNoteLengthsOfSize)
{
  struct Case {
    float rate;
    double bpm;
    float size;
    double beats;
  };
  const Case cases[] = {
      {44100.0f, 120.0, 0.5f, 0.5},      // entry 8
      {44100.0f, 120.0, 1.0f, 4.0 / 128}, // 1/32 beat
      {48000.0f, 97.0, 0.3f, 4.0 / 3.0},  // index 5, entry 3
      {96000.0f, 140.0, 0.2f, 4.0 / 1.0},  // index 3, entry 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bpm) + " " + std::to_string(c.size));
    LegacyBench::Options o;
    o.sampleRate = c.rate;
    o.tempo = c.bpm;
    LegacyBench bench(o);
    auto& fx = makeFilterDelay(bench);
    fx.onSRATEChange();  // not a listener: its owner tells it
    bench.setParameter(OTFilterDelayPell::kSize, c.size);
    bench.setParameter(OTFilterDelayPell::kFeedback, 0.0f);
    probe::settle(bench, 64 * 20);
    const int index = static_cast<int>(c.size * 15.0f + 0.5f);
    const float entries[16] = {0.25f, 0.3f, 0.5f, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 128};
    const float D = 4.0f / entries[index] * bench.info().samplesPerBeat;
    if (c.size == 0.5f || c.size == 1.0f) {
      EXPECT_NEAR(D, c.beats * bench.info().samplesPerBeatD, 0.01);
    }
    ASSERT_NEAR(fx.delayCur, D, 0.05f + 3e-6f * D);
    const double d = fx.delayCur;
    const std::vector<float> out = delayedImpulse(bench, fx, static_cast<std::size_t>(d) + 8);
    const auto n = static_cast<std::size_t>(d);
    const double frac = d - static_cast<double>(n);
    EXPECT_NEAR(out[n], 0.5 * (1.0 - frac), 1e-3);
    EXPECT_NEAR(out[n + 1], 0.5 * frac, 1e-3);
    EXPECT_EQ(signals::peak(out, 0, n), 0.0);
  }
}

TEST(OTFilterDelayPell, EveryNoteLengthOfSizeEchoesAtItsPlace)
{
  // "Size" steps through 16 note lengths in notes per whole note: an entry e is 4 / e beats.
  const double notes[16] = {0.25, 0.3, 0.5, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 128};
  for (int index = 0; index < 16; ++index) {
    SCOPED_TRACE(notes[index]);
    LegacyBench bench;  // 120 BPM at 44.1 kHz
    makeFilterDelay(bench);
    bench.setParameter(OTFilterDelayPell::kSize, static_cast<float>(index) / 15.0f);
    bench.setParameter(OTFilterDelayPell::kFeedback, 0.0f);
    bench.setParameter(OTFilterDelayPell::kTone, 1.0f);  // the echo's first sample leaves at 0.8
    probe::settle(bench, 64 * 20);
    const double at = 4.0 / notes[index] * bench.info().samplesPerBeatD;
    const auto out = probe::impulse(bench, static_cast<std::size_t>(at) + 2, 0.5f);
    std::size_t first = 0;
    while (first < out.left.size() && out.left[first] == 0.0f) ++first;
    ASSERT_LT(first, out.left.size());
    // The echo splits over two samples: its first holds 1 - the fraction of its position.
    const double position = static_cast<double>(first) + 1.0 - out.left[first] / (0.8 * 0.5);
    EXPECT_NEAR(position, at, 0.1);
  }
}

TEST(OTFilterDelayPell, EchoPathResponseMatchesTheGridFilterAtTwoCutoffs)
{
  // At 44.1 kHz "Resonance" 0.5 puts the row coordinate at 4 (row 4, weight 1). "Tone" 0.5 gives
  // the column coordinate 1.1 (cell 0, weight 1.1), "Tone" 0.8 gives 4.196 (cell 3, weight 1.196).
  // Row 4 of the tables: F 0, 0.2862, _, 0.7112, 0.8507; Q 1.2154, 1.1452, _, 1.0395, 1.0041.
  struct Case {
    float tone;
    double f, q, m;
  };
  const Case cases[] = {
      {0.5f, 0.2862 * 1.1, 1.2154 * -0.1 + 1.1452 * 1.1, 0.8 * 0.125},
      {0.8f, 0.7112 * -0.196 + 0.8507 * 1.196, 1.0395 * -0.196 + 1.0041 * 1.196, 0.8 * 0.512},
  };
  const double sr = 44100.0, fb = 0.9 * 0.4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    LegacyBench bench;
    auto& fx = makeFilterDelay(bench);
    bench.setParameter(OTFilterDelayPell::kSize, 1.0f);  // 1/32 beat: 689.0625 samples
    bench.setParameter(OTFilterDelayPell::kFeedback, 0.4f);
    bench.setParameter(OTFilterDelayPell::kTone, c.tone);
    bench.setParameter(OTFilterDelayPell::kResonance, 0.5f);
    probe::settle(bench, 64 * 20);
    const double D = fx.delayCur;
    const std::size_t n = 16384;
    const auto out = probe::impulse(bench, n, 1.0f);
    for (double hz : {150.0, 700.0, 2500.0, 6000.0}) {
      const double w = 2.0 * M_PI * hz / sr;
      const cd Z = std::exp(cd(0.0, -w));
      // Linear-interpolated delay; the unfiltered output of the last sample feeds back.
      const double di = std::floor(D), df = D - di;
      const cd delay = std::pow(Z, di) * ((1.0 - df) + df * Z);
      const cd line = delay / (1.0 - fb * Z * delay);
      // band += f high[n-1]; low += f band; high = x - q band - low.
      const cd den = (1.0 - Z) * (1.0 - Z) + c.q * c.f * Z * (1.0 - Z) + c.f * c.f * Z;
      const cd high = (1.0 - Z) * (1.0 - Z) / den;
      const cd low = c.f * c.f * Z / den;
      const double expected = std::abs(line * ((1.0 - c.m) * low + c.m * high));
      cd measured = 0.0;
      for (std::size_t i = 0; i < n; ++i) measured += static_cast<double>(out.left[i]) * std::exp(cd(0.0, -w * i));
      EXPECT_NEAR(std::abs(measured), expected, 0.02 * expected + 1e-3) << hz;
    }
  }
}

TEST(OTFilterDelayPell, SlowTemposReadInsideTheLineAndSizesAreClamped)
{
  LegacyBench bench;
  auto& fx = makeFilterDelay(bench);
  bench.setParameter(OTFilterDelayPell::kSize, 0.0f);  // 16 beats: 940,800 samples at 45 BPM
  bench.setParameter(OTFilterDelayPell::kFeedback, 0.0f);
  bench.setTempo(45.0);
  probe::settle(bench, 64 * 20);
  EXPECT_EQ(fx.delayTarget, 641454.0f);  // two short of the 641,456-sample line
  EXPECT_NEAR(fx.delayCur, fx.delayTarget, 1.0f);  // the read itself is held again
  std::vector<float> l(OTFilterDelayPell::kBaseLength, 0.0f), r = l;
  l[0] = r[0] = 0.5f;
  fx.setdrywet(1.0f);
  fx.setParameter(OTFilterDelayPell::kResonance, 1.0f);
  bench.process(l, r);
  EXPECT_TRUE(signals::allFinite(l));

  bench.setTempo(120.0);
  for (float v : {-3.0f, 2.0f, std::nanf("")}) {
    fx.setParameter(OTFilterDelayPell::kSize, v);
    const float entry = v > 1.0f || std::isnan(v) ? 128.0f : 0.25f;  // a NaN is ignored
    EXPECT_EQ(fx.sizeTarget(), 4.0f / entry * 22050.0f) << v;
  }
}

TEST(OTFilterDelayPell, AnImpulseStillEchoesAfterARateChangeShortensTheLine)
{
  // Over 14.6 s at 96 kHz the write index runs past 641,456, the whole line at 44.1 kHz. After
  // the change to 44.1 kHz the first sample in must still come back at 1/32 beat (689.06 samples).
  LegacyBench::Options o;
  o.sampleRate = 96000.0f;
  LegacyBench bench(o);
  auto& fx = makeFilterDelay(bench);
  fx.onSRATEChange();  // not a listener: its owner tells it
  bench.setParameter(OTFilterDelayPell::kSize, 1.0f);
  bench.setParameter(OTFilterDelayPell::kFeedback, 0.0f);
  bench.setParameter(OTFilterDelayPell::kTone, 1.0f);
  probe::settle(bench, 700000);
  ASSERT_GT(fx.write, 641456u);  // the state this test is about
  bench.setSampleRate(44100.0f);
  const double at = 22050.0 / 32.0;
  const auto out = probe::impulse(bench, static_cast<std::size_t>(at) + 2, 0.5f);
  std::size_t first = 0;
  while (first < out.left.size() && out.left[first] == 0.0f) ++first;
  ASSERT_LT(first, out.left.size()) << "no echo";
  EXPECT_EQ(first, static_cast<std::size_t>(at));  // split over samples 689 and 690
  EXPECT_GT(out.left[first], 0.25);
}

TEST(OTFilterDelayPell, DryWetSelectorTextsAndTheDampingTick)
{
  LegacyBench bench;
  OTEffect* raw = legacy::find("OTFilterDelayPell")->make(bench.info());
  std::vector<float> in = signals::noise(3000, 0.5, 4u), l = in, r = in;
  raw->blockprocess(l.data(), r.data(), static_cast<int>(l.size()));
  EXPECT_EQ(l, in);  // dry until setdrywet, although the mirror holds 1
  delete raw;

  auto& fx = makeFilterDelay(bench, 0.0f);
  l = in;
  r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);

  char text[32];
  fx.getParameterValueString(1, 0.5f, text);
  EXPECT_STREQ(text, "50.00 %");
  fx.getParameterValueString(0, 0.5f, text);
  EXPECT_STREQ(text, "0.5 beats");
  std::vector<std::string> menu{"keep"};
  fx.fillParamMenu(0, menu);
  ASSERT_EQ(menu.size(), 17u);
  EXPECT_EQ(menu[1], "16 beats");
  EXPECT_EQ(menu[16], "0.03125 beats");
  EXPECT_EQ(fx.getNumSteps(0), 16.0f);
  EXPECT_EQ(fx.getNumSteps(1), 0.0f);

  // "Resonance" moves f at once and q at the next control tick.
  const float f0 = fx.f, q0 = fx.q;
  fx.setParameter(OTFilterDelayPell::kResonance, 0.2f);
  EXPECT_NE(fx.f, f0);
  EXPECT_EQ(fx.q, q0);
  fx.internalclock();
  EXPECT_NE(fx.q, q0);
}

TEST(OTFilterDelayPell, EveryPointOfTheDampingGridDampsTheEchoFilter)
{
  // The echo filter is linear: for the delayed signal d its output obeys
  // y[n] = T·y[n-1] - D·y[n-2] + b0·d[n] + b1·d[n-1] + b2·d[n-2], with D = 1 - q·f and
  // T = 2 - q·f - f². Fitting that law to noise heard through a whole-sample delay gives the
  // damping back from the output alone: f² = 1 + D - T, q = (1 - D) / f.
  // Whole coordinates read one grid point at weight 1: column c > 0 and row r are read alone at
  // u = c and v = r. Column 0 carries f = 0 there, so it is heard at "Tone" 0 (u = 0.1 x the rate
  // ratio) beside column 1. At 96 kHz u reaches 10. Rows 9 and 10 lie past "Resonance" 1, where
  // parameter values are held, so no sound ever reads them.
  // The grid in ten-thousandths, rows by "Resonance", columns by "Tone".
  static const int damping[9][11] = {
      {20000, 17182, 14961, 13261, 12009, 11133, 10562, 10228, 10064, 10007, 10000},
      {19149, 16758, 14809, 13264, 12082, 11219, 10631, 10270, 10081, 10011, 10000},
      {17071, 15310, 13835, 12634, 11691, 10987, 10501, 10203, 10055, 10006, 10000},
      {14583, 13413, 12424, 11610, 10968, 10494, 10181, 10014, 9964, 9982, 10000},
      {12154, 11452, 10866, 10395, 10041, 9806, 9691, 9690, 9784, 9920, 10000},
      {9923, 9559, 9278, 9080, 8968, 8948, 9026, 9204, 9473, 9785, 10000},
      {7859, 7730, 7665, 7667, 7741, 7896, 8143, 8494, 8954, 9503, 10000},
      {5893, 5910, 5981, 6112, 6309, 6584, 6956, 7447, 8089, 8920, 10000},
      {3953, 4039, 4169, 4350, 4592, 4911, 5328, 5880, 6631, 7714, 10000},
  };
  const float rate = 96000.0f, ratio = rate / 44100.0f;
  LegacyBench bench(legacy_rates::at(rate, 120.0));
  auto& fx = makeFilterDelay(bench);
  bench.setParameter(OTFilterDelayPell::kSize, 1.0f);  // 1/32 beat: 1500 samples
  bench.setParameter(OTFilterDelayPell::kFeedback, 0.0f);
  const std::size_t delay = 1500, lead = 64 * 40, settle = 256, window = 2048;
  const std::vector<float> x = signals::noise(lead + 99 * (settle + window), 0.5, 8u);
  std::vector<float> y = x, other = x;
  bench.process(y.data(), other.data(), lead);
  ASSERT_EQ(fx.delayCur, static_cast<float>(delay));
  std::size_t at = lead;
  for (int row = 0; row < 9; ++row) {
    for (int col = 0; col < 11; ++col) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(col));
      double want = damping[row][col] * 1e-4;
      float tone = 0.0f;
      if (col == 0) {
        const double u = 0.1 * ratio;
        want = (1.0 - u) * want + u * damping[row][1] * 1e-4;
      } else {
        tone = std::cbrt((static_cast<float>(col) / (10.0f * ratio) - 0.01f) / 0.8f);
      }
      bench.setParameter(OTFilterDelayPell::kTone, tone);
      bench.setParameter(OTFilterDelayPell::kResonance, static_cast<float>(row) / 8.0f);
      bench.process(y.data() + at, other.data() + at, settle + window);  // q follows at the next tick
      std::vector<std::array<double, 5>> rows;
      std::vector<double> now;
      for (std::size_t n = at + settle; n < at + settle + window; ++n) {
        rows.push_back({y[n - 1], y[n - 2], x[n - delay], x[n - delay - 1], x[n - delay - 2]});
        now.push_back(y[n]);
      }
      const std::array<double, 5> law = leastSquares(rows, now);
      const double D = -law[1], f = std::sqrt(1.0 + D - law[0]);
      EXPECT_NEAR((1.0 - D) / f, want, 1e-5);
      at += settle + window;
    }
  }
}
