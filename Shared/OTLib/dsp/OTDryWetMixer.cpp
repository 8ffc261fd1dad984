/*
 * Scales a dry and a wet stereo pair by four gains and sums them into the dry buffers. A new mix
 * becomes target gains in apply, doMix moves the current gains toward them, and steady mixes
 * whatever part of the block follows the ramp. The busy flag spans doMix, so of several mixes set
 * meanwhile only the latest stays in pending.
 */
#include "OTLib/dsp/OTDryWetMixer.h"

#include <algorithm>
#include <cmath>

#include "OTLib/dsp/OTNewtonSqrt.h"

void OTDryWetMixer::setdrywet(float m) {
  if (busy.load(std::memory_order_acquire)) {
    pending.store(m, std::memory_order_release);
    return;
  }
  apply(m);
}

void OTDryWetMixer::apply(float m) {
  amount = m;
  float t[4] = {target[0], target[1], target[2], target[3]};
  switch (mode) {
    case 0: t[0] = t[1] = 1.0f - m; t[2] = t[3] = m; break;
    case 1: t[0] = t[1] = newtonSqrt(1.0f - m); t[2] = t[3] = newtonSqrt(m); break;
    case 2: t[0] = t[1] = 1.0f; t[2] = t[3] = m; break;
    case 3: t[0] = t[1] = m; t[2] = t[3] = 1.0f; break;
    case 4: t[0] = t[1] = 0.0f; t[2] = t[3] = m; break;
    // Balance between the wet sides: m = 0.25 gives left 1 and right 0.5, m = 0.5 gives both 1, m
    // = 0.75 gives left 0.5 and right 1.
    case 5:
      t[0] = t[1] = 0.0f;
      t[2] = m <= 0.5f ? 1.0f : 2.0f - 2.0f * m;
      t[3] = m < 0.5f ? 2.0f * m : 1.0f;
      break;
    case 6: t[0] = t[1] = 0.5f; t[2] = 1.0f - m; t[3] = m; break;
    default: break;
  }
  if (bypass != 0.0f) t[0] = t[1] = 1.0f, t[2] = t[3] = 0.0f;
  bool differs = false;
  for (int i = 0; i < 4; ++i) {
    target[i] = t[i];
    differs |= t[i] != current[i];
  }
  // A change during a ramp starts a full-length one from the gains reached so far, so the level
  // does not jump.
  if (differs) remaining = rampLength;
}

void OTDryWetMixer::doMix(float* dryLeft, float* dryRight, float* wetLeft, float* wetRight, unsigned int n) {
  busy.store(true, std::memory_order_release);
  if (remaining == 0) {
    const float waiting = pending.exchange(kNoPending, std::memory_order_acq_rel);
    if (waiting != kNoPending) apply(waiting);
  }
  unsigned int offset = 0;
  if (remaining > 0) {
    const unsigned int k = std::min(remaining, n);
    float* lanes[4] = {dryLeft, dryRight, wetLeft, wetRight};
    for (int lane = 0; lane < 4; ++lane) {
      const float start = current[lane];
      // The last stretch takes the target itself, since steady compares gains with exactly 1.
      // Otherwise, going from 0 to 1 with 32 samples left, a block of 8 ends at 0.25.
      const float end = remaining <= n ? target[lane]
                                       : start + (target[lane] - start) * static_cast<float>(k) /
                                                     static_cast<float>(remaining);
      const float step = (end - start) / static_cast<float>(k);
      float* x = lanes[lane];
      for (unsigned int i = 0; i < k; ++i) x[i] *= start + static_cast<float>(i) * step;
      current[lane] = end;
    }
    for (unsigned int i = 0; i < k; ++i) {
      dryLeft[i] += wetLeft[i];
      dryRight[i] += wetRight[i];
    }
    remaining -= k;
    offset = k;
  }
  if (remaining == 0 && offset < n)
    steady(dryLeft + offset, dryRight + offset, wetLeft + offset, wetRight + offset, n - offset);
  busy.store(false, std::memory_order_release);
}

void OTDryWetMixer::steady(float* dryLeft, float* dryRight, float* wetLeft, float* wetRight, unsigned int n) {
  // Laws 2 and 3 must stay out of this shortcut, because their wet gains can be 1 while dry is
  // still heard.
  if ((mode == 0 || mode == 1 || mode == 4) && bypass == 0.0f && current[kWetRight] == 1.0f &&
      current[kWetLeft] == 1.0f) {
    std::copy(wetLeft, wetLeft + n, dryLeft);
    std::copy(wetRight, wetRight + n, dryRight);
    return;
  }
  const float g0 = current[0], g1 = current[1], g2 = current[2], g3 = current[3];
  for (unsigned int i = 0; i < n; ++i) {
    wetLeft[i] *= g2;
    wetRight[i] *= g3;
    dryLeft[i] = dryLeft[i] * g0 + wetLeft[i];
    dryRight[i] = dryRight[i] * g1 + wetRight[i];
  }
}
