#pragma once
// The soft clip of the later delays' line inputs, x (1 - |x| / 4): smooth up to |x| = 2, where
// it reaches 1, folding back toward 0 beyond. Past |x| = 4 the fold would grow without bound
// and run a feedback loop away, so the input stops there (s(4) = 0).

namespace otlegacy {

inline float softClip(float x)
{
  if (x > 4.0f) x = 4.0f;
  if (x < -4.0f) x = -4.0f;
  return (1.0f - 0.25f * (x < 0.0f ? -x : x)) * x;
}

}  // namespace otlegacy
