// Delay16 rules the plain tests leave open: a whole-sample delay gives back exactly what entered
// the line, also where the read position lands on the line's first slot, and the pitch delay
// reports lines it cannot have on a slower tempo with the library's one failure state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTDelay16.h"
#include "TempoDelayProbe.h"
#include "support/AllocationGuard.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"
#include "LegacyRates.h"

TEST(OTDelay16Rules, AWholeSampleDelayRepeatsTheLineInputExactlyAcrossTheWrap)
{
  // 105 BPM at 44.1 kHz: 25200 samples a beat, a quarter beat is 6300 whole samples.
  const double quarter = 6300.0;
  LegacyBench bench(legacy_rates::at(44100.0f, 105.0));
  auto& fx = static_cast<OTDelay16&>(bench.create(*legacy::find("OTDelay16"), 1.0f));
  bench.setParameter(OTDelay16::kDelayLeft, 0.0f);
  bench.setParameter(OTDelay16::kDelayRight, 0.0f);
  bench.setParameter(OTDelay16::kFeedback, 0.0f);
  probe::settle(bench, 64 * 20);
  ASSERT_EQ(fx.current[1], static_cast<float>(quarter));
  ASSERT_EQ(fx.current[0], 1.0f);
  const unsigned int length = 4 * 25200 + 4;
  ASSERT_EQ(fx.length, length);
  const auto d = static_cast<std::size_t>(quarter);
  // Quiet noise, but a loud sample wherever the line's last slot is written: the read that
  // lands on the first slot (position w - d exactly 0) sits beside it.
  const std::size_t n = length + 3 * d;
  std::vector<float> in = signals::noise(n, 1e-3, 5u);
  for (std::size_t k = 0; k < n; ++k)
    if ((fx.write + k) % length == length - 1) in[k] = 0.9f;
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  auto s = [](float x) { return (1.0f - 0.25f * std::fabs(x)) * x; };
  int wrong = 0;
  for (std::size_t k = d; k < n; ++k) {
    const float want = s(in[k - d]);
    if (std::fabs(l[k] - want) > 1e-6f * std::fabs(want) + 1e-12f) ++wrong;
    if (std::fabs(r[k] - want) > 1e-6f * std::fabs(want) + 1e-12f) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(OTPitchDelayRules, LinesASlowerTempoCannotHaveLeaveTheFailureStateAndAPassThrough)
{
  if (!alloc_guard::countsMalloc()) GTEST_SKIP() << "the sanitizer runtime owns malloc";
  LegacyBench bench(legacy_rates::at(44100.0f, 120.0));
  OTEffect& fx = bench.create(*legacy::find("OTPitchDelay"), 0.7f);
  ASSERT_EQ(fx.state, 0);
  // 45 BPM asks for lines of 7350 floats, more than the 5513 held: refuse them.
  alloc_guard::failFrom(16384);
  bench.setTempo(45.0);
  alloc_guard::failFrom(0);
  EXPECT_EQ(fx.state, 1);
  const std::vector<float> in = signals::noise(1024, 0.5, 3u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
}
