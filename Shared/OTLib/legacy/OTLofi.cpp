/*
 * Degrades a stereo block one sample at a time: noise is blended in, the result is held, truncated
 * to steps and blended with its distorted copy. Both audio calls share one loop, whose template
 * flag picks the noise source and the dry/wet mix. setParameter derives the factors the loop
 * reads, while held samples, hold count and filter states carry over from block to block.
 */
#include "OTLib/legacy/OTLofi.h"

#include <cstdint>
#include <cstdlib>

#include "OTLib/base/OTLib.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTLofiChain.h"

OTLofi::OTLofi(int type, OTSystemInfo& info)
    : OTEffect(type, kNumParams, info, nullptr),
      hpLeft(1, 0.0f, info),
      hpRight(1, 0.0f, info),
      lpLeft(0, 0.0f, info),
      lpRight(0, 0.0f, info)
{
  static const char* const names[kNumParams] = {"Bit", "SampleRate", "Noise", "Distortion"};
  otlegacy::setNames(*this, "Lofi", names, kNumParams);
  reset();
}

// BlockGuard also calls this after a non-finite output, so it must clear every state that feeds
// back or is held.
void OTLofi::reset()
{
  heldLeft = heldRight = 0.0f;
  holdCount = holdLength = 0;
  bitStep = 1.0f;
  noiseAmount = 0.0f;
  distortion = 0.5f;
  otlegacy::lofiTune(hpLeft, hpRight, lpLeft, lpRight);
}

void OTLofi::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kBit: bitStep = 0.35f * v; break;
    case kSampleRate: holdLength = otlegacy::clampedTrunc(80.0f * v, 0, 80); break;
    case kNoise: noiseAmount = v * v; break;
    case kDistortion: distortion = v; break;
    default: break;
  }
}

void OTLofi::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // At zero wet gain the buffers stay as they are, without the dry gain, and the hold and filters
  // stand still.
  if (wetgain == 0.0f || n < 1) return;
  run<true>(left, right, n);
}

void OTLofi::blockprocessWet(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  run<false>(left, right, n);
}

template <bool Mixed>
void OTLofi::run(float* left, float* right, int n)
{
  std::int32_t seed = Mixed ? OTLIB::randStart.load(std::memory_order_relaxed) : 0;
  for (int i = 0; i < n; ++i) {
    float r;
    if (Mixed) {
      // The unsigned product wraps without undefined behaviour; the signed remainder may be
      // negative, so r spans about -1 to 1.
      seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) * 16807u) % 2147483647;
      r = static_cast<float>(seed) * 4.65661287e-10f;
    } else {
      r = static_cast<float>(std::rand()) * 9.313226e-10f - 1.0f;
    }
    const float xl = left[i] + 1e-10f;
    const float xr = right[i] + 1e-10f;
    float l = noiseAmount * r + (1.0f - noiseAmount) * xl;
    float rr = noiseAmount * (1.0f - r) + (1.0f - noiseAmount) * xr;
    if (holdCount > 0) {
      l = heldLeft;
      rr = heldRight;
    } else {
      // The count drops after each sample, this one included: a holdLength of 40 gives one
      // captured sample and 39 repeats, while 0 and 1 both capture every sample.
      holdCount = holdLength;
      heldLeft = l;
      heldRight = rr;
    }
    if (bitStep > 0.0f) {
      // Truncation widens the band around zero: with a step of 0.35, 0.8 becomes 0.7 and anything
      // below 0.35 becomes 0.
      l = otlegacy::truncFloat(l / bitStep) * bitStep;
      rr = otlegacy::truncFloat(rr / bitStep) * bitStep;
    }
    const float dl = static_cast<float>(otlegacy::lofiDistort(hpLeft, lpLeft, l));
    l = distortion * 0.1f * dl + (1.0f - distortion) * l;
    const float dr = static_cast<float>(otlegacy::lofiDistort(hpRight, lpRight, rr));
    rr = distortion * 0.1f * dr + (1.0f - distortion) * rr;
    if (Mixed) {
      l = xl * drygain + wetgain * l;
      rr = xr * drygain + wetgain * rr;
    }
    left[i] = l;
    right[i] = rr;
    --holdCount;
  }
  // The seed is loaded and stored once per block, so engines running at the same time can start
  // from the same seed, and the last store wins.
  if (Mixed) OTLIB::randStart.store(seed, std::memory_order_relaxed);
}

void OTLofi::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kBit: otlegacy::text32(out, "%3d", otlegacy::clampedTrunc(32.0f * v, -1000000, 1000000)); break;
    case kSampleRate:
    case kNoise: otlegacy::text32(out, "%3.2f", static_cast<double>(100.0f * v)); break;
    default: break;
  }
}
