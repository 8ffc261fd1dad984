#pragma once
// N linear ramps carrying per-lane control values (band frequencies, band gains, all-pass
// coefficients) from one control tick to the next, four lanes per vector instruction. The
// owner writes targets, calls clock once per tick, process once per sample and reset when it
// prepares. The three arrays are allocated 16-byte aligned at construction only.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTSystemInfo.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#define OT_ETOA_SSE 1
#include <xmmintrin.h>
#else
#define OT_ETOA_SSE 0
#endif

template <int N>
class OTETOASSE {
  static_assert(N > 0 && N % 4 == 0, "lanes come in groups of four");

 public:
  // All lanes zero. When memory runs out the arrays stay null and every step does nothing.
  explicit OTETOASSE(OTSystemInfo& systemInfo) : info(&systemInfo) {
    target = OTAlocAlignedOTFloat(N);
    current = OTAlocAlignedOTFloat(N);
    step = OTAlocAlignedOTFloat(N);
    if (target == nullptr || current == nullptr || step == nullptr) {
      freeArrays();
      return;
    }
    for (int i = 0; i < N; ++i) target[i] = current[i] = step[i] = 0.0f;
  }
  ~OTETOASSE() { freeArrays(); }
  OTETOASSE(const OTETOASSE&) = delete;
  OTETOASSE& operator=(const OTETOASSE&) = delete;

  // Per control tick: each lane's step covers its remaining distance in one control period;
  // a step strictly between -1e-10 and 1e-10 snaps the lane to its target.
  void clock() {
    if (target == nullptr) return;
#if OT_ETOA_SSE
    const __m128 period = _mm_set1_ps(info->controlPeriod);
    const __m128 lo = _mm_set1_ps(-1e-10f);
    const __m128 hi = _mm_set1_ps(1e-10f);
    for (int i = 0; i < N; i += 4) {
      const __m128 t = _mm_load_ps(target + i);
      const __m128 c = _mm_load_ps(current + i);
      const __m128 s = _mm_mul_ps(_mm_sub_ps(t, c), period);
      const __m128 snap = _mm_and_ps(_mm_cmpgt_ps(s, lo), _mm_cmplt_ps(s, hi));
      _mm_store_ps(step + i, _mm_andnot_ps(snap, s));
      _mm_store_ps(current + i, _mm_or_ps(_mm_and_ps(snap, t), _mm_andnot_ps(snap, c)));
    }
#else
    for (int i = 0; i < N; ++i) clockLane(i);
#endif
  }

  // Per sample: every lane moves by its step.
  void process() {
    if (target == nullptr) return;
#if OT_ETOA_SSE
    for (int i = 0; i < N; i += 4)
      _mm_store_ps(current + i, _mm_add_ps(_mm_load_ps(current + i), _mm_load_ps(step + i)));
#else
    for (int i = 0; i < N; ++i) current[i] += step[i];
#endif
  }

  // Every lane at its target, standing still.
  void reset() {
    if (target == nullptr) return;
    for (int i = 0; i < N; ++i) {
      current[i] = target[i];
      step[i] = 0.0f;
    }
  }

  // One lane's tick in plain code: the reference the vector path must equal.
  void clockLane(int i) {
    const float s = (target[i] - current[i]) * info->controlPeriod;
    if (s > -1e-10f && s < 1e-10f) {
      step[i] = 0.0f;
      current[i] = target[i];
    } else {
      step[i] = s;
    }
  }

  float* target = nullptr;   // N floats, written by the owner
  float* current = nullptr;  // N floats, the ramped values
  float* step = nullptr;     // N floats, per-sample increments
  OTSystemInfo* info;        // its control period sets the ramp length

 private:
  void freeArrays() {
    OTDeAlocAligned(target);
    OTDeAlocAligned(current);
    OTDeAlocAligned(step);
    target = current = step = nullptr;
  }
};
