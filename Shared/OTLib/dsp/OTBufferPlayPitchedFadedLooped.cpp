/*
 * Interpolates linearly through a loop and brings the position back by one loop length when it
 * reaches the end. A block that cannot reach the seam skips the wrap tests; after either path the
 * fade-out gain is applied, if a fade has been asked for.
 */
#include "OTLib/dsp/OTBufferPlayPitchedFadedLooped.h"

namespace {

inline float readAt(const float* b, uint32_t k, float f) { return b[k] + (b[k + 1] - b[k]) * f; }
// The sample after the last one is the first.
inline float readWrapped(const float* b, uint32_t k, float f) { return b[k] + (b[0] - b[k]) * f; }

}  // namespace

void OTBufferPlayPitchedFadedLooped::blockprocess(float* leftOut, float* rightOut, unsigned int n) {
  if (n == 0) return;
  const float len = static_cast<float>(length);
  // The unchecked path also needs its last read to keep its partner sample inside the loop.
  if (n * rate + 0.1f + position < len && position >= 0.0f &&
      position + static_cast<float>(n - 1) * rate < len - 1.0f) {
    for (unsigned int i = 0; i < n; ++i) {
      const uint32_t k = static_cast<uint32_t>(position);
      const float f = position - static_cast<float>(k);
      leftOut[i] = readAt(left, k, f);
      rightOut[i] = readAt(right, k, f);
      position += rate;
    }
  } else {
    for (unsigned int i = 0; i < n; ++i) {
      const uint32_t k = static_cast<uint32_t>(position);
      const float f = position - static_cast<float>(k);
      // With length 100 and position 99.25 the result is 0.75 of sample 99 plus 0.25 of sample 0.
      if (position >= len - 1.0f) {
        leftOut[i] = readWrapped(left, k, f);
        rightOut[i] = readWrapped(right, k, f);
      } else {
        leftOut[i] = readAt(left, k, f);
        rightOut[i] = readAt(right, k, f);
      }
      position += rate;
      // A single subtraction, so rate must not exceed length: 99.25 + 1.5 becomes 0.75.
      if (position >= len) position -= len;
    }
  }
  if (!fadingOut) return;
  for (unsigned int i = 0; i < n; ++i) {
    leftOut[i] *= gain;
    rightOut[i] *= gain;
    gain -= step;
    if (gain <= 0.0f) {
      gain = 0.0f;
      for (++i; i < n; ++i) leftOut[i] = rightOut[i] = 0.0f;
      return;
    }
  }
}
