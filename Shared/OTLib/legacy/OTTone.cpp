/*
 * Splits the left input with a one-pole low-pass and sends a crossfade of the low part and the
 * remainder to both channels, the knob having already been turned into two source pointers and a
 * fraction for the audio loop.
 */
#include "OTLib/legacy/OTTone.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

OTTone::OTTone(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  sources[0] = &low;
  sources[1] = &high;
  sources[2] = &high;
  onSRATEChange();
  const char* const names[kNumParams] = {"tone"};
  otlegacy::setNames(*this, "OTTone", names, kNumParams);
  defaults[kTone] = 1.0f;
  setParameter(kTone, 1.0f);
}

void OTTone::onSRATEChange()
{
  twoPi = 6.2831855f;
  const float w = kCornerRadians / info->sampleRate;
  // b and a solve for the pole whose half-power point lies at w: at 44.1 kHz w is 0.165, a is
  // 0.848 and lowCoefficient is 0.152.
  b = 2.0f - std::cos(w);
  const float root = b * b - 1.0f;
  a = b - std::sqrt(root > 0.0f ? root : 0.0f);
  a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
  lowCoefficient = 1.0f - a;
}

void OTTone::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  if (index != kTone) return;
  tone = value;
  const float v = otlegacy::unitValue(value);
  // At 0.25 this picks low and high with fraction 0.25; at 1 both indexes are 1 and the fraction
  // is 0, so only high is heard.
  const int ia = otlegacy::clampedTrunc(static_cast<double>(v) + 0.000001, 0, 2);
  const int ib = otlegacy::clampedTrunc(v + 0.999999f, 0, 2);
  sourceA = sources[ia];
  sourceB = sources[ib];
  fraction = v - static_cast<float>(static_cast<int>(v));
}

void OTTone::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  for (int i = 0; i < n; ++i) {
    lastLeft = left[i];
    lastRight = right[i];
    previousLow = low;
    low = (lastLeft - low) * lowCoefficient + low;
    // The two parts add up to the input, so a tone of 0.5 gives a flat 0.8 times the input.
    high = lastLeft - low;
    const float out = ((*sourceB - *sourceA) * fraction + *sourceA) * kMakeup;
    lastOutput = out;
    left[i] = out;
    right[i] = out;
  }
}

void OTTone::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }
