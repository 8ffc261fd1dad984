/*
 * Records stereo blocks into a ring and measures the stretch between rising zero crossings of the
 * left channel, keeping a qualifying one as a pair of ring positions. Both public calls share one
 * loop and differ in whether the loudest or the latest stretch wins. Counter, sums and previous
 * sample persist, so a period may span several blocks.
 */
#include "OTLib/engines/AudioAnalyser.h"

#include <cmath>
#include <limits>

void OTAudioAnalyser::record(float x, float y) {
  previous = x;
  left[writePos] = x;
  right[writePos] = y;
  if (++writePos >= ringLength) writePos = 0;
  signedSum += x;
  absSum += std::fabs(x);
}

void OTAudioAnalyser::restart(bool clearLevel) {
  // Runs before the crossing sample is recorded, so writePos is the slot that sample will take and
  // the cleared sums begin with it.
  crossingPos = writePos;
  count = 0;
  signedSum = absSum = 0.0f;
  if (clearLevel) loudest = 0.0f;
}

bool OTAudioAnalyser::run(const float* l, const float* r, int n, bool latest) {
  for (int i = 0; i < n; ++i) {
    const float x = l[i];
    if (previous < 0.0f && previous * x < 0.0f) {
      if (crossingPos < 0) {
        restart(true);
      } else {
        // Two crossings on neighbouring samples count as a period too short to take.
        const float f = count > 0 ? sampleRate / static_cast<float>(count) : std::numeric_limits<float>::infinity();
        if (latest) {
          if (f < highest && signedSum < 5.0f) {
            periodStart = crossingPos;
            periodEnd = writePos;
            found = 1;
            restart(false);
          } else if (f < lowest) {
            restart(true);
          }
        } else if (f >= lowest && f < highest && signedSum < 5.0f) {
          const float level = absSum / static_cast<float>(count);
          if (level > loudest) {
            periodStart = crossingPos;
            periodEnd = writePos;
            loudest = level;
            found = 1;
          }
          restart(false);
        } else if (f < lowest) {
          restart(true);
        }
      }
    } else {
      ++count;
    }
    record(x, r[i]);
  }
  return found != 0;
}

bool OTAudioAnalyser::process(const float* l, const float* r, int n) { return run(l, r, n, false); }

bool OTAudioAnalyser::process2(const float* l, const float* r, int n) { return run(l, r, n, true); }
