/*
 * Scales a stereo block by a ramped level, a pan pair and a gate envelope, with the dry share
 * added to the same factor. setParameter moves the level target, the pan and the gate, clock turns
 * the pan into the two side gains, and blockprocess advances level and envelope once per sample.
 * After reset the side gains are zero, so only the dry part sounds until clock has run and "Amp"
 * has been set.
 */
#include "OTLib/legacy/OTAmp.h"

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTNewtonSqrt.h"
#include "OTLib/legacy/OTLegacyFrame.h"

const float _eflevel = 1.0f;

// Only the address of level is kept and gateStep reads through it later, so the float must outlive
// the amp.
OTAmp::OTAmp(int type, const float& level, OTSystemInfo& info)
    : OTEffect(type, kNumParams, info, nullptr), levelSource(&level)
{
  init();
}

OTAmp::OTAmp(int type, OTSystemInfo& info) : OTAmp(type, _eflevel, info) {}

void OTAmp::init()
{
  static const char* const names[kNumParams] = {"Amp", "Pan", "Gate"};
  otlegacy::setNames(*this, "Amp", names, kNumParams);
  reset();
}

void OTAmp::reset()
{
  leftGain = rightGain = 0.0f;
  level = levelStep = levelTarget = 0.0f;
  rampLeft = 0;
  pan = 0.5f;
  gateEnvelope = 1.0f;
  gateOpen = 1;
  holdCount = 0;
  follower = 1.0f;
  spare = 0.0f;
}

void OTAmp::clock()
{
  // At centre pan and full wetgain, sqrt(0.5) * 2.828426 gives 2 per side, so a level of 0.5 is
  // unity gain, the point getParameterValueString shows as 0 dB.
  leftGain = newtonSqrt(pan) * 2.828426f * wetgain;
  rightGain = newtonSqrt(1.0f - pan) * 2.828426f * wetgain;
}

void OTAmp::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kAmp:
      if (v < 0.00001f && level < 0.0001f) {
        level = levelStep = levelTarget = 0.0f;
        rampLeft = 0;
      } else {
        levelStep = (v - level) / info->controlRate;
        levelTarget = v;
        rampLeft = info->controlRateI > 0 ? info->controlRateI : 1;
      }
      break;
    case kPan:
      // From 0.5 towards 1 the pan goes to 0.75, then 0.875. The tiny offset keeps it above zero
      // when v is 0.
      pan = (v + pan) * 0.5f + 1e-10f;
      break;
    case kGate:
      gateStep(v);
      break;
    default:
      break;
  }
}

void OTAmp::gateStep(float v)
{
  // With the constant _eflevel the follower settles near 0.0105, so the gate shuts once v exceeds
  // about 0.115.
  const float threshold = 0.8f * v * v + 1e-10f;
  const float reading = *levelSource * 0.0105263377f;
  follower = (follower - reading) * 0.811516f + reading;
  const int o = gateEnvelope >= 0.001f ? 1 : 0;
  gateEnvelope = static_cast<float>(o);
  int d = 1;
  if (follower >= threshold) {
    gateOpen = 1;
    holdCount = 0;
  } else {
    gateOpen = 0;
    if (holdCount > 0) {
      gateOpen = o;
      --holdCount;
      return;
    }
    d = 0;
  }
  if (o != d) {
    // Closing starts just under 1 because blockprocess squares the envelope, and 1 squared would
    // never fall. A holdCount of 5, less the decrement below, makes the next four calls under the
    // threshold take gateOpen from the envelope instead of switching again.
    gateEnvelope = d == 1 ? 0.005f : 0.999999f;
    holdCount = 5;
  }
  --holdCount;
}

void OTAmp::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    const float g = level * gateEnvelope;
    left[i] *= g * leftGain + drygain;
    right[i] *= g * rightGain + drygain;
    if (rampLeft > 0) {
      level += levelStep;
      // Without this the level would run on past its target until the next "Amp" call.
      if (--rampLeft == 0) {
        level = levelTarget;
        levelStep = 0.0f;
      }
    }
    // An open envelope holds exactly 1 once it has reached it.
    if (gateOpen)
      gateEnvelope = gateEnvelope >= 1.0f ? 1.0f : gateEnvelope + 0.05f;
    else
      gateEnvelope = gateEnvelope * gateEnvelope + 1e-10f;
  }
}

void OTAmp::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kAmp: {
      const float db = v > 0.5f ? (v - 0.5f) * 12.0f : (0.5f - v) * -192.0f;
      // Adding 0 turns a negative zero into 0, so the centre reads "0.00 db".
      otlegacy::text32(out, "%.2f db", static_cast<double>(db + 0.0f));
      break;
    }
    case kPan:
      if (v < 0.49f)
        otlegacy::text32(out, "L%d", otlegacy::clampedTrunc((0.5f - v) * 200.0f, -1000000, 1000000));
      else if (v > 0.51f)
        otlegacy::text32(out, "R%d", otlegacy::clampedTrunc((v - 0.5f) * 200.0f, -1000000, 1000000));
      else
        otlegacy::copyName(out, "Center");
      break;
    case kGate:
      otlegacy::text32(out, "%3.2f", static_cast<double>(v * 100.0f));
      break;
    default:
      break;
  }
}
