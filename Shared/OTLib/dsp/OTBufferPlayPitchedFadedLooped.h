#pragma once
// Loops a stereo pair of the owner's buffers forwards at a fractional rate (single precision),
// the sample after the last one being the first, until the owner asks for a fade-out; after it
// the player writes silence until the owner clears the flag and restores the gain. Nothing in
// the program creates it.

#include <cstdint>

class OTBufferPlayPitchedFadedLooped {
 public:
  OTBufferPlayPitchedFadedLooped() = default;
  virtual ~OTBufferPlayPitchedFadedLooped() = default;

  // Overwrites n samples of both outputs with the next n output samples.
  void blockprocess(float* leftOut, float* rightOut, unsigned int n);

  float* left = nullptr;    // the owner's buffers
  float* right = nullptr;
  uint32_t length = 0;      // samples in the loop
  float position = 0.0f;    // read position, 0 .. length
  float rate = 0.0f;        // buffer samples per output sample, forwards
  float gain = 0.0f;        // fade-out gain, applied only while fading out
  float step = 0.0f;        // gain fall per output sample
  uint8_t fadingOut = 0;
};
