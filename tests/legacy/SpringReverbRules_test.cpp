// The spring reverb's first arrival: the sound crosses both springs' transfer delays once, each
// scaled by the loop gain, so its level goes with the square of that gain.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "OTLib/legacy/OTSpringReverb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

TEST(SpringReverbRules, TheFirstArrivalGoesWithTheSquareOfTheLoopGain)
{
  // Loop gain 0.798 at "Tail" 0 and 0.986 at "Tail" 1; Tail changes nothing else on that road.
  const double gains[2] = {0.798, 0.986};
  const float tails[2] = {0.0f, 1.0f};
  double first[2];
  for (int i = 0; i < 2; ++i) {
    reverb_rig::Rig rig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {0.6398f, tails[i], 1.0f, 1.0f}, 8820);
    // Spring 1's transfer delay (489 samples) and spring 2's (302), and the chirps, before any loop closes.
    std::vector<float> l = signals::impulse(1100), r = signals::silence(1100);
    rig.bench->process(l, r);
    first[i] = signals::peak(l);
  }
  const double expected = (gains[0] * gains[0]) / (gains[1] * gains[1]);
  EXPECT_NEAR(first[0] / first[1], expected, 0.01 * expected);
}

}  // namespace
