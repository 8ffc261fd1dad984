#pragma once
// The test engine's period finder: records both channels into a ring and looks for a
// low-frequency period (5 to 100 Hz at a fixed 44.1 kHz reckoning) between two rising zero
// crossings of the left channel, keeping either the loudest or the latest one found.

#include <cstdint>

struct OTAudioAnalyser {
  static constexpr int kRingLength = 22100;

  float left[kRingLength] = {};
  float right[kRingLength] = {};
  int ringLength = kRingLength;
  int writePos = 0;
  float previous = 0.0f;
  int count = 0;             // samples since the last rising zero crossing
  float sampleRate = 44100.0f;
  float signedSum = 0.0f;    // of the left samples since that crossing
  float absSum = 0.0f;
  int crossingPos = -1;      // ring position of the last rising crossing; -1: none yet
  int periodStart = -1;      // the period found
  int periodEnd = 0;
  float loudest = 0.0f;      // mean level of the period found
  uint8_t found = 0;
  float lowest = 5.0f;       // accepted frequencies, Hz
  float highest = 100.0f;

  // Records the block and keeps the loudest qualifying period; returns the found flag.
  bool process(const float* l, const float* r, int n);
  // Records the block and keeps the latest qualifying period; returns the found flag.
  bool process2(const float* l, const float* r, int n);

 private:
  void record(float x, float y);
  void restart(bool clearLevel);
  bool run(const float* l, const float* r, int n, bool latest);
};
