#pragma once
// A stereo ring-buffer recorder: copies incoming blocks into two buffers of a chosen size,
// wrapping at the end; a stop request ends the recording and, when armed, marks it ready.

#include <cstdint>

class OTSystemInfo;

class OTSamplerRecorder {
 public:
  explicit OTSamplerRecorder(OTSystemInfo& info) : info(info) {}
  ~OTSamplerRecorder();
  OTSamplerRecorder(const OTSamplerRecorder&) = delete;
  OTSamplerRecorder& operator=(const OTSamplerRecorder&) = delete;

  // Samples per channel for the next alloc.
  void setAllocSize(unsigned int samples) { allocSize = samples; }
  // Two zeroed buffers of the allocation size replace the old pair; the positions stay.
  // False (old pair kept) when memory runs out.
  bool alloc();
  void dealloc();
  void doProcess(const float* left, const float* right, unsigned int count);

  OTSystemInfo& info;
  float* left = nullptr;
  float* right = nullptr;
  unsigned int writePos = 0;
  unsigned int playPos = 0;
  unsigned int allocSize = 2000;
  unsigned int recordedLength = 0;
  bool recording = false;
  bool ready = false;
  bool stopRequest = false;
  bool arm = false;

 private:
  unsigned int size = 0;  // samples in the buffers now held
};
