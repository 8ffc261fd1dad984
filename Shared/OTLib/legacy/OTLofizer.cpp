/*
 * Captures input samples at a reduced rate, soft-clips and quantises them, then scales them with a
 * sine oscillator between two high-pass stages. One hold phase and one oscillator drive both
 * channels, while captured values and filter memory are kept per channel. setParameter prepares
 * the factors, clock moves the mix toward its target at control rate, and blockprocess
 * interpolates that mix per sample.
 */
#include "OTLib/legacy/OTLofizer.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTLofiChain.h"

OTLofizer::OTLofizer(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  static const char* const names[kNumParams] = {"reduct", "crush", "sinize", "distort"};
  static const float defs[kNumParams] = {0.0f, 0.0f, 0.4398f, 0.7798f};
  otlegacy::setNames(*this, "OTLofizer", names, kNumParams);
  // The rate comes first because the sinize default is multiplied by halfRate.
  onSRATEChange();
  otlegacy::setDefaults(*this, defs);
}

void OTLofizer::onSRATEChange()
{
  const float sr = info->sampleRate;
  halfRate = 0.5f * sr;
  const float w = (sr < 33.0f ? sr : 33.0f) * (3.14159f / sr);
  const float g = w + w * w * w * (0.333333f + 1.333333f * w * w);
  // The filter pole is -hpA * hpB; at 44.1 kHz g is about 0.00235 and the pole about 0.9953.
  hpB = 1.0f / (g + 1.0f);
  hpA = g - 1.0f;
  halfPi = 1.5707964f;
}

void OTLofizer::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kReduct:
      reduct = value;
      oneMinusReduct = 1.0f - v;
      // Reduct 0 gives 1.01, so the phase alternates between 1.01 and 0 and one input in two is
      // captured; reduct 1 gives 0.01, or about 200 samples per capture.
      holdInc = oneMinusReduct * oneMinusReduct + 0.01f;
      break;
    case kCrush: {
      crush = value;
      oneMinusCrush = 1.0f - v;
      range = v == 0.0f ? rangeFull : rangeReduced;
      levelDb = oneMinusCrush * oneMinusCrush * range;
      // The factor is ln(10)/20, decibels to gain; full crush gives 0 dB, amplitude 1 and 6
      // levels.
      amplitude = std::exp(levelDb * 0.115129247f);
      levels = amplitude + 5.0f;
      const float inv = 1.0f / levels;
      // channelStep quantises only when the hold phase flips, so the held value is requantised
      // here to follow the new level count at once.
      for (Channel* c : {&left, &right}) {
        c->scaled = c->shaped * levels;
        c->whole = otlegacy::truncFloat(c->scaled);
        c->quantised = c->whole * inv;
      }
      break;
    }
    case kSinize:
      sinize = value;
      sinizeSq = v * v;
      sinizeCubed = v * v * v + 0.0001f;
      oscIncFactor = sinizeCubed * halfRate;
      break;
    case kDistort:
      distort = value;
      drive = 12.0f * v + 1.0f;
      oneMinusDistort = 1.0f - v;
      oneMinusDistortSq = oneMinusDistort * oneMinusDistort;
      outGain = 0.666f * oneMinusDistortSq + 0.3333f;
      break;
    default:
      break;
  }
}

void OTLofizer::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  storedMix = x;
  if (x != mixTarget) {
    mixTarget = x;
    mixTicks = 22.0f * info->controlTicksPerMs;
    // clock subtracts this step, so a rising mix has a negative one; a new target restarts the 22
    // ms from the current mix.
    mixStep = (mixCurrent - x) / mixTicks;
  }
}

void OTLofizer::clock()
{
  if (mixCurrent != mixTarget) {
    mixCurrent -= mixStep;
    mixTicks -= 1.0f;
    if (!(mixTicks > 0.0f)) {
      // Landing exactly on the target absorbs rounding and ends the ramp.
      mixCurrent = mixTarget;
      mixStep = 0.0f;
    }
  }
  otcurve::tickRamp(mixInterp, mixInc, mixCurrent, info->controlPeriod);
}

float OTLofizer::channelStep(Channel& c, float in, float k, float m)
{
  if (k != c.lastIndex) {
    c.lastIndex = k;
    // Only the flip to 1 captures input; the flip to 0 just arms the next one. With 6 levels, u =
    // 0.5 shapes to 0.458, scales to 2.75 and is kept as 2/6.
    if (k > 0.0f) {
      float u = std::fabs(in) * drive;
      u = u < 1.0f ? u : 1.0f;
      c.shaped = (in < 0.0f ? -1.0f : 1.0f) * (u - u * u * u * 0.33333334f);
      c.scaled = c.shaped * levels;
      c.whole = otlegacy::truncFloat(c.scaled);
      c.quantised = c.whole / levels;
    }
  }
  // A leaky sum followed by a difference blocks DC: a constant input settles s1 and the difference
  // falls to 0. The second stage removes the offset that multiplying by m can bring in.
  c.s1 = (c.quantised - hpA * c.s1) * hpB;
  const float d = c.s1 - c.prev1;
  c.prev1 = c.s1;
  c.s2 = (m * d * outGain - hpA * c.s2) * hpB;
  const float wet = c.s2 - c.prev2;
  c.prev2 = c.s2;
  return wet;
}

void OTLofizer::blockprocess(float* l, float* r, int n)
{
  const otlegacy::BlockGuard guard(*this, l, r, n);
  const float* sine = audiotable[1];
  const float* slope = audiotablestep[1];
  const float oscStep = info->invSampleRate * oscIncFactor;
  for (int i = 0; i < n; ++i) {
    const float inL = l[i];
    const float inR = r[i];
    lastLeft = inL;
    lastRight = inR;
    holdPhase += holdInc;
    if (!(holdPhase < 2.0f)) holdPhase = 0.0f;
    const float k = holdPhase < 1.0f ? 0.0f : 1.0f;
    oscPhase = otlegacy::wrapPhase(oscPhase + oscStep);
    const float pos = 1024.0f * oscPhase;
    const int j = otlegacy::clampedTrunc(pos, 0, 1024);
    // wrapPhase lets a phase of exactly 1 stand, so j can be 1024; the mask folds it to entry 0.
    oscValue = sine[j & 1023] + (pos - static_cast<float>(j)) * slope[j & 1023];
    const float m = sinize > 0.0f ? (oscValue + 1.0f) * 0.5f : oscOff;
    const float wetL = channelStep(left, inL, k, m);
    const float wetR = channelStep(right, inR, k, m);
    mixInterp += mixInc;
    // The sine pair keeps the summed power constant: a mix of 0.5 gives both gains 0.707.
    const float gw = std::sin(mixInterp * halfPi);
    const float gd = std::sin((1.0f - mixInterp) * halfPi);
    l[i] = wetL * gw + inL * gd;
    r[i] = wetR * gw + inR * gd;
  }
}

void OTLofizer::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}
