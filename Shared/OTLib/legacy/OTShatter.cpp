/*
 * Holds two filter effects that work on the caller's buffers in place and carry their states from
 * block to block. The first drives one resonant low-pass per channel from a shared LFO and a
 * shared envelope of the summed input; the LFO gates the input and scales the envelope, which then
 * picks the coefficients from grids for each sample. The second is a mono two-pole resonator whose
 * single value sets pitch, sharpness and gain together.
 */
#include "OTLib/legacy/OTShatter.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

// ---------------------------------------------------------------------------------------------
// OTShatter

OTShatter::OTShatter(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  otlegacy::copyName(name, "shatter");
  values[kF] = 1.0f;
  values[kFilt] = 0.55f;
  mix = 1.0f;
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "filt"};
  static const float defs[kNumParams] = {1.0f, 0.55f};
  otlegacy::setNames(*this, "shatter", names, kNumParams);
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
}

void OTShatter::onSRATEChange()
{
  const float sr = info->sampleRate;
  const float spms = 0.001f * sr;
  clipLo = -0.8f;
  clipHi = 0.8f;
  clipScale = 0.625f;
  // The fall per sample that takes a peak to zero in 33.3 ms, which is 1470 samples at 44100 Hz;
  // k2 does the same for 50 ms.
  k1 = 1.0f / (33.333336f * spms + 1e-9f);
  k2 = 1.0f / (50.0f * spms + 1e-9f);
  columnScale = 20.0f / sr;
  float u = 1800.0f / sr;
  if (!(u > 0.0f)) u = 0.0f;
  if (u > 4.9f) u = 4.9f;
  f1 = otcurve::gridRowRead(freqGrid, u);
  q1 = otcurve::gridRowRead(dampGrid, u);
  average = 0.5f;
  satC = 1500.0f / sr;
  satKeep = 1.0f - satC;
}

void OTShatter::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  // Two to the power 9v - 4, from 1/16 at v = 0 to 32 at v = 1.
  if (index == kF) rate = std::exp((9.0f * v - 4.0f) * 0.6931472f);
  if (index == kFilt) {
    // base + span is 120 for every v, so the knob moves only the bottom of the sweep: 0.55 gives
    // 93 to 120.
    span = 60.0f * (1.0f - v);
    base = 120.0f - span;
  }
}

void OTShatter::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mix = m;
  dry = std::sin((1.0f - m) * 1.570796f);
  wet = std::sin(m * 1.570796f);
}

void OTShatter::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTShatter::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  const float sr = info->sampleRate;
  for (int i = 0; i < n; ++i) {
    const float xL = left[i];
    const float xR = right[i];
    lfo = otcurve::wavetableLfo(phase, rate, 1.0f / sr, 3);
    const float clipped = lfo < clipLo ? clipLo : (lfo > clipHi ? clipHi : lfo);
    // The clipped range -0.8..0.8 becomes 0..1, since 1.6 * 0.625 = 1.
    const float mod = (clipped + 0.8f) * clipScale;

    const float s = xL + xR;
    p1 = p1 - d1 > 0.0f ? p1 - d1 : 0.0f;
    if (p1 < s) {
      p1 = s;
      // The fall is proportional to the new peak, so loud and soft peaks take equally long to
      // reach 0.
      d1 = k1 * s;
    }
    envBand = envBand + envHigh * f1;
    envLow = envLow + envBand * f1;
    envHigh = average * (p1Prev + p1) - q1 * envBand - envLow;
    p1Prev = p1;
    p2 = p2 - d2 > 0.0f ? p2 - d2 : 0.0f;
    if (p2 < envLow) {
      p2 = envLow;
      d2 = k2 * envLow;
    }
    float e = (p2 < limit ? p2 : limit) * mod;
    if (!(e > 0.0f)) e = 0.0f;  // silence, and NaN from a broken input, read the grid's top row
    if (e > 1.0f) e = 1.0f;
    envelope = e;

    const float note = base + span * e;
    float u = info->noteFrequencyAt(note + 36.0f) * columnScale;
    if (!(u > 0.0f)) u = 0.0f;
    if (u > 4.9f) u = 4.9f;
    const float v = 5.0f - 5.0f * e;
    const float a = otcurve::gridRead(freqGrid, u, v);
    const float b = otcurve::gridRead(dampGrid, u, v);
    const float gi = 0.5f / (2.0f - e);

    auto channel = [&](Channel& c, float x) {
      const float cin = mod * x;
      c.band = c.band + c.high * a;
      const float t = c.band * b;
      // The running average of the squared band signal eases the damping: the factor on t below
      // goes from -1 at sat 0 to -0.5 at sat 1, so a loud resonance rings longer.
      float sat = c.sat * satKeep + t * t * satC;
      c.sat = sat < 0.0f ? 0.0f : (sat > 1.0f ? 1.0f : sat);
      c.low = c.low + c.band * a;
      c.high = (c.prevIn + cin) * gi - c.low + ((c.sat - 1.0f) - 0.5f * c.sat * c.sat) * t;
      c.prevIn = cin;
      return c.low;
    };
    left[i] = channel(chL, xL) * wet + xL * dry;
    right[i] = channel(chR, xR) * wet + xR * dry;
  }
}

// ---------------------------------------------------------------------------------------------
// OTCryBaby

OTCryBaby::OTCryBaby(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  otlegacy::copyName(name, "OTCryBaby");
  values[kWah] = 1.0f;
  defaults[kWah] = 1.0f;
  // From here to a1 these are setParameter's formulas worked out for wah 1: the frequency is 450 *
  // 4.9246 = 2216.06, its half is 1108.03, and g is 0.08 * 4 = 0.32.
  w = 3.141593f / info.sampleRate;
  g = 0.32f;
  const float r = 1.0f - 1108.0299f * w;
  a2 = -r * r;
  a1 = (2.0f - 2216.0598f * w) * std::cos(4432.1196f * w);
  static const char* const names[kNumParams] = {"wah"};
  otlegacy::setNames(*this, "OTCryBaby", names, kNumParams);
  otlegacy::addListener(*this);
}

OTCryBaby::~OTCryBaby() { otlegacy::removeListener(*this); }

void OTCryBaby::onSRATEChange() { w = 3.141593f / info->sampleRate; }

void OTCryBaby::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index != kWah) return;
  const float f = 450.0f * std::exp2(2.3f * v);
  // r is the pole radius, and the filter settles only while it stays below 1 in size. The divisor
  // falls from 4 at v = 0 to 2 at v = 1 while f rises, so higher settings ring for a shorter time.
  const float r = 1.0f - w * f / std::exp2(2.0f - v);
  const float cs = std::cos(2.0f * w * f);
  g = 0.08f * std::pow(4.0f, v);
  a2 = -r * r;
  a1 = 2.0f * r * cs;
}

void OTCryBaby::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTCryBaby::blockprocess(float* left, float* right, int n)
{
  // A wah far above the top turns the resonance unstable; its reset keeps the states.
  const otlegacy::BlockGuard guard(*this, left, right, n, [](OTEffect& fx) {
    auto& e = static_cast<OTCryBaby&>(fx);
    e.xPrev = e.y1 = e.y2 = e.delayed = 0.0f;
  });
  for (int i = 0; i < n; ++i) {
    const float x = left[i];
    // The difference cancels a constant input, so no offset reaches the resonator.
    const float d = x - xPrev;
    xPrev = x;
    const float y = a1 * y1 + a2 * y2 + g * d;
    // Both sides get the result of the previous sample, and the right input is not used.
    left[i] = right[i] = delayed;
    delayed = y;
    y2 = y1;
    y1 = y;
  }
}
