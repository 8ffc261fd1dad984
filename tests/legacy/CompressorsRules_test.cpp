// The compressor's detector smoother by its response: each smoothing option passes the detector
// level with 3 dB of loss at its own frequency.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "OTLib/legacy/OTCompressors.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

namespace {

// Magnitude of the smoother y = b (x + x[-1]) + a y[-1] at a frequency.
double smootherGain(float a, float b, double hz, double rate)
{
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
  return std::abs(double(b) * (1.0 + z1) / (1.0 - double(a) * z1));
}

TEST(CompMaxRules, EachSmoothingOptionLosesThreeDecibelsAtItsFrequency)
{
  struct Row {
    int option;
    double hz;
  };
  // "Very Short" .. "Long" by their frequencies; "Very Long" rests at its floor, 1.79 Hz.
  const Row rows[] = {{0, 1000.0}, {1, 100.0}, {2, 50.0}, {3, 10.0}, {4, 1.79442}};
  for (const float rate : {44100.0f, 96000.0f}) {
    LegacyBench::Options options;
    options.sampleRate = rate;
    LegacyBench bench(options);
    OTCompMax& fx = static_cast<OTCompMax&>(bench.create(*legacy::find("OTCompMax")));
    for (const Row& row : rows) {
      fx.setAttribute(0, row.option);
      const double hz = row.option == 4 ? row.hz * rate / 44100.0 : row.hz;
      EXPECT_NEAR(smootherGain(fx.a, fx.b, hz, rate), std::sqrt(0.5), 0.003) << row.option << " at " << rate;
      EXPECT_NEAR(smootherGain(fx.a, fx.b, 0.0, rate), 1.0, 1e-3) << row.option << " at " << rate;
    }
  }
}

}  // namespace
