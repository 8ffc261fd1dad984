// A minute of noise with random automation through every catalogue engine stays finite.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

// Feeds the same tenth of a second of stereo noise 600 times through one engine per test instance,
// moving one parameter before each pass, so that state carried between passes has time to blow up.
class LegacySoak : public ::testing::TestWithParam<const legacy::EngineEntry*> {};

TEST_P(LegacySoak, SixtySecondsOfNoiseWithRandomAutomation)
{
  const legacy::EngineEntry& entry = *GetParam();
  LegacyBench bench;
  bench.setSubBlock(64, 17u);
  OTEffect& fx = bench.create(entry, 0.5f);
  fx.prepare();
  uint32_t seed = 12345u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 fit a float exactly and stay below 1, so scaling by
    // numParams and truncating gives a valid index: 0.6 with 4 parameters gives 2.4, index 2.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  const std::size_t block = 4410;  // a tenth of a second
  std::vector<float> noiseL = signals::noise(block, 0.9, 21u), noiseR = signals::noise(block, 0.9, 22u);
  for (int b = 0; b < 600; ++b) {
    bench.setParameter(static_cast<unsigned int>(next() * static_cast<float>(entry.numParams)), next());
    if (b % 50 == 0) bench.setdrywet(next());
    if (b % 97 == 0) fx.prepare();
    std::vector<float> l = noiseL, r = noiseR;
    bench.process(l, r);
    ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << entry.className << " at block " << b;
    // Catches runaway feedback while its samples are still finite.
    ASSERT_LT(signals::peak(l), 1e6) << entry.className << " at block " << b;
  }
  EXPECT_EQ(bench.audioAllocations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, LegacySoak, ::testing::ValuesIn(legacy::allEntries()),
                         [](const ::testing::TestParamInfo<const legacy::EngineEntry*>& info) {
                           // GoogleTest needs these suffixes unique and limited to letters, digits
                           // and underscores.
                           return std::string(info.param->className);
                         });

}  // namespace
