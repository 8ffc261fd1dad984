// The 20 knob behaviour curves against their formulas, at thresholds, quarter boundaries and
// the steps of the stepped curves.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/KnobBehaviors.h"

namespace {

// Independent formulas of the curves, written per curve over the whole range.
float reference(int index, float k)
{
    // Quarter of the travel that k lies in. The cast drops the fraction toward zero, so -0.0417
    // gives -0.1668 and lands in quarter 0, while k = 1 gives 4 and needs the upper limit to stay
    // in quarter 3.
    int q = static_cast<int>(4.0f * k);
    if (q < 0)
        q = 0;
    if (q > 3)
        q = 3;
    switch (index)
    {
    case 0: return k;
    case 1: return k * k;
    case 2: return 1.0f - (1.0f - k) * (1.0f - k);
    // The factor is 1.3333, not 4/3, so the curve ends at 0.75 * 1.3333 = 0.999975 instead of 1;
    // the full-knob test expects exactly that.
    case 3: return q == 0 ? 0.0f : (k - 0.25f) * 1.3333f;
    case 4: return q < 2 ? 0.0f : 2.0f * (k - 0.5f);
    case 5: return q < 3 ? 0.0f : 4.0f * (k - 0.75f);
    case 6: return q < 2 ? 0.0f : (q == 2 ? 4.0f * (k - 0.5f) : 1.0f);
    case 7: return q == 0 ? 0.0f : (q == 1 ? 4.0f * (k - 0.25f) : 1.0f);
    case 8: return q == 0 ? 4.0f * k : 1.0f;
    case 9: return q < 2 ? 2.0f * k : 1.0f;
    case 10: return q < 3 ? k * 1.3333334f : 1.0f;
    // Rises to 0.5 in the first quarter, holds 0.5 through the middle two, then climbs to 1 in the
    // last.
    case 11: return q == 0 ? 2.0f * k : (q == 3 ? 2.0f * (k - 0.75f) + 0.5f : 0.5f);
    case 12: return q < 2 ? 2.0f * k : 1.0f - 2.0f * (k - 0.5f);
    case 13: return q == 1 ? 4.0f * (k - 0.25f) : (q == 2 ? 1.0f - 4.0f * (k - 0.5f) : 0.0f);
    case 14: return q == 0 ? 0.0f : (q == 1 ? 4.0f * (k - 0.25f) : 1.0f - 2.0f * (k - 0.5f));
    case 15: return q < 2 ? 2.0f * k : (q == 2 ? 1.0f - 4.0f * (k - 0.5f) : 0.0f);
    // Adding 0.5 before the truncating cast rounds to the nearest step, with halves going up: k =
    // 0.25 gives 0.5 + 0.5 = 1, hence 0.5. Small negative k still gives 0.
    case 16: return static_cast<float>(static_cast<int>(2.0f * k + 0.5f)) * 0.5f;
    case 17: return static_cast<float>(static_cast<int>(3.0f * k + 0.5f)) * 0.33333334f;
    case 18: return static_cast<float>(static_cast<int>(4.0f * k + 0.5f)) * 0.25f;
    case 19: return static_cast<float>(static_cast<int>(8.0f * k + 0.5f)) * 0.125f;
    default: return 0.0f;
    }
}

TEST(KnobBehaviors, EveryCurveMatchesItsFormulaOverKnobPositions)
{
    // Quarter boundaries and just around them, step edges of the stepped curves, negative k.
    const float positions[] = {-0.0417f, -0.01f, 0.0f, 0.0625f, 0.1f, 0.125f, 0.1666f, 0.1667f, 0.2499f,
                               0.25f, 0.2501f, 0.3f, 0.3125f, 0.375f, 0.4375f, 0.4999f, 0.5f, 0.5001f,
                               0.6f, 0.625f, 0.6875f, 0.7499f, 0.75f, 0.7501f, 0.8333f, 0.875f, 0.9375f,
                               0.99999994f, 1.0f};
    for (float k : positions)
    {
        float values[kNumKnobBehaviors];
        computeKnobBehaviors(k, values);
        for (int i = 0; i < kNumKnobBehaviors; ++i)
        {
            // The comparison is bit-exact, so rearranging the arithmetic of a curve can fail here
            // even when the formula is mathematically the same.
            EXPECT_EQ(values[i], reference(i, k)) << "curve " << i << " at k = " << k;
            EXPECT_EQ(bigknobbehavior(static_cast<unsigned int>(i), k), values[i]);
        }
    }
}

TEST(KnobBehaviors, CurvesMeetAtQuarterBoundaries)
{
    for (float boundary : {0.25f, 0.5f, 0.75f})
    {
        // Stops before the stepped curves 16 to 19, which may jump at a boundary, as curve 16 does
        // from 0 to 0.5 at k = 0.25.
        for (int i = 0; i < 16; ++i)
        {
            const float below = bigknobbehavior(static_cast<unsigned int>(i), boundary - 1e-4f);
            const float at = bigknobbehavior(static_cast<unsigned int>(i), boundary);
            // The steepest slope is 4, so a step of 1e-4 moves a continuous curve by about 4e-4,
            // within the tolerance.
            EXPECT_NEAR(below, at, 1e-3f) << "curve " << i << " at " << boundary;
        }
    }
}

TEST(KnobBehaviors, ThresholdMapsKnobToPosition)
{
    // T = 0.01, knob 0.5.
    const float k = knobPosition(0.5f, 0.01f);
    // The expected value is 0.49 / 0.99. Curve 12 doubles it, and curve 19 rounds 8 * k = 3.96 to
    // 4 steps of 0.125.
    EXPECT_NEAR(k, 0.49494949f, 1e-7f);
    EXPECT_NEAR(bigknobbehavior(12, k), 0.98989898f, 1e-6f);
    EXPECT_EQ(bigknobbehavior(16, k), 0.5f);
    EXPECT_EQ(bigknobbehavior(19, k), 0.5f);

    // Knob at the threshold: every curve 0.
    for (float t : {0.01f, 0.04f})
        for (unsigned int i = 0; i < 20; ++i)
            EXPECT_EQ(bigknobbehavior(i, knobPosition(t, t)), 0.0f);

    // Full knob with T = 0.01 is just below 1 in single precision.
    const float full = knobPosition(1.0f, 0.01f);
    EXPECT_EQ(full, 0.99999994f);
    EXPECT_EQ(bigknobbehavior(0, full), 0.99999994f);
    // Here 1 - 2 * (k - 0.5) leaves twice the gap between k and 1, about 1.2e-7, so the result is
    // tiny but not 0.
    EXPECT_NEAR(bigknobbehavior(12, full), 1.2e-7f, 1e-8f);
    EXPECT_NEAR(bigknobbehavior(14, full), 1.2e-7f, 1e-8f);

    // Below the threshold k is slightly negative (at least -0.0417 for T = 0.04).
    EXPECT_GE(knobPosition(0.0f, 0.04f), -0.0417f);
    EXPECT_LT(knobPosition(0.0f, 0.04f), 0.0f);
}

TEST(KnobBehaviors, FullKnobAndExactQuarter)
{
    for (unsigned int i = 0; i < 20; ++i)
    {
        const float v = bigknobbehavior(i, 1.0f);
        // Curve 3 stops just short of 1, and curves 12 to 15 have come back down to 0 by the end.
        if (i == 3)
            EXPECT_FLOAT_EQ(v, 0.999975f);
        else if (i >= 12 && i <= 15)
            EXPECT_EQ(v, 0.0f) << i;
        else
            EXPECT_EQ(v, 1.0f) << i;
    }
    EXPECT_EQ(bigknobbehavior(8, 0.25f), 1.0f);
    EXPECT_EQ(bigknobbehavior(18, 0.25f), 0.25f);
    EXPECT_EQ(bigknobbehavior(16, 0.25f), 0.5f);
}

TEST(KnobBehaviors, BelowThresholdSignsAndIndexOutOfRange)
{
    const float k = -0.03f;
    // These curves start with a slope through 0, so they carry the sign of k: curve 8 gives 4 *
    // -0.03 = -0.12. Squaring makes curve 1 positive.
    for (unsigned int i : {0u, 2u, 8u, 9u, 10u, 11u, 12u, 15u})
        EXPECT_LT(bigknobbehavior(i, k), 0.0f) << i;
    EXPECT_GT(bigknobbehavior(1, k), 0.0f);
    EXPECT_EQ(bigknobbehavior(20, 0.5f), 0.0f);
    EXPECT_EQ(bigknobbehavior(1000, 0.5f), 0.0f);
    // A position that is not a number gives the values at 0 instead of undefined conversions.
    EXPECT_EQ(bigknobbehavior(19, std::nanf("")), 0.0f);
}

} // namespace
