#pragma once
// Square root through the processor's reciprocal-square-root estimate refined by one Newton step,
// the way the library's effects weight their dry and wet paths; exactly 0 for 0 and below.

#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

inline float newtonSqrt(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
#if defined(__SSE__)
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(v)));
#else
    float r = 1.0f / std::sqrt(v);
#endif
    r = -0.5f * r * (v * r * r - 3.0f);
    return v * r;
}
