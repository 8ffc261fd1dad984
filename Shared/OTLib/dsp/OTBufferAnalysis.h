#pragma once
// Analysis of float sample buffers: the period tracker behind the sampler-plus pitch cache
// (doYinAnalyse), lag searches by magnitude difference, two cutters of single-cycle waves, and
// small helpers for fades, levels, offsets, peaks and sums.
//
// The magnitude difference at lag t over a window of w values is sum |b[i] - b[i + t]| for
// i < w; a lag search keeps the lag of the smallest sum, starting from a best of 1,000,000 and
// replacing it only by a strictly smaller sum (equal sums keep the smaller lag). Searches read
// up to their largest lag beyond the window: callers size their buffers for that.

#include <cstdint>
#include <vector>

class OTSystemInfo;

// One cut wave cycle (or half-wave). The cutters allocate the record and its samples; the
// caller owns the record, whose destructor frees the samples.
struct OTWaveCycle {
  OTWaveCycle() = default;
  ~OTWaveCycle() { delete[] samples; }
  OTWaveCycle(const OTWaveCycle&) = delete;
  OTWaveCycle& operator=(const OTWaveCycle&) = delete;

  float level = 0.0f;        // mean magnitude of the samples (1 from the pitched cutter)
  uint32_t length = 0;       // samples of the cycle
  float polarity = 1.0f;     // +1 or -1 (1 from the pitched cutter)
  float* samples = nullptr;  // length + 1 values, the last repeating the one before
};

// Fills out[0..n) with, for every sample, the index of the first sample of the pitch period
// (or of the unpitched stretch) holding it. mode 1 and 3 skip silent frames (their entries are
// left as the caller had them), mode 2 and 3 spread the period starts evenly over the map,
// other modes do neither. A rate whose window is below 2 or hop below 1 gives one unpitched
// run (all entries 0).
void doYinAnalyse(float* in, int* out, unsigned long n, int mode, float sampleRate);

// Lag search over lags start..n-1 with window n, skipping a lag whose first difference
// buf[0] - buf[t] (signed) is above 0.05. 0 when no lag qualifies. buf holds 2n - 1 values.
unsigned int getRepeatPositionSSE(float* buf, unsigned int start, unsigned int n);
// Lag search over lags start..n-1 with window n, skipping a lag when |buf[0] - buf[t]| > 0.1.
// scratch[0..n) is zeroed first and receives each measured lag's sum. -1 when none qualifies.
int getRepeatposition(float* buf, float* scratch, int start, int n);
// A coarse search over every second lag and every second sample (a lag's sum stops once it
// passes 200), then the full sums of the lags within 3 of the coarse winner. -1 when none.
int getRepeatpositionFast(float* buf, float* scratch, int start, int n);

// One record per half-wave between consecutive sign changes, at least 5 samples long.
bool doWaveTableCatch(float* in, unsigned long n, std::vector<OTWaveCycle*>& list);
// Up to about sixteen cycles, each as long as the period a pitch detector running 2205
// samples ahead reports; long near-silent runs are squeezed out first. Inputs of fewer than
// 2206 remaining samples give nothing.
bool doWaveTableCatchPitched(float* in, unsigned long n, OTSystemInfo& info, std::vector<OTWaveCycle*>& list);

// Quarter-sine fade in place: a fade-in rises from 0 to just below 1, a fade-out falls from 1.
void sinefade(float* buf, unsigned long n, bool fadeIn);
// Scales the buffer so its peak magnitude becomes target; a peak of 1e-6 or less is left alone.
void normalize(float* buf, unsigned long n, float target);
// Subtracts the mean (double precision).
void removeDC(float* buf, unsigned long n);
// The largest magnitude; 0 for n = 0.
float getMaxPeak(float* buf, unsigned int n);
// Sum of magnitudes of n values (four lanes summed apart, then combined).
float getIntegralAlignedBuffer(float* buf, unsigned int n);
// out[j] = sum of magnitudes of block j of blockSize values, for every whole block of in.
void getBlockedIntegral(float* in, int n, float* out, int blockSize);
// Mean magnitude difference between the n values at buf and the n values after them; 0 for
// n = 0.
float compareBuffer(float* buf, unsigned int n);

// The four-lane sums the functions above use: lane k sums the terms of index i = k mod 4 over
// the whole groups of four, the lanes combine as (l0 + l2) + (l1 + l3) and the terms of the
// last partial group follow in order. The scalar forms give exactly the vector forms' sums.
float otAbsDiffSum(const float* a, const float* b, unsigned int n);
float otAbsDiffSumScalar(const float* a, const float* b, unsigned int n);
float otAbsSum(const float* a, unsigned int n);
float otAbsSumScalar(const float* a, unsigned int n);
