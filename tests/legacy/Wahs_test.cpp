// The envelope wahs: silence before a mix, the left input on both outputs, their dry/wet laws,
// the responses with the envelope held (all-pass notches of the phase wah, corner and resonance
// of the auto-wah's oversampled ladder) against responses designed in the test, the
// ladder's resonance against its design numbers, the peak detector's 51 ms fall, and the
// envelope's timing on tone bursts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "OTLib/legacy/OTWahs.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

namespace {
using cd = std::complex<double>;
using legacy_rates::kRate;

// Runs the engine without control ticks: the coefficients of the last tick stay, whatever the
// envelope does meanwhile.
void runHeld(OTEffect& fx, std::vector<float>& l, std::vector<float>& r)
{
  for (std::size_t pos = 0; pos < l.size(); pos += 64) {
    const int n = static_cast<int>(std::min<std::size_t>(64, l.size() - pos));
    fx.blockprocess(l.data() + pos, r.data() + pos, n);
  }
}

// The engine at mix 1 with one parameter set and the envelope's modulation put in for one
// control tick, whose coefficients runHeld then keeps.
template <typename Wah>
Wah& heldWah(LegacyBench& bench, const char* name, unsigned int index, float value, float modulation)
{
  auto& fx = static_cast<Wah&>(bench.create(*legacy::find(name), 1.0f));
  fx.setParameter(index, value);
  fx.env.modulation = modulation;
  fx.clock();
  return fx;
}

// Gain on a sine of the given amplitude with the coefficients held, over the last quarter of
// 16384 samples.
double heldGain(OTEffect& fx, double hz, double amplitude)
{
  const std::size_t n = 16384, tail = 4096;
  const std::vector<float> in = signals::sine(hz, kRate, n, amplitude);
  std::vector<float> l = in, r = in;
  runHeld(fx, l, r);
  return signals::goertzel(l, hz, kRate, n - tail, tail) / signals::goertzel(in, hz, kRate, n - tail, tail);
}

// Four all-pass stages tuned to the sweep note around a feedback path of 0.7071 times the
// previous output, high-passed at the 160 Hz one-pole and low-passed at the 4500 Hz one-pole,
// mixed with the dry input at the quarter-sine law's 0.7071 each (mix 1). The note's frequency
// is read linearly between whole notes; the all-pass coefficient comes from the three-term tan
// series.
double phaseWahResponse(double note, double hz)
{
  auto noteHz = [](double n) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0); };
  const double whole = std::floor(note);
  const double f = std::clamp(noteHz(whole) + (note - whole) * (noteHz(whole + 1.0) - noteHz(whole)), 1.0, kRate / 2.0);
  const double w = f * M_PI / kRate, t = w + w * w * w * (0.333333 + 0.133333 * w * w);
  const double a = (t - 1.0) / (t + 1.0);
  auto onePole = [](double corner) {
    const double b = 2.0 - std::cos(2.0 * M_PI * corner / kRate);
    return b - std::sqrt(b * b - 1.0);
  };
  const double k1 = onePole(160.0), k2 = onePole(4500.0);
  const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * hz / kRate));  // z^-1
  const cd stages = std::pow((a + z1) / (1.0 + a * z1), 4);
  const cd hp = k1 * (1.0 - z1) / (1.0 - k1 * z1);
  const cd lp = (1.0 - k2) / (1.0 - k2 * z1);
  const cd loop = 0.7071068 * z1 * hp * lp;
  return std::abs(0.7071068 + 0.7071068 * stages / (1.0 - stages * loop));
}

// The auto-wah's filter with its saturation taken as its small-signal slope, as a linear
// system over one input sample: state {p1, p2, p3, s1, s2, s3, s4, prevA, prevB}.
struct Ladder {
  static constexpr int N = 9;
  double g, h, k, gain, c;

  double step(std::array<double, N>& s, double x) const
  {
    auto& [p1, p2, p3, s1, s2, s3, s4, prevA, prevB] = s;
    const double p0 = gain * x - 0.52 * p1;
    auto half = [&](double u, double& prev) {
      s3 = s3 + g * (s2 - s3);
      s4 = s4 + h * (c * s3 - c * s4);
      const double fb = k * (s4 + prev);
      prev = s4;
      s1 = s1 + g * (u - fb - s1);
      s2 = s2 + g * (s1 - s2);
    };
    half(p2, prevA);
    const double s3A = s3;
    half(0.5625 * (p1 + p2) - 0.0625 * (p0 + p3), prevB);
    p3 = p2;
    p2 = p1;
    p1 = p0;
    return 6.0 * (s2 - s3A);
  }

  // |H| at hz: y(n) = C s(n-1) + D x(n), s(n) = A s(n-1) + B x(n).
  double response(double hz) const
  {
    double A[N][N], B[N], C[N], D = 0.0;
    for (int j = 0; j <= N; ++j) {
      std::array<double, N> s{};
      if (j < N) s[static_cast<std::size_t>(j)] = 1.0;
      const double y = step(s, j < N ? 0.0 : 1.0);
      for (int i = 0; i < N; ++i) (j < N ? A[i][j] : B[i]) = s[static_cast<std::size_t>(i)];
      (j < N ? C[j] : D) = y;
    }
    // Solve (I - A z^-1) v = B, then H = D + z^-1 C v.
    const cd z1 = std::exp(cd(0.0, -2.0 * M_PI * hz / kRate));
    cd M[N][N + 1];
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) M[i][j] = (i == j ? 1.0 : 0.0) - A[i][j] * z1;
      M[i][N] = B[i];
    }
    for (int col = 0; col < N; ++col) {
      int pivot = col;
      for (int i = col + 1; i < N; ++i)
        if (std::abs(M[i][col]) > std::abs(M[pivot][col])) pivot = i;
      for (int j = 0; j <= N; ++j) std::swap(M[col][j], M[pivot][j]);
      for (int i = 0; i < N; ++i) {
        if (i == col) continue;
        const cd f = M[i][col] / M[col][col];
        for (int j = col; j <= N; ++j) M[i][j] -= f * M[col][j];
      }
    }
    cd hv = D;
    for (int i = 0; i < N; ++i) hv += z1 * C[i] * M[i][N] / M[i][i];
    return std::abs(hv);
  }
};


// The engine's own copy of the frequency grid (or the damping grid).
const otcurve::GridPoint* ownGrid(OTEffect& fx, bool frequency)
{
  if (std::string(fx.name) == "OTAutoWah") {
    auto& w = static_cast<OTAutoWah&>(fx);
    return frequency ? w.freqGrid : w.dampGrid;
  }
  auto& w = static_cast<OTPhaseWah&>(fx);
  return frequency ? w.freqGrid : w.dampGrid;
}

}  // namespace

static Ladder designedLadder(double base, double m);

// Level of a tone in the output over 5 ms windows, relative to the input's level of that tone.
static std::vector<double> windowLevels(const std::vector<float>& out, double hz, double amplitude)
{
  const std::size_t w = 221;
  std::vector<double> levels;
  for (std::size_t pos = 0; pos + w <= out.size(); pos += w)
    levels.push_back(signals::toDb(signals::goertzel(out, hz, kRate, pos, w) / (amplitude * w / 2.0)));
  return levels;
}

TEST(Wahs, SilentUntilAMixThenTheLeftInputOnBothOutputs)
{
  const std::vector<float> inL = signals::noise(4096, 0.5, 1u), inR = signals::noise(4096, 0.5, 2u);
  struct Case {
    const char* name;
    float dryAtOne, wetAtOne;
  } cases[] = {{"OTPhaseWah", 0.7071068f, 0.7071068f}, {"OTAutoWah", 0.0f, 1.0f}};
  for (const Case& c : cases) {
    {  // no setdrywet: zero gains
      LegacyBench bench;
      OTEffect* fx = legacy::find(c.name)->make(bench.info());
      std::vector<float> l = inL, r = inR;
      for (std::size_t pos = 0; pos < l.size(); pos += 64) {
        fx->clock();
        fx->blockprocess(l.data() + pos, r.data() + pos, 64);
      }
      EXPECT_EQ(signals::peak(l), 0.0) << c.name;
      EXPECT_EQ(signals::peak(r), 0.0) << c.name;
      delete fx;
    }
    for (float mix : {0.0f, 1.0f}) {
      std::vector<std::vector<float>> outs;
      for (const std::vector<float>* right : {&inR, &inL}) {
        LegacyBench bench;
        bench.create(*legacy::find(c.name), mix);
        std::vector<float> l = inL, r = *right;
        bench.process(l, r);
        EXPECT_EQ(l, r) << c.name << " at mix " << mix;
        if (mix == 0.0f) {
          EXPECT_EQ(l, inL) << c.name;
        }
        outs.push_back(l);
      }
      EXPECT_EQ(outs[0], outs[1]) << c.name << ": the right input reaches no output";
    }
  }
  // At mix 1 a constant input: the phase wah passes it through its all-passes beside the dry
  // path (0.7071 each, the feedback high-passed away); the auto-wah's band rejects it.
  for (const Case& c : cases) {
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(c.name), 1.0f);
    const bool auto_ = std::string(c.name) == "OTAutoWah";
    EXPECT_FLOAT_EQ(auto_ ? static_cast<OTAutoWah&>(fx).dry : static_cast<OTPhaseWah&>(fx).dry, c.dryAtOne);
    EXPECT_FLOAT_EQ(auto_ ? static_cast<OTAutoWah&>(fx).wet : static_cast<OTPhaseWah&>(fx).wet, c.wetAtOne);
    std::vector<float> l(44100, 0.25f), r = l;
    bench.process(l, r);
    EXPECT_NEAR(l.back(), auto_ ? 0.0f : 0.7071068f * 0.5f, 1e-3f) << c.name;
  }
}

TEST(OTPhaseWah, NotchesWithTheEnvelopeHeldMatchTheAllPassChain)
{
  struct Case {
    float color, modulation, note;
  } cases[] = {{0.0f, 0.0f, 46.0f}, {1.0f, 0.0f, 82.0f}, {0.5f, 0.05f, 64.0f + 3.2359365f * 36.0f * 0.05f}};
  for (const Case& c : cases) {
    LegacyBench bench;
    auto& fx = heldWah<OTPhaseWah>(bench, "OTPhaseWah", OTPhaseWah::kColor, c.color, c.modulation);
    EXPECT_NEAR(fx.note, c.note, 0.01f);
    double notchHz = 0.0, deepest = 1e9;
    for (double hz = 30.0; hz < 15000.0; hz *= 1.002)
      if (phaseWahResponse(c.note, hz) < deepest) {
        deepest = phaseWahResponse(c.note, hz);
        notchHz = hz;
      }
    EXPECT_LT(signals::toDb(deepest), -10.0) << c.note;
    for (double f : {0.5, 0.9, 1.0, 1.1, 2.0}) {
      const double hz = std::max(150.0, f * notchHz);
      EXPECT_NEAR(signals::toDb(heldGain(fx, hz, 0.1)), signals::toDb(phaseWahResponse(c.note, hz)), 0.5)
          << "note " << c.note << " at " << hz;
    }
  }
}

TEST(OTAutoWah, LadderCornerAndResonanceWithTheEnvelopeHeld)
{
  struct Case {
    float base, modulation, cutoff;
  } cases[] = {{0.0f, 0.0f, 350.0f}, {0.22f, 0.0f, 537.0f}, {1.0f, 0.0f, 1200.0f}, {0.22f, 1.0f, 2700.0f}};
  for (const Case& c : cases) {
    LegacyBench bench;
    auto& fx = heldWah<OTAutoWah>(bench, "OTAutoWah", OTAutoWah::kBase, c.base, c.modulation);
    ASSERT_NEAR(fx.cutoff, c.cutoff, 0.5f);
    const Ladder model = designedLadder(c.base, c.modulation);
    double peakHz = 0.0, peak = -1e9;
    for (double hz = 0.7 * c.cutoff; hz < 1.4 * c.cutoff; hz *= 1.01) {
      const double gain = signals::toDb(heldGain(fx, hz, 0.01));
      if (gain > peak) {
        peak = gain;
        peakHz = hz;
      }
    }
    // The resonance sits near the corner (a little below it as the corner rises) and stands well
    // above the pass band below it.
    EXPECT_NEAR(peakHz, c.cutoff, 0.15 * c.cutoff) << c.cutoff;
    EXPECT_GT(peak, 6.0) << c.cutoff;
    EXPECT_GT(peak - signals::toDb(heldGain(fx, c.cutoff / 4.0, 0.01)), 15.0) << c.cutoff;
    for (double f : {0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0}) {
      const double hz = f * c.cutoff;
      EXPECT_NEAR(signals::toDb(heldGain(fx, hz, 0.01)), signals::toDb(model.response(hz)), 0.5)
          << c.cutoff << " at " << hz;
    }
  }
}

// The ladder's coefficients for a base value and a clamped modulation m at 44.1 kHz, worked out
// from the filter's own design numbers: the stage coefficient's exponential has the base
// 2.7812819, not e.
static Ladder designedLadder(double base, double m)
{
  const double baseHz = 850.0 * base + 350.0;
  const double span = 20.0 * std::log10(2700.0 / baseHz + 1e-8) / 6.0206;
  const double cutoff = std::min(baseHz * std::pow(2.0, span * m), 0.4 * kRate);
  const double w = cutoff * 0.5 / kRate, p = w / 2.0;
  const double tune = -0.3245 * w + 0.9988 + (0.9365 * w + 0.4955) * p * p;
  const double reso = 0.92045 * w - 3.9346 * p * p + 0.9968;
  const double g = 1.0 - std::pow(2.7812819, -2.0 * M_PI * w * tune);
  return {g, 1.22 * g, 2.0 * reso * std::clamp(1.0 - std::pow(2.0, m - 2.0), 0.0, 1.0), reso / 2.0 + 0.18, 0.8196721};
}

// Where gain(hz) is largest between lo and hi: a scan in steps of 1 %, then golden sections
// around the best step down to 0.005 % of the frequency.
template <typename Gain>
static double peakFrequency(Gain gain, double lo, double hi)
{
  double best = lo, top = -1e300;
  for (double hz = lo; hz <= hi; hz *= 1.01) {
    const double v = gain(hz);
    if (v > top) {
      top = v;
      best = hz;
    }
  }
  double a = best / 1.01, b = best * 1.01;
  const double r = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = b - r * (b - a), d = a + r * (b - a), gc = gain(c), gd = gain(d);
  while (b - a > 5e-5 * best) {
    if (gc > gd) {
      b = d;
      d = c;
      gd = gc;
      c = b - r * (b - a);
      gc = gain(c);
    } else {
      a = c;
      c = d;
      gc = gd;
      d = a + r * (b - a);
      gd = gain(d);
    }
  }
  return (a + b) / 2.0;
}

TEST(OTAutoWah, LadderResonanceSitsWhereItsDesignPutsIt)
{
  // The closed filter at three bases, and the default base fully open (a modulation of 1 at
  // the default depth clamps to 1).
  struct Case {
    float base, m;
  } cases[] = {{0.0f, 0.0f}, {0.22f, 0.0f}, {1.0f, 0.0f}, {0.22f, 1.0f}};
  for (const Case& c : cases) {
    LegacyBench bench;
    auto& fx = heldWah<OTAutoWah>(bench, "OTAutoWah", OTAutoWah::kBase, c.base, c.m);
    const Ladder design = designedLadder(c.base, c.m);
    const double expected = peakFrequency([&](double hz) { return design.response(hz); }, 200.0, 4000.0);
    const double measured =
        peakFrequency([&](double hz) { return heldGain(fx, hz, 0.01); }, 0.8 * expected, 1.2 * expected);
    EXPECT_NEAR(measured, expected, 0.005 * expected) << "base " << c.base << ", m " << c.m;
  }
}

// The level of a quiet sine, measured over whole cycles, against the ladder its design numbers
// give with the pre-emphasis p(n) = gain x(n) - 0.52 p(n-1) in front: a few hundredths of a
// decibel separate them, where the pre-emphasis's pole moved by 0.01 shifts the level by 0.06.
TEST(OTAutoWah, QuietSineLevelsFollowThePreEmphasisedDesignToHundredthsOfADecibel)
{
  for (const float m : {0.0f, 1.0f}) {
    LegacyBench bench;
    auto& fx = heldWah<OTAutoWah>(bench, "OTAutoWah", OTAutoWah::kBase, 0.22f, m);
    const Ladder design = designedLadder(0.22, m);
    for (const double hz : {100.0, 270.0, 540.0, 1080.0, 2700.0, 6000.0}) {
      const std::size_t n = 22050, tail = 4410;  // 0.1 s: whole cycles of each tone
      const std::vector<float> in = signals::sine(hz, kRate, n, 1e-3);
      std::vector<float> l = in, r = in;
      runHeld(fx, l, r);
      const double gain = signals::goertzel(l, hz, kRate, n - tail, tail) / 1e-3;
      EXPECT_NEAR(signals::toDb(gain), signals::toDb(design.response(hz)), 0.02) << "m " << m << " at " << hz;
    }
  }
}

TEST(OTAutoWah, AToneBurstOpensTheFilterAtTheAttacksPace)
{
  // 100 ms of silence, 500 ms of a 2 kHz tone, 100 ms of silence.
  const double hz = 2000.0;
  std::vector<float> in(30870, 0.0f);
  for (std::size_t i = 4410; i < 4410 + 22050; ++i)
    in[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(i - 4410) / kRate));
  struct Case {
    float attack;
    double openWithinMs, notBeforeMs;  // the level comes within 3 dB of the open level
  } cases[] = {{0.0f, 40.0, 0.0}, {0.4899f, 120.0, 30.0}, {1.0f, -1.0, 0.0}};
  double openLevel = 0.0;
  for (const Case& c : cases) {
    LegacyBench bench;
    auto& fx = static_cast<OTAutoWah&>(bench.create(*legacy::find("OTAutoWah"), 1.0f));
    fx.setParameter(OTAutoWah::kAttack, c.attack);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    const std::vector<double> level = windowLevels(l, hz, 0.5);
    const std::size_t onset = 20;  // window of the tone's start
    if (c.attack == 0.0f) {
      openLevel = *std::max_element(level.begin() + onset, level.begin() + onset + 60);
      // A held note lets the filter close again: the DC remover keeps only the envelope's rise.
      EXPECT_LT(level[onset + 95], openLevel - 10.0);
    }
    std::size_t opened = level.size();
    for (std::size_t k = onset; k < onset + 100; ++k)
      if (level[k] > openLevel - 3.0) {
        opened = k;
        break;
      }
    if (c.openWithinMs < 0.0) {  // the slowest smoothing barely moves the filter
      EXPECT_EQ(opened, level.size());
      EXPECT_LT(*std::max_element(level.begin() + onset, level.end()), openLevel - 10.0);
      continue;
    }
    ASSERT_LT(opened, level.size()) << c.attack;
    const double ms = 5.0 * static_cast<double>(opened - onset);
    EXPECT_LE(ms, c.openWithinMs) << c.attack;
    EXPECT_GE(ms, c.notBeforeMs) << c.attack;
    // Closed, before the tone: the 537 Hz corner leaves 2 kHz far down.
    EXPECT_LT(level[onset + 1], openLevel - 6.0) << c.attack;
  }
}

// A probe tone that never rises above zero, which passes the filter without lifting the peak
// detector, with a peak of 0.8 at sample `first` and one of `second` times that `gap` samples
// later.
static std::vector<float> probedPeaks(std::size_t n, std::size_t first, std::size_t gap, float second)
{
  std::vector<float> in(n);
  for (std::size_t i = 0; i < n; ++i)
    in[i] = static_cast<float>(-0.02 * (1.0 - std::cos(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate)));
  in[first] = 0.8f;
  if (second > 0.0f) in[first + gap] = 0.8f * second;
  return in;
}

static std::vector<float> wahOutput(const char* name, const std::vector<float>& in)
{
  LegacyBench bench;
  bench.create(*legacy::find(name), 1.0f);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  return l;
}

TEST(Wahs, APeakHoldsTheDetectorForFiftyOneMilliseconds)
{
  // The detector falls from a peak to zero in a straight line over 51 ms, so a second peak of a
  // given share of the first lifts it only once the line has fallen below it, 51 ms * (1 - share)
  // later. A second peak that lifts it sets a longer fall and opens the filter further; one that
  // does not leaves the filter's movement, and so the probe's output once the peaks have rung
  // out, as it was.
  const std::size_t first = 4410, latest = 2400, from = first + latest + 1764, n = from + 8820;
  for (const char* name : {"OTPhaseWah", "OTAutoWah"}) {
    const std::vector<float> alone = wahOutput(name, probedPeaks(n, first, 0, 0.0f));
    const double level = signals::peak(alone, from);
    for (const float second : {0.5f, 0.2f}) {  // shares of the first peak
      auto moves = [&](std::size_t gap) {
        const std::vector<float> out = wahOutput(name, probedPeaks(n, first, gap, second));
        double d = 0.0;
        for (std::size_t i = from; i < n; ++i) d = std::max(d, std::fabs(static_cast<double>(out[i]) - alone[i]));
        return d > 1e-3 * level;
      };
      std::size_t still = 1, lifts = latest;
      ASSERT_FALSE(moves(still)) << name;
      ASSERT_TRUE(moves(lifts)) << name;
      while (lifts - still > 1) {
        const std::size_t mid = (still + lifts) / 2;
        (moves(mid) ? lifts : still) = mid;
      }
      EXPECT_NEAR(static_cast<double>(lifts) / 44.1, 51.0 * (1.0 - second), 0.1) << name << ", second peak " << second;
    }
  }
}

TEST(OTPhaseWah, ToneBurstRaisesTheSweepNoteAndSilenceReturnsIt)
{
  LegacyBench bench;
  auto& fx = static_cast<OTPhaseWah&>(bench.create(*legacy::find("OTPhaseWah"), 1.0f));
  fx.setParameter(OTPhaseWah::kAttack, 0.0f);
  std::vector<float> l(4410, 0.0f), r = l;
  bench.process(l, r);
  EXPECT_EQ(fx.note, 82.0f);  // silence: the base note of color 1
  // A probe at the notch of the base note, then a loud low tone under it: the notch moves up
  // and lets the probe through.
  double notchHz = 0.0, deepest = 1e9;
  for (double hz = 200.0; hz < 8000.0; hz *= 1.002)
    if (phaseWahResponse(82.0, hz) < deepest) {
      deepest = phaseWahResponse(82.0, hz);
      notchHz = hz;
    }
  std::vector<float> in = signals::sine(notchHz, kRate, 13230, 0.05);
  for (std::size_t i = 4410; i < in.size(); ++i)
    in[i] += static_cast<float>(0.5 * std::sin(2.0 * M_PI * 110.0 * static_cast<double>(i) / kRate));
  l = in;
  r = in;
  bench.process(l, r);
  const std::vector<double> level = windowLevels(l, notchHz, 0.05);
  const double before = level[15], during = *std::max_element(level.begin() + 20, level.begin() + 40);
  EXPECT_GT(during, before + 10.0);
  EXPECT_GT(fx.note, 84.0f);
}

// The shared envelope written out from its rules in double precision: peak detector falling
// over 51 ms, the two-pole smoothing whose coefficients come from rows 0 and 1 of the two grids
// at the attack's column, the 30 pi / sr DC remover lagging two samples, and the booster falling
// over 180 ms, restarting at half the signal in the phase wah and at the whole in the auto-wah.
struct EnvelopeModel {
  double peakFall, boostFall, gain, dc, phi, q;
  bool half;
  double level = 0, fall = 0, prev = 0, band = 0, low = 0, high = 0, sa = 0, sb = 0, y = 0, boost = 0, boostStep = 0;
  double modulation = 0;

  EnvelopeModel(double rate, double attack, bool phaseWah)
      : peakFall(1.0 / (51.0 * rate / 1000.0)), boostFall(1.0 / (180.0 * rate / 1000.0)),
        gain(phaseWah ? 0.490196 : 0.499002), dc(30.0 * M_PI / rate), half(phaseWah)
  {
    const double w0 = phaseWah ? 0.9 : 0.99, w1 = 1.0 - w0;
    const double f = 20.0 / rate / std::pow(10.0, 1.3 * attack - 1.3);  // column 0, fraction f
    phi = w0 * f * 0.06628 + w1 * f * 0.12644;
    q = w0 * ((1 - f) * 3.72695 + f * 3.50913) + w1 * ((1 - f) * 1.58194 + f * 1.50450);
  }
  void step(double x)
  {
    level = std::max(level - fall, 0.0);
    if (level < x) {
      level = x;
      fall = x * peakFall;
    }
    const double u = (level + prev) * gain;
    prev = level;
    band += phi * high;
    low += phi * band;
    high = u - q * band - low;
    const double t = dc * y + sa;
    sa = sb;
    sb = t;
    y = low - sa;
    boost = std::max(boost - boostStep, 0.0);
    if (y > boost) {
      boost = half ? y / 2.0 : y;
      boostStep = y * boostFall;
    }
    modulation = half ? boost + y : boost / 2.0 + y;
  }
};

// Two tone bursts and the silences after them move the phase wah's sweep note and the auto-wah's
// corner tick by tick as the envelope written out above does; the booster's hold shows in the
// tails.
TEST(Wahs, TheSweepFollowsTheEnvelopeOfTwoToneBurstsTickByTick)
{
  std::vector<float> in(552 * 64, 0.0f);  // 0.8 s in whole ticks
  for (std::size_t i = 4410; i < 11025; ++i) in[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 220.0 * i / kRate));
  for (std::size_t i = 15435; i < 19845; ++i) in[i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 330.0 * i / kRate));
  for (const bool phaseWah : {true, false}) {
    SCOPED_TRACE(phaseWah ? "OTPhaseWah" : "OTAutoWah");
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(phaseWah ? "OTPhaseWah" : "OTAutoWah"), 1.0f);
    const float attack = 0.3f, depth = 0.5f;
    fx.setParameter(0, attack);
    fx.setParameter(1, 0.0f);  // color 0: base note 46; base 0: 350 Hz
    fx.setParameter(2, depth);
    EnvelopeModel model(kRate, attack, phaseWah);
    const double gd = std::pow(10.0, 2.7 * depth - 0.3);
    std::vector<float> l = in, r = in;
    double largest = 0.0;
    for (std::size_t pos = 0; pos < l.size(); pos += 64) {
      fx.clock();
      if (phaseWah) {
        const double note = std::clamp(gd * 36.0 * model.modulation + 46.0, 4.0, 127.0);
        ASSERT_NEAR(static_cast<OTPhaseWah&>(fx).note, note, 0.02) << pos;
        largest = std::max(largest, note - 46.0);
      } else {
        const double m = std::clamp(gd * model.modulation, 0.0, 1.0);
        const double cutoff = 350.0 * std::pow(2.0, std::log2(2700.0 / 350.0) * m);
        ASSERT_NEAR(static_cast<OTAutoWah&>(fx).cutoff, cutoff, 0.001 * cutoff) << pos;
        largest = std::max(largest, m);
      }
      fx.blockprocess(l.data() + pos, r.data() + pos, 64);
      for (std::size_t i = pos; i < pos + 64; ++i) model.step(in[i]);
    }
    EXPECT_GT(largest, phaseWah ? 10.0 : 0.3);  // the bursts move the sweep well away from its rest
  }
}

TEST(Wahs, InputsThatNeverRiseAboveZeroLeaveTheEnvelopeAtRest)
{
  std::vector<float> in = signals::sine(300.0, kRate, 8820, 0.8);
  for (float& x : in) x = -std::fabs(x);
  for (const char* name : {"OTPhaseWah", "OTAutoWah"}) {
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(name), 1.0f);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    if (std::string(name) == "OTAutoWah") {
      EXPECT_EQ(static_cast<OTAutoWah&>(fx).env.modulation, 0.0f);
      EXPECT_EQ(static_cast<OTAutoWah&>(fx).cutoff, 537.0f);
    } else {
      EXPECT_EQ(static_cast<OTPhaseWah&>(fx).env.modulation, 0.0f);
      EXPECT_EQ(static_cast<OTPhaseWah&>(fx).note, 82.0f);
    }
  }
}

TEST(OTAutoWah, FullDepthOpensToItsTopAndLoudInputStaysFinite)
{
  LegacyBench bench;
  auto& fx = static_cast<OTAutoWah&>(bench.create(*legacy::find("OTAutoWah"), 1.0f));
  fx.setParameter(OTAutoWah::kDepth, 1.0f);
  fx.setParameter(OTAutoWah::kAttack, 0.0f);
  EXPECT_NEAR(fx.depthGain, 251.19f, 0.05f);
  // A loud square wave drives every stage far into saturation, where the exponential of the
  // plain tanh quotient would overflow.
  std::vector<float> l(8820), r;
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = (i / 50) % 2 ? 200.0f : -200.0f;
  r = l;
  float top = 0.0f;
  for (std::size_t pos = 0; pos < l.size(); pos += 64) {
    bench.process(l.data() + pos, r.data() + pos, std::min<std::size_t>(64, l.size() - pos));
    top = std::max(top, fx.cutoff);
  }
  EXPECT_FLOAT_EQ(top, 2700.0f);
  EXPECT_TRUE(signals::allFinite(l));
  EXPECT_LT(signals::peak(l), 1e4);
  EXPECT_FLOAT_EQ(fx.saturate(-200.0f), -1.0f);
  EXPECT_FLOAT_EQ(fx.saturate(0.5f), std::tanh(0.8196721f * 0.5f));
  EXPECT_FLOAT_EQ(fx.saturate(-0.5f), -std::tanh(0.8196721f * 0.5f));
}

TEST(Wahs, NamesDefaultsTextsAndTheirOwnGrids)
{
  struct Case {
    const char* name;
    const char* params[3];
    float defaults[3];
    bool listener;
  } cases[] = {{"OTPhaseWah", {"attack", "color", "depth"}, {0.1299f, 1.0f, 0.3f}, false},
               {"OTAutoWah", {"attack", "base", "depth"}, {0.4899f, 0.22f, 0.7899f}, true}};
  // Rows 0 and 1 of the frequency and damping grids, the only rows the wahs weigh.
  const float f0[11] = {0, 0.06628f, 0.12543f, 0.17898f, 0.22806f, 0.27351f, 0.31597f, 0.35594f, 0.39381f, 0.42993f, 0.46457f};
  const float f1[11] = {0, 0.12644f, 0.24129f, 0.34661f, 0.44406f, 0.53503f, 0.62067f, 0.70198f, 0.77979f, 0.85484f, 0.92778f};
  const float q0[11] = {3.72695f, 3.50913f, 3.31597f, 3.14797f, 2.99968f, 2.86713f, 2.74736f, 2.63811f, 2.53763f, 2.44451f, 2.35764f};
  const float q1[11] = {1.58194f, 1.50450f, 1.42924f, 1.35850f, 1.29157f, 1.22780f, 1.16659f, 1.10743f, 1.04983f, 0.99336f, 0.93758f};
  for (const Case& c : cases) {
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(c.name), 0.5f);
    EXPECT_STREQ(fx.name, c.name);
    EXPECT_TRUE(fx.needsClock());
    EXPECT_EQ(bench.listeners().isInside(&fx), c.listener) << c.name;
    for (unsigned int i = 0; i < 3; ++i) {
      EXPECT_STREQ(fx.paramnames[i], c.params[i]);
      EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), c.defaults[i]);
      EXPECT_EQ(fx.values[i], c.defaults[i]);
      char text[32] = "kept";
      fx.getParameterValueString(i, 0.3f, text);
      EXPECT_STREQ(text, "todo");
    }
    const auto* freq = ownGrid(fx, true);
    const auto* damp = ownGrid(fx, false);
    for (int k = 0; k < 11; ++k) {
      EXPECT_FLOAT_EQ(freq[k].value, f0[k]) << k;
      EXPECT_FLOAT_EQ(freq[11 + k].value, f1[k]) << k;
      EXPECT_FLOAT_EQ(damp[k].value, q0[k]) << k;
      EXPECT_FLOAT_EQ(damp[11 + k].value, q1[k]) << k;
    }
  }
}

TEST(OTAutoWah, ARateChangeKeepsTheSmoothingUntilAttackIsSetAgain)
{
  LegacyBench bench;
  auto& fx = static_cast<OTAutoWah&>(bench.create(*legacy::find("OTAutoWah"), 1.0f));
  const float phi = fx.env.phi, q = fx.env.q;
  bench.setSampleRate(96000.0f);  // through the listener list
  EXPECT_FLOAT_EQ(fx.cutoffCap, 38400.0f);
  EXPECT_FLOAT_EQ(fx.env.columnScale, 20.0f / 96000.0f);
  EXPECT_EQ(fx.env.phi, phi);
  EXPECT_EQ(fx.env.q, q);
  bench.setParameter(OTAutoWah::kAttack, fx.values[OTAutoWah::kAttack]);
  EXPECT_LT(fx.env.phi, phi);  // the same attack is a lower column at the higher rate
  // The closed filter keeps its corner in hertz at the new rate.
  fx.env.modulation = 0.0f;
  fx.clock();
  EXPECT_FLOAT_EQ(fx.cutoff, 537.0f);
}
