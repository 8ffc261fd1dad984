/*
 * Turns rate, depth, pitch and resonance settings into targets, and runs two feedback delay lines
 * toward them. setParameter aims glides, clock advances those glides and recomputes what depends
 * on them, and tickRamp then sets the per-sample steps that blockprocess adds. Period, depth and
 * feedback are linked through pitchChain and qChain, so a pitch change refreshes all three. If a
 * line cannot be allocated, state becomes 1 and the input passes unchanged.
 */
#include "OTLib/legacy/OTStereoFlanger.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

// Current and target differ on purpose of the test in advanceGlide, which would take equal values
// for a finished glide.
void startGlide(otcurve::Glide& g)
{
  g.current = 0.000321f;
  g.target = 0.000123f;
  g.step = 0.0f;
  g.remaining = 0.0f;
}

// The test comes before the tick, so the tick that reaches the target still returns true and
// callers recompute with the final value.
bool advanceGlide(otcurve::Glide& g)
{
  if (g.current == g.target) return false;
  g.tick();
  return true;
}

int oneSecond(const OTSystemInfo& info)
{
  const int n = static_cast<int>(44100.0f * (info.sampleRate / 44100.0f));
  return n < 4 ? 4 : n;
}


}  // namespace

OTStereoFlanger::OTStereoFlanger(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  otlegacy::copyName(name, "Macro");
  for (otcurve::Glide* g : {&amount, &rateGlide, &mixGlide, &pitch, &mixSquare}) startGlide(*g);
  const auto n = static_cast<unsigned long>(oneSecond(info));
  otlegacy::registerLine(lineA, memManager);
  otlegacy::registerLine(lineB, memManager);
  if (!lineA.alloc(n) || !lineB.alloc(n)) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"rate", "amt", "pitch", "q"};
  static const float defs[kNumParams] = {0.1296f, 0.6297f, 0.16f, 0.4799f};
  otlegacy::setNames(*this, "Macro", names, kNumParams);
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
}

void OTStereoFlanger::onSRATEChange()
{
  expScale = 0.9999993f;
  qConstant = -4.144706f;
  invRate = 1.0f / info->sampleRate;
  const int n = oneSecond(*info);
  if (otlegacy::fitCleared(lineA, static_cast<unsigned long>(n)) && otlegacy::fitCleared(lineB, static_cast<unsigned long>(n))) {
    length = n;
  } else {
    state = 1;
  }
  if (!(wA < length)) wA = 0;
  if (!(wB < length)) wB = 0;
}

void OTStereoFlanger::qChain()
{
  float x = kq * freq * invFreq * qConstant;
  if (x > 0.0f) x = 1.0f;
  float e = std::exp(expScale * x);
  if (x < -20.0f) e = 0.0f;
  fbTarget = -e;
}

void OTStereoFlanger::pitchChain()
{
  note = 48.0f + 60.0f * pitch.current;
  freq = info->noteFrequencyAt(note + 36.0f);
  invFreq = 1.0f / freq;
  qChain();
  period = info->sampleRate * invFreq;
  depthTarget = period * amount2;
}

void OTStereoFlanger::retargetSquare()
{
  const float s = mixGlide.current * mixGlide.current;
  mixSquare.retarget(s, 22.0f, info->controlTicksPerMs);
}

void OTStereoFlanger::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  const float tpm = info->controlTicksPerMs;
  switch (index) {
    case kRate:
      rateGlide.retarget(v, 8.0f, tpm);
      // The glide's present value is used, not v; clock carries the rate on from there. The range
      // is 0.03 to 5 cycles per second.
      rate = 4.97f * rateGlide.current + 0.03f;
      increment = rate / info->sampleRate;
      break;
    case kAmt:
      amount.retarget(v, 8.0f, tpm);
      amount2 = amount.current * amount.current;
      depthTarget = period * amount2;
      break;
    case kPitch:
      pitch.retarget(v, 8.0f, tpm);
      pitchChain();
      break;
    case kQ:
      kq = 1.0f / (20.0f * v + 20.0f);
      qChain();
      break;
    default:
      break;
  }
}

void OTStereoFlanger::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mixValue = m;
  mixGlide.retarget(m, 8.0f, info->controlTicksPerMs);
  retargetSquare();
}

void OTStereoFlanger::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

// Glides go first so that the ramps aim at this tick's targets, and mixSquare moves after
// retargetSquare has given it a new goal.
void OTStereoFlanger::clock()
{
  if (advanceGlide(amount)) {
    amount2 = amount.current * amount.current;
    depthTarget = period * amount2;
  }
  if (advanceGlide(rateGlide)) {
    rate = 4.97f * rateGlide.current + 0.03f;
    increment = rate / info->sampleRate;
  }
  if (advanceGlide(mixGlide)) retargetSquare();
  if (advanceGlide(pitch)) pitchChain();
  advanceGlide(mixSquare);
  const float r = info->controlPeriod;
  otcurve::tickRamp(ramp[kFeedback], rampStep[kFeedback], fbTarget, r);
  otcurve::tickRamp(ramp[kMix], rampStep[kMix], mixSquare.current, r);
  otcurve::tickRamp(ramp[kPeriod], rampStep[kPeriod], period, r);
  otcurve::tickRamp(ramp[kDepth], rampStep[kDepth], depthTarget, r);
}

void OTStereoFlanger::blockprocess(float* left, float* right, int n)
{
  // A resonance far below 0 turns the feedback above 1; the reset keeps lines and ramps.
  const otlegacy::BlockGuard guard(*this, left, right, n, [](OTEffect& fx) {
    auto& e = static_cast<OTStereoFlanger&>(fx);
    otlegacy::clearLine(e.lineA);
    otlegacy::clearLine(e.lineB);
    e.yA = e.yB = 0.0f;
    for (int k = 0; k < 4; ++k) e.ramp[k] = e.rampStep[k] = 0.0f;
  });
  if (state != 0 || lineA.data == nullptr || lineB.data == nullptr) return;
  float* a = lineA.data;
  float* b = lineB.data;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) ramp[k] = ramp[k] + rampStep[k];
    phase = phase + increment;
    if (!(phase < 1.0f)) phase = 0.0f;
    // Starts at 1 for phase 0, passes 0 at 0.25, reaches -1 at 0.5 and returns.
    const float tri = std::fabs(4.0f * (phase - 0.5f)) - 1.0f;
    const float m = ramp[kDepth] * tri;
    const float xL = left[i];
    const float xR = right[i];
    a[wA] = xL + xR + ramp[kFeedback] * yA;
    yA = otcurve::readSplit(a, length, wA, otlegacy::limitDelay(ramp[kPeriod] + m, length));
    otcurve::lineAdvance(length, wA);
    b[wB] = (xL - xR) + ramp[kFeedback] * yB;
    yB = otcurve::readSplit(b, length, wB, otlegacy::limitDelay(ramp[kPeriod] - m, length));
    otcurve::lineAdvance(length, wB);
    // Half the sum of the combs restores left and half their difference right, with the sign
    // inverted. At mix 0 the input is left as it was.
    left[i] = xL + (-0.5f * (yA + yB) - xL) * ramp[kMix];
    right[i] = xR + (-0.5f * (yA - yB) - xR) * ramp[kMix];
  }
}
