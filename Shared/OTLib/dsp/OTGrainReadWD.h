#pragma once
// One grain: a windowed stretch of a stereo recording read from an offset at a fractional rate
// (negative plays it backwards). The Granulizer owns ten and launches grains into them; a reader
// goes idle by itself when its grain ends. The owner keeps every grain inside the recording.

#include <cstdint>

#include "OTLib/dsp/OTDSPWindow.h"

struct OTGrainReadWD {
  OTGrainReadWD() : window(32) {}

  // Overwrites n samples of both outputs with the grain, or with its rest followed by silence.
  void blockProcess(float* leftOut, float* rightOut, int n);

  OTDSPWindow window;        // span and shape set by the owner at each launch
  int32_t margin = 0;        // owner's bookkeeping, not read here
  float* left = nullptr;     // the owner's recording
  float* right = nullptr;
  int32_t recordLength = 0;  // owner's bookkeeping, not read here
  double offset = 0.0;       // buffer index of grain position 0
  double position = 0.0;     // read position inside the grain, in buffer samples
  double rate = 0.0;         // added to the position per output sample
  uint32_t length = 0;       // grain length in buffer samples
  uint8_t active = 0;        // set by the owner at launch, cleared here at the grain's end

 private:
  void render(float* leftOut, float* rightOut, int i) const;
};
