/*
 * Two wahs driven by the level of the left input, each writing one result to both channels.
 * blockprocess feeds the envelope sample by sample, and clock reads its modulation to set the
 * filter, so the coefficients hold still between control ticks. One filter is a chain of all-pass
 * stages with feedback, the other a saturating four-stage ladder run twice per sample. The rate
 * setup has to come before the attack and base parameters, which use values it stores.
 */
#include "OTLib/legacy/OTWahs.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

// x held to lo..hi; NaN holds at lo.
inline float clampWah(float x, float lo, float hi)
{
  if (!(x >= lo)) return lo;
  return x > hi ? hi : x;
}

// The constructors' common part: names and the engine's own copies of the two grids.
template <typename Engine>
void constructWah(Engine& fx, const char* name, const char* const* names)
{
  otlegacy::copyName(fx.name, name);
  // The copies must be in place before the attack parameter is first set, because setAttack reads
  // these grids.
  std::memcpy(fx.freqGrid, otcurve::stextedit169table, sizeof(fx.freqGrid));
  std::memcpy(fx.dampGrid, otcurve::sftable202table, sizeof(fx.dampGrid));
  otlegacy::setNames(fx, name, names, Engine::kNumParams);
}

// 10^(dB / 20).
inline float gainOfDb(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

void OTWahEnvelope::setRate(float sampleRate, float samplesPerMs, float weight0, float weight1, float gain)
{
  row0 = weight0;
  row1 = weight1;
  inputGain = gain;
  // The small constant keeps the divisor above zero if samplesPerMs is 0.
  peakFall = 1.0f / (51.0f * samplesPerMs + 1e-9f);
  boostFall = 1.0f / (180.0f * samplesPerMs + 1e-9f);
  columnScale = 20.0f / sampleRate;
  dcCoeff = 94.24785f / sampleRate;
}

// Looks up phi and q by interpolating between columns and blending two rows with row0 and row1.
// Attack 1 gives a gain of 1 and attack 0 about 0.05, so at 44.1 kHz the column position runs from
// 0.00045 up to 0.009.
void OTWahEnvelope::setAttack(float attack, const otcurve::GridPoint* freq, const otcurve::GridPoint* damp)
{
  const float ga = gainOfDb(26.0f * attack - 26.0f);
  const float xc = clampWah(columnScale / ga, 0.0f, 4.9f);
  const int i = static_cast<int>(xc - 0.5f);
  const int column = i < 0 ? 0 : (i > 10 ? 10 : i);
  const float f = i >= 10 ? 0.0f : xc - static_cast<float>(i);
  auto read = [&](const otcurve::GridPoint* t) {
    // Each row has 11 columns, so adding 11 reaches the same column in the second row. The limit
    // of 4.9 above keeps column at 4 or less, and the highest index read is 16.
    return row0 * ((1.0f - f) * t[column].value + f * t[column + 1].value) +
           row1 * ((1.0f - f) * t[column + 11].value + f * t[column + 12].value);
  };
  phi = read(freq);
  q = read(damp);
}

// ---------------------------------------------------------------------------------------------
// OTPhaseWah

OTPhaseWah::OTPhaseWah(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  static const char* const names[kNumParams] = {"attack", "color", "depth"};
  static const float defs[kNumParams] = {0.1299f, 1.0f, 0.3f};
  constructWah(*this, "OTPhaseWah", names);
  env.halfBoost = true;
  onSRATEChange();
  otlegacy::setDefaults(*this, defs);
}

void OTPhaseWah::onSRATEChange()
{
  const float sr = info->sampleRate;
  env.setRate(sr, info->samplesPerMs, 0.9f, 0.1f, 0.490196f);
  feedback = 0.7071068f;
  k160 = otphase::onePole(160.0f, sr);
  k160c = 1.0f - k160;
  k4500 = otphase::onePole(4500.0f, sr);
  k4500c = 1.0f - k4500;
  halfRate = 0.5f * sr;
  piOverRate = 3.1415927f / sr;
}

void OTPhaseWah::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kAttack) env.setAttack(v, freqGrid, dampGrid);
  if (index == kColor) base = 36.0f * v + 46.0f;
  if (index == kDepth) depthGain = gainOfDb(54.0f * v - 6.0f);
}

void OTPhaseWah::clock()
{
  // At depth 0.3 the gain is 10.2 dB, or 3.24; with color 1 and a modulation of 0.1 the note is
  // 11.65 + 82 = 93.65 before clamping. Without modulation it rests at base.
  note = otphase::clampNote(depthGain * 36.0f * env.modulation + base);
  coefficient = otphase::allpassCoefficient(info->noteFrequencyAt(note + 36.0f), halfRate, piOverRate);
}

void OTPhaseWah::setdrywet(float mixValue)
{
  if (!usableUnitValue(mixValue)) return;
  mix = mixValue;
  // The angle stops at an eighth of a turn, so a full mix gives dry and wet 0.707 each and never
  // the all-pass signal alone. The squares of the two gains add up to 1 at every setting.
  const float x = mixValue * 0.785398f;
  dry = std::sin(1.570796f - x);
  wet = std::sin(x);
}

void OTPhaseWah::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTPhaseWah::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    const float x = left[i];
    env.step(x);
    // The feedback through a 160 Hz high-pass and a 4500 Hz low-pass.
    const float v = feedback * stages[3].y1;
    l1 = l1 + k160c * (v - l1);
    l2 = l2 + k4500c * (v - l1 - l2);
    float u = l2 + x;
    // The feedback above was read before this loop updates the stages, so it carries the state
    // left by the previous sample.
    for (auto& s : stages) u = otphase::allpass(s, coefficient, u);
    left[i] = right[i] = dry * x + wet * u;
  }
}

// ---------------------------------------------------------------------------------------------
// OTAutoWah

OTAutoWah::OTAutoWah(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  static const char* const names[kNumParams] = {"attack", "base", "depth"};
  static const float defs[kNumParams] = {0.4899f, 0.22f, 0.7899f};
  constructWah(*this, "OTAutoWah", names);
  // Has to precede the defaults: the base parameter divides by dbPerOctave, and the attack uses
  // columnScale and the row weights.
  onSRATEChange();
  otlegacy::setDefaults(*this, defs);
  otlegacy::addListener(*this);
}

OTAutoWah::~OTAutoWah() { otlegacy::removeListener(*this); }

void OTAutoWah::onSRATEChange()
{
  const float sr = info->sampleRate;
  env.setRate(sr, info->samplesPerMs, 0.99f, 0.01f, 0.499002f);
  dbPerOctave = 6.0206f;
  cutoffCap = 0.4f * sr;
  halfOverRate = 0.5f / sr;
  minusTwoPi = -6.2831855f;
  satScale = 0.8196721f;
  // The cap and the rate factor have changed although m may not have, so clock must not take its
  // early return.
  stale = true;
}

void OTAutoWah::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kAttack) env.setAttack(v, freqGrid, dampGrid);
  if (index == kBase) {
    baseHz = 850.0f * v + 350.0f;
    // span is the distance in octaves from the base to 2700 Hz. Base 0.22 gives 537 Hz and a span
    // of 2.33, so m = 0.5 lands at about 1204 Hz, the geometric middle.
    span = 20.0f * std::log10(2700.0f / baseHz + 1e-8f) / dbPerOctave;
    stale = true;
  }
  if (index == kDepth) depthGain = gainOfDb(54.0f * v - 6.0f);
}

void OTAutoWah::clock()
{
  const float mm = clampWah(depthGain * env.modulation, 0.0f, 1.0f);
  // The coefficients depend on m, the base and the rate only; with a steady envelope (silence,
  // a held level) they stay as they are.
  if (!stale && mm == lastM) return;
  stale = false;
  lastM = mm;
  m = mm;
  cutoff = clampWah(baseHz * std::exp2(span * m), 0.0f, cutoffCap);
  // Relative to twice the sample rate, because the ladder takes two half steps per sample.
  const float w = cutoff * halfOverRate;
  const float p = w / 2.0f;
  const float tune = -0.3245f * w + 0.9988f + (0.9365f * w + 0.4955f) * p * p;
  const float reso = 0.92045f * w - 3.9346f * p * p + 0.9968f;
  g = 1.0f - std::pow(2.7812819f, minusTwoPi * w * tune);
  h = 1.22f * g;
  // The last factor falls from 0.75 at m = 0 to 0.5 at m = 1, so the feedback eases off as the
  // filter opens.
  k = 2.0f * reso * clampWah(1.0f - std::exp2(m - 2.0f), 0.0f, 1.0f);
  inGain = reso / 2.0f + 0.18f;
}

void OTAutoWah::setdrywet(float mixValue)
{
  if (!usableUnitValue(mixValue)) return;
  mix = mixValue;
  oneMinusMix = 1.0f - mixValue;
  // A full quarter turn: mix 0 is all dry, mix 1 all wet, and 0.5 gives both a gain of 0.707.
  dryAngle = oneMinusMix * 1.570796f;
  wetAngle = mixValue * 1.570796f;
  dry = std::sin(dryAngle);
  wet = std::sin(wetAngle);
}

void OTAutoWah::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

// This is tanh(satScale * v). Working on the magnitude keeps e between 0 and 1, so large inputs
// settle at 1 or -1 instead of overflowing the exponential.
float OTAutoWah::saturate(float v) const
{
  const float e = std::exp(-2.0f * satScale * (v < 0.0f ? -v : v));
  const float t = (1.0f - e) / (1.0f + e);
  return v < 0.0f ? -t : t;
}

// The later stages move first, so s3 follows the s2 of the previous half step. The feedback adds
// the new s4 to the one saved in prev; each half keeps its own prev, so that value is one full
// sample old.
void OTAutoWah::halfStep(float u, float& prev)
{
  s3 = s3 + g * (s2 - s3);
  s4 = s4 + h * (saturate(s3) - saturate(s4));
  const float fb = k * (s4 + prev);
  prev = s4;
  s1 = s1 + g * (u - fb - s1);
  s2 = s2 + g * (s1 - s2);
}

void OTAutoWah::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    const float x = left[i];
    env.step(x);
    // Feeding back -0.52 of the last value lifts the highs: the gain is about 0.66 at DC and 2.08
    // at half the sample rate.
    const float p0 = inGain * x - 0.52f * p1;
    // Half step A on p(n-2), half step B on the point halfway between p(n-2) and p(n-1).
    halfStep(p2, prevA);
    // Saved now because the second half step overwrites s3.
    const float s3A = s3;
    // The four weights add up to 1, so a constant input passes this interpolation unchanged.
    halfStep(0.5625f * (p1 + p2) - 0.0625f * (p0 + p3), prevB);
    // The difference of two ladder stages makes a band-pass: under a constant input both settle at
    // the same value and b goes to 0.
    const float b = 6.0f * (s2 - s3A);
    p3 = p2;
    p2 = p1;
    p1 = p0;
    left[i] = right[i] = wet * b + dry * x;
  }
}
