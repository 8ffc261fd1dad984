/*
 * Turns a knob value into a position relative to a threshold and evaluates the twenty response
 * curves there. computeKnobBehaviors limits the position, finds its quarter and fills the whole
 * table in one pass, since many curves are piecewise by quarter. bigknobbehavior runs that same
 * pass and picks out a single entry.
 */
#include "engine/KnobBehaviors.h"

float knobPosition(float v, float threshold)
{
    // The threshold must stay below 1, or this divides by zero. For threshold 0.2 a knob value of
    // 0.6 gives 0.5.
    const float reciprocal = 1.0f / (1.0f - threshold);
    return (v - threshold) * reciprocal;
}

namespace {

// Truncation toward zero, as the stepped curves count their levels.
inline float stepped(float k, float n, float inverse)
{
    // For k = 0.6 and n = 4, 2.9 is cut to 2 and the result is 0.5.
    return static_cast<float>(static_cast<int>(n * k + 0.5f)) * inverse;
}

} // namespace

void computeKnobBehaviors(float k, float* c)
{
    // The cases below assign just the curves that have a formula in their quarter; the rest rely
    // on this 0.
    for (int i = 0; i < kNumKnobBehaviors; ++i)
        c[i] = 0.0f;

    // Knob values are 0..1; keep a corrupt one (NaN, huge) from reaching the integer
    // conversions below.
    if (!(k == k))
        k = 0.0f;
    else if (k < -1.0f)
        k = -1.0f;
    else if (k > 2.0f)
        k = 2.0f;

    // A negative k (knob below the threshold) lies in the first quarter.
    int q = static_cast<int>(4.0f * k);
    if (q < 0)
        q = 0;
    // Position 1 computes to 4 and belongs to the last quarter.
    if (q > 3)
        q = 3;

    c[0] = k;
    c[1] = k * k;
    c[2] = 1.0f - (1.0f - k) * (1.0f - k);
    switch (q)
    {
    case 0:
        c[8] = 4.0f * k;
        c[9] = 2.0f * k;
        c[10] = k * 1.3333334f;
        c[11] = 2.0f * k;
        c[12] = 2.0f * k;
        c[15] = 2.0f * k;
        break;
    case 1:
        c[3] = (k - 0.25f) * 1.3333f;
        c[7] = 4.0f * (k - 0.25f);
        c[8] = 1.0f;
        c[9] = 2.0f * k;
        c[10] = k * 1.3333334f;
        c[11] = 0.5f;
        c[12] = 2.0f * k;
        c[13] = 4.0f * (k - 0.25f);
        c[14] = 4.0f * (k - 0.25f);
        c[15] = 2.0f * k;
        break;
    case 2:
        c[3] = (k - 0.25f) * 1.3333f;
        c[4] = 2.0f * (k - 0.5f);
        c[6] = 4.0f * (k - 0.5f);
        c[7] = 1.0f;
        c[8] = 1.0f;
        c[9] = 1.0f;
        c[10] = k * 1.3333334f;
        c[11] = 0.5f;
        c[12] = 1.0f - 2.0f * (k - 0.5f);
        c[13] = 1.0f - 4.0f * (k - 0.5f);
        c[14] = 1.0f - 2.0f * (k - 0.5f);
        c[15] = 1.0f - 4.0f * (k - 0.5f);
        break;
    // Curves 13 and 15 have come down to 0 at k = 0.75 and keep the cleared value from here on.
    default:
        c[3] = (k - 0.25f) * 1.3333f;
        c[4] = 2.0f * (k - 0.5f);
        c[5] = 4.0f * (k - 0.75f);
        c[6] = 1.0f;
        c[7] = 1.0f;
        c[8] = 1.0f;
        c[9] = 1.0f;
        c[10] = 1.0f;
        c[11] = 2.0f * (k - 0.75f) + 0.5f;
        c[12] = 1.0f - 2.0f * (k - 0.5f);
        c[14] = 1.0f - 2.0f * (k - 0.5f);
        break;
    }
    // Over positions 0 to 1 these climb in 2, 3, 4 and 8 equal steps, each level centred on its
    // exact position.
    c[16] = stepped(k, 2.0f, 0.5f);
    c[17] = stepped(k, 3.0f, 0.33333334f);
    c[18] = stepped(k, 4.0f, 0.25f);
    c[19] = stepped(k, 8.0f, 0.125f);
}

float bigknobbehavior(unsigned int index, float x)
{
    // A negative index converted to unsigned becomes huge and is caught here too.
    if (index >= static_cast<unsigned int>(kNumKnobBehaviors))
        return 0.0f;
    float values[kNumKnobBehaviors];
    computeKnobBehaviors(x, values);
    return values[index];
}
