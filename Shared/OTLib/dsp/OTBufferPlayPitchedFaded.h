#pragma once
// Plays a stereo pair of the owner's buffers once, at a fractional rate (resampling pitch
// shift), fading in from the gain the owner left, fading out by itself before the end (or when
// the owner asks) and then writing silence until the owner restarts it. The Pitch Looper's
// player; the owner writes the fields directly.

#include <cstdint>

class OTBufferPlayPitchedFaded {
 public:
  OTBufferPlayPitchedFaded() = default;
  virtual ~OTBufferPlayPitchedFaded() = default;

  // Overwrites n samples of both outputs with the next n output samples.
  void blockprocess(float* leftOut, float* rightOut, unsigned int n);

  float* left = nullptr;     // the owner's buffers
  float* right = nullptr;
  uint32_t length = 0;       // valid samples in each buffer
  double position = 0.0;     // read position in buffer samples
  double rate = 0.0;         // buffer samples per output sample (2.0 an octave up)
  uint32_t fadeLength = 0;   // automatic fade-out length in output samples; set by the owner
  float gain = 0.0f;         // current fade gain
  float step = 0.0f;         // gain change per output sample (1 / fade length)
  uint8_t fadingOut = 0;     // once set, the gain only falls

 private:
  void fadeOut(float* leftOut, float* rightOut, unsigned int from, unsigned int n);
};
