// The reverbs' shared lane vector, Hermite line read and sine-law mix, on values whose results
// are known without the code: a ramp read at fractions, wrapped reads and the law's end points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "OTLib/legacy/OTReverbLanes.h"

namespace {
using otlanes::Lane4;

TEST(ReverbLanes, LaneArithmeticAndRotationWorkLaneByLane)
{
  const Lane4 a = {{1.0f, 2.0f, 3.0f, 4.0f}}, b = {{0.5f, -1.0f, 2.0f, 8.0f}};
  const Lane4 s = a + b, d = a - b, p = a * b, q = a * 2.0f, r = a.rotated();
  const float es[4] = {1.5f, 1.0f, 5.0f, 12.0f}, ed[4] = {0.5f, 3.0f, 1.0f, -4.0f};
  const float ep[4] = {0.5f, -2.0f, 6.0f, 32.0f}, eq[4] = {2.0f, 4.0f, 6.0f, 8.0f}, er[4] = {4.0f, 1.0f, 2.0f, 3.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s[k], es[k]);
    EXPECT_EQ(d[k], ed[k]);
    EXPECT_EQ(p[k], ep[k]);
    EXPECT_EQ(q[k], eq[k]);
    EXPECT_EQ(r[k], er[k]);
  }
  EXPECT_EQ(a.sum(), 10.0f);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&a) % 16u, 0u);
}

TEST(ReverbLanes, HermiteReadFollowsARampAndWrapsItsLine)
{
  // A ramp line of 16 samples: a cubic read of a straight line is exact at every fraction.
  std::vector<float> line(16);
  for (int i = 0; i < 16; ++i) line[static_cast<std::size_t>(i)] = static_cast<float>(i);
  for (float x : {0.0f, 2.25f, 5.5f, 11.75f})
    EXPECT_NEAR(otlanes::hermiteRead(line.data(), 15u, x), x + 1.0f, 1e-5f) << x;
  // At fraction 0 the second point is returned exactly; indices beyond the end wrap.
  EXPECT_EQ(otlanes::hermiteRead(line.data(), 15u, 14.0f), 15.0f);
  EXPECT_EQ(otlanes::hermiteRead(line.data(), 15u, 15.0f), 0.0f);
  EXPECT_EQ(otlanes::hermite(4.0f, -3.0f, 9.0f, 1.0f, 0.0f), -3.0f);
}

TEST(ReverbLanes, SineLawAndIndexWrap)
{
  const float halfPi = 1.5707964f;
  EXPECT_EQ(otlanes::sineMix(0.0f, halfPi).dry, 1.0f);
  EXPECT_EQ(otlanes::sineMix(0.0f, halfPi).wet, 0.0f);
  EXPECT_EQ(otlanes::sineMix(1.0f, halfPi).wet, 1.0f);
  EXPECT_NEAR(otlanes::sineMix(0.5f, halfPi).dry, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(otlanes::sineMix(0.5f, halfPi).wet, std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(otlanes::wrapIndex(-3, 10), 7);
  EXPECT_EQ(otlanes::wrapIndex(12, 10), 2);
  EXPECT_EQ(otlanes::wrapIndex(-25, 10), 0);
  EXPECT_EQ(otlanes::wrapIndex(9, 10), 9);
}

}  // namespace
