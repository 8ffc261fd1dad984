// The distortion amp's level compensation follows the low band whichever knob moves last: the
// same settings reached in another order give the same output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTMetalAmp.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

struct Step {
  unsigned int index;
  float value;
};

// A quiet 1 kHz sine through the amp after the given settings; the left output.
std::vector<float> render(const std::vector<Step>& steps)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTMetalAmp"));
  for (const Step& s : steps) bench.setParameter(s.index, s.value);
  std::vector<float> l = signals::sine(1000.0, 44100.0, 8820, 0.01), r = l;
  bench.process(l, r);
  return l;
}

TEST(MetalAmpRules, TheLevelFollowsTheLowBandWhenItIsSetLast)
{
  using P = OTMetalAmp;
  // Drive 0.2 (unity), low 0.4 (0 dB), mid 0.5 (0 dB), treble 0: the output gain is
  // 1.4 x 10^(0.05 x (0.4 - 0)), 3.3 dB, whatever the order.
  const std::vector<float> lowFirst =
      render({{P::kLow, 0.4f}, {P::kDrive, 0.2f}, {P::kMid, 0.5f}, {P::kTreble, 0.0f}});
  const std::vector<float> lowLast =
      render({{P::kLow, 0.9f}, {P::kDrive, 0.2f}, {P::kMid, 0.5f}, {P::kTreble, 0.0f}, {P::kLow, 0.4f}});
  const double level = signals::rms(lowFirst, 4410);
  EXPECT_GT(level, 0.005);
  double worst = 0.0;
  for (std::size_t i = 0; i < lowFirst.size(); ++i) worst = std::max(worst, double(std::fabs(lowFirst[i] - lowLast[i])));
  EXPECT_LT(worst, 1e-4 * level);
}

}  // namespace
