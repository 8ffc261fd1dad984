/*
 * Measures float sample buffers and cuts them into cycles. The four-lane magnitude sums at the top
 * feed the lag searches, the block sums and the silence gate. doYinAnalyse walks its input in
 * frames, asks getRepeatPositionSSE for a period in each and writes a map of start indexes. The
 * two cutters append newly allocated cycles to the caller's list, one guided by sign changes, the
 * other by a pitch detector's note. No state is kept here between calls.
 */
#include "OTLib/dsp/OTBufferAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTPitchDetector.h"

namespace {

// A lag wins only with a sum strictly below this, so a larger or NaN sum leaves the search at its
// "none" result.
constexpr float kNoBest = 1000000.0f;

// Lanes combined as (l0 + l2) + (l1 + l3), the order of a horizontal add of the high half.
inline float combineLanes(float l0, float l1, float l2, float l3) { return (l0 + l2) + (l1 + l3); }

}  // namespace

// Float addition depends on order, so the partial sums copy the lanes of the vector form instead
// of adding straight through. With n = 10, whole is 8: indexes 0 to 7 go to the lanes, 8 and 9 are
// added after the lanes are combined.
float otAbsDiffSumScalar(const float* a, const float* b, unsigned int n) {
  float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const unsigned int whole = n & ~3u;
  for (unsigned int i = 0; i < whole; i += 4)
    for (unsigned int k = 0; k < 4; ++k) lane[k] += std::fabs(a[i + k] - b[i + k]);
  float sum = combineLanes(lane[0], lane[1], lane[2], lane[3]);
  for (unsigned int i = whole; i < n; ++i) sum += std::fabs(a[i] - b[i]);
  return sum;
}

float otAbsSumScalar(const float* a, unsigned int n) {
  float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const unsigned int whole = n & ~3u;
  for (unsigned int i = 0; i < whole; i += 4)
    for (unsigned int k = 0; k < 4; ++k) lane[k] += std::fabs(a[i + k]);
  float sum = combineLanes(lane[0], lane[1], lane[2], lane[3]);
  for (unsigned int i = whole; i < n; ++i) sum += std::fabs(a[i]);
  return sum;
}

#if defined(__SSE2__)
namespace {
// Must add in the same order as combineLanes, or the vector and scalar sums could differ in their
// last bits.
inline float horizontal(__m128 v) {
  const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));  // l0 + l2, l1 + l3
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}
}  // namespace

float otAbsDiffSum(const float* a, const float* b, unsigned int n) {
  // ANDing with this mask clears the sign bit, which gives the magnitude. The loads below are
  // unaligned because the lag searches pass buf + lag as b.
  const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 acc = _mm_setzero_ps();
  const unsigned int whole = n & ~3u;
  for (unsigned int i = 0; i < whole; i += 4)
    acc = _mm_add_ps(acc, _mm_and_ps(signMask, _mm_sub_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))));
  float sum = horizontal(acc);
  for (unsigned int i = whole; i < n; ++i) sum += std::fabs(a[i] - b[i]);
  return sum;
}

float otAbsSum(const float* a, unsigned int n) {
  const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 acc = _mm_setzero_ps();
  const unsigned int whole = n & ~3u;
  for (unsigned int i = 0; i < whole; i += 4) acc = _mm_add_ps(acc, _mm_and_ps(signMask, _mm_loadu_ps(a + i)));
  float sum = horizontal(acc);
  for (unsigned int i = whole; i < n; ++i) sum += std::fabs(a[i]);
  return sum;
}
#else
float otAbsDiffSum(const float* a, const float* b, unsigned int n) { return otAbsDiffSumScalar(a, b, n); }
float otAbsSum(const float* a, unsigned int n) { return otAbsSumScalar(a, n); }
#endif

unsigned int getRepeatPositionSSE(float* buf, unsigned int start, unsigned int n) {
  float best = kNoBest;
  unsigned int result = 0;
  for (unsigned int lag = start; lag < n; ++lag) {
    // The test is signed: with buf[0] = 0.2 a sample of 0.1 is skipped, while one of 0.9 is still
    // measured.
    if (buf[0] - buf[lag] > 0.05f) continue;
    const float d = otAbsDiffSum(buf, buf + lag, n);
    if (d < best) {
      best = d;
      result = lag;
    }
  }
  return result;
}

int getRepeatposition(float* buf, float* scratch, int start, int n) {
  if (n > 0) std::memset(scratch, 0, sizeof(float) * static_cast<size_t>(n));
  float best = kNoBest;
  int result = -1;
  for (int lag = std::max(start, 0); lag < n; ++lag) {
    if (std::fabs(buf[0] - buf[lag]) > 0.1f) continue;
    const float d = otAbsDiffSum(buf, buf + lag, static_cast<unsigned int>(n));
    // Skipped lags keep the 0 written by the memset, so a 0 in scratch means either not measured
    // or a perfect match.
    scratch[lag] = d;
    if (d < best) {
      best = d;
      result = lag;
    }
  }
  return result;
}

int getRepeatpositionFast(float* buf, float* scratch, int start, int n) {
  if (n > 0) std::memset(scratch, 0, sizeof(float) * static_cast<size_t>(n));
  start = std::max(start, 0);
  float best = kNoBest;
  int result = -1;
  for (int lag = start; lag < n; lag += 2) {
    float sum = 0.0f;
    for (int i = 0; i < n; i += 2) {
      sum += std::fabs(buf[i] - buf[i + lag]);
      // A lag stopped here keeps a partial sum above 200, so it loses to any lag whose full sum
      // stayed at or below 200.
      if (sum > 200.0f) break;
    }
    scratch[lag] = sum;
    if (sum < best) {
      best = sum;
      result = lag;
    }
  }
  if (result < 0) return -1;
  // The fine pass also covers the lags the coarse step of 2 jumped over. Its end is exclusive: a
  // coarse winner of 50 with start 10 and n = 100 measures lags 47 to 52.
  const int first = std::max(result - 3, start);
  const int end = std::min(result + 3, n);
  if (first >= end) return result;
  best = kNoBest;
  int fine = result;
  for (int lag = first; lag < end; ++lag) {
    const float d = otAbsDiffSum(buf, buf + lag, static_cast<unsigned int>(n));
    if (d < best) {
      best = d;
      fine = lag;
    }
  }
  return fine;
}

void doYinAnalyse(float* in, int* out, unsigned long n, int mode, float sampleRate) {
  if (n == 0) return;
  // The window and hop come from single-precision products: the stored caches were made so.
  const float windowF = sampleRate * 0.013786848f;
  const float hopF = sampleRate * 0.0006802721f;
  // Truncation makes the float rounding matter: at 44100 the decimal product is 607.9999968, which
  // rounds to 608 as a float but would be cut to 607 without that step. The hop comes out as 30.
  // The range tests keep negative, huge or NaN products away from the cast.
  const long window = windowF >= 0.0f && windowF < 1.0e9f ? static_cast<long>(windowF) : 0;
  const long hop = hopF >= 0.0f && hopF < 1.0e9f ? static_cast<long>(hopF) : 0;
  if (window < 2 || hop < 1) {
    std::fill(out, out + n, 0);
    return;
  }
  // Compared with the sum over a whole frame, not with a mean: at 44100 it is about 13 over 1216
  // samples, a mean magnitude near 0.011.
  const float silence = sampleRate * 0.00029478458f;
  const bool gating = mode == 1 || mode == 3;
  const bool redistribute = mode == 2 || mode == 3;
  // Two windows, because the search compares one window with a copy shifted by up to window - 1
  // samples.
  const long frame = 2 * window;
  const long total = static_cast<long>(n);

  auto* work = static_cast<float*>(OTAlocAligned(sizeof(float) * static_cast<unsigned long>(frame)));
  if (work == nullptr) {
    std::fill(out, out + n, 0);
    return;
  }
  std::vector<long> starts;
  long pos = 0;
  long run = -1;
  // Every step is at most one frame, so pos stays below total and the fills inside the loop never
  // pass the end of out.
  while (pos < total - frame) {
    std::memcpy(work, in + pos, sizeof(float) * static_cast<size_t>(frame));
    if (gating && otAbsSum(work, static_cast<unsigned int>(frame)) < silence) {
      pos += frame;
      continue;
    }
    const long lag = hop >= window ? 0
                                   : static_cast<long>(getRepeatPositionSSE(work, static_cast<unsigned int>(hop),
                                                                            static_cast<unsigned int>(window)));
    // The search starts at hop, which is at least 1, so 0 can only mean that no lag was found. A
    // lag equal to hop also counts as unpitched. At 44100 the accepted periods are 31 to 607
    // samples, about 1423 down to 73 Hz.
    if (lag > hop) {
      std::fill(out + pos, out + pos + lag, static_cast<int>(pos));
      starts.push_back(pos);
      run = -1;
      pos += lag;
    } else {
      // Neighbouring unpitched frames share the index of the first one; a pitched period resets
      // run so that the next stretch records its own start.
      if (run == -1) run = pos;
      std::fill(out + pos, out + pos + frame, static_cast<int>(run));
      pos += frame;
    }
  }
  if (run == -1) run = pos;
  if (pos < total) std::fill(out + pos, out + total, static_cast<int>(run));
  OTDeAlocAligned(work);

  // The empty test also guards the division below.
  if (!redistribute || starts.empty()) return;
  // With n = 1000 and four starts q is 250: entries 0 to 249 become 0, 250 to 500 take the second
  // start, 501 to 751 the third and 752 to 999 the fourth.
  const unsigned long q = n / starts.size();
  std::fill(out, out + q, 0);
  unsigned long i = q;
  size_t next = 1;
  while (i < n) {
    // Runs of q + 1 entries take the starts from the second on; the last start fills any rest.
    const int value = static_cast<int>(starts[std::min(next, starts.size() - 1)]);
    const unsigned long end = std::min(n, i + q + 1);
    std::fill(out + i, out + end, value);
    i = end;
    ++next;
  }
}

bool doWaveTableCatch(float* in, unsigned long n, std::vector<OTWaveCycle*>& list) {
  // Indexes i with a sign change into i; the value before index 0 counts as 0.
  auto changesAt = [in](unsigned long i) { return i > 0 && in[i - 1] * in[i] < 0.0f; };
  unsigned long i = 1;
  while (i < n && !changesAt(i)) ++i;
  while (i < n) {
    unsigned long j = i + 1;
    while (j < n && !changesAt(j)) ++j;
    // The stretch after the last sign change has no closing crossing and is dropped, like the one
    // before the first.
    if (j >= n) break;
    const unsigned long length = j - i;
    if (length >= 5) {
      auto* cycle = new OTWaveCycle;
      cycle->length = static_cast<uint32_t>(length);
      float sum = 0.0f;
      for (unsigned long k = i; k < j; ++k) sum += std::fabs(in[k]);
      cycle->level = sum / static_cast<float>(length);
      // The sign is taken from the first sample after the half-wave, so a half-wave of positive
      // samples gets -1.
      cycle->polarity = in[j] > 0.0f ? 1.0f : -1.0f;
      cycle->samples = new float[length + 1];
      std::memcpy(cycle->samples, in + i, sizeof(float) * length);
      cycle->samples[length] = in[j - 1];
      list.push_back(cycle);
    }
    i = j;
  }
  return true;
}

bool doWaveTableCatchPitched(float* in, unsigned long n, OTSystemInfo& info, std::vector<OTWaveCycle*>& list) {
  constexpr unsigned long kLookAhead = 2205;
  std::vector<float> compact;
  compact.reserve(n);
  unsigned long quiet = 0;  // length of the current run of near-silent samples
  for (unsigned long i = 0; i < n; ++i) {
    if (std::fabs(in[i]) < 0.0001f) {
      ++quiet;
      // A run longer than 199 samples keeps only its last sample: drop the earlier ones.
      const bool runEnds = i + 1 == n || !(std::fabs(in[i + 1]) < 0.0001f);
      if (runEnds) {
        if (quiet > 199) {
          compact.push_back(in[i]);
        } else {
          for (unsigned long k = i + 1 - quiet; k <= i; ++k) compact.push_back(in[k]);
        }
        quiet = 0;
      }
      continue;
    }
    compact.push_back(in[i]);
  }
  const unsigned long w = compact.size();
  // Also keeps the unsigned w - kLookAhead below from wrapping.
  if (w < kLookAhead + 1) return true;

  auto detector = std::make_unique<OTPitchDetector>(info);
  detector->analyse(compact.data(), static_cast<int>(kLookAhead));
  detector->selectMode = 2;
  const unsigned long step = std::max(1ul, w / 16);
  for (unsigned long j = 0; j < w - kLookAhead; ++j) {
    // The detector is fed every sample, including those where no cycle is cut, so it sees an
    // unbroken stream.
    detector->analyse(compact.data() + kLookAhead + j, 1);
    // With w = 16000 step is 1000 and j stays below 13795, which gives at most 14 cuts.
    if (j % step != 0) continue;
    const int entry = std::clamp(detector->note + 36, 0, OTSystemInfo::kNumNotes - 1);
    const float hz = info.noteFrequencies[entry].value;
    const unsigned long period = hz > 0.0f ? static_cast<unsigned long>(44100.0f / hz) : 0;
    // A period below 2 would make the index period - 2 wrap, and a cycle running past w would read
    // beyond compact.
    if (period < 2 || j + period > w) continue;
    auto* cycle = new OTWaveCycle;
    cycle->level = 1.0f;
    cycle->polarity = 1.0f;
    cycle->length = static_cast<uint32_t>(period);
    cycle->samples = new float[period + 1];
    // For a period of 100, samples 0 to 98 are copied and entries 99 and 100 both repeat sample
    // 98.
    std::memcpy(cycle->samples, compact.data() + j, sizeof(float) * (period - 1));
    cycle->samples[period - 1] = cycle->samples[period - 2];
    cycle->samples[period] = cycle->samples[period - 1];
    list.push_back(cycle);
  }
  return true;
}

void sinefade(float* buf, unsigned long n, bool fadeIn) {
  if (n == 0) return;
  // For n = 4 a fade-in multiplies by 0, 0.383, 0.707 and 0.924; a fade-out uses 1, 0.924, 0.707
  // and 0.383, so its last sample is not silent.
  const double step = (M_PI / 2.0) / static_cast<double>(n);
  const double phase0 = fadeIn ? 0.0 : M_PI / 2.0;
  for (unsigned long i = 0; i < n; ++i)
    buf[i] = static_cast<float>(static_cast<double>(buf[i]) * std::sin(phase0 + static_cast<double>(i) * step));
}

void normalize(float* buf, unsigned long n, float target) {
  float peak = 0.0f;
  for (unsigned long i = 0; i < n; ++i) peak = std::max(peak, std::fabs(buf[i]));
  // Avoids dividing by zero and blowing near-silence up to the target.
  if (!(peak > 1.0e-6f)) return;
  const float factor = target / peak;
  for (unsigned long i = 0; i < n; ++i) buf[i] *= factor;
}

void removeDC(float* buf, unsigned long n) {
  if (n == 0) return;
  // A float total would lose the low bits of later samples in a long buffer.
  double sum = 0.0;
  for (unsigned long i = 0; i < n; ++i) sum += buf[i];
  const double mean = sum / static_cast<double>(n);
  for (unsigned long i = 0; i < n; ++i) buf[i] = static_cast<float>(static_cast<double>(buf[i]) - mean);
}

float getMaxPeak(float* buf, unsigned int n) {
  float peak = 0.0f;
  for (unsigned int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(buf[i]));
  return peak;
}

float getIntegralAlignedBuffer(float* buf, unsigned int n) { return otAbsSum(buf, n); }

void getBlockedIntegral(float* in, int n, float* out, int blockSize) {
  if (n <= 0 || blockSize <= 0) return;
  // A trailing partial block is ignored: n = 10 with blocks of 4 writes two sums. out needs room
  // for n / blockSize values.
  const int blocks = n / blockSize;
  std::fill(out, out + blocks, 0.0f);
  for (int j = 0; j < blocks; ++j) out[j] = otAbsSum(in + static_cast<long>(j) * blockSize, static_cast<unsigned int>(blockSize));
}

float compareBuffer(float* buf, unsigned int n) {
  // An empty window has no mean difference; 0 keeps callers' sums finite.
  if (n == 0) return 0.0f;
  // Reads 2n values from buf.
  return otAbsDiffSum(buf, buf + n, n) / static_cast<float>(n);
}
