#pragma once
// A period tracker for a mono signal: marks up to 16 recent upward zero crossings with
// sub-sample positions, measures how closely the signal after earlier crossings repeats the
// signal after a reference crossing, and publishes the best lag (at least 201 samples) as the
// period, also into the timing context's pitch fields. Keeps the last 100 ms of input.

#include <cstdint>

class OTSystemInfo;

class OTYinPitchDetector {
 public:
  static constexpr int kMarks = 16;

  OTYinPitchDetector() = default;
  ~OTYinPitchDetector();
  OTYinPitchDetector(const OTYinPitchDetector&) = delete;
  OTYinPitchDetector& operator=(const OTYinPitchDetector&) = delete;

  // Binds the context and, when it is not null, sizes the history to 100 ms of its rate;
  // then clears the state as reset does.
  void init(OTSystemInfo* info);
  // Sizes a new history for the bound context's current rate (the old one is released).
  void alloc();
  void reset();
  // Runs the samples through the tracker; returns the last published period in samples.
  float process(const float* samples, unsigned int count);

  float* history = nullptr;     // historyLength + 1 samples; the last one is a guard copy
  uint32_t historyLength = 0;   // samples of 100 ms
  int32_t crossingPos[kMarks] = {};
  float crossingFrac[kMarks] = {};
  float crossingError[kMarks] = {};
  float segmentLevel[kMarks] = {};
  uint32_t currentMark = 0;
  uint32_t referenceMark = 0;
  uint32_t writePos = 0;
  uint32_t sinceReference = 0;
  uint32_t segmentLength = 0;
  OTSystemInfo* info = nullptr;
  float previous = 0.0f;
  float period = 0.0f;

 private:
  void crossing(float x);
};
