/*
 * Writes the input into one line per channel and reads it back at a delay swept by a tempo-synced
 * LFO, which bends the pitch. setParameter stores the sweep rate and the targets for depth and
 * exponent, clock turns those targets into per-sample steps, and blockprocess adds the steps as it
 * runs. A rate change has to set maxDepth and length first, because the size parameter and the
 * read limit depend on them.
 */
#include "OTLib/legacy/OTVinyl.h"

#include <cmath>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTLooperFamily.h"

namespace {

const char* const kVinylNames[4] = {"speed", "size", "slope", "g"};
const float kVinylDefaults[4] = {0.8499f, 1.0f, 0.9799f, 1.0f};
constexpr float kVinylGlideMs = 15.0f;

}  // namespace

// A new target restarts the count from the present value, so a glide can be redirected midway
// without a jump. The last tick assigns the target itself, which removes the rounding error of the
// added steps. A time shorter than one tick jumps at once.
void OTVinyl::TickGlide::tick(float target, float ms, const OTSystemInfo& info)
{
  if (target != seen) {
    seen = target;
    ticks = otlegacy::clampedTrunc(ms * info.controlTicksPerMs, 0, 1 << 30);
    if (ticks < 1) {
      value = target;
      step = 0.0f;
      return;
    }
    step = (target - value) / static_cast<float>(ticks);
  }
  if (ticks > 0) {
    value += step;
    if (--ticks == 0) value = seen;
  }
}

OTVinyl::OTVinyl(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneBeatNoP())
{
  otlegacy::copyName(name, "vinyl");
  for (OTArray<float>* a : {&lineL, &lineR}) {
    otlegacy::registerLine(*a, memManager);
    a->alignedFlag = true;
  }
  if (!lineL.alloc(8000) || !lineR.alloc(8000)) state = 1;
  // Runs before the defaults are applied, because the size parameter multiplies by maxDepth.
  onSRATEChange();
  otlegacy::setNames(*this, "vinyl", kVinylNames, kNumParams);
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = kVinylDefaults[i];
    setParameter(i, kVinylDefaults[i]);
  }
  wetgain = 0.0f;
  otlegacy::addListener(*this);
}

OTVinyl::~OTVinyl() { otlegacy::removeListener(*this); }

void OTVinyl::onSRATEChange()
{
  // The deepest sweep is 0.175 s, or 7717.5 samples at 44.1 kHz, which fits the 8000-sample line;
  // both scale with the rate.
  maxDepth = info->sampleRate * 0.175f;
  const int n = otlegacy::clampedTrunc(info->sampleRate / 44100.0f * 8000.0f, 0, 1 << 24);
  bool ok = true;
  for (OTArray<float>* a : {&lineL, &lineR}) {
    if (a->capacity < static_cast<std::uint64_t>(n)) ok = a->alloc(static_cast<unsigned long>(n)) && ok;
    else a->size = static_cast<std::uint64_t>(n);
    otlegacy::clearWhole(*a);
  }
  if (!ok) state = 1;
  // The shorter line sets the length, so one write index is valid for both even if an allocation
  // came out smaller.
  length = static_cast<int32_t>(lineL.size < lineR.size ? lineL.size : lineR.size);
  if (write >= length) write = 0;
  onBPMChange();
}

void OTVinyl::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kSpeed: {
      const OTSyncListEntry* e = otlegacy::loopEntry(*this, v, true);
      // The rate is in cycles per second: at 120 BPM and 44.1 kHz a one-beat entry lasts 22050
      // samples and gives 2 Hz. With no entry the rate is 0 and the sweep stands still.
      const double samples = e == nullptr ? 0.0 : info->samplesPerBeatD * e->beats;
      rate = samples > 0.0 ? static_cast<float>(info->sampleRate / samples) : 0.0f;
      break;
    }
    case kSize: depthTarget = v * maxDepth; break;
    case kSlope: exponentTarget = 3.5f * v + 0.5f; break;
    case kG:
      // The phase restarts only when a positive value arrives while trigger is negative; repeating
      // a value of 0.9 or more leaves the sweep running.
      if (v > 0.0f && trigger < 0.0f) phase = 0.25f;
      trigger = v < 0.9f ? -1.0f : v;
      break;
    default: break;
  }
}

void OTVinyl::clock()
{
  // With the mix at rest on zero the glides pause too, and they resume from where they stopped.
  if (mixCurrent == 0.0f && wetgain == 0.0f && mixStep == 0.0f) return;
  const float r = info->controlPeriod;
  otcurve::tickRamp(mixCurrent, mixStep, wetgain, r);
  exponentGlide.tick(exponentTarget, kVinylGlideMs, *info);
  // The exponent's ramp snaps only on a small falling step.
  exponentStep = (exponentGlide.value - exponent) * r;
  if (exponentStep > -1e-7f && exponentStep < 0.0f) {
    exponentStep = 0.0f;
    exponent = exponentGlide.value;
  }
  depthGlide.tick(depthTarget, kVinylGlideMs, *info);
  otcurve::tickRamp(depth, depthStep, depthGlide.value, r);
}

void OTVinyl::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || length < 2 || lineL.data == nullptr || lineR.data == nullptr) return;
  float* ll = lineL.data;
  float* lr = lineR.data;
  // The line keeps recording while the effect is silent, so the sweep finds real input behind it
  // once the mix rises.
  if (mixCurrent == 0.0f && mixStep == 0.0f) {
    for (int i = 0; i < n; ++i) {
      ll[write] = left[i];
      lr[write] = right[i];
      otcurve::lineAdvance(length, write);
    }
    return;
  }
  const float k = 1.0f / info->sampleRate;
  const auto top = static_cast<double>(length - 2);  // a delay never laps the line
  for (int i = 0; i < n; ++i) {
    lfo = otcurve::wavetableLfo(phase, rate, k, 1);
    exponent += exponentStep;
    depth += depthStep;
    // The LFO is moved from -1..1 to 0..1 before the power is taken. With depth 7717.5 and
    // exponent 3.93, an LFO of 0 gives about 506 samples, so a high exponent stays near short
    // delays for most of the cycle.
    double delay = static_cast<double>(depth) *
                   std::pow(0.5 * (static_cast<double>(lfo) + 1.0), static_cast<double>(exponent));
    // Written as a negated test so that a NaN from the power also becomes a delay of 1.
    if (!(delay >= 1.0)) delay = 1.0;
    if (delay > top) delay = top;
    ll[write] = left[i];
    lr[write] = right[i];
    const float wl = otcurve::readMinusOne(ll, length, write, static_cast<float>(delay));
    const float wr = otcurve::readMinusOne(lr, length, write, static_cast<float>(delay));
    otcurve::lineAdvance(length, write);
    lastL = wl;
    lastR = wr;
    mixCurrent += mixStep;
    left[i] = left[i] * (1.0f - mixCurrent) + wl * mixCurrent;
    right[i] = right[i] * (1.0f - mixCurrent) + wr * mixCurrent;
  }
}

void OTVinyl::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }
