/*
 * Reads the buffers by linear interpolation at a fractional position and lays one gain ramp over
 * the result. A block first fills both outputs, with silence past the last readable pair, then
 * works out at which output sample the closing fade has to begin, raises the gain up to there and
 * hands the rest to fadeOut. Once fadingOut is set, later blocks go straight to fadeOut, which
 * ends in silence.
 */
#include "OTLib/dsp/OTBufferPlayPitchedFaded.h"

#include <cmath>

namespace {

// n x rate as a whole unsigned 32-bit number; rates are never negative in use.
double wholeSpan(double span) {
  // The negated test sends NaN to 0 as well.
  if (!(span > 0.0)) return 0.0;
  if (span >= 4294967295.0) return 4294967295.0;
  return std::trunc(span);
}

}  // namespace

void OTBufferPlayPitchedFaded::fadeOut(float* leftOut, float* rightOut, unsigned int from, unsigned int n) {
  for (unsigned int i = from; i < n; ++i) {
    leftOut[i] *= gain;
    rightOut[i] *= gain;
    gain -= step;
    if (gain <= 0.0f) {
      gain = 0.0f;
      for (++i; i < n; ++i) {
        leftOut[i] = 0.0f;
        rightOut[i] = 0.0f;
      }
      return;
    }
  }
}

void OTBufferPlayPitchedFaded::blockprocess(float* leftOut, float* rightOut, unsigned int n) {
  if (n == 0) return;
  const double entry = position;
  const double len = static_cast<double>(length);
  const double e = wholeSpan(n * rate) + position;
  double p = position;
  unsigned int written = 0;
  // The estimate alone can let the last read of a block take the sample after the last valid
  // one; the block runs unchecked only when that read stays inside too.
  if (e < len && position >= 0.0 && position + (n - 1) * rate < len - 1.0) {
    for (; written < n; ++written, p += rate) {
      const uint32_t k = static_cast<uint32_t>(p);
      const double f = p - k;
      leftOut[written] = left[k] + static_cast<float>(static_cast<double>(left[k + 1] - left[k]) * f);
      rightOut[written] = right[k] + static_cast<float>(static_cast<double>(right[k + 1] - right[k]) * f);
    }
  } else {
    // Each read needs sample k + 1, so with length 100 the last position read lies below 99; a
    // negative position leaves the whole block silent.
    for (; written < n && p >= 0.0 && p < len - 1.0; ++written, p += rate) {
      const uint32_t k = static_cast<uint32_t>(p);
      const double f = p - k;
      leftOut[written] = left[k] + static_cast<float>(static_cast<double>(left[k + 1] - left[k]) * f);
      rightOut[written] = right[k] + static_cast<float>(static_cast<double>(right[k + 1] - right[k]) * f);
    }
    for (unsigned int i = written; i < n; ++i) {
      leftOut[i] = 0.0f;
      rightOut[i] = 0.0f;
    }
  }

  if (fadingOut) {
    fadeOut(leftOut, rightOut, 0, n);
  } else {
    const double fadeSpan = static_cast<double>(fadeLength) * rate;
    const int64_t fs = static_cast<int64_t>(length) -
                       static_cast<int64_t>(static_cast<int32_t>(fadeSpan > 2147483647.0 ? 2147483647.0 : fadeSpan));
    const bool begins = n * rate + entry > static_cast<double>(fs);
    int64_t start = n;
    if (begins) {
      start = 0;
      if (fs >= 0 && rate > 0.0) {
        const double at = std::trunc((static_cast<double>(fs) - entry) / rate);
        // With length 1000, rate 2 and fadeLength 100 the fade starts at buffer position 800; a
        // block entered at 700 gets there after (800 - 700) / 2 = 50 output samples.
        start = at > 0.0 ? (at < n ? static_cast<int64_t>(at) : n) : 0;
      }
    }
    if (gain < 1.0f && start > 0) {
      for (int64_t i = 0; i < start; ++i) {
        leftOut[i] *= gain;
        rightOut[i] *= gain;
        gain += step;
        if (gain >= 1.0f) {
          gain = 1.0f;
          break;
        }
      }
    }
    if (begins) {
      fadingOut = 1;
      if (start < n) fadeOut(leftOut, rightOut, static_cast<unsigned int>(start), n);
    }
  }
  // Taken from entry because p stops where the buffer ends; position keeps growing past it, which
  // keeps later blocks silent.
  position = entry + n * rate;
}
