// The Vowel Filter's formants measured on impulse responses: peaks at the vowel table's
// frequencies, the morph between two vowels and its 24 ms glide, the stored "Comp" quirk, and
// the formants following a sample-rate change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/VowelFilter.h"
#include "support/EngineBench.h"
#include "support/FilterGrids.h"
#include "support/Signals.h"

namespace {

using VF = OTVowelFilter;

float vowelValue(int vowel) { return static_cast<float>(vowel) / 8.0f; }

class VowelFilterTest : public ::testing::Test {
 protected:
  void make(float rate = 44100.0f) {
    bench = std::make_unique<EngineBench>(rate, 120.0);
    ASSERT_TRUE(bench->create(FX_VOWEL_FILTER));
    engine = static_cast<VF*>(bench->effect());
  }

  // Sets the vowels and mix, switches on and lets the morph arrive.
  void settle(int structure, int vowelA, int vowelB, float mix, float resonance) {
    engine->setAttribute(0, structure);
    bench->setParameter(VF::kVowelA, vowelValue(vowelA));
    bench->setParameter(VF::kVowelB, vowelValue(vowelB));
    bench->setParameter(VF::kVowelMix, mix);
    bench->setParameter(VF::kResonance, resonance);
    bench->switchOn();
    std::vector<float> l(4410, 0.0f), r = l;
    bench->process(l, r);
  }

  // Left channel's impulse response.
  std::vector<float> impulseResponse(size_t n) {
    std::vector<float> l = signals::impulse(n, 0, 0.1f), r = l;
    bench->process(l, r);
    return l;
  }

  // Frequency between lo and hi Hz (on a grid of step Hz) where the impulse response is strongest.
  static double peakBetween(const std::vector<float>& ir, double rate, double lo, double hi, double step = 2.0) {
    double best = lo, bestMag = -1.0;
    for (double f = lo; f <= hi; f += step) {
      const double m = signals::goertzel(ir, f, rate);
      if (m > bestMag) bestMag = m, best = f;
    }
    return best;
  }

  std::unique_ptr<EngineBench> bench;
  VF* engine = nullptr;
};

// The vowels in menu order, formant 1 and formant 2 in Hz. The columns are the morph's two
// paths, so from "OE" on formant 1 is the higher one.
const double kVowelFormants[VF::kNumVowels][2] = {{320, 800},  {500, 1000}, {700, 1150},
                                                  {1000, 1400}, {1500, 500}, {1650, 320},
                                                  {1800, 700},  {2300, 500}, {3200, 320}};

TEST_F(VowelFilterTest, FormantPeaksSitAtTheVowelTable) {
  make();
  // At full resonance the two-pole resonators ring at their formants to within about 0.1 %.
  // Half way from "U" each formant sits at the mean of its own column, which holds the order
  // within each pair.
  for (int vowel = 0; vowel < VF::kNumVowels; ++vowel) {
    for (const float mix : {0.0f, 0.5f}) {
      SCOPED_TRACE(std::string(VF::kVowelNames[vowel]) + " mix " + std::to_string(mix));
      settle(1, vowel, 0, mix, 1.0f);
      const std::vector<float> ir = impulseResponse(16384);
      for (int f = 0; f < 2; ++f) {
        const double hz = kVowelFormants[vowel][f] + (kVowelFormants[0][f] - kVowelFormants[vowel][f]) * mix;
        EXPECT_NEAR(peakBetween(ir, 44100.0, hz * 0.95, hz * 1.05, hz * 5e-4), hz, hz * 0.005) << "formant " << f + 1;
      }
    }
  }
}

// An independent model of the three filter structures on one channel: the resonance shaped by
// the power 0.84, the state-variable filters' coefficients read bilinearly from the tuned grids
// (rows limited to 9.6 for "Highpass" and 8.0 for "Bandpass"), the two-pole resonators for
// "Lowpass", and the two formants summed at 0.7.
std::vector<double> structureModel(int structure, double f1, double f2, double resonance, double fs, size_t n) {
  const double p = std::pow(resonance, 0.84);
  double g[2], k[2];
  double b0[2], a1[2], a2[2];
  const double formant[2] = {f1, f2};
  for (int f = 0; f < 2; ++f) {
    const filter_grids::Coefficients grid =
        filter_grids::read(formant[f] * 20.0 / fs, 10.0 * std::min(p, structure == 0 ? 0.96 : 0.8));
    g[f] = grid.f;
    k[f] = grid.d;
    const double w = 2.0 * M_PI * formant[f] / fs;
    const double alpha = (1.0 - 0.98 * p) * std::sin(w);
    b0[f] = 0.5 * std::sin(w) / (1.0 + alpha);
    a1[f] = 2.0 * std::cos(w) / (1.0 + alpha);
    a2[f] = (alpha - 1.0) / (1.0 + alpha);
  }
  std::vector<double> out(n);
  double band[2] = {}, low[2] = {}, high[2] = {}, band2[2] = {}, low2[2] = {}, high2[2] = {};
  double y1[2] = {}, y2[2] = {}, x1 = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double x = i == 0 ? 0.1 : 0.0;
    double sum = 0.0;
    for (int f = 0; f < 2; ++f) {
      if (structure == 1) {
        const double y = b0[f] * x - b0[f] * x1 + a1[f] * y1[f] + a2[f] * y2[f];
        y2[f] = y1[f];
        y1[f] = y;
        sum += y;
        continue;
      }
      band[f] += g[f] * high[f];
      low[f] += g[f] * band[f];
      high[f] = x - k[f] * band[f] - low[f];
      if (structure == 0) {
        sum += f == 0 ? high[f] : band[f];
        continue;
      }
      band2[f] += g[f] * high2[f];
      low2[f] += g[f] * band2[f];
      high2[f] = band[f] - k[f] * band2[f] - low2[f];
      sum += band2[f];
    }
    x1 = x;
    out[i] = 0.7 * sum;
  }
  return out;
}

TEST_F(VowelFilterTest, StructuresFollowTheirModelAtEveryResonance) {
  struct Case {
    float rate;
    int structure;
    int vowel;
    float resonance;
  };
  const Case cases[] = {{44100.0f, 0, 3, 1.0f}, {44100.0f, 0, 8, 0.5f}, {44100.0f, 2, 3, 1.0f},
                        {44100.0f, 2, 5, 0.3f}, {44100.0f, 1, 3, 0.5f}, {96000.0f, 0, 7, 0.8f},
                        {96000.0f, 2, 1, 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, structure " << c.structure << ", vowel " << c.vowel
                                    << ", resonance " << c.resonance);
    make(c.rate);
    settle(c.structure, c.vowel, c.vowel, 0.0f, c.resonance);
    const std::vector<float> ir = impulseResponse(2048);
    const std::vector<double> want = structureModel(c.structure, kVowelFormants[c.vowel][0],
                                                    kVowelFormants[c.vowel][1], c.resonance, c.rate, ir.size());
    double peak = 0.0;
    for (double v : want) peak = std::max(peak, std::fabs(v));
    for (size_t i = 0; i < ir.size(); ++i) ASSERT_NEAR(ir[i], want[i], 2e-3 * peak) << i;
  }
}

TEST_F(VowelFilterTest, BandpassStructurePeaksNearTheFormants) {
  make();
  settle(2, 3, 3, 0.0f, 0.7f);  // "A": 1000 and 1400 Hz
  const std::vector<float> ir = impulseResponse(8192);
  EXPECT_NEAR(peakBetween(ir, 44100.0, 850, 1150), 1000.0, 60.0);
  EXPECT_NEAR(peakBetween(ir, 44100.0, 1250, 1600), 1400.0, 80.0);
  EXPECT_GT(signals::goertzel(ir, 1000.0, 44100.0), 4.0 * signals::goertzel(ir, 300.0, 44100.0));
  EXPECT_GT(signals::goertzel(ir, 1400.0, 44100.0), 4.0 * signals::goertzel(ir, 3500.0, 44100.0));
}

TEST_F(VowelFilterTest, MorphMovesBothFormantsBetweenTheVowels) {
  make();
  struct Case {
    float mix;
    double f1, f2;
  };
  // "U" (320, 800) to "I" (3200, 320).
  for (const Case c : {Case{0.0f, 320, 800}, Case{0.5f, 1760, 560}, Case{1.0f, 3200, 320}}) {
    SCOPED_TRACE(c.mix);
    settle(1, 0, 8, c.mix, 0.9f);
    EXPECT_FLOAT_EQ(engine->formant(0), static_cast<float>(c.f1));
    EXPECT_FLOAT_EQ(engine->formant(1), static_cast<float>(c.f2));
    const std::vector<float> ir = impulseResponse(8192);
    EXPECT_NEAR(peakBetween(ir, 44100.0, c.f1 * 0.85, c.f1 * 1.15), c.f1, c.f1 * 0.03);
    EXPECT_NEAR(peakBetween(ir, 44100.0, c.f2 * 0.85, c.f2 * 1.15), c.f2, c.f2 * 0.03);
  }
}

TEST_F(VowelFilterTest, NewInstanceGlidesToTheDefaultMixInTwentyFourMilliseconds) {
  make();
  bench->setSubBlockSizes({64});
  EXPECT_EQ(engine->morphPosition(), 0.0f);
  const float ticks = 24.0f * bench->info().controlTicksPerMs;  // 16.54 at 44.1 kHz, 64 per tick
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  for (int k = 1; k <= 16; ++k) {
    bench->process(l, r);
    EXPECT_NEAR(engine->morphPosition(), 0.7299f * k / ticks, 1e-5f) << k;
  }
  bench->process(l, r);
  EXPECT_EQ(engine->morphPosition(), 0.7299f);
}

TEST_F(VowelFilterTest, CompIsStoredAsFour) {
  make();
  engine->setAttribute(0, 3);
  EXPECT_EQ(engine->getAttribute(0), VF::kComb);
  engine->setAttribute(0, 4);  // a stored 4 restores as 4
  EXPECT_EQ(engine->getAttribute(0), VF::kComb);
  engine->setAttribute(0, -2);
  EXPECT_EQ(engine->getAttribute(0), VF::kHighpass);
  engine->setAttribute(0, 2);
  EXPECT_EQ(engine->getAttribute(0), VF::kBandpass);
}

TEST_F(VowelFilterTest, TextsMenusAndSteps) {
  make();
  char text[32] = "";
  struct Case {
    float v;
    const char* name;
  };
  for (const Case c : {Case{0.1099f, "O"}, Case{0.0625f, "O"}, Case{0.9375f, "I"}, Case{0.0f, "U"}}) {
    engine->getParameterValueString(VF::kVowelA, c.v, text);
    EXPECT_STREQ(text, c.name) << c.v;
  }
  std::strcpy(text, "keep");
  engine->getParameterValueString(VF::kVowelB, 1.2f, text);  // past the table: untouched
  EXPECT_STREQ(text, "keep");
  engine->getParameterValueString(VF::kVowelMix, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
  std::vector<std::string> menu;
  engine->fillParamMenu(VF::kVowelB, menu);
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[2], "A:");
  EXPECT_EQ(engine->getNumSteps(VF::kVowelA), 9.0f);
  EXPECT_EQ(engine->getNumSteps(VF::kResonance), 0.0f);
  EXPECT_TRUE(engine->getBipolarDisplay(VF::kVowelMix));
  EXPECT_FALSE(engine->getBipolarDisplay(VF::kVowelA));
  const float dry = engine->drygain;
  engine->setdrywet(0.2f);
  EXPECT_EQ(engine->drygain, dry);
}

TEST_F(VowelFilterTest, FormantsAndCombFollowASampleRateChange) {
  make();
  settle(3, 8, 8, 0.0f, 0.6f);  // "I": formant 1 at 3200 Hz
  EXPECT_NEAR(engine->combDelay(0), 500.0f / 3200.0f * 44.1f, 1e-3f);
  EXPECT_EQ(engine->lineLength(), 512u);
  bench->setSampleRate(22050.0f);
  EXPECT_EQ(engine->lineLength(), 256u);
  EXPECT_NEAR(engine->combDelay(0), 500.0f / 3200.0f * 22.05f, 1e-3f);
  EXPECT_NEAR(engine->combDelay(1), 500.0f / 320.0f * 22.05f, 1e-3f);
  std::vector<float> l = signals::noise(22050, 0.8), r = l;
  bench->process(l, r);
  EXPECT_TRUE(signals::allFinite(l));
  EXPECT_LT(signals::peak(l), 4.0);
  // The resonators follow too: a formant peak at 3200 Hz at the new rate.
  engine->setAttribute(0, 1);
  std::vector<float> settleL(4410, 0.0f), settleR = settleL;
  bench->process(settleL, settleR);
  // (The single zero at DC lifts a peak this high up the band by a few percent.)
  const std::vector<float> ir = impulseResponse(8192);
  EXPECT_NEAR(peakBetween(ir, 22050.0, 2600, 3800), 3200.0, 160.0);
}

TEST_F(VowelFilterTest, CombRightOutputLagsTheLeftByOneSample) {
  make();
  settle(3, 0, 0, 0.0f, 0.9f);  // "U"
  std::vector<float> l = signals::impulse(4096, 0, 0.5f), r = l;
  bench->process(l, r);
  // The right output lags the left by one sample.
  double lead = 0.0;
  for (size_t i = 0; i + 1 < l.size(); ++i) lead += std::fabs(l[i] - r[i + 1]);
  EXPECT_LT(lead, 1e-3);
  EXPECT_TRUE(signals::allFinite(l));
}

TEST_F(VowelFilterTest, CombLoopLowPassShapesEachPassAtSixKilohertz) {
  // Without feedback (resonance 0) one pass through formant 1's line comes out through the
  // loop's 6 kHz low-pass alone: its first sample keeps g / (1 + g) of the saturated input, the
  // second 2g / (1 + g)^2, and the tail then falls by (1 - g) / (1 + g) a sample, with
  // g = wc + wc^3 (1/3 + 4/3 wc^2), wc = pi 6000 / fs. Formant 2 ("I": 320 Hz) answers about
  // 62 samples later, after the window looked at.
  struct Case {
    float rate;
    double firstGain, decay;
  };
  const Case cases[] = {{44100.0f, 0.320873, 0.358254}, {96000.0f, 0.166154, 0.667693}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    make(c.rate);
    settle(3, 8, 8, 0.0f, 0.0f);
    const std::vector<float> ir = impulseResponse(512);
    size_t k = 0;
    while (k < ir.size() && ir[k] == 0.0f) ++k;
    ASSERT_LT(k, 40u);
    const double saturated = 0.1 * (1.0 - 0.25 * 0.1);
    EXPECT_NEAR(ir[k] / (0.7 * saturated), c.firstGain, 1e-4);
    EXPECT_NEAR(ir[k + 1] / ir[k], 1.0 + c.decay, 1e-4);
    for (size_t n = k + 2; n < k + 8; ++n) EXPECT_NEAR(ir[n] / ir[n - 1], c.decay, 1e-4) << n - k;
  }
}

}  // namespace
