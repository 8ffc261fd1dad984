// The Spectralizer on impulses: each band answers one tap spacing after the one before it
// (synced eighths, free spacing, a note's period), the band count and stride, the line
// length, the value texts, and a sine's level through the bands at rates above 48 kHz.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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
  // Free 0.5: an eighth of a beat; Tonal 0: a period of 32.7 Hz.
  for (const Case c : {Case{FB::kSync, 0.0f, 2756.25}, Case{FB::kSync, 0.3f, 3 * 2756.25}, Case{FB::kFree, 0.5f, 2756.25},
                       Case{FB::kTonal, 0.0f, 44100.0 / 32.7032}}) {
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
