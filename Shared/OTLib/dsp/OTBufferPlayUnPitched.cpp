/*
 * Copies what is left of the buffers and fills the rest of the block with zeros.
 */
#include "OTLib/dsp/OTBufferPlayUnPitched.h"

#include <algorithm>
#include <cstring>

void OTBufferPlayUnPitched::blockprocess(float* leftOut, float* rightOut, unsigned int n) {
  // Signed 64-bit, so a position past the end gives a negative count, cut to 0, instead of
  // wrapping.
  const int64_t remaining = static_cast<int64_t>(length) - static_cast<int64_t>(position);
  const unsigned int copied =
      remaining >= static_cast<int64_t>(n) ? n : static_cast<unsigned int>(std::max<int64_t>(remaining, 0));
  if (copied > 0) {
    std::memcpy(leftOut, left + position, copied * sizeof(float));
    std::memcpy(rightOut, right + position, copied * sizeof(float));
  }
  std::fill(leftOut + copied, leftOut + n, 0.0f);
  std::fill(rightOut + copied, rightOut + n, 0.0f);
  position += n;
}
