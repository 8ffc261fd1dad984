#pragma once
// Loops a stereo pair of the owner's buffers in either direction at a fractional rate, each
// sample weighted by a window laid over the buffer, until the owner asks for a fade-out.
// The owner sets the window's span to the buffer length (setSize) before playing a buffer
// longer than the constructor's 32 samples. Nothing in the program creates it.

#include <cstdint>

#include "OTLib/dsp/OTDSPWindow.h"

class OTBufferPlayBiPitchedFadedLooped {
 public:
  OTBufferPlayBiPitchedFadedLooped();
  virtual ~OTBufferPlayBiPitchedFadedLooped() = default;

  // Overwrites n samples of both outputs with the next n output samples.
  void blockprocess(float* leftOut, float* rightOut, unsigned int n);

  float* left = nullptr;    // the owner's buffers
  float* right = nullptr;
  uint32_t length = 0;      // samples in the loop
  float position = 0.0f;    // read position, 0 .. length
  float rate = 0.0f;        // buffer samples per output sample; negative plays backwards
  float gain = 0.0f;        // fade-out gain, applied only while fading out
  float step = 0.0f;        // gain fall per output sample
  uint8_t fadingOut = 0;
  OTDSPWindow window;       // sinewindow over 32 samples after construction
};
