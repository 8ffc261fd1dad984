/*
 * Two compressors that follow signal level in decibels and scale the samples by the resulting
 * gain. OTCompMax cuts what rises above a fixed threshold and lifts quiet material through a
 * second detector; the lift found in the sample loop is handed to clock(), which ramps toward it.
 * OTTCompMax saturates both channels and feeds its own output level back as make-up. In both,
 * setters store coefficients and targets, clock() works out increments and blockprocess() applies
 * them per sample. Coefficients depend on the sample rate, so each constructor calls
 * onSRATEChange() before setting defaults.
 */
#include "OTLib/legacy/OTCompressors.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

const float sDataList43table[5] = {1000.0f, 100.0f, 50.0f, 10.0f, 0.0f};

namespace {

constexpr float kDbToLog = 0.115129247f;  // ln 10 / 20
constexpr float kThreshold = -20.0f;
constexpr float kLevelLimit = 120.0f;
constexpr float kBoostSpan = 24.0f;

const char* const kCompNames[OTCompMax::kNumParams] = {"comp", "rel", "mx", "rel_c"};
const float kCompDefaults[OTCompMax::kNumParams] = {0.7098f, 0.7499f, 1.0f, 0.5798f};
const char* const kSmoothingTexts[] = {"Very Short", "Short", "Medium", "Long", "Very Long"};
const char* const kInputTexts[] = {"Parallel", "Serial"};

inline float clampComp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

}  // namespace

// ---- OTCompMax ----

const float OTCompMax::kNoteBeats[kNotes] = {0.25f, 0.333333f, 0.5f, 0.666666f, 1.0f, 1.333333f, 2.0f,
                                             3.0f,  4.0f,      6.0f, 8.0f,      12.0f, 16.0f};

OTCompMax::OTCompMax(long long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  onSRATEChange();
  otlegacy::setNames(*this, "otcompmax", kCompNames, kNumParams);
  otlegacy::setDefaults(*this, kCompDefaults);
  setAttribute(kSmoothing, 1);
  setAttribute(kMaxInput, 0);
  otlegacy::addListener(*this);
}

OTCompMax::~OTCompMax() { otlegacy::removeListener(*this); }

float OTCompMax::releaseFactor(float beats) const
{
  // Beats become milliseconds and then samples: half a beat, at 22050 samples per beat and 44.1
  // kHz, is 250 ms or 11025 samples, a factor of about 0.0000907. The small addend keeps the
  // result finite while beats is still 0, as it is when the constructor first gets here.
  const float ms = beats * info->samplesPerBeat * msScale;
  return 1.0f / (ms * info->samplesPerMs + 1e-9f);
}

void OTCompMax::onBPMChange()
{
  comp.factor = releaseFactor(comp.beats);
  maxim.factor = releaseFactor(maxim.beats);
}

void OTCompMax::onSRATEChange()
{
  lowestSmoothing = 4.0690105e-5f * info->sampleRate;
  highestSmoothing = 0.46382192f * info->sampleRate;
  smoothingScale = 3.14159f / info->sampleRate;
  msScale = 999.99994f / info->sampleRate;
  onBPMChange();
}

void OTCompMax::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kComp:
      // makeup is 10 dB per unit of k, so cut and make-up cancel 10 dB above the threshold
      // whatever the setting. The default 0.7098 gives k of about 0.729 and 7.3 dB.
      k = std::sqrt(0.7481f * v);
      makeup = 10.0f * k;
      break;
    case kRel:
      // Rounds to the nearest index, from 0.25 to 4 beats: the default 0.7499 gives 6.499, index
      // 6, 2 beats.
      comp.beats = kNoteBeats[otlegacy::clampedTrunc(8.0f * v + 0.5f, 0, kNotes - 1)];
      comp.factor = releaseFactor(comp.beats);
      break;
    case kMx:
      mxTarget = value;
      break;
    case kRelC:
      maxim.beats = kNoteBeats[otlegacy::clampedTrunc(6.0f * v + 4.5f, 0, kNotes - 1)];
      maxim.factor = releaseFactor(maxim.beats);
      break;
    default:
      break;
  }
}

void OTCompMax::setSmoothing(int option)
{
  float f = sDataList43table[option];
  // The last option's 0 Hz is raised to the lower limit, about 1.8 Hz at 44.1 kHz.
  f = clampComp(f, lowestSmoothing, highestSmoothing);
  const float x = f * smoothingScale;
  // p is close to tan(x) for small x. Since a + 2b = 1, a steady level passes the smoother
  // unchanged; 100 Hz at 44.1 kHz gives a of about 0.986 and b of about 0.0071.
  const float p = x + x * x * x / 3.0f + 1.333333f * x * x * x * x * x;
  a = (1.0f - p) / (1.0f + p);
  b = p / (1.0f + p);
}

void OTCompMax::setAttribute(int attribute, int option)
{
  if (attribute == kSmoothing) {
    // Held to 0..4 because setSmoothing() indexes its table without a check.
    smoothingIndex = option < 0 ? 0 : (option > 4 ? 4 : option);
    smoothing = static_cast<float>(smoothingIndex);
    setSmoothing(smoothingIndex);
  } else if (attribute == kMaxInput) {
    maxInputIndex = option < 0 ? 0 : (option > 1 ? 1 : option);
    maxInput = static_cast<float>(maxInputIndex);
  }
}

void OTCompMax::getAttributeOptions(int attribute, std::vector<std::string>& out)
{
  if (attribute == kSmoothing)
    for (const char* t : kSmoothingTexts) out.emplace_back(t);
  if (attribute == kMaxInput)
    for (const char* t : kInputTexts) out.emplace_back(t);
}

void OTCompMax::clock()
{
  const float r = info->controlPeriod;
  // maxTarget is rewritten for every sample, so only the value left by the last one before this
  // tick counts.
  otcurve::tickRamp(maxGain.value, maxGain.increment, maxTarget, r);
  otcurve::tickRamp(threshold.value, threshold.increment, kThreshold, r);
  otcurve::tickRamp(mode.value, mode.increment, maxInput, r);
  otcurve::tickRamp(dryWet.value, dryWet.increment, dryWetTarget, r);
  otcurve::tickRamp(mx.value, mx.increment, mxTarget, r);
}

void OTCompMax::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const float L = left[i], R = right[i];
    previousLevel = comp.level;
    comp.run(L + R);
    const float y = b * (comp.level + previousLevel) + a * y2;
    y2 = y1;
    y1 = y;
    const float over = clampComp(20.0f * std::log10(y + 1e-8f) - threshold.value, 0.0f, kLevelLimit);
    const float g1 = std::exp(kDbToLog * (makeup - k * over));
    // Parallel feeds the maximiser the plain input, serial the compressed one. Any non-zero mode
    // counts as serial, so a glide toward 0 stays serial until it arrives exactly.
    const bool parallel = mode.value == 0.0f;
    const float dL = parallel ? L : g1 * L;
    const float dR = parallel ? R : g1 * R;
    maxim.run(dL);
    const float c = clampComp(20.0f * std::log10(maxim.level + 1e-8f) + kBoostSpan, 0.0f, kLevelLimit);
    float u = (c + kBoostSpan) * (1.0f / kBoostSpan);
    if (u < 0.0f) u = 0.0f;
    const float h = (u < 2.0f ? u : 2.0f) * 0.25f;
    // Lift in dB against the second detector's level: 18 dB at -24 dB or below, 10.5 dB at -12 dB
    // and 0 at 0 dB. Above that u passes 2, h stays at 0.5 and the lift becomes an equal cut, -6
    // dB at +6 dB.
    maxTarget = kBoostSpan + kBoostSpan * (4.0f * (h - h * h) - u);
    for (Glide* g : {&maxGain, &threshold, &mode, &dryWet, &mx}) g->value = g->value + g->increment;
    const float gm = std::exp(kDbToLog * maxGain.value);
    const float gmx = 1.0f + mx.value * (gm - 1.0f);
    const float wetL = g1 * L + mx.value * (gmx * dL - g1 * L);
    const float wetR = g1 * R + mx.value * (gmx * dR - g1 * R);
    left[i] = L + dryWet.value * (wetL - L);
    right[i] = R + dryWet.value * (wetR - R);
  }
}

void OTCompMax::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

// ---- OTTCompMax ----

namespace {
const char* const kTNames[OTTCompMax::kNumParams] = {"Comp", "Max", "Attack", "Release"};
const float kTDefaults[OTTCompMax::kNumParams] = {0.3f, 0.48f, 0.42f, 1.0f};
constexpr float kLn2 = 0.693147f;
constexpr float kTLog = 0.11512925f;
}  // namespace

OTTCompMax::OTTCompMax(long long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  onSRATEChange();
  otlegacy::setNames(*this, "Compressor", kTNames, kNumParams);
  otlegacy::setDefaults(*this, kTDefaults);
}

void OTTCompMax::onSRATEChange()
{
  // The coefficient is ln 2 over a length in samples: 1.12 ms is about 49.5 samples at 44.1 kHz
  // and gives about 0.014. The minimum of one sample keeps it at 0.693 or less, so a step cannot
  // overshoot.
  const float samples = 0.0011219266f * info->sampleRate;
  cf = kLn2 / (samples > 1.0f ? samples : 1.0f);
}

float OTTCompMax::saturate(float u)
{
  // The curve reaches 1 with zero slope at the clamp, so there is no corner; small inputs nearly
  // double, 0.1 giving 0.19.
  const float c = clampComp(u, -1.0f, 1.0f);
  return c * (2.0f - std::fabs(c));
}

void OTTCompMax::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  auto coefficient = [this](float seconds) {
    const float samples = seconds * info->sampleRate;
    return kLn2 / (samples > 1.0f ? samples : 1.0f);
  };
  switch (index) {
    case kComp: {
      const float s = std::sqrt(v);
      floor = -24.0f * s;
      w.target = 0.2f + 0.8f * static_cast<float>(1.0 - std::pow(2.0, -4.0 * static_cast<double>(v)));
      // At v = 0.3 the floor is about -13.1 dB, w 0.652 and t -8.57 dB, which is also T; at 1 they
      // are -24, 0.95 and -22.8, and T stops at -18.
      t = w.target * floor;
      T.target = t > -18.0f ? t : -18.0f;
      break;
    }
    case kMax:
      maxAmount = value;
      break;
    case kAttack:
      // Runs from 1 ms at 0 to 100 ms at 1; the release below runs from 10 ms to 1 s.
      ca = coefficient(std::exp((40.0f * v - 60.0f) * kTLog));
      break;
    case kRelease:
      cr = coefficient(std::exp((40.0f * v - 40.0f) * kTLog));
      break;
    default:
      break;
  }
}

void OTTCompMax::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mix = m;
  const float dry = std::sin((1.0f - m) * 1.5707964f), wet = std::sin(m * 1.5707964f);
  dryL.target = dryR.target = dry;
  wetL.target = wetR.target = wet;
}

void OTTCompMax::clock()
{
  const float r = info->controlPeriod;
  for (Glide* g : {&T, &w, &dryL, &wetL, &dryR, &wetR}) otcurve::tickRamp(g->value, g->increment, g->target, r);
}

void OTTCompMax::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  for (int i = 0; i < n; ++i) {
    for (Glide* g : {&T, &w, &dryL, &wetL, &dryR, &wetR}) g->value = g->value + g->increment;
    const float L = left[i], R = right[i];
    float lvl = static_cast<float>(20.0 * std::log10(std::fabs(static_cast<double>((L + R) * 0.5f)) + 1e-8));
    // Also replaces a NaN level, since the comparison is then false.
    if (!(lvl >= floor)) lvl = floor;
    const float d = w.value * lvl - ls;
    ls = ls + d * (d > 0.0f ? ca : cr);
    const float g = std::exp(kTLog * (T.value - ls));
    const float q = g * (2.0f - g);
    const float sL = saturate(q * L);
    // M and yL still hold the previous sample's values here; both are renewed below, which closes
    // the make-up loop.
    const float yR = M * saturate(q * R);
    float lvl2 = static_cast<float>(20.0 * std::log10(std::fabs(static_cast<double>((yL + yR) * 0.5f)) + 1e-8));
    if (!(lvl2 >= t)) lvl2 = t;
    const float d2 = lvl2 - ls2;
    ls2 = ls2 + d2 * (d2 > 0.0f ? cf : cr);
    float e = std::exp(kTLog * ls2);
    if (e > kHighestMakeupLevel) e = kHighestMakeupLevel;
    // 1 / (e (2 - e)) undoes the parabola at level e: e = 0.5 gives 1.333, and with maxAmount 0.48
    // M is 1.16. Holding lvl2 at t limits the make-up on quiet input.
    M = 1.0f + maxAmount * (1.0f / (e * (2.0f - e)) - 1.0f);
    yL = M * sL;
    left[i] = wetL.value * saturate(yL) + dryL.value * L;
    right[i] = wetR.value * saturate(yR) + dryR.value * R;
  }
}

void OTTCompMax::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }
