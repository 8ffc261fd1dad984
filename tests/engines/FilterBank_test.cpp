// The Spectralizer on impulses: each band answers one tap spacing after the one before it
// (synced eighths, free spacing, a note's period) and each spacing pattern lays its taps out
// as its table says; the band count and stride, the line length, the value texts; the
// Pan1/Pan2 spread of alternate bands, the level factor of resonance and band count, the band
// frequencies of the layout table on sines, and a sine's level through the bands at rates
// above 48 kHz.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/dsp/OTSmallFilterSSE.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/FilterBank.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using FB = OTFilterBank;

class FilterBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    ASSERT_TRUE(bench->create(FX_SPECTRALIZER));
    engine = static_cast<FB*>(bench->effect());
  }
  // Four bands (Bands 0.07), no resonance; switched on and run past the delay smoother.
  void settle(int mode, float delay) {
    engine->setAttribute(FB::kAttrTimeMode, mode);
    bench->setParameter(FB::kDelayTime, delay);
    bench->setParameter(FB::kResonance, 0.0f);
    bench->setParameter(FB::kBands, 0.07f);
    bench->switchOn();
    std::vector<float> l(13230, 0.0f), r = l;  // 300 ms of silence
    bench->process(l, r);
  }
  // Onsets of the impulse response: first sample above the threshold after each quiet gap.
  static std::vector<size_t> onsets(const std::vector<float>& y, float threshold, size_t gap) {
    std::vector<size_t> out;
    size_t last = 0;
    bool any = false;
    for (size_t i = 0; i < y.size(); ++i) {
      if (std::fabs(y[i]) <= threshold) continue;
      if (!any || i - last > gap) out.push_back(i);
      last = i;
      any = true;
    }
    return out;
  }
  std::unique_ptr<EngineBench> bench;
  FB* engine = nullptr;
};

TEST_F(FilterBankTest, BandsAnswerOneTapSpacingApart) {
  struct Case {
    int mode;
    float delay;
    double spacing;  // samples
  };
  // Sync 0: one eighth (2756.25 samples at 120 BPM); Sync 0.3: trunc(3.25) eighths;
  // Free 0.5: an eighth of a beat; Tonal 0: a period of 32.7 Hz, Tonal 0.2 one of the note an
  // octave higher (the notes span five octaves upwards).
  for (const Case c : {Case{FB::kSync, 0.0f, 2756.25}, Case{FB::kSync, 0.3f, 3 * 2756.25}, Case{FB::kFree, 0.5f, 2756.25},
                       Case{FB::kTonal, 0.0f, 44100.0 / 32.7032}, Case{FB::kTonal, 0.2f, 44100.0 / 65.4064}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.delay));
    SetUp();
    settle(c.mode, c.delay);
    ASSERT_EQ(engine->bandCount(), 4);
    std::vector<float> l = signals::impulse(30000, 0, 1.0f), r = l;
    bench->process(l, r);
    const std::vector<size_t> found = onsets(l, 1e-3f, 300);
    ASSERT_EQ(found.size(), 4u);
    for (int b = 0; b < 4; ++b) {
      EXPECT_NEAR(static_cast<double>(found[static_cast<size_t>(b)]), b * c.spacing, 1.0) << "band " << b;
      EXPECT_NEAR(engine->bandDelayTarget(b), b * c.spacing, 0.05) << "band " << b;
    }
    EXPECT_EQ(onsets(r, 1e-3f, 300), found);
  }
}

// Delay Time moves the tap spacing in equal steps over 100 ms of control ticks: Free 0.5 to 1,
// an eighth of a beat to a quarter.
TEST_F(FilterBankTest, DelayTimeGlidesOver100Ms) {
  const double glideMs = 100.0;
  settle(FB::kFree, 0.5f);
  bench->setSubBlockSizes({64});
  ASSERT_NEAR(engine->bandDelayTarget(1), 2756.25, 0.05);
  bench->setParameter(FB::kDelayTime, 1.0f);
  const int ticks = static_cast<int>(glideMs * bench->info().controlTicksPerMs);
  std::vector<float> l(64, 0.0f), r = l;
  for (int tick = 1; tick <= ticks + 2; ++tick) {
    bench->process(l, r);
    const double share = std::min(1.0, static_cast<double>(tick) / ticks);
    EXPECT_NEAR(engine->bandDelayTarget(1), 2756.25 * (1.0 + share), 0.5) << "tick " << tick;
  }
}

TEST_F(FilterBankTest, OneSampleBlocksAnswerLikeLongOnes) {
  // A host may split its calls down to single samples (around MIDI events, for one).
  std::vector<std::vector<float>> outs;
  for (int size : {64, 1}) {
    SetUp();
    bench->setSubBlockSizes({size});
    settle(FB::kSync, 0.0f);
    std::vector<float> l = signals::impulse(12000, 0, 1.0f), r = l;
    bench->process(l, r);
    outs.push_back(l);
  }
  const std::vector<size_t> found = onsets(outs[1], 1e-3f, 300);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found, onsets(outs[0], 1e-3f, 300));
  EXPECT_NEAR(signals::peak(outs[1], 8000, 300), signals::peak(outs[0], 8000, 300), 1e-4);
}

TEST_F(FilterBankTest, FreeSpacingZeroIsAPlainFilterBank) {
  settle(FB::kFree, 0.0f);
  std::vector<float> l = signals::impulse(8000, 0, 1.0f), r = l;
  bench->process(l, r);
  EXPECT_EQ(onsets(l, 1e-3f, 300), std::vector<size_t>{0});
}

TEST_F(FilterBankTest, SyncedBandsWrapInTheEightBeatLine) {
  EXPECT_FLOAT_EQ(engine->lineLength(), 176400.0f);
  engine->setAttribute(FB::kAttrTimeMode, FB::kSync);
  bench->setParameter(FB::kDelayTime, 1.0f);
  bench->setParameter(FB::kBands, 1.0f);
  bench->switchOn();
  std::vector<float> l(13230, 0.0f), r = l;
  bench->process(l, r);
  for (int b : {0, 8, 16, 24}) EXPECT_EQ(engine->bandDelayTarget(b), 0.0) << b;
  EXPECT_DOUBLE_EQ(engine->bandDelayTarget(3), 3 * 22050.0);
  EXPECT_DOUBLE_EQ(engine->bandDelayTarget(9), 22050.0);
}

TEST_F(FilterBankTest, BandCountAndStride) {
  struct Case {
    int stride;
    std::vector<int> sounding;
  };
  engine->setParameter(FB::kBands, 0.5f);
  EXPECT_EQ(engine->bandCount(), 17);
  for (const Case& c : {Case{0, {}}, Case{1, {0, 2, 4, 6, 8, 10, 12, 14, 16}}, Case{2, {0, 3, 6, 9, 12, 15}}}) {
    engine->setAttribute(FB::kAttrStride, c.stride);
    int count = 0;
    for (int b = 0; b < 32; ++b) {
      const bool on = engine->gainTarget(b) == 1.0f;
      count += on;
      if (c.stride > 0) {
        EXPECT_EQ(on, std::find(c.sounding.begin(), c.sounding.end(), b) != c.sounding.end()) << b;
      }
      if (b >= 17) {
        EXPECT_EQ(engine->frequencyTarget(b), 0.0f) << b;
      }
    }
    EXPECT_EQ(count, c.stride == 0 ? 17 : static_cast<int>(c.sounding.size()));
  }
  engine->setAttribute(FB::kAttrPattern, FB::kRiga);
  engine->setParameter(FB::kFrequency, 0.25f);
  for (int b = 0; b < 17; ++b) EXPECT_FLOAT_EQ(engine->frequencyTarget(b), 0.1f) << b;
}

TEST_F(FilterBankTest, ValueTexts) {
  char text[32];
  struct Case {
    int mode;
    float v;
    const char* text;
  };
  for (const Case c : {Case{FB::kTonal, 0.0f, "32.70 hz"}, Case{FB::kTonal, 1.0f, "1046.51 hz"}, Case{FB::kSync, 1.0f, "8"},
                       Case{FB::kSync, 0.0f, "1"}, Case{FB::kFree, 1.0f, "124.99 ms"}}) {
    engine->setAttribute(FB::kAttrTimeMode, c.mode);
    engine->getParameterValueString(FB::kDelayTime, c.v, text);
    EXPECT_STREQ(text, c.text);
  }
  engine->getParameterValueString(FB::kResonance, 0.5f, text);
  EXPECT_STREQ(text, "50.00");
}

TEST_F(FilterBankTest, EachPatternLaysItsTapsOutAsItsTableSays) {
  // Sync 0.3: three eighths (8268.75 samples) per step; 20 bands reach the parts of every
  // pattern that differ. Frequency 0.4 puts every band high enough to ring out between taps.
  const double D = 3 * 2756.25;
  struct Case {
    int pattern;
    const char* name;
    double (*increment)(int b);  // after band b, in steps of D
  };
  const Case cases[] = {
      {1, "Akea", [](int b) { return b < 9 ? 1.0 : 0.5; }},
      {2, "Duka", [](int b) { return b % 2 == 0 ? 1.0 : 0.5; }},
      {3, "Tria", [](int b) { return b % 3 == 0 ? 1.0 : 0.5; }},
      {4, "Mura", [](int b) { return b % 3 == 0 ? 1.0 : 1.0 / 3.0; }},
      {5, "Desa", [](int b) { return b < 9 ? 1.0 : 1.0 / 3.0; }},
      {6, "Sura", [](int b) { return b < 9 ? 1.0 : b < 17 ? 0.5 : 0.25; }},
      {7, "Kora", [](int b) { return std::pow(0.9, b); }},
      {8, "Jona", [](int b) { return b < 17 ? 1.0 : 0.5; }},
      {9, "Riga", [](int b) { return b % 4 == 0 ? 1.0 : 0.25; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    engine->setAttribute(FB::kAttrPattern, c.pattern);
    engine->setAttribute(FB::kAttrTimeMode, FB::kSync);
    bench->setParameter(FB::kDelayTime, 0.3f);
    bench->setParameter(FB::kFrequency, 0.4f);
    bench->setParameter(FB::kResonance, 0.0f);
    bench->setParameter(FB::kBands, 0.6f);
    bench->switchOn();
    std::vector<float> quiet(13230, 0.0f), quietR = quiet;
    bench->process(quiet, quietR);
    ASSERT_EQ(engine->bandCount(), 20);
    std::vector<float> l = signals::impulse(165000, 0, 1.0f), r = l;
    bench->process(l, r);
    const std::vector<size_t> found = onsets(l, 1e-3f, 300);
    ASSERT_EQ(found.size(), 20u);
    double delay = 0.0;
    for (int b = 0; b < 20; ++b) {
      EXPECT_NEAR(static_cast<double>(found[static_cast<size_t>(b)]), delay, 1.0) << "band " << b;
      delay += c.increment(b) * D;
    }
  }
}

// One impulse through four bands a synced eighth apart, the same on both inputs: the level of
// each band's answer on the right against the left.
TEST_F(FilterBankTest, PanSpreadsAlternateBandsToTheSides) {
  struct Case {
    int spread;
    double evenRightOverLeft;  // bands 0 and 2
    double oddLeftOverRight;   // bands 1 and 3
  };
  for (const Case c : {Case{0, 1.0, 1.0}, Case{1, 0.5, 0.5}, Case{2, 0.0, 0.0}}) {
    SCOPED_TRACE(c.spread);
    SetUp();
    engine->setAttribute(FB::kAttrSpread, c.spread);
    bench->setParameter(FB::kFrequency, 0.4f);
    settle(FB::kSync, 0.0f);
    std::vector<float> l = signals::impulse(4 * 2757, 0, 1.0f), r = l;
    bench->process(l, r);
    for (int b = 0; b < 4; ++b) {
      const size_t from = static_cast<size_t>(b * 2756.25);
      const double left = signals::rms(l, from, 2000), right = signals::rms(r, from, 2000);
      ASSERT_GT(std::max(left, right), 1e-3) << "band " << b;
      if (b % 2 == 0)
        EXPECT_NEAR(right / left, c.evenRightOverLeft, 1e-6) << "band " << b;
      else
        EXPECT_NEAR(left / right, c.oddLeftOverRight, 1e-6) << "band " << b;
    }
  }
}

// The engine's band 0 alone (two bands, every 2nd sounding) on a sine, against the same sine
// through one bare band of the filter block at that band's frequency and damping: the output
// is that band's times the level factor, 1 up to a resonance of 0.75 and falling to 0.1 at
// 0.99.
TEST_F(FilterBankTest, LevelFactorOfTheResonance) {
  struct Case {
    float resonance;
    double factor;
    bool whileRunning = false;  // set after a first stretch played without resonance
  };
  for (const Case c : {Case{0.0f, 1.0}, Case{0.8f, 1.0}, Case{0.9f, (0.75 - 0.99 * 0.81) * 3.75 + 1.0},
                       Case{1.0f, 0.1}, Case{1.0f, 0.1, true}}) {
    SCOPED_TRACE(c.resonance);
    SetUp();
    engine->setAttribute(FB::kAttrStride, 1);
    bench->setParameter(FB::kResonance, c.whileRunning ? 0.0f : c.resonance);
    bench->setParameter(FB::kBands, 0.0f);
    bench->switchOn();
    if (c.whileRunning) {
      std::vector<float> l = signals::sine(700.0, 44100.0, 4410, 0.1), r = l;
      bench->process(l, r);
      bench->setParameter(FB::kResonance, c.resonance);
    }
    const std::vector<float> x = signals::sine(700.0, 44100.0, 22050, 0.1);
    std::vector<float> l = x, r = x;
    bench->process(l, r);

    OTSmallFilterSSE<4> band;
    band.f[0] = engine->frequencyTarget(0);
    band.q[0] = 1.0f - static_cast<float>(0.99 * static_cast<double>(c.resonance * c.resonance));
    std::vector<float> alone(x.size());
    alignas(16) float io[4] = {};
    for (size_t i = 0; i < x.size(); ++i) {
      io[0] = x[i];
      band.processInput(io);
      alone[i] = io[0];
    }
    ASSERT_GT(signals::rms(alone, 11025), 1e-3);
    EXPECT_NEAR(signals::rms(l, 11025) / signals::rms(alone, 11025), c.factor, 1e-4);
    EXPECT_NEAR(signals::rms(r, 11025) / signals::rms(alone, 11025), c.factor, 1e-4);
  }
}

// Bands above 0.5 lower the level by 1.5 - Bands: pairs of values that give the same 31 bands,
// and the same 17 bands on either side of 0.5.
TEST_F(FilterBankTest, LevelFactorOfTheBandCount) {
  auto level = [&](float bands, int count) {
    SetUp();
    bench->setParameter(FB::kBands, bands);
    bench->switchOn();
    std::vector<float> l = signals::sine(700.0, 44100.0, 22050, 0.1), r = l;
    bench->process(l, r);
    EXPECT_EQ(engine->bandCount(), count);
    return signals::rms(l, 11025);
  };
  const double at097 = level(0.97f, 31);
  ASSERT_GT(at097, 1e-3);
  EXPECT_NEAR(level(0.999f, 31) / at097, (1.5 - 0.999) / (1.5 - 0.97), 1e-4);
  const double at05 = level(0.5f, 17);
  ASSERT_GT(at05, 1e-3);
  EXPECT_NEAR(level(0.51f, 17) / at05, 1.5 - 0.51, 1e-4);
}

// A sine at the centre of a band of the layout table, 2 sin(pi fc / rate) = the table's
// coefficient, rings up through that band at full resonance to 1/q = 100 times the input, ten
// times with the level factor 0.1; an octave above, the band lets little through. Pan2 keeps odd bands on
// the right and even ones on the left, so each side holds one band.
TEST_F(FilterBankTest, BandsSitWhereTheLayoutTablePutsThem) {
  struct Case {
    const char* what;
    float frequency;
    float bands;
    int stride;
    bool right;
    double coefficient;
  };
  const Case cases[] = {
      {"Frequency 0.4, band 0: row 3, column 0", 0.4f, 0.0f, 0, false, 0.5 * 0.15},
      {"Frequency 0.4, band 1 of 2: row 3 between columns 1 and 2", 0.4f, 0.0f, 0, true,
       0.5 * (0.505 * 0.25 + 0.495 * 0.4)},
      {"Frequency 0.4, band 3 of 4: row 3 between columns 2 and 3", 0.4f, 0.07f, 2, true,
       0.5 * (0.7575 * 0.4 + 0.2425 * 0.6)},
      {"Frequency 0.6, band 0: halfway between rows 4 and 5", 0.6f, 0.0f, 0, false, 0.5 * (0.5 * 0.6 + 0.5 * 0.55)},
      {"Frequency 0.8, band 0: row 6", 0.8f, 0.0f, 0, false, 0.5 * 0.5},
      {"Frequency 0, band 1 of 2: row 0 between columns 1 and 2", 0.0f, 0.0f, 0, true, 0.5 * (0.505 * 0.1 + 0.495 * 0.2)},
      {"Frequency 0.2, band 1 of 2: halfway between rows 1 and 2", 0.2f, 0.0f, 0, true,
       0.5 * (0.5 * (0.505 * 0.2 + 0.495 * 0.3) + 0.5 * (0.505 * 0.15 + 0.495 * 0.35))},
      {"Frequency 1, band 0: halfway between rows 7 and 8", 1.0f, 0.0f, 0, false, 0.5 * (0.5 * 0.4 + 0.5 * 0.1)},
      {"Frequency 1, band 1 of 2: halfway between rows 7 and 8", 1.0f, 0.0f, 0, true,
       0.5 * (0.5 * (0.505 * 0.2 + 0.495 * 0.1) + 0.5 * (0.505 * 0.5 + 0.495 * 0.1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double centre = 44100.0 / signals::kPi * std::asin(0.5 * c.coefficient);
    auto level = [&](double hz) {
      SetUp();
      engine->setAttribute(FB::kAttrTimeMode, FB::kFree);
      engine->setAttribute(FB::kAttrSpread, 2);
      engine->setAttribute(FB::kAttrStride, c.stride);
      bench->setParameter(FB::kDelayTime, 0.0f);
      bench->setParameter(FB::kFrequency, c.frequency);
      bench->setParameter(FB::kResonance, 1.0f);
      bench->setParameter(FB::kBands, c.bands);
      bench->switchOn();
      std::vector<float> l = signals::sine(hz, 44100.0, 44100, 0.01), r = l;
      bench->process(l, r);
      return signals::rms(c.right ? r : l, 22050) / signals::rms(signals::sine(hz, 44100.0, 44100, 0.01), 22050);
    };
    EXPECT_NEAR(level(centre), 10.0, 0.05) << centre << " Hz";
    EXPECT_LT(level(2.0 * centre), 0.1) << 2.0 * centre << " Hz";
  }
}

// A 440 Hz sine at -10 dBFS through an engine made at the rate, on its defaults but
// "Frequency" and "Bands", fully wet: the left output's RMS over the second half of one second
// (0 when a sample is not finite).
double spectralizedSineLevel(float rate, float frequency, float bands) {
  EngineBench bench(rate, 120.0);
  if (!bench.create(FX_SPECTRALIZER)) return 0.0;
  bench.setParameter(FB::kFrequency, frequency);
  bench.setParameter(FB::kBands, bands);
  bench.switchOn();
  const size_t n = static_cast<size_t>(rate);
  std::vector<float> l = signals::sine(440.0, rate, n, 0.316), r = l;
  bench.process(l, r);
  return signals::allFinite(l) ? signals::rms(l, n / 2) : 0.0;
}

TEST_F(FilterBankTest, BandsKeepTheir48kHzPlacesAtHigherRates) {
  // Up to 48 kHz the bands' frequencies in Hz grow with the rate, and a sine's level through
  // these few resonant bands depends on where they fall (at 44.1 kHz it measured 0.54 to 1.22
  // times 48 kHz's). Above 48 kHz the bands stay where they are at 48 kHz, and so does the
  // level: within 6 % at 96 and 192 kHz over these settings.
  for (float frequency : {0.2f, 0.5f, 0.8f}) {
    for (float bands : {0.07f, 0.5f, 1.0f}) {
      const double at48 = spectralizedSineLevel(48000.0f, frequency, bands);
      ASSERT_GT(at48, 0.02) << frequency << " " << bands;
      for (float rate : {96000.0f, 192000.0f})
        EXPECT_NEAR(spectralizedSineLevel(rate, frequency, bands) / at48, 1.0, 0.1)
            << "Frequency " << frequency << ", Bands " << bands << " at " << rate << " Hz";
    }
  }
}

}  // namespace
