/*
 * Coarsens a stereo signal by rounding sample values to a step and by repeating samples, then
 * applies balance and volume. Setters only move ramp targets or store atomics; clock() hands the
 * ramps the control period and blockprocessWet draws their values sample by sample. The held pair
 * and its counter live across blocks, so a hold may span a block border, and prepare() clears
 * them.
 */
#include "OTLib/engines/Amper.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTNewtonSqrt.h"

namespace {

const char* const kCrushNames[] = {"Normal", "Hi", "Low", "Clip"};
const char* const kHoldNames[] = {"Normal", "Dynamic", "Absurd"};

float sign(float x) { return x > 0.0f ? 1.0f : -1.0f; }

// A hold length in samples; below 0, NaN and beyond int give a safe count.
int holdLength(double samples) {
  // The test is negated so that NaN, which fails every comparison, also ends as 0.
  if (!(samples > 0.0)) return 0;
  if (samples >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(samples);
}

}  // namespace

OTAmper::OTAmper(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list) {
  writeName(name, "Amper");
  const char* const names[kNumParams] = {"Volume", "Pan", "Crush", "Samplerate"};
  const float defaultValues[kNumParams] = {0.5f, 0.5f, 0.0f, 0.0f};
  // Names and defaults are indexed up to kNumParams, so they are written only when the base has
  // exactly that many slots.
  if (numParams == kNumParams) {
    for (unsigned int i = 0; i < kNumParams; ++i) writeName(paramnames[i], names[i]);
    for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, defaultValues[i]);
  }
  setAttribute(kCrushAttribute, 0);
  setAttribute(kHoldAttribute, 0);
}

void OTAmper::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  values[index] = value;
  switch (index) {
    case kVolume:
      volume.setTarget(2.0 * value);
      break;
    case kPan:
      pan.setTarget(value);
      break;
    case kCrush:
      // The cube gives fine control at the low end: 0.5 yields a step of 0.05 and 1 yields 0.4. At
      // 0 crushing is skipped.
      crushStep.setTarget(0.4 * value * value * value);
      break;
    default:
      break;  // Samplerate is read at every capture
  }
}

void OTAmper::setAttribute(int index, int value) {
  if (index == kCrushAttribute)
    crushCurve.store(std::clamp(value, 0, kNumCrushCurves - 1), std::memory_order_relaxed);
  else if (index == kHoldAttribute)
    holdMode.store(std::clamp(value, 0, kNumHoldModes - 1), std::memory_order_relaxed);
}

int OTAmper::getAttribute(int index) const {
  if (index == kCrushAttribute) return crushCurve.load(std::memory_order_relaxed);
  if (index == kHoldAttribute) return holdMode.load(std::memory_order_relaxed);
  return 0;
}

void OTAmper::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kCrushAttribute) out.insert(out.end(), std::begin(kCrushNames), std::end(kCrushNames));
  if (index == kHoldAttribute) out.insert(out.end(), std::begin(kHoldNames), std::end(kHoldNames));
}

void OTAmper::getParameterValueString(unsigned int index, float value, char* out) {
  if (index == kVolume)
    std::snprintf(out, 32, "%3.2f", value * 200.0f);
  else if (index < kNumParams)
    std::snprintf(out, 32, "%3.2f", value * 100.0f);
}

void OTAmper::clock() {
  const double r = info->controlPeriod;
  volume.clock(r);
  pan.clock(r);
  crushStep.clock(r);
}

int OTAmper::prepare() {
  volume.prepare();
  pan.prepare();
  crushStep.prepare();
  heldLeft = heldRight = 0.0f;
  // A counter of 0 makes the next sample a capture, so the zeroed pair is never heard.
  holdCounter = 0;
  return 1;
}

float OTAmper::crush(float x, float q, int curve) {
  switch (curve) {
    // Rounding the square root makes steps finer for quiet samples: with q 0.1, 0.5 becomes about
    // 0.707, then 0.7, then 0.49.
    case kCrushHi: {
      const float s = sign(x);
      x = newtonSqrt(std::fabs(x));
      x = std::trunc(x / q) * q;
      return x * x * s;
    }
    // Rounding the square does the opposite: 0.5 becomes 0.25, then 0.2, then about 0.447, and
    // magnitudes below the root of q round to 0.
    case kCrushLow: {
      const float s = sign(x);
      x = x * x;
      x = std::trunc(x / q) * q;
      return newtonSqrt(std::fabs(x)) * s;
    }
    case kCrushClip: {
      const float g = 1.0f + 20.0f * q;
      x = x * g;
      x = std::trunc(x / q) * q;
      x = std::clamp(x, -1.0f, 1.0f);
      // Dividing by the drive caps the output at 1/g: for q 0.1, g is 3 and peaks stop at a third.
      return x / g;
    }
    default:
      return std::trunc(x / q) * q;
  }
}

void OTAmper::blockprocessWet(float* left, float* right, int n) {
  const int curve = crushCurve.load(std::memory_order_relaxed);
  const int hold = holdMode.load(std::memory_order_relaxed);
  const double rate = numParams > kSamplerate ? static_cast<double>(values[kSamplerate]) : 0.0;
  for (int i = 0; i < n; ++i) {
    const float q = static_cast<float>(crushStep.next());
    float l = left[i], r = right[i];
    if (q > 0.0f) {
      l = crush(l, q, curve);
      r = crush(r, q, curve);
    }
    // Lengths 0 and 1 both capture every sample; a length of 50 (Samplerate 0.5 in Normal) outputs
    // one capture 50 times.
    if (holdCounter > 1) {
      --holdCounter;
    } else {
      heldLeft = l;
      heldRight = r;
      // Dynamic takes its length from the crushed left sample for both channels, so loud samples
      // are held longer: rate 0.5 and level 0.5 give 50.
      holdCounter = hold == kHoldDynamic ? holdLength(200.0 * rate * std::fabs(static_cast<double>(l)))
                                         : holdLength(200.0 * rate * rate);
    }
    if (hold == kHoldAbsurd) {
      // The decay compounds while a sample is held and already applies to the first output after a
      // capture.
      heldLeft *= 0.95f;
      heldRight *= 0.95f;
    }
    const double p = pan.next();
    const double v = volume.next();
    // Balance only lowers the far side: at pan 0.75 left gets 0.5 and right stays at 1, before
    // volume.
    left[i] = heldLeft * static_cast<float>((p <= 0.5 ? 1.0 : 2.0 * (1.0 - p)) * v);
    right[i] = heldRight * static_cast<float>((p >= 0.5 ? 1.0 : 2.0 * p) * v);
  }
}
