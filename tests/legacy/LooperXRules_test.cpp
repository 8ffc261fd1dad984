// The capture looper's tone filter as heard on replay: its corner follows the replay rate.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTLooperX.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

TEST(LooperXRules, TheToneFilterDarkensWithTheReplayRate)
{
  // The state-variable low-pass h = x - 0.73 b - l, b += c h, l += c b with c = 0.1 + 0.9 rate^2:
  // L/X = c^2 / ((1 - z^-1)^2 + 0.73 c z^-1 (1 - z^-1) + c^2 z^-1). At rate 0.5 each captured
  // sample is read twice, which scales a tone of output frequency f by cos(pi f / sample rate).
  struct Case {
    float rate;
    double outHz;
  };
  const Case cases[] = {{1.0f, 3000.0}, {1.0f, 9000.0}, {0.5f, 500.0}, {0.5f, 2500.0}};
  const double sr = 44100.0;
  for (const Case& k : cases) {
    LegacyBench bench;
    auto& fx = static_cast<OTLooperX&>(bench.create(*legacy::find("OTLooperX"), 1.0f));
    bench.setParameter(OTLooperX::kDecay, 1.0f);
    bench.setParameter(OTLooperX::kXFade, 0.0f);
    bench.setParameter(OTLooperX::kDirection, k.rate);
    fx.prepare();
    // The first pass replays the capture as it is being made.
    const std::size_t from = 2048, count = 4096;
    std::vector<float> l = signals::sine(k.outHz / k.rate, sr, from + count, 0.1), r = l;
    bench.process(l, r);
    const double c = 0.1 + 0.9 * k.rate * k.rate;
    const double w = 2.0 * M_PI * k.outHz / sr;
    const std::complex<double> zi = std::polar(1.0, -w);
    const double filter = std::abs(c * c / ((1.0 - zi) * (1.0 - zi) + 0.73 * c * zi * (1.0 - zi) + c * c * zi));
    const double held = k.rate == 1.0f ? 1.0 : std::cos(w / 2.0);
    const double got = signals::goertzel(l, k.outHz, sr, from, count) / 0.1;
    EXPECT_NEAR(signals::toDb(got), signals::toDb(filter * held), 0.2) << k.rate << " at " << k.outHz << " Hz";
  }
}

}  // namespace
