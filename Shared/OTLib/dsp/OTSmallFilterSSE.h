#pragma once
// N state-variable filters (Chamberlin form) side by side, stepped four lanes per vector
// instruction: each lane has its own input, frequency coefficient, damping and output word.
// Banks of band filters (spectral filters, vocoders) run one step per sample through
// processInput. Header-only; nothing is allocated after construction.

#include <cmath>
#include <cstddef>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#define OT_SMALLFILTER_SSE 1
#include <xmmintrin.h>
#else
#define OT_SMALLFILTER_SSE 0
#endif

#include "OTLib/base/OTMemoryManager.h"

// Owners whose lane coefficients are fixed numbers tuned for the usual rates, where a band's
// frequency in Hz grows with the rate, keep above this rate the frequencies they have at it:
// further up the bands would leave the range they were laid out for.
inline constexpr float kOTBandTuningRate = 48000.0f;

// The tuning rate over the sample rate above the tuning rate, else 1.
inline float bandTuningScale(float sampleRate) {
  return sampleRate > kOTBandTuningRate ? kOTBandTuningRate / sampleRate : 1.0f;
}

// The coefficient 2 sin(pi fc / rate) of the lane whose coefficient at the tuning rate is f,
// at the rate of the given tuning scale; a scale of 1 keeps f as it is, bit for bit.
inline float bandCoefficientAtRate(float f, float scale) {
  if (scale >= 1.0f) return f;
  return static_cast<float>(2.0 * std::sin(std::asin(0.5 * static_cast<double>(f)) * static_cast<double>(scale)));
}

template <int N>
class OTSmallFilterSSE {
  static_assert(N > 0 && N % 4 == 0, "lanes come in groups of four");

 public:
  // Zeroed memories and coefficients, every lane's output on its band word, no manager.
  OTSmallFilterSSE() {
    for (int i = 0; i < N; ++i) {
      low[i] = high[i] = band[i] = f[i] = q[i] = 0.0f;
      out[i] = &band[i];
    }
  }
  ~OTSmallFilterSSE() {
    if (memoryManager != nullptr) {
      memoryManager->removeEntry(low);
      memoryManager->removeEntry(high);
      memoryManager->removeEntry(band);
    }
  }
  OTSmallFilterSSE(const OTSmallFilterSSE&) = delete;
  OTSmallFilterSSE& operator=(const OTSmallFilterSSE&) = delete;

  // Enters the three state blocks in a manager (null: none), so a suspend clears them.
  void setMemoryManager(OTMemoryManager* manager) {
    if (memoryManager != nullptr) {
      memoryManager->removeEntry(low);
      memoryManager->removeEntry(high);
      memoryManager->removeEntry(band);
    }
    memoryManager = manager;
    if (memoryManager != nullptr) {
      memoryManager->addEntry(low, sizeof(low));
      memoryManager->addEntry(high, sizeof(high));
      memoryManager->addEntry(band, sizeof(band));
    }
  }

  // Clears low, high and band of every lane.
  void clearMemories() {
    for (int i = 0; i < N; ++i) low[i] = high[i] = band[i] = 0.0f;
  }

  // io: N inputs, one per lane (16-byte aligned); one step of every lane, then each lane's
  // selected word is written back to io. The tiny constant keeps the memories off denormals.
  void processInput(float* io) {
#if OT_SMALLFILTER_SSE
    const __m128 e = _mm_set1_ps(1e-10f);
    for (int i = 0; i < N; i += 4) {
      const __m128 x = _mm_loadu_ps(io + i);  // owners align io; a stray one still works
      __m128 lo = _mm_load_ps(low + i);
      __m128 bd = _mm_load_ps(band + i);
      const __m128 fc = _mm_load_ps(f + i);
      const __m128 hi = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(_mm_load_ps(q + i), bd)), _mm_add_ps(lo, e));
      bd = _mm_add_ps(_mm_add_ps(bd, e), _mm_mul_ps(fc, hi));
      lo = _mm_add_ps(_mm_sub_ps(lo, e), _mm_mul_ps(fc, bd));
      _mm_store_ps(high + i, hi);
      _mm_store_ps(band + i, bd);
      _mm_store_ps(low + i, lo);
    }
#else
    for (int i = 0; i < N; ++i) stepLane(i, io[i]);
#endif
    for (int i = 0; i < N; ++i) io[i] = *out[i];
  }

  // One step of one lane in plain code: the reference the vector path must equal.
  void stepLane(int i, float x) {
    const float e = 1e-10f;
    high[i] = (x - q[i] * band[i]) - (low[i] + e);
    band[i] = (band[i] + e) + f[i] * high[i];
    low[i] = (low[i] - e) + f[i] * band[i];
  }

  alignas(16) float low[N];   // low-pass memories
  alignas(16) float high[N];  // high-pass values of the last step
  alignas(16) float band[N];  // band-pass memories
  alignas(16) float f[N];     // frequency coefficient per lane
  alignas(16) float q[N];     // damping per lane (1 - resonance)
  float* out[N];              // per lane: the word processInput returns (low, high or band)
  OTMemoryManager* memoryManager = nullptr;
};
