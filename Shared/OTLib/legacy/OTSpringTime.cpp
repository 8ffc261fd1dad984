#include "OTLib/legacy/OTSpringTime.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTNewtonSqrt.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTReverbLanes.h"

namespace {

// One-pole coefficient of a cut filter at the frequency of a note: b = 2 - cos w,
// a = b - sqrt(b^2 - 1), held inside 0..1.
float cutCoefficient(const OTSystemInfo& info, float note)
{
  const float f = info.noteFrequencyAt(note + 36.0f);
  const float w = f * 6.283186f / info.sampleRate;
  const float b = 2.0f - std::cos(w);
  const float a = b - newtonSqrt(b * b - 1.0f);
  return otlanes::held(a, 0.0f, 1.0f);
}

// The value of an all-pass stage's line delay samples behind the write position.
inline float readStage(const float* line, int size, int write, float delay)
{
  const int k = static_cast<int>(delay);
  const int p = otlanes::wrapIndex(write - k, size);
  const int q = otlanes::wrapIndex(write - k - 1, size);
  return line[q] + (line[p] - line[q]) * (1.0f - (delay - static_cast<float>(k)));
}

}  // namespace

OTSpringTime::OTSpringTime(int type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(type, kNumParams, info, syncList)
{
  copyPrimeTables(primeIndex, primeList, kPrimeListSize);
  ready = true;
  const unsigned long second = static_cast<unsigned long>(info.rateRatio * 44100.0f);
  for (OTArray<float>& line : lines) {
    otlegacy::registerLine(line, info.memoryManager);
    ready = otlegacy::fitCleared(line, second) && ready;
  }
  if (!ready) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"decay", "Len", "LoCut", "HiCut"};
  static const float defs[kNumParams] = {0.8499f, 0.0f, 0.8999f, 0.9099f};
  otlegacy::setNames(*this, "springtime", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTSpringTime::onSRATEChange()
{
  const float sr = info->sampleRate;
  invRate = 1.0f / sr;
  g = 0.61803f;
  const int n = static_cast<int>(44100.0f * info->rateRatio);
  bool ok = ready;
  for (OTArray<float>& line : lines) ok = otlegacy::fitCleared(line, static_cast<unsigned long>(n)) && ok;
  if (!ok) {
    ready = false;
    state = 1;
  } else {
    for (int k = 0; k < 4; ++k) {
      size[k] = n;
      if (pos[k] >= n) pos[k] = 0;
    }
  }
  // Lengths kept from a higher rate are held inside the lines of the lower one.
  const float top = static_cast<float>(n - 2);
  L1 = otlanes::held(L1, 0.0f, top);
  L2 = otlanes::held(L2, 0.0f, top);
  L3 = otlanes::held(L3, 0.0f, top);
  L4 = otlanes::held(L4, 0.0f, top);

  const float fc = sr * 0.5f < 2150.0f ? sr * 0.5f : 2150.0f;
  const float w = 3.141593f * fc / sr;
  const float w3 = w * w * w;
  const float t = w + w3 * 0.333333f + w3 * w * w * 0.133333f;
  c = -((1.0f - t) / (1.0f + t));
}

void OTSpringTime::computeGain()
{
  decayExponent = -6.91f * L1seconds;
  decayProduct = decayExponent * invD;
  G = static_cast<float>(std::pow(static_cast<double>(2.718f), static_cast<double>(decayProduct)));
}

void OTSpringTime::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  const float sr = info->sampleRate;
  switch (index) {
    case kDecay: {
      decayValue = value;
      invD = 1.0f / std::pow(10.0f, 0.975f * v - 0.5f);
      computeGain();
      break;
    }
    case kLen: {
      lenValue = value;
      const float L = std::pow(10.0f, 0.4f * v - 1.6f) * sr;
      L1 = roundToPrimeLength(primeIndex, primeList, L);
      L1seconds = L1 / sr;
      computeGain();
      L2 = roundToPrimeLength(primeIndex, primeList, 0.523607075f * L1);
      L3 = roundToPrimeLength(primeIndex, primeList, 0.378885746f * L1);
      L4 = 0.623606980f * L1;
      break;
    }
    case kLoCut:
      loCutValue = value;
      aLo = cutCoefficient(*info, 52.0f * v + 2.0f);
      oneMinusLo = 1.0f - aLo;
      break;
    case kHiCut:
      hiCutValue = value;
      aHi = cutCoefficient(*info, 15.0f * v + 100.0f);
      oneMinusHi = 1.0f - aHi;
      break;
    default:
      break;
  }
}

void OTSpringTime::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mixValue = x;
  dry = std::sin((1.0f - x) * 1.570796f);
  wet = std::sin(x * 1.570796f);
}

void OTSpringTime::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTSpringTime::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0) return;
  if (!ready) {
    for (int i = 0; i < n; ++i) right[i] = 0.0f;
    return;
  }
  // Every stage line has the same size; the lengths were held inside it by onSRATEChange.
  const int sz = size[0];
  const float d1 = otlegacy::limitDelay(L1, sz), d2 = otlegacy::limitDelay(L2, sz);
  const float d3 = otlegacy::limitDelay(L3, sz), d4 = otlegacy::limitDelay(L4, sz);
  float* b1 = lines[0].data;
  float* b2 = lines[1].data;
  float* b3 = lines[2].data;
  float* b4 = lines[3].data;
  const float cc = c, gg = g, gain = G, keepLo = oneMinusLo, keepHi = oneMinusHi;

  // One sample; `chained` is the dispersion chain's output when it was run ahead, else null.
  const auto sample = [&](int i, const float* chained) {
    const float x = left[i];
    // Stage 1, fed by the loop's high cut.
    const float a1 = -0.61803f * h2 + older[0];
    b1[pos[0]] = h2 + gg * a1;
    older[0] = newer[0];
    newer[0] = readStage(b1, sz, pos[0], d1);
    if (++pos[0] >= sz) pos[0] = 0;
    // Stage 2 takes the input.
    const float y = gain * a1 + x;
    const float a2 = -0.61803f * y + older[1];
    b2[pos[1]] = y + gg * a2;
    older[1] = newer[1];
    newer[1] = readStage(b2, sz, pos[1], d2);
    if (++pos[1] >= sz) pos[1] = 0;
    // Stage 3.
    const float a3 = -0.61803f * a2 + older[2];
    b3[pos[2]] = a2 + gg * a3;
    older[2] = newer[2];
    newer[2] = readStage(b3, sz, pos[2], d3);
    if (++pos[2] >= sz) pos[2] = 0;
    stageOut[0] = a1;
    stageOut[1] = a2;
    stageOut[2] = a3;
    // Plain delay.
    b4[pos[3]] = a3;
    float xs;
    if (chained != nullptr) {
      xs = *chained;
    } else {
      xs = b4[otlanes::wrapIndex(static_cast<int>(static_cast<float>(pos[3]) - d4), sz)];
      // Dispersion: the row of this sample holds every section's state four samples back.
      for (int j = 0; j < kSections; ++j) {
        float& st = chain[j][row];
        const float v = xs + cc * st;
        xs = st - cc * v;
        st = v;
      }
    }
    if (++pos[3] >= sz) pos[3] = 0;
    row = (row + 1) & (kRows - 1);
    // Low cut, then the two-pole high cut whose second pole closes the loop.
    lp = lp + (xs - lp) * keepLo;
    const float hp = xs - lp;
    h1 = h1 + (hp - h1) * keepHi;
    h2 = h2 + (h1 - h2) * keepHi;
    left[i] = x * dry + h1 * wet;
    right[i] = 0.0f;
  };

  int i = 0;
#if defined(__SSE2__)
  // The chain's input is read d4 samples back, and its rows repeat every four samples: when the
  // plain delay is at least a group long, the group's inputs lie in the line before the group
  // starts and its samples can run the chain side by side, one row per lane, the group's second
  // half one section behind its first half. Each lane does the scalar loop's arithmetic.
  if (d4 >= static_cast<float>(2 * kRows)) {
    const __m128 c4 = _mm_set1_ps(cc);
    for (; i + 2 * kRows <= n; i += 2 * kRows) {
      const int r0 = row;
      alignas(16) float in[2 * kRows];
      for (int k = 0; k < 2 * kRows; ++k) {
        int p = pos[3] + k;
        if (p >= sz) p -= sz;
        in[(k & ~(kRows - 1)) + ((r0 + k) & (kRows - 1))] =
            b4[otlanes::wrapIndex(static_cast<int>(static_cast<float>(p) - d4), sz)];
      }
      __m128 xa = _mm_load_ps(in), xb = _mm_load_ps(in + kRows);
      float* st = &chain[0][0];
      __m128 sa = _mm_load_ps(st);
      __m128 v = _mm_add_ps(xa, _mm_mul_ps(c4, sa));
      xa = _mm_sub_ps(sa, _mm_mul_ps(c4, v));
      _mm_store_ps(st, v);
      for (int j = 1; j < kSections; ++j) {
        float* s1 = st + kRows * j;
        float* s0 = s1 - kRows;
        sa = _mm_load_ps(s1);
        const __m128 sb = _mm_load_ps(s0);
        const __m128 va = _mm_add_ps(xa, _mm_mul_ps(c4, sa));
        const __m128 vb = _mm_add_ps(xb, _mm_mul_ps(c4, sb));
        xa = _mm_sub_ps(sa, _mm_mul_ps(c4, va));
        xb = _mm_sub_ps(sb, _mm_mul_ps(c4, vb));
        _mm_store_ps(s1, va);
        _mm_store_ps(s0, vb);
      }
      float* last = st + kRows * (kSections - 1);
      const __m128 sb = _mm_load_ps(last);
      v = _mm_add_ps(xb, _mm_mul_ps(c4, sb));
      xb = _mm_sub_ps(sb, _mm_mul_ps(c4, v));
      _mm_store_ps(last, v);
      _mm_store_ps(in, xa);
      _mm_store_ps(in + kRows, xb);
      for (int k = 0; k < 2 * kRows; ++k) sample(i + k, &in[(k & ~(kRows - 1)) + ((r0 + k) & (kRows - 1))]);
    }
  }
#endif
  for (; i < n; ++i) sample(i, nullptr);
}
