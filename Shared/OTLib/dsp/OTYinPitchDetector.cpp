/*
 * Finds the period of a signal by comparing it with its own recent past, held in a ring buffer.
 * For each remembered zero crossing, process sums how far the signal after it differs from the
 * current input. At each upward crossing it calls crossing, which judges those sums, may publish a
 * new period and opens the next mark. init must come first: without a history, process just
 * returns the stored period.
 */
#include "OTLib/dsp/OTYinPitchDetector.h"

#include <cmath>
#include <cstring>
#include <new>

#include "OTLib/base/OTSystemInfo.h"

OTYinPitchDetector::~OTYinPitchDetector() { delete[] history; }

void OTYinPitchDetector::init(OTSystemInfo* context) {
  info = context;
  if (info != nullptr) alloc();
  reset();
}

// At 44100 Hz the ring gets 4410 samples. Pointer and length are cleared first, so a failed
// allocation leaves process idle. writePos and the marks still index the old ring, hence the reset
// that init runs afterwards.
void OTYinPitchDetector::alloc() {
  if (info == nullptr) return;
  delete[] history;
  history = nullptr;
  historyLength = 0;
  const double n = static_cast<double>(info->sampleRate) * 0.1;
  const uint32_t length = n > 0.0 ? static_cast<uint32_t>(n) : 0u;
  if (length == 0) return;
  history = new (std::nothrow) float[length + 1];
  if (history == nullptr) return;
  std::memset(history, 0, length * sizeof(float));
  history[length] = 0.0f;
  historyLength = length;
}

void OTYinPitchDetector::reset() {
  currentMark = referenceMark = 0;
  for (int j = 0; j < kMarks; ++j) {
    crossingPos[j] = -1;
    crossingFrac[j] = 0.0f;
    segmentLevel[j] = 0.0f;
  }
  previous = 0.0f;
  period = 0.0f;
  writePos = sinceReference = segmentLength = 0;
}

float OTYinPitchDetector::process(const float* samples, unsigned int count) {
  if (count == 0 || history == nullptr || historyLength == 0) return period;
  const uint32_t N = historyLength;
  for (unsigned int i = 0; i < count; ++i) {
    const float x = samples[i];
    history[writePos] = x;
    segmentLevel[currentMark] += std::fabs(x);
    for (uint32_t j = 0; j < kMarks; ++j) {
      if (crossingPos[j] == static_cast<int32_t>(writePos)) {
        crossingPos[j] = -1;  // its samples are being overwritten
      } else if (crossingPos[j] >= 0 && j != currentMark) {
        // Without a crossing for a long time the distance can exceed the ring: a true modulo
        // keeps the read inside it.
        const uint32_t p = static_cast<uint32_t>((static_cast<uint64_t>(crossingPos[j]) + sinceReference) % N);
        const float y = history[p] + (history[p + 1] - history[p]) * crossingFrac[j];
        crossingError[j] += std::fabs(x - y);
      }
    }
    ++segmentLength;
    if (previous < 0.0f && x >= 0.0f) crossing(x);
    ++sinceReference;
    if (++writePos >= N) {
      history[N] = x;
      writePos = 0;
    }
    previous = x;
  }
  return period;
}

void OTYinPitchDetector::crossing(float x) {
  const int32_t N = static_cast<int32_t>(historyLength);
  // Distance the shorter way round the ring: with N = 4410, positions 4300 and 100 differ by 4200,
  // so the lag is 210.
  auto lagTo = [&](uint32_t j) {
    int32_t lag = std::abs(crossingPos[referenceMark] - crossingPos[j]);
    return lag < N - lag ? lag : N - lag;
  };
  if (segmentLevel[0] < 0.98f && sinceReference >= 33) {
    float best = 0.05f;
    int bestMark = -1;
    bool confirmed = false;
    for (uint32_t j = 0; j != referenceMark && j < kMarks && crossingPos[j] != -1 && (j == 0 || segmentLevel[j] < 0.98f);
         ++j) {
      // Mean difference per sample, weighted by level. Below 0.075 it can confirm the current
      // period if the lag is less than 4 samples away; replacing the period takes an error below
      // 0.05.
      const float e = std::fabs(crossingError[j]) / static_cast<float>(sinceReference) * segmentLevel[j];
      if (e >= 0.075f) continue;
      const int32_t lag = lagTo(j);
      if (std::fabs(std::trunc(static_cast<float>(lag) - period)) < 4.0f) {
        confirmed = true;
        break;
      }
      if (e < best) {
        best = e;
        bestMark = static_cast<int>(j);
      }
    }
    if (!confirmed && bestMark >= 0) {
      const int32_t lag = lagTo(static_cast<uint32_t>(bestMark));
      if (lag >= 201 && best < 1.0f) {
        period = static_cast<float>(lag) + crossingFrac[referenceMark] - crossingFrac[bestMark];
        if (info != nullptr) {
          info->pitchPeriod = period;
          info->pitchError = best;
        }
      }
    }
  }
  // The slot held a running sum of magnitudes and now becomes 1 minus their mean, so louder
  // segments score lower: a mean of 0.25 gives 0.75.
  segmentLevel[currentMark] = 1.0f - segmentLevel[currentMark] / static_cast<float>(segmentLength);
  segmentLength = 0;
  currentMark = (currentMark + 1) % kMarks;
  crossingPos[currentMark] = writePos == 0 ? N - 1 : static_cast<int32_t>(writePos) - 1;
  segmentLevel[currentMark] = 0.0f;
  if (sinceReference >= 33) {
    for (float& e : crossingError) e = 0.0f;
    sinceReference = 0;
    referenceMark = currentMark;
  } else {
    crossingError[currentMark] = 1000.0f;
    crossingError[(currentMark + kMarks - 1) % kMarks] = 1000.0f;
  }
  // previous still holds the sample before the crossing, because process updates it after this
  // call. From -0.25 to 0.75 the fraction is 0.25.
  crossingFrac[currentMark] = std::fabs(previous) / std::fabs(x - previous);
}
