/*
 * Independent numeric helpers that keep nothing between calls, apart from the state inside
 * std::rand. The two glide counters share countMarks and differ just in which table values count
 * as marks.
 */
#include "OTLib/base/OTMathHelpers.h"

#include <cmath>
#include <cstdlib>

int getRandomNumber(int low, int high)
{
    if (high <= low)
        return low;
    // Widened first, since high - low can exceed an int. The upper bound is excluded: 3 and 6 give
    // 3, 4 or 5.
    const long long range = static_cast<long long>(high) - low;
    return static_cast<int>(low + std::rand() % range);
}

int nextPow2(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

namespace {

// Counts the consecutive glide marks from index start upward, below end.
template <typename IsMark>
float countMarks(float end, float start, const float* table, IsMark isMark)
{
    // The negated comparisons also turn away NaN bounds.
    if (!table || !(start < end) || !(start >= 0.0f))
        return 0.0f;
    int count = 0;
    // A fractional start is cut down: 2.5 with end 5 looks at indices 2, 3 and 4.
    for (long i = static_cast<long>(start); static_cast<float>(i) < end && isMark(table[i]); ++i)
        ++count;
    return static_cast<float>(count);
}

} // namespace

float oxaGlide(float end, float start, float* table)
{
    return countMarks(end, start, table, [](float v) { return v == 8.0f; });
}

float oxaGlide2(float end, float start, float* table)
{
    return countMarks(end, start, table, [](float v) { return v == 8.0f || v == 7.0f; });
}

void clipBuffer(float* buffer, unsigned int n)
{
    if (!buffer)
        return;
    for (unsigned int i = 0; i < n; ++i)
    {
        const float v = buffer[i];
        if (std::isnan(v) || v > 0.999f)
            buffer[i] = 0.999f;
        else if (v < -0.999f)
            buffer[i] = -0.999f;
    }
}

float processShaped(float x)
{
    if (x > 10.0f)
        return 15.0f;
    if (x < -10.0f)
        return -15.0f;
    // x|x| keeps the sign of x: 2 gives 0, -2 gives 2.
    return 1.0f - 0.25f * x * std::fabs(x);
}
