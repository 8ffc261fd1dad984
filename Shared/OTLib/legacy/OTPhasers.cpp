/*
 * Mixes the input with a copy sent through chains of first-order all-pass stages, whose last
 * output returns through a high-pass and a clamp at plus or minus 2. OTPhaser2 and OTStereoPhaser
 * turn a sine LFO into a note and the note into two coefficients. The first does so in clock(),
 * and its blockprocess() uses what the last tick left; the second does so at every sample, while
 * clock() only sets the glide steps. OTShepherdPhaser keeps its coefficients fixed and modulates
 * the outputs of two parallel chains. In each class onSRATEChange() has to run before audio,
 * because the feedback filter's coefficient comes from it.
 */
#include "OTLib/legacy/OTPhasers.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otphase {

// Takes the root of k + 1/k = 2b that lies below 1. 160 Hz at 44100 gives b = 1.00026 and k =
// 0.9775, so a caller's 1 - k is about 0.0225. The negated test also turns a NaN into 0.
float onePole(float f, float sampleRate)
{
  const float b = 2.0f - std::cos(6.2831855f * f / sampleRate);
  const float r = b * b - 1.0f;
  float k = b - (r > 0.0f ? std::sqrt(r) : 0.0f);
  if (!(k > 0.0f)) k = 0.0f;
  return k > 1.0f ? 1.0f : k;
}

float allpassCoefficient(float f, float halfRate, float piOverRate)
{
  // A NaN fails both tests in the form they are written and ends at 1 Hz. With f at least 1 the
  // tangent t is positive, so the result stays between -1 and 1 and a stage using it is stable.
  if (f > halfRate) {
    f = halfRate;
  } else if (!(f >= 1.0f)) {
    f = 1.0f;
  }
  const float w = f * piOverRate;
  // The series falls short of the true tangent near the top: a quarter of the sample rate gives a
  // coefficient near 0, but half the rate gives t = 4.14 and stops at about 0.61.
  const float t = w + w * w * w * (0.333333f + 0.133333f * w * w);
  return (t - 1.0f) / (t + 1.0f);
}

}  // namespace otphase

namespace {

using otphase::allpass;
using otphase::allpassCoefficient;
using otphase::clampNote;
using otphase::onePole;

// The sine row at a phase in 0..1.
float sineAt(float phase)
{
  const float p = phase * 1024.0f;
  // Phase 0.3 gives p = 307.2, so entry 307 plus 0.2 of its step. The mask folds a phase of
  // exactly 1 back to entry 0.
  const int i = otlegacy::clampedTrunc(p, 0, 1 << 30) & 1023;
  return audiotable[1][i] + (p - static_cast<float>(static_cast<int>(p))) * audiotablestep[1][i];
}

}  // namespace

OTPhaser2::OTPhaser2(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  otlegacy::copyName(name, "OTPhaser2");
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "color", "depth"};
  static const float defs[kNumParams] = {0.6299f, 0.4499f, 0.49f};
  otlegacy::setNames(*this, "OTPhaser2", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTPhaser2::onSRATEChange()
{
  feedback = 0.7071068f;
  k160 = onePole(160.0f, info->sampleRate);
  k160c = 1.0f - k160;
  halfRate = 0.5f * info->sampleRate;
  piOverRate = 3.1415927f / info->sampleRate;
}

void OTPhaser2::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kF) rate = 8.0f * v * v * v;
  if (index == kColor) base = 36.0f * v + 46.0f;
  if (index == kDepth) half = 24.0f * v + 6.0f;
  // Adding the half-width makes base the low end of the sweep, not its middle: with color and
  // depth at 0.5, base is 64, half 18 and centre 82, so the note runs from 64 to 100.
  centre = base + half;
}

float OTPhaser2::allpassCoefficient(float f) const { return otphase::allpassCoefficient(f, halfRate, piOverRate); }

void OTPhaser2::clock()
{
  phase = otlegacy::wrapPhase(phase + rate * info->controlFraction);
  lfo = sineAt(phase);
  // The hold keeps the two lookups below between 36.49 and 163, whatever the controls add up to.
  note = clampNote(lfo * half + centre);
  aHi = allpassCoefficient(info->noteFrequencyAt(note + 36.0f));
  aLo = allpassCoefficient(info->noteFrequencyAt(note + 32.49005f));
}

void OTPhaser2::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mix = m;
  // The angle stops at an eighth of a turn, so a full mix gives both gains 0.707 and never removes
  // the dry signal, which the notches need to cancel against.
  const float x = m * 0.785398f;
  dry = std::sin(1.570796f - x);
  wet = std::sin(x);
}

void OTPhaser2::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTPhaser2::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    const float x = left[i];
    // The last stage still holds the previous sample's output here, which gives the feedback loop
    // its one-sample delay.
    const float fb = feedback * stages[7].y1;
    hpState = hpState + k160c * (fb - hpState);
    float d = fb - hpState;
    d = d < -2.0f ? -2.0f : (d > 2.0f ? 2.0f : d);
    lastFb = d;
    // Each stage passes zero frequency with gain 1, so this inversion makes the wet signal oppose
    // the dry one at the bottom of the spectrum.
    float u = -(d + x);
    for (int s = 0; s < 4; ++s) u = allpass(stages[s], aHi, u);
    for (int s = 4; s < 8; ++s) u = allpass(stages[s], aLo, u);
    left[i] = right[i] = wet * u + dry * x;
  }
}

// ---------------------------------------------------------------------------------------------
// OTStereoPhaser

OTStereoPhaser::OTStereoPhaser(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  otlegacy::copyName(name, "Phaser");
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "color", "depth"};
  static const float defs[kNumParams] = {0.249692f, 0.5f, 0.51f};
  otlegacy::setNames(*this, "Phaser", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTStereoPhaser::onSRATEChange()
{
  feedback = 0.7071068f;
  k160 = onePole(160.0f, info->sampleRate);
  k160c = 1.0f - k160;
  halfRate = 0.5f * info->sampleRate;
  piOverRate = 3.1415927f / info->sampleRate;
}

void OTStereoPhaser::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kF) rate = 0.65f * v + 0.05f;
  if (index == kColor) base = 36.0f * v + 46.0f;
  if (index == kDepth) halfTarget = 24.0f * v + 6.0f;
  centreTarget = base + halfTarget;
}

void OTStereoPhaser::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mix = m;
  const float t = m / 2.0f;
  // An unchanged target returns early, so repeated calls with one value don't restart the glide.
  if (t == mixTarget) return;
  mixTarget = t;
  mixTicks = 22.0f * info->controlTicksPerMs;
  // The step is current minus target because clock() subtracts it: going from 0.1 to 0.5 gives a
  // negative step, which raises mixCurrent.
  mixStep = (mixCurrent - t) / mixTicks;
  dryTarget = std::sin((1.0f - mixCurrent) * 1.570796f);
  wetTarget = std::sin(mixCurrent * 1.570796f);
}

void OTStereoPhaser::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTStereoPhaser::clock()
{
  const float r = info->controlPeriod;
  // Steps here are per sample: the ramp helper's r is the reciprocal control rate.
  float h = half, c = centre;
  otcurve::tickRamp(h, halfStep, halfTarget, r);
  otcurve::tickRamp(c, centreStep, centreTarget, r);
  half = h;
  centre = c;
  // The position moves, and lands exactly on its target once the ticks run out, before the gains
  // are worked out from it. Gliding the position rather than the gains keeps the two targets on
  // one sine and cosine pair, with squares summing to 1.
  mixCurrent = mixCurrent - mixStep;
  mixTicks = mixTicks - 1.0f;
  if (!(mixTicks > 0.0f)) {
    mixCurrent = mixTarget;
    mixStep = 0.0f;
  }
  dryTarget = std::sin((1.0f - mixCurrent) * 1.570796f);
  wetTarget = std::sin(mixCurrent * 1.570796f);
  otcurve::tickRamp(dry, dryStep, dryTarget, r);
  otcurve::tickRamp(wet, wetStep, wetTarget, r);
}

void OTStereoPhaser::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // Taken once per block, so a new rate is heard from the next block. The control spans 0.05 to
  // 0.7 cycles per second.
  const float inc = rate / info->sampleRate;
  for (int i = 0; i < n; ++i) {
    half = half + halfStep;
    centre = centre + centreStep;
    dry = dry + dryStep;
    wet = wet + wetStep;
    phase = otlegacy::wrapPhase(phase + inc);
    lfo = sineAt(phase);
    note = clampNote(lfo * half + centre);
    aHi = allpassCoefficient(info->noteFrequencyAt(note + 36.0f), halfRate, piOverRate);
    aLo = allpassCoefficient(info->noteFrequencyAt(note + 32.49005f), halfRate, piOverRate);
    // The spare lanes get zero input and their states start at zero, so they stay silent.
    alignas(16) float u[4] = {left[i], right[i], 0.0f, 0.0f};
    const float xl = u[0], xr = u[1];
    // Four independent lanes written as plain loops over 16-byte aligned groups: the compiler
    // turns each into one SSE2 operation and the arithmetic stays that of one lane.
    for (int k = 0; k < 4; ++k) {
      const float fb = feedback * y1[7][k];
      hpState[k] = hpState[k] + k160c * (fb - hpState[k]);
      float d = fb - hpState[k];
      d = d < -2.0f ? -2.0f : (d > 2.0f ? 2.0f : d);
      lastFb[k] = d;
      u[k] = -(d + u[k]);
    }
    // Stages must run in order, since each takes u from the one before; only the lanes are
    // independent.
    for (int s = 0; s < 8; ++s) {
      const float a = s < 4 ? aHi : aLo;
      for (int k = 0; k < 4; ++k) {
        const float y = a * (u[k] - y1[s][k]) + x1[s][k];
        x1[s][k] = u[k];
        y1[s][k] = y;
        u[k] = y;
      }
    }
    left[i] = wet * u[0] + dry * xl;
    right[i] = wet * u[1] + dry * xr;
  }
}

// ---------------------------------------------------------------------------------------------
// OTShepherdPhaser

namespace {

float coefficientOfW(float w)
{
  const float t = w + w * w * w * (0.333333f + 0.133333f * w * w);
  return (t - 1.0f) / (t + 1.0f);
}

}  // namespace

OTShepherdPhaser::OTShepherdPhaser(int type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, info, list)
{
  otlegacy::copyName(name, "OTShepherdPhaser_");
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "Dir"};
  otlegacy::setNames(*this, "OTShepherdPhaser_", names, kNumParams);
  static const float defs[kNumParams] = {1.0f, 1.0f};
  otlegacy::setDefaults(*this, defs);
}

void OTShepherdPhaser::onSRATEChange()
{
  const float sr = info->sampleRate;
  const float half = 0.5f * sr;
  const float pr = 3.1415927f / sr;
  feedback = 0.6929647f;
  k120 = onePole(120.0f, sr);
  k120c = 1.0f - k120;
  aIn = allpassCoefficient(900.0f < half ? 900.0f : half, half, pr);
  static const float cornersA[5] = {5.4135f, 41.118f, 167.359f, 671.372f, 2694.36f};
  static const float cornersB[5] = {18.786f, 83.5065f, 335.134f, 1344.41f, 5471.87f};
  for (int i = 0; i < 5; ++i) {
    aA[i] = allpassCoefficient(cornersA[i] < half ? cornersA[i] : half, half, pr);
    aB[i] = allpassCoefficient(cornersB[i] < half ? cornersB[i] : half, half, pr);
  }
  // The last corners are given as pi times the frequency and skip the half-rate limit. At 44100
  // the second has w = 2.96, past the limit of 1.57, and gives 0.953 where the held version would
  // give 0.61.
  aA[5] = coefficientOfW(37626.547f / sr);
  aB[5] = coefficientOfW(130538.52f / sr);
  halfPi = 1.5707964f;
  twoPi = 6.2831855f;
}

void OTShepherdPhaser::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kF) increment = (2.0f * v + 0.05f) / info->sampleRate;
  // A value of 0.5 or more picks minusTerm. The pointer aims into this object, so a
  // member-by-member copy would go on reading the source's term.
  if (index == kDir) selected = otlegacy::clampedTrunc(v + 0.500001f, 0, 2) == 0 ? &plusTerm : &minusTerm;
}

void OTShepherdPhaser::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mix = m;
  const float q = m / 4.0f;
  // The square root speeds up the start of the control: m = 0.25 already gives w = 0.25, half of
  // the maximum 0.5, where dry and wet are equal.
  const float w = q > 0.0f ? std::sqrt(q) : 0.0f;
  dry = std::sin((1.0f - w) * 1.5707964f);
  wet = std::sin(w * 1.5707964f);
}

void OTShepherdPhaser::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTShepherdPhaser::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    const float x = left[i];
    const float g = feedback * last;
    // Averaging two successive values cancels the feedback at half the sample rate, as the
    // high-pass below removes its lowest part.
    const float e = (g + prevG) / 2.0f;
    prevG = g;
    hpState = hpState + k120c * (e - hpState);
    float d = e - hpState;
    d = d < -2.0f ? -2.0f : (d > 2.0f ? 2.0f : d);
    float v = d + x;
    for (int s = 0; s < 4; ++s) v = allpass(stages[s], aIn, v);
    // Both chains start from the same signal, but their corners leave a about 90 degrees behind b:
    // at 500 Hz the lags are near 592 and 502 degrees.
    float a = v, b = v;
    for (int s = 0; s < 6; ++s) a = allpass(stages[4 + s], aA[s], a);
    for (int s = 0; s < 6; ++s) b = allpass(stages[10 + s], aB[s], b);
    phase = otlegacy::wrapPhase(phase + increment, false);
    const float theta = twoPi * phase;
    const float sn = std::sin(theta);
    float shifted = theta + halfPi;
    if (shifted >= twoPi) shifted = shifted - twoPi;
    const float cs = std::sin(shifted);
    plusTerm = sn * a;
    minusTerm = -sn * a;
    // With a a quarter cycle behind b, subtracting plusTerm shifts every component up by the LFO
    // rate and subtracting minusTerm shifts it down. The feedback takes this shifted output, so
    // each trip round the loop shifts it again.
    const float y = cs * b - *selected;
    last = y;
    left[i] = right[i] = wet * y + dry * x;
  }
}
