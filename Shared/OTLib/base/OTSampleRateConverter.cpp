/*
 * Resamples a buffer by stepping through the input at sourceRate / targetRate and blending the two
 * neighbouring samples. getconvertsize sets the output length, rounded towards zero, which
 * outputCapacity can shorten.
 */
#include "OTLib/base/OTSampleRateConverter.h"

#include <cmath>

int getconvertsize(float sourceRate, float targetRate, int n)
{
    if (sourceRate == 0.0f)
        return 0;
    const double size = n * (static_cast<double>(targetRate) / sourceRate);
    // The range test comes first because casting an unrepresentable double to int is undefined.
    if (!std::isfinite(size) || std::fabs(size) >= 2147483647.0)
        return 0;
    return static_cast<int>(size);
}

bool samplerateconverter(float sourceRate, float targetRate, float* input, float* output, int n,
                         int outputCapacity)
{
    if (sourceRate == targetRate || sourceRate == 0.0f)
        return true;
    int m = getconvertsize(sourceRate, targetRate, n);
    if (m < 1 || !input || !output)
        return true;
    if (m > outputCapacity)
        m = outputCapacity;
    // Doubling the rate gives step 0.5: input 0, 1 becomes 0, 0.5, 1, 0.5, the last blended with
    // input[0].
    const double step = static_cast<double>(sourceRate) / targetRate;
    // Rates of opposite sign would read backwards from the start of the input.
    if (!(step > 0.0) || n < 1)
        return true;
    double t = 0.0;
    for (int k = 0; k < m; ++k, t += step)
    {
        int i = static_cast<int>(t);
        if (i > n - 1)
            i = n - 1;
        const float f = static_cast<float>(t - i);
        const float next = i + 1 < n ? input[i + 1] : input[0];
        output[k] = f * next + (1.0f - f) * input[i];
    }
    return true;
}
