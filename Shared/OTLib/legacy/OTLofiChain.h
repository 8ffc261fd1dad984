#pragma once
// Pieces shared by the lo-fi engines and the second bit crusher: the distortion chain (a
// high-pass section on 50 x the input, a clipping curve, a low-pass section), the fixed section
// tuning, and a truncation toward zero that stays defined for any float.

#include "OTLib/dsp/OTBsmallfilter.h"

namespace otlegacy {

// Holds |h| up to 2.5 on a gentle curve; beyond it the value jumps to +-2.5.
inline float lofiClip(float h)
{
  const float a = h < 0.0f ? -h : h;
  if (a > 2.5f) return h > 0.0f ? 2.5f : -2.5f;
  return (1.0f - 0.125f * a) * h;
}

// One channel through the chain: the low-pass output of the clipped high-passed input.
inline double lofiDistort(OTBsmallfilter& hp, OTBsmallfilter& lp, float a)
{
  hp.process(50.0f * a);
  return lp.process(lofiClip(static_cast<float>(hp.high)));
}

// All five values of the sections 0, then their fixed coefficients (about 83 Hz and 2.7 kHz at
// 44.1 kHz; they do not follow the rate).
inline void lofiTune(OTBsmallfilter& hpL, OTBsmallfilter& hpR, OTBsmallfilter& lpL, OTBsmallfilter& lpR)
{
  for (OTBsmallfilter* s : {&hpL, &hpR, &lpL, &lpR}) s->low = s->high = s->band = s->f = s->spare = 0.0;
  hpL.f = hpR.f = static_cast<double>(0.011859f);
  lpL.f = lpR.f = static_cast<double>(0.38f);
}

// x truncated toward zero; values past the int range are already whole and NaN stays NaN.
inline float truncFloat(float x)
{
  const float a = x < 0.0f ? -x : x;
  return a < 8388608.0f ? static_cast<float>(static_cast<int>(x)) : x;
}

}  // namespace otlegacy
