/*
 * Renders a block in two passes: the first interpolates both channels at the moving read position
 * and weights them by the window table, the second runs only while fading out and applies the
 * falling gain.
 */
#include "OTLib/dsp/OTBufferPlayBiPitchedFadedLooped.h"

OTBufferPlayBiPitchedFadedLooped::OTBufferPlayBiPitchedFadedLooped() : window(32) { window.table = sinewindow; }

void OTBufferPlayBiPitchedFadedLooped::blockprocess(float* leftOut, float* rightOut, unsigned int n) {
  const float len = static_cast<float>(length);
  for (unsigned int i = 0; i < n; ++i) {
    const uint32_t k = static_cast<uint32_t>(position);
    const float f = position - static_cast<float>(k);
    // From the last sample on, the interpolation partner is sample 0: with length 100, position
    // 99.5 blends samples 99 and 0.
    const uint32_t next = position >= len - 1.0f ? 0u : k + 1;
    float l = left[k] + (left[next] - left[k]) * f;
    float r = right[k] + (right[next] - right[k]) * f;
    // A span shorter than the buffer would lead the index past the table; it is held at the
    // table's last point instead.
    float x = static_cast<float>((position - window.start) * window.scale) * 255.0f;
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > 255.0f) x = 255.0f;
    const uint32_t w = static_cast<uint32_t>(x);
    const float weight = window.table[w] + (window.table[w + 1] - window.table[w]) * (x - static_cast<float>(w));
    leftOut[i] = l * weight;
    rightOut[i] = r * weight;
    position += rate;
    // Wraps once per output sample, so the magnitude of rate must not exceed length.
    if (position >= len)
      position -= len;
    else if (position < 0.0f)
      position += len;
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
