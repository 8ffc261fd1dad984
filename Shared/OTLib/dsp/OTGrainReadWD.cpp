#include "OTLib/dsp/OTGrainReadWD.h"

void OTGrainReadWD::render(float* leftOut, float* rightOut, int i) const {
  const double p = offset + position;
  const int64_t k = static_cast<int64_t>(p);
  const double f = p - static_cast<double>(k);
  const float l = left[k] + static_cast<float>(static_cast<double>(left[k + 1] - left[k]) * f);
  const float r = right[k] + static_cast<float>(static_cast<double>(right[k + 1] - right[k]) * f);

  // The window's span can be shorter than a grain that was launched before a sample-rate change
  // re-spanned it, so the table index is held inside the table.
  double x = (position - window.start) * window.scale * 255.0;
  if (!(x >= 0.0)) x = 0.0;
  if (x > 255.0) x = 255.0;
  const int w = static_cast<int>(x);
  const double below = window.table[w];
  const float weight = static_cast<float>(below + (static_cast<double>(window.table[w + 1]) - below) * (x - w));
  leftOut[i] = l * weight;
  rightOut[i] = r * weight;
}

void OTGrainReadWD::blockProcess(float* leftOut, float* rightOut, int n) {
  if (n <= 0) return;
  const double end = n * rate + position;
  if (end >= 0.0 && end < static_cast<double>(length)) {
    // The whole block stays inside the grain: no bound check per sample.
    for (int i = 0; i < n; ++i) {
      render(leftOut, rightOut, i);
      position += rate;
    }
    return;
  }
  int i = 0;
  while (i < n) {
    render(leftOut, rightOut, i++);
    position += rate;
    if (position >= static_cast<double>(length) || position < 0.0) {
      active = 0;
      break;
    }
  }
  for (; i < n; ++i) {
    leftOut[i] = 0.0f;
    rightOut[i] = 0.0f;
  }
}
