/*
 * Turns a mono signal into a note number. calcinit places each band in the coefficient grids,
 * setParameter(kDamping) interpolates the filter coefficients at those places, and
 * computeReleaseStep sets the peak fall rate. analyse then steps the filters and peak followers
 * per sample and calls frame every 32 samples to decide on the note. Band places must therefore be
 * computed before the damping is set, and both again after a rate change.
 */
#include "OTLib/dsp/OTPitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTFilterCurveTables.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#define OT_PITCH_SSE 1
#include <xmmintrin.h>
#else
#define OT_PITCH_SSE 0
#endif

namespace {

// Band notes 24 .. 87, one per band.
struct BandNotes {
  float note[OTPitchDetector::kNumBands];
  constexpr BandNotes() : note() {
    for (int i = 0; i < OTPitchDetector::kNumBands; ++i) note[i] = static_cast<float>(OTPitchDetector::kLowestNote + i);
  }
};
constexpr BandNotes sPolyvoice8_2table;

constexpr int kLastGridPoint = kOTCurveTableEntries - 1;

}  // namespace

OTPitchDetector::OTPitchDetector(OTSystemInfo& info)
    : samplesPerMs(info.samplesPerMs), sampleRate(info.sampleRate) {
  std::memset(bandLevel, 0, sizeof bandLevel);
  std::memset(bandFreq, 0, sizeof bandFreq);
  // Must come before calcinit, since it also zeroes the grid places that calcinit fills and the
  // damping step reads.
  clearArrays();
  calcinit(info);
  setParameter(kDamping, 0.9964f);
  computeReleaseStep();
}

void OTPitchDetector::clearArrays() {
  for (float* a : {gridColumn, gridColumnFrac, freqCoef, dampCoef, bandPass, lowPass, highPass, peak, peakDecrement,
                   releaseStep})
    std::memset(a, 0, sizeof(float) * kNumBands);
}

void OTPitchDetector::calcinit(OTSystemInfo& info) {
  const float toColumns = 20.0f / sampleRate;
  for (int i = 0; i < kNumBands; ++i) {
    bandFreq[i] = info.noteFrequencyAt(sPolyvoice8_2table.note[i] + 36.0f);
    const float x = bandFreq[i] * toColumns;
    // Taking off 0.5 before truncation lets the fraction reach 1.5: 3000 Hz at 48000 gives x =
    // 1.25, column 0 and fraction 1.25. From column 10 on the band is pinned to the last column
    // with fraction 0.
    const int t = static_cast<int>(x - 0.5f);
    gridColumn[i] = static_cast<float>(std::clamp(t, 0, 10));
    gridColumnFrac[i] = t < 10 ? x - static_cast<float>(t) : 0.0f;
  }
}

void OTPitchDetector::followRate(OTSystemInfo& info) {
  samplesPerMs = info.samplesPerMs;
  sampleRate = info.sampleRate;
  calcinit(info);
  setParameter(kDamping, damping);
  computeReleaseStep();
}

void OTPitchDetector::computeReleaseStep() {
  // The share of a captured peak lost per sample: 109.5 ms at 44.1 samples per ms lets it fall to
  // zero in about 4829 samples. The tiny addend prevents a division by zero. A new step reaches a
  // band only at its next captured peak, as peakDecrement is stored then.
  const float step = 1.0f / (samplesPerMs * releaseMs + 1e-9f);
  for (float& s : releaseStep) s = step;
}

void OTPitchDetector::setParameter(int index, float value) {
  switch (index) {
    case kDamping: {
      // The grid rows are not clamped by the table, so the value is kept inside them.
      const float p = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
      damping = p;
      // The default 0.9964 gives row 9 and fraction 0.964. Even p = 1 gives row 9, with fraction
      // 1, so r + 1 is a valid row.
      const int r = static_cast<int>(10.0f * p - 0.5f);
      const float fr = 10.0f * p - static_cast<float>(r);
      const float gr = 1.0f - fr;
      for (int i = 0; i < kNumBands; ++i) {
        const int c = static_cast<int>(gridColumn[i]);
        const float fc = gridColumnFrac[i];
        const float gc = 1.0f - fc;
        const int k = c + 11 * r;
        const int k1 = std::min(k + 1, kLastGridPoint);
        const int k11 = std::clamp(k + 11, 0, kLastGridPoint);
        const int k12 = std::clamp(k + 12, 0, kLastGridPoint);
        // Bilinear weights, which sum to 1. A fraction above 1 makes its partner negative and
        // extends the line past the neighbour. Only k + 12 can pass the last entry, at column 10
        // of row 9, where fc = 0 cancels its weight.
        const float w00 = gr * gc, w01 = gr * fc, w10 = fr * gc, w11 = fr * fc;
        const float* A = sftable146table;
        const float* B = sftable183table;
        freqCoef[i] = (w11 * OTCurveValue(A, k12) + w10 * OTCurveValue(A, k11)) +
                      (w01 * OTCurveValue(A, k1) + w00 * OTCurveValue(A, k));
        dampCoef[i] = (w11 * OTCurveValue(B, k12) + w10 * OTCurveValue(B, k11)) +
                      (w01 * OTCurveValue(B, k1) + w00 * OTCurveValue(B, k));
      }
      break;
    }
    case kRelease:
      release = value;
      releaseMs = value * 1990.0f + 10.0f;
      computeReleaseStep();
      break;
    case kThreshold:
      threshold = value;
      break;
    case kLevelDecay:
      levelDecay = value;
      break;
    default:
      break;
  }
}

void OTPitchDetector::init() {
  release = 0.05f;
  releaseMs = 109.5f;
  std::memset(bandLevel, 0, sizeof bandLevel);
  std::memset(bandFreq, 0, sizeof bandFreq);
  clearArrays();
  damping = 0.9964f;
  threshold = 1.0f;
}

// Filter memories and peaks keep running, so a band still sounding can be chosen again once the
// hold-off has passed.
void OTPitchDetector::reset() {
  heldLevel = 0.0f;
  std::memset(bandLevel, 0, sizeof bandLevel);
  note = kLowestNote;
  framesSinceChange = 0;
}

void OTPitchDetector::analyse(const float* samples, int count) {
  for (int n = 0; n < count; ++n) {
    const float s = samples[n];
#if OT_PITCH_SSE
    const __m128 x = _mm_set1_ps(s);
    const __m128 zero = _mm_setzero_ps();
    for (int b = 0; b < kNumBands; b += 4) {
      const __m128 f = _mm_load_ps(freqCoef + b);
      // The band value uses the high-pass value of the previous sample, the low-pass value uses
      // the new band value, and the high-pass value is computed last from both. Changing this
      // order changes the filter.
      __m128 bp = _mm_add_ps(_mm_load_ps(bandPass + b), _mm_mul_ps(f, _mm_load_ps(highPass + b)));
      const __m128 lp = _mm_add_ps(_mm_load_ps(lowPass + b), _mm_mul_ps(f, bp));
      const __m128 hp = _mm_sub_ps(_mm_sub_ps(x, lp), _mm_mul_ps(_mm_load_ps(dampCoef + b), bp));
      _mm_store_ps(bandPass + b, bp);
      _mm_store_ps(lowPass + b, lp);
      _mm_store_ps(highPass + b, hp);
      __m128 pk = _mm_sub_ps(_mm_load_ps(peak + b), _mm_load_ps(peakDecrement + b));
      const __m128 rise = _mm_cmpgt_ps(bp, pk);
      // Compare masks stand in for the scalar branches: lanes where the band exceeds its falling
      // peak take the new value and a new decrement, the others keep theirs.
      pk = _mm_or_ps(_mm_and_ps(rise, bp), _mm_andnot_ps(rise, pk));
      const __m128 dec = _mm_mul_ps(bp, _mm_load_ps(releaseStep + b));
      _mm_store_ps(peakDecrement + b, _mm_or_ps(_mm_and_ps(rise, dec), _mm_andnot_ps(rise, _mm_load_ps(peakDecrement + b))));
      const __m128 below = _mm_cmplt_ps(pk, zero);
      _mm_store_ps(peak + b, _mm_andnot_ps(below, pk));
    }
#else
    for (int b = 0; b < kNumBands; ++b) {
      bandPass[b] += freqCoef[b] * highPass[b];
      lowPass[b] += freqCoef[b] * bandPass[b];
      highPass[b] = s - lowPass[b] - dampCoef[b] * bandPass[b];
      peak[b] -= peakDecrement[b];
      if (bandPass[b] > peak[b]) {
        peak[b] = bandPass[b];
        peakDecrement[b] = bandPass[b] * releaseStep[b];
      }
      if (peak[b] < 0.0f) peak[b] = 0.0f;
    }
#endif
    // The counter lives across calls, so frames do not depend on block size: with blocks of 20
    // samples the first frame falls after the 12th sample of the second block.
    if (++sampleCount >= kFrameLength) {
      frame();
      sampleCount = 0;
    }
  }
}

void OTPitchDetector::frame() {
  // Each frame moves a level halfway to the peak: with a peak of 4 it goes from 0 to 2, then 3. A
  // band at or below the threshold keeps its last level.
  for (int b = 0; b < kNumBands; ++b)
    if (peak[b] > threshold) bandLevel[b] = (peak[b] + bandLevel[b]) * 0.5f;
  int sel = -1;
  for (int b = 0; b < kNumBands; ++b)
    if (bandLevel[b] > threshold && (sel < 0 || bandLevel[b] > bandLevel[sel])) sel = b;
  if (sel >= 0) {
    const int cur = std::clamp(note - kLowestNote, 0, kNumBands - 1);
    const float level = bandLevel[sel];
    // A change needs a level above the decaying held level, 61 frames (1952 samples) since the
    // last change, and a lead of at least 0.1 over the current band. The current band itself never
    // passes, its difference being 0.
    if (level > heldLevel && framesSinceChange >= kHoldFrames && level >= bandLevel[cur] &&
        std::fabs(bandLevel[cur] - level) >= 0.1f) {
      note = sel + kLowestNote;
      heldLevel = level;
      framesSinceChange = 0;
    }
  }
  if (heldLevel < 0.0001f) heldLevel = 0.0f;
  // The factor runs from 0.8 to 0.999 per frame for a decay setting of 0 to 1, so quieter notes
  // can take over in time.
  heldLevel *= levelDecay * 0.199f + 0.8f;
  ++framesSinceChange;
}
