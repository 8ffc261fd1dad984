/*
 * Plays grains one after another from a stereo buffer, blending each grain's tail into the samples
 * that lead up to the next start. Settings are copied only at a grain's end or a region restart,
 * so size and fade hold within a grain.
 */
#include "OTLib/dsp/OTGrainRead.h"

#include <cmath>

void OTGrainRead::refreshCopies() {
  distanceFactorCopy = *distanceFactor;
  grainSizeCopy = *grainSize;
  // Grains shorter than 4 samples would give a negative length; they simply do not fade.
  const float fade = std::trunc((static_cast<float>(grainSizeCopy) - 4.0f) * *crossFadeFactor + 3.0f);
  crossFadeLength = fade > 0.0f ? static_cast<uint32_t>(fade) : 0u;
}

void OTGrainRead::blockProcess(float* leftOut, float* rightOut, int n) {
  for (int i = 0; i < n; ++i) {
    // The sum is taken in 64 bits so that it cannot wrap near the top of the 32-bit range.
    if (static_cast<uint64_t>(grainStart) + position >= static_cast<uint64_t>(base) + regionLength) {
      position = 0;
      grainStart = base;
      refreshCopies();
      nextStart = static_cast<uint32_t>(distanceFactorCopy * static_cast<float>(grainSizeCopy) + static_cast<float>(base));
    }
    const uint32_t at = grainStart + position;
    float l = left[at];
    float r = right[at];
    if (crossFadeLength > 0 && position + crossFadeLength >= grainSizeCopy) {
      // k counts down from crossFadeLength to 1, so f rises from 0 and the blend ends on
      // left[nextStart - 1], just before the next grain's first sample.
      const uint32_t k = grainSizeCopy - position;
      const float f = static_cast<float>(crossFadeLength - k) / static_cast<float>(crossFadeLength);
      l = l * (1.0f - f) + left[nextStart - k] * f;
      r = r * (1.0f - f) + right[nextStart - k] * f;
    }
    leftOut[i] = l;
    rightOut[i] = r;
    if (++position >= grainSizeCopy) {
      position = 0;
      grainStart = nextStart;
      refreshCopies();
      nextStart = static_cast<uint32_t>(distanceFactorCopy * static_cast<float>(grainSizeCopy) + static_cast<float>(grainStart));
    }
  }
}
