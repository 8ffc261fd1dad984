/*
 * Keeps the latest input in two ring buffers that doProcess fills block by block. Nothing is
 * stored until alloc has succeeded, because size is 0 before that and after dealloc. A stop
 * request is handled after the copy, so the block that arrives with it is still recorded.
 */
#include "OTLib/engines/SamplerRecorder.h"

#include <algorithm>
#include <cstring>

#include "OTLib/base/OTAligned.h"

OTSamplerRecorder::~OTSamplerRecorder() { dealloc(); }

bool OTSamplerRecorder::alloc() {
  float* l = OTAlocAlignedOTFloat(allocSize);
  float* r = OTAlocAlignedOTFloat(allocSize);
  if (l == nullptr || r == nullptr) {
    OTDeAlocAligned(l);
    OTDeAlocAligned(r);
    return false;
  }
  std::memset(l, 0, allocSize * sizeof(float));
  std::memset(r, 0, allocSize * sizeof(float));
  dealloc();
  left = l;
  right = r;
  size = allocSize;
  return true;
}

void OTSamplerRecorder::dealloc() {
  OTDeAlocAligned(left);
  OTDeAlocAligned(right);
  left = right = nullptr;
  size = 0;
}

void OTSamplerRecorder::doProcess(const float* inLeft, const float* inRight, unsigned int count) {
  // The buffers actually held bound every copy, whatever the allocation size says; a block
  // longer than the buffers keeps only its last part.
  const unsigned int S = std::min(allocSize, size);
  if (recording && S > 0 && left != nullptr && right != nullptr && count > 0) {
    if (count > S) {
      inLeft += count - S;
      inRight += count - S;
      count = S;
    }
    // A block that ended exactly at the buffer end leaves writePos equal to S, for instance 1500 +
    // 500 with S = 2000, and this folds it back to 0. It also catches a position left over from a
    // larger pair.
    unsigned int w = writePos >= S ? 0 : writePos;
    const unsigned int first = std::min(count, S - w);
    std::memcpy(left + w, inLeft, first * sizeof(float));
    std::memcpy(right + w, inRight, first * sizeof(float));
    const unsigned int rest = count - first;
    if (rest > 0) {
      std::memcpy(left, inLeft + first, rest * sizeof(float));
      std::memcpy(right, inRight + first, rest * sizeof(float));
      w = rest;
    } else {
      w += first;
    }
    writePos = w;
  }
  if (stopRequest) {
    recording = false;
    recordedLength = writePos;
    if (arm) {
      ready = true;
      playPos = 0;
    }
  }
}
