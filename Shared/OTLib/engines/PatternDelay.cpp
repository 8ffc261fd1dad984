#include "OTLib/engines/PatternDelay.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#include <immintrin.h>
#endif

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTCpuFeatures.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kPatternDelayTimeModeNames[] = {"Sync", "Sync TP", "Free"};
const char* const kVariantNames[] = {"Off", "Fade", "Pitch Flip 1", "Pitch Flip 2", "Length Flip 1", "Length Flip 2"};
const char* const kTapNames[] = {"Off", "2nd", "3rd"};

}  // namespace

const OTPatternDelay::Step OTPatternDelay::inctable[kNumPatterns + 1][kNumTaps] = {
    {{0, 1}, {0, 1}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0.1f, 1}, {0.2f, 1}},
    {{0, 0.66f}, {0.5f, 0.66f}, {0, 0.66f}, {0.5f, 0.66f}, {0, 0.66f}, {0.5f, 0.33f}, {0, 0.33f}, {0, 0.33f}},
    {{0, 1}, {1, 1}, {2, 0.5f}, {3, 0.5f}, {4, 0.25f}, {5, 0.25f}, {6, 0.25f}, {7, 0.25f}},
    {{0, 1}, {1, 1}, {2, 0.66f}, {3, 0.66f}, {4, 0.66f}, {5, 0.33f}, {6, 0.33f}, {7, 0.33f}},
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}},
    {{1, 1}, {0, 1}, {2, 1}, {4, 1}, {0, 1}, {1, 1}, {6, 1}, {0, 1}},
    {{1, 1}, {1, 1}, {1, 0.5f}, {1, 0.5f}, {1, 0.25f}, {1, 0.25f}, {1, 0.5f}, {1, 0.5f}},
    {{0, 0.25f}, {0.4f, 0.25f}, {0.6f, 0.25f}, {0, 0.25f}, {0.2f, 0.5f}, {0, 0.5f}, {-0.2f, 1}, {0, 1}},
    {{4, 0.25f}, {3, 0.25f}, {2, 0.25f}, {1, 0.25f}, {0, 0.5f}, {0, 0.5f}, {4, 1}, {2, 1}},
    {{4, 0.5f}, {4, 0.5f}, {2, 0.25f}, {1, 0.25f}, {0.5f, 0.25f}, {0, 0.25f}, {4, 1}, {2, 1}},
    {{1, 1}, {2, 0.25f}, {3, 0.25f}, {4, 0.25f}, {5, 0.25f}, {0, 0.5f}, {4, 1}, {2, 1}},
    {{-2, 1}, {-2, 0.1f}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}},
    {{-2, 1}, {-2, 0.1f}, {-3, 1}, {-4, 1}, {-5, 1}, {-6, 1}, {-7, 1}, {-8, 1}},
    {{-4, 0.25f}, {-3, 0.25f}, {-2, 0.25f}, {-1, 0.25f}, {0, 0.5f}, {0, 0.5f}, {-4, 1}, {-2, 1}},
    {{4, 0.25f}, {8, 0.25f}, {2, 0.25f}, {1, 0.25f}, {3, 0.5f}, {5, 0.5f}, {4, 1}, {2, 1}},
    {{0.1f, 1}, {-0.1f, 1}, {0.1f, 0.5f}, {-0.1f, 0.5f}, {0.1f, 0.5f}, {-0.1f, 0.5f}, {0.1f, 1}, {-0.1f, 1}},
    {{0, 1}, {0, 1}, {0, 0.5f}, {0, 0.5f}, {0, 0.25f}, {0, 0.25f}, {0, 0.25f}, {0, 0.25f}},
};

OTPatternDelay::OTPatternDelay(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      window(32) {
  window.table = triwindow;
  window.setSize(2048);
  writeName(name, "test");
  writeName(paramnames[kDelayTime], "Delay Time");
  writeName(paramnames[kPattern], "Pattern");
  writeName(paramnames[kAmount], "Amount");
  writeName(paramnames[kDecay], "Decay");
  reset();
  onSRATEChange();
  setParameter(kDelayTime, 0.3f);
  setParameter(kPattern, 0.27f);
  setParameter(kAmount, 1.0f);
  setParameter(kDecay, 0.8f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTPatternDelay::~OTPatternDelay() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTPatternDelay::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) {
  return OTTimeMode::patternDelaySamples(mode, context, v);
}

const char* OTPatternDelay::getTextForSyncMode(unsigned int mode, float v) const {
  return OTTimeMode::patternDelayText(mode, *info, v);
}

void OTPatternDelay::onSRATEChange() {
  ticksPerMs = info->controlTicksPerMs;
  onBPMChange();
}

void OTPatternDelay::onBPMChange() {
  const float beats = std::trunc(info->samplesPerBeat * 16.0f);
  const uint64_t wanted = beats > 0.0f ? static_cast<uint64_t>(beats) : 0;
  line.resize(2 * (wanted + 2));
  // A line that cannot grow keeps its old length.
  const uint64_t held = line.size / 2;
  lineLength = static_cast<uint32_t>(std::min<uint64_t>({wanted, held > 1 ? held - 2 : 0, 0x3fffffffu}));
  if (writePosition > lineLength) writePosition = 0;
  if (line.data != nullptr) {
    line.data[2 * (lineLength + 1)] = line.data[0];
    line.data[2 * (lineLength + 1) + 1] = line.data[1];
  }
}

void OTPatternDelay::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
}

void OTPatternDelay::setAttribute(int index, int value) {
  switch (index) {
    case kAttrTimeMode: timeMode.store(std::clamp(value, 0, kNumTimeModes - 1), std::memory_order_relaxed); break;
    case kAttrVariant: variant.store(std::clamp(value, 0, kNumVariants - 1), std::memory_order_relaxed); break;
    case kAttrFlag: flag.store(value > 0, std::memory_order_relaxed); break;
    case kAttrTaps: tapSelection.store(std::clamp(value, 0, kNumTapSelections - 1), std::memory_order_relaxed); break;
    default: break;
  }
}

int OTPatternDelay::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrVariant: return variant.load(std::memory_order_relaxed);
    case kAttrFlag: return flag.load(std::memory_order_relaxed) ? 1 : 0;
    case kAttrTaps: return tapSelection.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTPatternDelay::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeMode: out.assign(std::begin(kPatternDelayTimeModeNames), std::end(kPatternDelayTimeModeNames)); break;
    case kAttrVariant: out.assign(std::begin(kVariantNames), std::end(kVariantNames)); break;
    case kAttrTaps: out.assign(std::begin(kTapNames), std::end(kTapNames)); break;
    default: break;
  }
}

void OTPatternDelay::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kDelayTime:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), value));
      break;
    case kPattern:
      if (variant.load(std::memory_order_relaxed) == kFade)
        std::snprintf(out, 32, "%2.2f  ", 15.0f * value + 1.5f);
      else
        std::snprintf(out, 32, "%d  ", static_cast<int>(15.0f * unit(value) + 0.5f) + 1);
      break;
    case kAmount:
    case kDecay: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    default: OTEffect::getParameterValueString(index, value, out); break;
  }
}

void OTPatternDelay::clock() {
  const float t = static_cast<float>(getSamplesForSyncMode(
      static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info, unit(values[kDelayTime])));
  if (t != lastTarget) {
    // A new spacing glides over 200 ms of control ticks.
    lastTarget = t;
    glideTicks = std::max(static_cast<int>(ticksPerMs * 200.0f), 1);
    glideStep = (glidePosition - t) / static_cast<float>(glideTicks);
  }
  if (glidePosition != lastTarget) {
    glidePosition -= glideStep;
    if (--glideTicks <= 0) {
      glidePosition = lastTarget;
      glideStep = 0.0f;
    }
  }
  delay.setTarget(glidePosition);
  delay.clock(info->controlPeriod);
}

int OTPatternDelay::prepare() {
  writePosition = 0;
  if (line.data != nullptr) std::memset(line.data, 0, line.capacity * sizeof(float));
  for (int k = 0; k < kNumTaps; ++k) {
    headA[k] = 1024.0f;
    headB[k] = 0.0f;
  }
  const float t = static_cast<float>(getSamplesForSyncMode(
      static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info, unit(values[kDelayTime])));
  delay.reset(t);
  lastTarget = glidePosition = t;
  glideStep = 0.0f;
  glideTicks = 0;
  inputFade = 0.0f;
  return 1;
}

OTPatternDelay::TapInputs OTPatternDelay::tapInputs() const {
  return {values[kPattern], values[kAmount], values[kDecay], variant.load(std::memory_order_relaxed),
          tapSelection.load(std::memory_order_relaxed)};
}

void OTPatternDelay::tapSettings(const TapInputs& in, float* spacing, float* speed, float* weight) {
  const float P = unit(in.pattern);
  const int row = static_cast<int>(15.0f * P + 0.5f);
  const int v = in.variant;
  const float fraction = v == kFade ? 15.0f * P + 0.5f - static_cast<float>(row) : 0.0f;
  const float amount = unit(in.amount);
  const float q = 0.66f * (1.0f - unit(in.decay));
  const int selection = in.selection;
  for (int k = 0; k < kNumTaps; ++k) {
    const Step& a = inctable[row][k];
    const Step& b = inctable[row + 1][k];
    const bool even = (k & 1) == 0;
    float m = a.spacing;
    if (v == kLengthFlip1) m = even ? 2.0f * m : m / 2.0f;
    if (v == kLengthFlip2) m = even ? 0.75f * m : 0.25f * m;
    float p = a.pitch + (b.pitch - a.pitch) * fraction;
    if (v == kPitchFlip1) p = even ? p - 1.0f : p + 1.0f;
    if (v == kPitchFlip2) p = even ? -2.0f : p - 2.0f;
    spacing[k] = m;
    speed[k] = p * amount;
    const float g = std::max(1.0f - static_cast<float>(k) * q, 0.0f);
    weight[k] = k == 0 ? 1.0f : g * g;
    if (selection == k2nd && !even) weight[k] = 0.0f;
    if (selection == k3rd && (k == 3 || k == 6)) weight[k] = 0.0f;
  }
}

bool OTPatternDelay::beginBlock(float* left, float* right, int n, float* spacing, float* speed, float* weight) {
  if (n <= 0) return false;
  if (lineLength < 2) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return false;
  }
  if (writePosition > lineLength) writePosition = 0;
  const TapInputs inputs = tapInputs();
  if (std::memcmp(&inputs, &settingsFrom, sizeof inputs) != 0) {
    tapSettings(inputs, settingsSpacing, settingsSpeed, settingsWeight);
    settingsFrom = inputs;
  }
  std::copy_n(settingsSpacing, kNumTaps, spacing);
  std::copy_n(settingsSpeed, kNumTaps, speed);
  std::copy_n(settingsWeight, kNumTaps, weight);
  return true;
}

// Positions stay in double up to each tap's origin: the line can be far longer than single
// precision resolves to a fraction of a sample. Heads are added in whole and fractional parts
// so the sum keeps that resolution.
void OTPatternDelay::tapOrigins(float d, const float* spacing, int32_t* wholes, float* fractions) const {
  const uint32_t ring = lineLength + 1;
  const double ringD = static_cast<double>(ring);
  double base = static_cast<double>(writePosition) - 1024.0 - d;
  for (int k = 0; k < kNumTaps; ++k) {
    double x = base + ringD;
    if (x < 0.0) x = std::fmod(x, ringD) + ringD;
    int32_t whole = static_cast<int32_t>(x);
    const double fraction = x - static_cast<double>(whole);
    if (whole >= static_cast<int32_t>(ring)) whole -= static_cast<int32_t>(ring);
    wholes[k] = whole;
    fractions[k] = static_cast<float>(fraction);
    base -= spacing[k] * d;
  }
}

inline void OTPatternDelay::writeFrame(uint32_t at, float inL, float inR, bool fading) {
  if (fading && inputFade < 1.0f) {
    inputFade = std::min(inputFade + info->controlPeriod, 1.0f);
    inL *= inputFade;
    inR *= inputFade;
  }
  line.data[2 * at] = inL;
  line.data[2 * at + 1] = inR;
  if (at == 0) {
    line.data[2 * (lineLength + 1)] = inL;
    line.data[2 * (lineLength + 1) + 1] = inR;
  }
}

// x86-64 processors with AVX2 get the wide loop.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define PATTERN_DELAY_WIDE_LOOP 1
#endif

bool OTPatternDelay::wideLoopRuns() {
#if defined(PATTERN_DELAY_WIDE_LOOP)
  return OTCpuFeatures::avx2();
#else
  return false;
#endif
}

void OTPatternDelay::blockprocessWet(float* left, float* right, int n) {
#if defined(__SSE2__)
  if (wideLoopRuns())
    blockprocessWide(left, right, n);
  else
    blockprocessVector(left, right, n);
#else
  blockprocessPortable(left, right, n);
#endif
}

namespace {

// A head's position brought into 0 .. 2048: a step never exceeds the span, so one turn either
// way is enough; a negative position that rounds up to 2048 (or a NaN) lands on 0.
inline float wrapHead(float h) {
  if (h >= 2048.0f) h -= 2048.0f;
  if (h < 0.0f) h += 2048.0f;
  return h < 2048.0f ? h : 0.0f;
}

// The triangle weight of a head: rising over the first half of the span, falling over the
// second, flat for the step between them (the triangle table, read with interpolation).
inline float headWeight(float h) {
  float u = h * (1.0f / 2048.0f) * 255.0f;
  u = u < 255.0f ? u : 255.0f;
  const float rise = u < 127.0f ? u : 127.0f;
  const float fall = 255.0f - u;
  return (rise < fall ? rise : fall) * (1.0f / 128.0f);
}

// One head of a tap read from the stereo line at the tap's origin: the windowed, interpolated
// frame added to out.
inline void readHead(const float* line, uint32_t ring, float h, int32_t originWhole, float originFraction,
                     float& outL, float& outR) {
  const int32_t whole = static_cast<int32_t>(h);
  float frac = h - static_cast<float>(whole) + originFraction;
  int32_t j = whole + originWhole;
  if (frac >= 1.0f) {
    frac -= 1.0f;
    ++j;
  }
  while (j > static_cast<int32_t>(ring) - 1) j -= static_cast<int32_t>(ring);
  const float* frame = line + 2 * j;  // and its successor, the guard frame after the ring's last
  const float w = headWeight(h);
  outL += (frame[0] + (frame[2] - frame[0]) * frac) * w;
  outR += (frame[1] + (frame[3] - frame[1]) * frac) * w;
}

}  // namespace

void OTPatternDelay::blockprocessPortable(float* left, float* right, int n) {
  float spacing[kNumTaps], speed[kNumTaps], weight[kNumTaps];
  if (!beginBlock(left, right, n, spacing, speed, weight)) return;
  const uint32_t ring = lineLength + 1;
  int32_t wholes[kNumTaps];
  float fractions[kNumTaps];
  // While the spacing holds still every origin only moves on with the write position, one
  // whole sample each time.
  const bool gliding = delay.isRamping();
  if (!gliding) tapOrigins(static_cast<float>(delay.value()), spacing, wholes, fractions);
  for (int s = 0; s < n; ++s) {
    if (gliding) {
      tapOrigins(static_cast<float>(delay.next()), spacing, wholes, fractions);
    } else if (s > 0) {
      for (int32_t& whole : wholes) whole = whole == static_cast<int32_t>(ring) - 1 ? 0 : whole + 1;
    }
    writeFrame(writePosition, left[s], right[s]);
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < kNumTaps; ++k) {
      // A dropped tap reads nothing, so nothing it would read (not even a NaN) reaches the sum.
      if (weight[k] != 0.0f) {
        float tapL = 0.0f, tapR = 0.0f;
        readHead(line.data, ring, headA[k], wholes[k], fractions[k], tapL, tapR);
        readHead(line.data, ring, headB[k], wholes[k], fractions[k], tapL, tapR);
        sumL += tapL * weight[k];
        sumR += tapR * weight[k];
      }
      headA[k] = wrapHead(headA[k] + speed[k]);
      headB[k] = wrapHead(headB[k] + speed[k]);
    }
    left[s] = sumL;
    right[s] = sumR;
    writePosition = writePosition >= lineLength ? 0 : writePosition + 1;
  }
}

#if defined(__SSE2__)
namespace {

// Four heads' positions brought into 0 .. 2048: a step never exceeds the span, so one turn
// either way is enough; a negative position that rounds up to 2048 lands on 0.
inline __m128 wrapHeads(__m128 h) {
  const __m128 span = _mm_set1_ps(2048.0f);
  h = _mm_sub_ps(h, _mm_and_ps(span, _mm_cmpge_ps(h, span)));
  h = _mm_add_ps(h, _mm_and_ps(span, _mm_cmplt_ps(h, _mm_setzero_ps())));
  return _mm_and_ps(h, _mm_cmplt_ps(h, span));
}

// The triangle weight of four heads: rising over the first half of the span, falling over
// the second, flat for the step between them (the triangle table, read with interpolation).
inline __m128 headWeights(__m128 h) {
  const __m128 u = _mm_min_ps(_mm_mul_ps(_mm_mul_ps(h, _mm_set1_ps(1.0f / 2048.0f)), _mm_set1_ps(255.0f)),
                              _mm_set1_ps(255.0f));
  const __m128 rise = _mm_min_ps(u, _mm_set1_ps(127.0f));
  return _mm_mul_ps(_mm_min_ps(rise, _mm_sub_ps(_mm_set1_ps(255.0f), u)), _mm_set1_ps(1.0f / 128.0f));
}

// Ring offset (0 .. ring-1) and fraction (0..1) of each of four taps, in the lanes' order.
struct TapOrigins {
  __m128i whole;
  __m128 fraction;
};

// Four heads of four taps read from the stereo line: the windowed, interpolated sums per tap.
inline void readHeads(const float* line, uint32_t ring, __m128 h, const TapOrigins& origin, __m128& outL,
                      __m128& outR) {
  const __m128i whole = _mm_cvttps_epi32(h);
  __m128 frac = _mm_add_ps(_mm_sub_ps(h, _mm_cvtepi32_ps(whole)), origin.fraction);
  const __m128 carry = _mm_cmpge_ps(frac, _mm_set1_ps(1.0f));
  frac = _mm_sub_ps(frac, _mm_and_ps(carry, _mm_set1_ps(1.0f)));
  // carry is all ones (-1) where the fraction passed 1
  __m128i j = _mm_sub_epi32(_mm_add_epi32(whole, origin.whole), _mm_castps_si128(carry));
  const __m128i ringV = _mm_set1_epi32(static_cast<int32_t>(ring));
  const __m128i last = _mm_set1_epi32(static_cast<int32_t>(ring) - 1);
  for (;;) {
    const __m128i over = _mm_cmpgt_epi32(j, last);
    if (_mm_movemask_epi8(over) == 0) break;
    j = _mm_sub_epi32(j, _mm_and_si128(over, ringV));
  }
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(j, j));
  // Rows: left, right, next left, next right of one head; transposed to one register each.
  __m128 l0 = _mm_loadu_ps(line + at[0]), r0 = _mm_loadu_ps(line + at[1]);
  __m128 l1 = _mm_loadu_ps(line + at[2]), r1 = _mm_loadu_ps(line + at[3]);
  _MM_TRANSPOSE4_PS(l0, r0, l1, r1);
  const __m128 w = headWeights(h);
  outL = _mm_add_ps(outL, _mm_mul_ps(_mm_add_ps(l0, _mm_mul_ps(_mm_sub_ps(l1, l0), frac)), w));
  outR = _mm_add_ps(outR, _mm_mul_ps(_mm_add_ps(r0, _mm_mul_ps(_mm_sub_ps(r1, r0), frac)), w));
}

inline float horizontalSum(__m128 v) {
  const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

}  // namespace

void OTPatternDelay::blockprocessVector(float* left, float* right, int n) {
  alignas(16) float spacing[kNumTaps], speed[kNumTaps], weight[kNumTaps];
  if (!beginBlock(left, right, n, spacing, speed, weight)) return;

  // Taps 0-3 and 4-7 each fill one register; heads A and B of the same taps share their tap's
  // origin. A dropped tap is masked out rather than weighted by 0, so nothing it reads (not
  // even a NaN) reaches the sum.
  __m128 headsA[2] = {_mm_loadu_ps(headA), _mm_loadu_ps(headA + 4)};
  __m128 headsB[2] = {_mm_loadu_ps(headB), _mm_loadu_ps(headB + 4)};
  const __m128 speeds[2] = {_mm_load_ps(speed), _mm_load_ps(speed + 4)};
  const __m128 weights[2] = {_mm_load_ps(weight), _mm_load_ps(weight + 4)};
  const __m128 kept[2] = {_mm_cmpneq_ps(weights[0], _mm_setzero_ps()), _mm_cmpneq_ps(weights[1], _mm_setzero_ps())};
  // Decay and tap selection often drop a whole register's taps: their heads still move, but
  // nothing is read for them.
  const bool sounding[2] = {_mm_movemask_ps(kept[0]) != 0, _mm_movemask_ps(kept[1]) != 0};

  const uint32_t ring = lineLength + 1;
  TapOrigins origins[2];
  const auto findOrigins = [&](float d) {
    alignas(16) int32_t wholes[kNumTaps];
    alignas(16) float fractions[kNumTaps];
    tapOrigins(d, spacing, wholes, fractions);
    for (int g = 0; g < 2; ++g)
      origins[g] = {_mm_load_si128(reinterpret_cast<const __m128i*>(wholes + 4 * g)), _mm_load_ps(fractions + 4 * g)};
  };
  // While the spacing holds still every origin only moves on with the write position, one
  // whole sample each time.
  const bool gliding = delay.isRamping();
  if (!gliding) findOrigins(static_cast<float>(delay.value()));
  const __m128i one = _mm_set1_epi32(1);
  const __m128i last = _mm_set1_epi32(static_cast<int32_t>(ring) - 1);
  for (int s = 0; s < n; ++s) {
    if (gliding) {
      findOrigins(static_cast<float>(delay.next()));
    } else if (s > 0) {
      for (TapOrigins& o : origins)
        o.whole = _mm_andnot_si128(_mm_cmpeq_epi32(o.whole, last), _mm_add_epi32(o.whole, one));
    }
    writeFrame(writePosition, left[s], right[s]);

    __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
    for (int g = 0; g < 2; ++g) {
      if (sounding[g]) {
        const TapOrigins& origin = origins[g];
        __m128 tapL = _mm_setzero_ps(), tapR = _mm_setzero_ps();
        readHeads(line.data, ring, headsA[g], origin, tapL, tapR);
        readHeads(line.data, ring, headsB[g], origin, tapL, tapR);
        sumL = _mm_add_ps(sumL, _mm_and_ps(kept[g], _mm_mul_ps(tapL, weights[g])));
        sumR = _mm_add_ps(sumR, _mm_and_ps(kept[g], _mm_mul_ps(tapR, weights[g])));
      }
      headsA[g] = wrapHeads(_mm_add_ps(headsA[g], speeds[g]));
      headsB[g] = wrapHeads(_mm_add_ps(headsB[g], speeds[g]));
    }
    left[s] = horizontalSum(sumL);
    right[s] = horizontalSum(sumR);
    writePosition = writePosition >= lineLength ? 0 : writePosition + 1;
  }
  _mm_storeu_ps(headA, headsA[0]);
  _mm_storeu_ps(headA + 4, headsA[1]);
  _mm_storeu_ps(headB, headsB[0]);
  _mm_storeu_ps(headB + 4, headsB[1]);
}
#endif

#if defined(PATTERN_DELAY_WIDE_LOOP)
namespace {

#define PATTERN_WIDE __attribute__((target("avx2")))

// Eight heads' positions brought into 0 .. 2048, each lane to the very value wrapHeads gives,
// but with every test made on the unwrapped position at once: the heads' positions carry from
// sample to sample, so the chain of dependent steps bounds the loop. A position in 0 .. 2048
// stays, one at or past 2048 loses a turn, and a negative one gains a turn unless it is so
// close to 0 that the sum rounds up to 2048 (then, as for a NaN, 0).
PATTERN_WIDE inline __m256 wrapHeads8(__m256 x) {
  const __m256 span = _mm256_set1_ps(2048.0f);
  const __m256 inside = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ);
  const __m256 belowTurn = _mm256_cmp_ps(x, _mm256_set1_ps(-0x1p-14f), _CMP_LT_OQ);
  const __m256 past = _mm256_cmp_ps(x, span, _CMP_GE_OQ);
  const __m256 kept = _mm256_or_ps(_mm256_and_ps(inside, x), _mm256_and_ps(belowTurn, _mm256_add_ps(x, span)));
  return _mm256_blendv_ps(kept, _mm256_sub_ps(x, span), past);
}

// The same for heads that only move forward (every speed at least 0): a position past 2048 loses
// a turn, and the other tests could never act.
PATTERN_WIDE inline __m256 wrapRisingHeads8(__m256 x) {
  const __m256 span = _mm256_set1_ps(2048.0f);
  return _mm256_sub_ps(x, _mm256_and_ps(span, _mm256_cmp_ps(x, span, _CMP_GE_OQ)));
}

// The wrapped heads stay below 2048, so the four-tap loop's clamp of u at 255 never acts here.
PATTERN_WIDE inline __m256 headWeights8(__m256 h) {
  const __m256 u = _mm256_mul_ps(_mm256_mul_ps(h, _mm256_set1_ps(1.0f / 2048.0f)), _mm256_set1_ps(255.0f));
  const __m256 rise = _mm256_min_ps(u, _mm256_set1_ps(127.0f));
  return _mm256_mul_ps(_mm256_min_ps(rise, _mm256_sub_ps(_mm256_set1_ps(255.0f), u)), _mm256_set1_ps(1.0f / 128.0f));
}

PATTERN_WIDE inline __m256 bothHalves(__m128 low, __m128 high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Four floats from memory aligned to no more than a float (a stereo frame lies on 8 bytes) in
// both halves of a register: one broadcast load.
PATTERN_WIDE inline __m256 bothHalvesOf(const float* p) {
  const __m128 four = _mm_loadu_ps(p);
  return bothHalves(four, four);
}

struct TapOrigins8 {
  __m256i whole;
  __m256 fraction;
};

// Eight heads read from the stereo line: the windowed, interpolated frames of head k in lane k
// (left) and lane k of right. Heads k and k + 4 share a register's two halves, so one in-lane
// transpose turns the eight rows into left, right, next left and next right. The ring is longer
// than the window, so a read passes its end by less than one turn; kPassing tells whether any
// read of the block may pass it.
template <bool kPassing>
PATTERN_WIDE inline void readHeads8(const float* line, uint32_t ring, __m256 h, const TapOrigins8& origin,
                                    __m256& outL, __m256& outR) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i whole = _mm256_cvttps_epi32(h);
  __m256 frac = _mm256_add_ps(_mm256_sub_ps(h, _mm256_cvtepi32_ps(whole)), origin.fraction);
  const __m256 carry = _mm256_cmp_ps(frac, one, _CMP_GE_OQ);
  frac = _mm256_sub_ps(frac, _mm256_and_ps(carry, one));
  __m256i j = _mm256_sub_epi32(_mm256_add_epi32(whole, origin.whole), _mm256_castps_si256(carry));
  if (kPassing)
    j = _mm256_sub_epi32(j, _mm256_and_si256(_mm256_cmpgt_epi32(j, _mm256_set1_epi32(static_cast<int32_t>(ring) - 1)),
                                             _mm256_set1_epi32(static_cast<int32_t>(ring))));
  // The frames go through memory: taking them out of the register one by one would queue on
  // the same execution port as the transpose below, and so would inserting the upper rows,
  // which are loaded into both halves and blended instead.
  alignas(32) uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), j);
  __asm__("" : "+m"(at));
  __m256 rows[4];
  for (int k = 0; k < 4; ++k)
    rows[k] = _mm256_blend_ps(_mm256_castps128_ps256(_mm_loadu_ps(line + 2 * static_cast<size_t>(at[k]))),
                              bothHalvesOf(line + 2 * static_cast<size_t>(at[k + 4])), 0xF0);
  const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]), t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
  const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]), t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
  const __m256 l0 = _mm256_shuffle_ps(t0, t2, 0x44), r0 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 l1 = _mm256_shuffle_ps(t1, t3, 0x44), r1 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 w = headWeights8(h);
  outL = _mm256_mul_ps(_mm256_add_ps(l0, _mm256_mul_ps(_mm256_sub_ps(l1, l0), frac)), w);
  outR = _mm256_mul_ps(_mm256_add_ps(r0, _mm256_mul_ps(_mm256_sub_ps(r1, r0), frac)), w);
}

// Both groups' origins, each in both halves of a register.
PATTERN_WIDE inline void loadOrigins8(const int32_t* wholes, const float* fractions, TapOrigins8 (&origins)[2]) {
  for (int g = 0; g < 2; ++g) {
    const __m128 w = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(wholes + 4 * g)));
    const __m128 f = _mm_load_ps(fractions + 4 * g);
    origins[g] = {_mm256_castps_si256(bothHalves(w, w)), bothHalves(f, f)};
  }
}

// A group's origins one frame on: past the ring's last frame (last) back to 0, unless the block
// stays clear of it.
template <bool kPassing>
PATTERN_WIDE inline __m256i nextOrigins(__m256i whole, __m256i last) {
  const __m256i on = _mm256_add_epi32(whole, _mm256_set1_epi32(1));
  return kPassing ? _mm256_andnot_si256(_mm256_cmpeq_epi32(whole, last), on) : on;
}

// One group's four taps, left in the lower half and right in the upper: the sum of heads A and
// B of each tap, weighted (weights in both halves), dropped taps masked.
template <bool kPassing>
PATTERN_WIDE inline __m256 groupSums(const float* line, uint32_t ring, __m256 heads, const TapOrigins8& origin,
                                     __m256 weights, __m256 kept) {
  __m256 bothL, bothR;
  readHeads8<kPassing>(line, ring, heads, origin, bothL, bothR);
  const __m256 taps = _mm256_add_ps(_mm256_permute2f128_ps(bothL, bothR, 0x20), _mm256_permute2f128_ps(bothL, bothR, 0x31));
  return _mm256_and_ps(kept, _mm256_mul_ps(taps, weights));
}

// Both channels' sums of four lanes, each added as the four-tap loop adds them:
// (lane 0 + lane 2) + (lane 1 + lane 3).
PATTERN_WIDE inline void storeSums(__m256 sums, float* left, float* right) {
  const __m256 pairs = _mm256_add_ps(sums, _mm256_permute_ps(sums, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m256 both = _mm256_add_ps(pairs, _mm256_permute_ps(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
  _mm_store_ss(left, _mm256_castps256_ps128(both));
  _mm_store_ss(right, _mm256_extractf128_ps(both, 1));
}

}  // namespace

template <bool kLow, bool kHigh, int kOrigins>
PATTERN_WIDE void OTPatternDelay::wideTaps(float* left, float* right, int n, const float* speed, const float* weight,
                                           const float* spacing, int32_t* wholes, float* fractions) {
  constexpr bool kGliding = kOrigins == kOriginsGliding;
  constexpr bool kPassing = kOrigins != kOriginsClear;
  // As in the four-tap loop, taps 0-3 and 4-7 are two groups; here a group's heads A sit in the
  // lower half of one register and its heads B in the upper half, so both heads of four taps
  // are read at once, and adding the halves gives the four-tap loop's sum of A and B. kLow and
  // kHigh tell which groups have a tap that sounds; a silent group's heads still move.
  __m256 heads0 = bothHalves(_mm_loadu_ps(headA), _mm_loadu_ps(headB));
  __m256 heads1 = bothHalves(_mm_loadu_ps(headA + 4), _mm_loadu_ps(headB + 4));
  const __m256 speeds0 = bothHalvesOf(speed);
  const __m256 speeds1 = bothHalvesOf(speed + 4);
  const __m256 weights0 = bothHalvesOf(weight);
  const __m256 weights1 = bothHalvesOf(weight + 4);
  // A dropped tap is masked out rather than weighted by 0, so nothing it reads (not even a
  // NaN) reaches the sum.
  const __m256 kept0 = _mm256_cmp_ps(weights0, _mm256_setzero_ps(), _CMP_NEQ_UQ);
  const __m256 kept1 = _mm256_cmp_ps(weights1, _mm256_setzero_ps(), _CMP_NEQ_UQ);
  // Which groups' heads all move forward (most patterns): their wrap has one test.
  const bool rising0 = _mm256_movemask_ps(_mm256_cmp_ps(speeds0, _mm256_setzero_ps(), _CMP_GE_OQ)) == 0xFF;
  const bool rising1 = _mm256_movemask_ps(_mm256_cmp_ps(speeds1, _mm256_setzero_ps(), _CMP_GE_OQ)) == 0xFF;

  const uint32_t ring = lineLength + 1;
  const float* const frames = line.data;
  TapOrigins8 origins[2];
  if (!kGliding) loadOrigins8(wholes, fractions, origins);
  const __m256i last = _mm256_set1_epi32(static_cast<int32_t>(ring) - 1);
  const bool fading = inputFade < 1.0f;
  uint32_t at = writePosition;
  for (int s = 0; s < n; ++s) {
    if (kGliding) {
      writePosition = at;
      tapOrigins(static_cast<float>(delay.next()), spacing, wholes, fractions);
      loadOrigins8(wholes, fractions, origins);
    } else if (s > 0) {
      if (kLow) origins[0].whole = nextOrigins<kPassing>(origins[0].whole, last);
      if (kHigh) origins[1].whole = nextOrigins<kPassing>(origins[1].whole, last);
    }
    writeFrame(at, left[s], right[s], fading);

    __m256 sums = _mm256_setzero_ps();
    if (kLow) sums = groupSums<kPassing>(frames, ring, heads0, origins[0], weights0, kept0);
    if (kHigh) {
      const __m256 high = groupSums<kPassing>(frames, ring, heads1, origins[1], weights1, kept1);
      sums = kLow ? _mm256_add_ps(sums, high) : high;
    }
    heads0 = _mm256_add_ps(heads0, speeds0);
    heads0 = rising0 ? wrapRisingHeads8(heads0) : wrapHeads8(heads0);
    heads1 = _mm256_add_ps(heads1, speeds1);
    heads1 = rising1 ? wrapRisingHeads8(heads1) : wrapHeads8(heads1);
    storeSums(sums, left + s, right + s);
    at = at >= lineLength ? 0 : at + 1;
  }
  writePosition = at;
  _mm_storeu_ps(headA, _mm256_castps256_ps128(heads0));
  _mm_storeu_ps(headB, _mm256_extractf128_ps(heads0, 1));
  _mm_storeu_ps(headA + 4, _mm256_castps256_ps128(heads1));
  _mm_storeu_ps(headB + 4, _mm256_extractf128_ps(heads1, 1));
}

template <bool kLow, bool kHigh>
PATTERN_WIDE void OTPatternDelay::wideGroups(float* left, float* right, int n, const float* speed, const float* weight,
                                             const float* spacing) {
  alignas(32) int32_t wholes[kNumTaps];
  alignas(32) float fractions[kNumTaps];
  if (delay.isRamping()) {
    wideTaps<kLow, kHigh, kOriginsGliding>(left, right, n, speed, weight, spacing, wholes, fractions);
    return;
  }
  // While the spacing holds still every origin only moves on with the write position, one
  // whole sample each time; most blocks read no frame past the ring's end, so neither the
  // origins nor the reads need to wrap.
  tapOrigins(static_cast<float>(delay.value()), spacing, wholes, fractions);
  const int64_t furthest = static_cast<int64_t>(*std::max_element(wholes, wholes + kNumTaps)) + n + 2048;
  if (furthest < static_cast<int64_t>(lineLength) + 1)
    wideTaps<kLow, kHigh, kOriginsClear>(left, right, n, speed, weight, spacing, wholes, fractions);
  else
    wideTaps<kLow, kHigh, kOriginsPassing>(left, right, n, speed, weight, spacing, wholes, fractions);
}

PATTERN_WIDE void OTPatternDelay::blockprocessWide(float* left, float* right, int n) {
  // A ring no longer than the heads' window (only at very low sample rates) may be passed more
  // than once by one read: the four-tap loop, which gives the same samples, handles it.
  if (lineLength + 1 <= 2049) {
    blockprocessVector(left, right, n);
    return;
  }
  alignas(32) float spacing[kNumTaps], speed[kNumTaps], weight[kNumTaps];
  if (!beginBlock(left, right, n, spacing, speed, weight)) return;
  const auto sounds = [&](int from) {
    return weight[from] != 0.0f || weight[from + 1] != 0.0f || weight[from + 2] != 0.0f || weight[from + 3] != 0.0f;
  };
  const bool low = sounds(0), high = sounds(4);
  if (low && high)
    wideGroups<true, true>(left, right, n, speed, weight, spacing);
  else if (low)
    wideGroups<true, false>(left, right, n, speed, weight, spacing);
  else if (high)
    wideGroups<false, true>(left, right, n, speed, weight, spacing);
  else
    wideGroups<false, false>(left, right, n, speed, weight, spacing);
}

#undef PATTERN_WIDE
#else
void OTPatternDelay::blockprocessWide(float* left, float* right, int n) { blockprocessWet(left, right, n); }
#endif
