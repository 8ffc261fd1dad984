#pragma once
// Small helpers the engines of this folder share for their parameter texts and values.

#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Names and labels go into the host's 32-byte buffers, always terminated.
inline void writeName(char* buffer, const char* text) {
  std::strncpy(buffer, text, 31);
  buffer[31] = 0;
}

// Parameter values arrive as 0..1; anything else (or NaN) is pulled into that range.
inline float unit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

// Reciprocal through the processor's estimate refined by one Newton step.
inline float rcpNewton(float x) {
#if defined(__SSE__)
  const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
  return r * (2.0f - x * r);
#else
  return 1.0f / x;
#endif
}
