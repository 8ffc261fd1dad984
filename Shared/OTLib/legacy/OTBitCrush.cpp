/*
 * Lowers the effective sample rate and the amplitude resolution of a stereo signal. In both
 * classes setParameter turns "bit" into a quantising step and "srate" into a phase increment, and
 * blockprocess captures a new pair whenever the integer part of the phase changes, holding it in
 * between. OTBitCrushPell2 also depends on clock, which sets the per-sample increments for mix and
 * distortion that blockprocess adds.
 */
#include "OTLib/legacy/OTBitCrush.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTLofiChain.h"

namespace {

// The "bit" step: an eighth of the value, at least 0.000001.
double crushStep(float v)
{
  // A value of 0.5 gives a step of 0.0625 and 1 gives 0.125. The floor keeps the step above zero,
  // as both classes divide by it.
  const float s = 0.125f * otlegacy::unitValue(v);
  return s > 1.0f ? 1.0 : (s > 0.000001f ? s : 0.000001f);
}

// The "srate" phase step before the rate ratio: 80 steps of 0.0125 (every 80th sample at most).
float crushRate(float v, float& limited)
{
  const float u = otlegacy::unitValue(v);
  limited = u > 0.0125f ? u : 0.0125f;
  // For example 0.22 gives 17.6, cut to 17, and so 0.2125: a capture about every 4.7 samples at a
  // rate of 44100.
  return static_cast<float>(otlegacy::clampedTrunc(80.0f * limited, 1, 80)) * 0.0125f;
}

}  // namespace

OTBitCrushPell::OTBitCrushPell(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  static const char* const names[kNumParams] = {"bit", "srate"};
  otlegacy::setNames(*this, "bitchcrush_c", names, kNumParams);
  // Has to precede the "srate" call below, which multiplies the phase step by this ratio.
  rateRatio = 44100.0f / info.sampleRate;
  setParameter(kBit, 0.0f);
  setParameter(kSrate, 0.22f);
  otlegacy::addListener(*this);
}

OTBitCrushPell::~OTBitCrushPell() { otlegacy::removeListener(*this); }

void OTBitCrushPell::onSRATEChange() { rateRatio = 44100.0f / info->sampleRate; }

void OTBitCrushPell::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  if (index == kBit) {
    step = crushStep(value);
    invStep = 1.0 / step;
  } else if (index == kSrate) {
    float limited;
    phaseInc = crushRate(value, limited) * rateRatio;
  }
}

void OTBitCrushPell::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    phase += phaseInc;
    // The negated test also sends a NaN phase back to 0. After a wrap the integer part differs
    // from the last one, so a capture follows at once.
    if (!(phase < 32.0f)) phase = 0.0f;
    const float k = std::trunc(phase);
    // lastCapture starts at 0, so the held pair stays silent until the phase first reaches 1: with
    // an increment of 0.2125 that is the fifth sample.
    if (k != lastCapture) {
      lastCapture = k;
      // In floating point: a loud input over a fine step passes the int range.
      heldLeft = static_cast<float>(std::trunc(left[i] * invStep) * step);
      heldRight = static_cast<float>(std::trunc(right[i] * invStep) * step);
    }
    left[i] = (1.0f - crushMix) * left[i] + crushMix * heldLeft;
    right[i] = (1.0f - crushMix) * right[i] + crushMix * heldRight;
  }
}

void OTBitCrushPell::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

OTBitCrushPell2::OTBitCrushPell2(int type, OTSystemInfo& info)
    : OTEffect(type, kNumParams, info, nullptr),
      hpLeft(1, 0.0f, info),
      hpRight(1, 0.0f, info),
      lpLeft(0, 0.0f, info),
      lpRight(0, 0.0f, info)
{
  static const char* const names[kNumParams] = {"bit", "srate", "dist"};
  otlegacy::setNames(*this, "bitchcrush_c", names, kNumParams);
  reset();
  onSRATEChange();
  setParameter(kBit, 0.0f);
  setParameter(kSrate, 0.22f);
  setParameter(kDist, 0.22f);
  setdrywet(0.0f);
  // Mix and distortion start from zero, while distTarget keeps the 0.22 set above for clock to
  // ramp towards.
  mixNow = mixInc = dist = distInc = 0.0f;
}

void OTBitCrushPell2::reset() { otlegacy::lofiTune(hpLeft, hpRight, lpLeft, lpRight); }

void OTBitCrushPell2::onSRATEChange()
{
  rateRatio = 44100.0f / info->sampleRate;
  rateUp = info->sampleRate / 44100.0f;
}

void OTBitCrushPell2::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kBit:
      bitValue = value;
      bitScaled = 0.125f * otlegacy::unitValue(value);
      step = static_cast<float>(crushStep(value));
      // Quantises the last captured pair again, so a new step is heard at once and not only from
      // the next capture.
      heldLeft = otlegacy::truncFloat(capturedLeft * (1.0f / step)) * step;
      heldRight = otlegacy::truncFloat(capturedRight * (1.0f / step)) * step;
      break;
    case kSrate:
      srateValue = value;
      srateQuantised = crushRate(value, srateLimited);
      phaseInc = srateQuantised * rateRatio;
      break;
    case kDist:
      distTarget = otlegacy::unitValue(value);
      break;
    default:
      break;
  }
}

void OTBitCrushPell2::clock()
{
  // blockprocess adds the increments on every sample without checking for the target, so clock has
  // to renew them each control period or the values run on.
  otcurve::tickRamp(mixNow, mixInc, wetgain, info->controlPeriod);
  otcurve::tickRamp(dist, distInc, distTarget, info->controlPeriod);
}

void OTBitCrushPell2::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // A wetgain of 0 is not enough to skip the block: a nonzero mixInc means the fade to dry is
  // still under way. When skipped, phase, filters and held pair stand still.
  if (n < 1 || (wetgain == 0.0f && mixInc == 0.0f)) return;
  const float inv = 1.0f / step;
  for (int i = 0; i < n; ++i) {
    const float xl = left[i];
    const float xr = right[i];
    lastLeft = xl;
    lastRight = xr;
    mixNow += mixInc;
    dist += distInc;
    // The distortion chain runs on every sample, not just on captured ones, because its filters
    // need the continuous signal.
    const float zl = static_cast<float>(otlegacy::lofiDistort(hpLeft, lpLeft, xl));
    const float zr = static_cast<float>(otlegacy::lofiDistort(hpRight, lpRight, xr));
    phase += phaseInc;
    if (!(phase < 44100.0f)) phase = 0.0f;
    // The added 1 makes the first index differ from the initial lastCapture of 0, so the first
    // sample is captured right away.
    captureIndex = std::trunc(phase + 1.0f);
    if (captureIndex != lastCapture) {
      lastCapture = captureIndex;
      // With dist at 0.22 the pair is 0.022 of the distorted signal plus 0.78 of the input.
      capturedLeft = zl * (dist * 0.1f) + xl * (1.0f - dist);
      capturedRight = zr * (dist * 0.1f) + xr * (1.0f - dist);
      heldLeft = otlegacy::truncFloat(capturedLeft * inv) * step;
      heldRight = otlegacy::truncFloat(capturedRight * inv) * step;
    }
    left[i] = (1.0f - mixNow) * xl + mixNow * heldLeft;
    right[i] = (1.0f - mixNow) * xr + mixNow * heldRight;
  }
}
