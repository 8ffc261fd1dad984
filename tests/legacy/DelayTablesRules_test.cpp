// Every entry of the tempo delays' note-length tables heard as an echo: at 120 BPM and 44.1 kHz
// (22050 samples a beat) an impulse comes back one beat over the entry's number of delays per
// beat later, for each of the sixteen settings in turn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/legacy/OTDoubleDelays.h"
#include "OTLib/legacy/OTOxaDelay.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"

namespace {

constexpr double kSamplesPerBeat = 22050.0;

// Where an impulse's echo lies: the centre of the response from sample 1 on (sample 0 holds
// what is left of the dry signal).
double echoPosition(const std::vector<float>& out)
{
  double sum = 0.0, weighted = 0.0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    sum += std::fabs(out[i]);
    weighted += static_cast<double>(i) * std::fabs(out[i]);
  }
  return sum > 0.0 ? weighted / sum : -1.0;
}

// Delays per beat of the oxa delay's sixteen note lengths (its thirds as written).
const float kOxaDivisors[16] = {48.0f, 32.0f, 24.0f, 16.0f, 12.0f, 8.0f, 6.0f, 4.0f,
                                3.0f, 2.0f, 1.6666f, 1.0f, 0.66666f, 0.5f, 0.33333f, 0.25f};

// The double delay's lengths, 3/128 of a beat up to 4 beats, dotted and straight by turns.
const double kDoubleBeats[16] = {3.0 / 128, 1.0 / 32, 3.0 / 64, 1.0 / 16, 3.0 / 32, 1.0 / 8, 3.0 / 16, 1.0 / 4,
                                 3.0 / 8,   1.0 / 2,  3.0 / 4,  1.0,      3.0 / 2,  2.0,     3.0,      4.0};

TEST(DelayTablesRules, EachOxaNoteLengthEchoesAtItsDivisorOfTheBeat)
{
  LegacyBench bench;
  auto& fx = static_cast<OTOxaDelay&>(bench.create(*legacy::find("OTOxaDelay"), 1.0f));
  bench.setParameter(OTOxaDelay::kFeedback, 0.0f);
  // From the longest down, so that every setting changes the length, the shortest included.
  for (int k = 15; k >= 0; --k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    bench.setParameter(OTOxaDelay::kTime, k == 15 ? 1.0f : (static_cast<float>(k) + 0.25f) / 15.0f);
    probe::settle(bench, 64 * 600);
    const double expected = kSamplesPerBeat / static_cast<double>(kOxaDivisors[k]);
    EXPECT_NEAR(fx.delayCur, expected, 0.05 + 3e-6 * expected);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(expected) + 16, 0.5f, true, true);
    EXPECT_NEAR(echoPosition(out.left), expected, 0.01 + 4e-6 * expected);
  }
}

TEST(DelayTablesRules, EachDoubleDelayLengthEchoesAtItsShareOfTheBeat)
{
  LegacyBench bench;
  auto& fx = static_cast<OTDoubleDelay&>(bench.create(*legacy::find("OTDoubleDelay"), 1.0f));
  bench.setParameter(OTDoubleDelay::kFeedback, 0.0f);
  bench.setParameter(OTDoubleDelay::kWidth, 0.0f);
  bench.setParameter(OTDoubleDelay::kTimeRight, 0.0f);
  // A time value t plays entry (1 - t) x 15, rounded: the longest first, so each one changes.
  for (int k = 15; k >= 0; --k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    bench.setParameter(OTDoubleDelay::kTimeLeft, 1.0f - static_cast<float>(k) / 15.0f);
    probe::settle(bench, 64 * 600);
    const double expected = kSamplesPerBeat * kDoubleBeats[k];
    EXPECT_NEAR(fx.smoothA, expected, 0.05 + 3e-6 * expected);
    const auto out = probe::impulse(bench, static_cast<std::size_t>(expected) + 16, 0.5f, true, true);
    // The left time steers the right side.
    EXPECT_NEAR(echoPosition(out.right), expected, 0.01 + 4e-6 * expected);
  }
}

}  // namespace
