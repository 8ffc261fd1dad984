#pragma once
// Plays a stereo pair of the owner's buffers once, sample by sample at the recorded speed,
// and writes silence once the buffers run out. Nothing in the program creates it.

#include <cstdint>

class OTBufferPlayUnPitched {
 public:
  OTBufferPlayUnPitched() = default;
  virtual ~OTBufferPlayUnPitched() = default;

  // Overwrites n samples of both outputs and advances the position by n.
  void blockprocess(float* leftOut, float* rightOut, unsigned int n);

  float* left = nullptr;   // the owner's buffers
  float* right = nullptr;
  uint32_t length = 0;     // valid samples in each buffer
  uint32_t position = 0;   // next sample index
};
