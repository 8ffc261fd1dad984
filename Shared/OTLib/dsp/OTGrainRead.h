#pragma once
// The older grain reader of the legacy time-stretch effect: grains of a fixed size play at the
// recorded speed through a region, each starting a distance factor times the grain size after
// the previous one and cross-fading over its last samples into the matching place of the next.
// Its settings are read through pointers to the owner's variables at every grain boundary.

#include <cstdint>

struct OTGrainRead {
  // Overwrites n samples of both outputs.
  void blockProcess(float* leftOut, float* rightOut, int n);

  uint32_t base = 0;              // first buffer index of the region
  float* left = nullptr;          // the owner's buffers
  float* right = nullptr;
  uint32_t regionLength = 0;      // samples in the region
  uint32_t grainStart = 0;        // buffer index of the current grain
  uint32_t nextStart = 0;         // buffer index of the next grain
  uint32_t position = 0;          // samples played of the current grain
  const float* distanceFactor = nullptr;     // owner's grain distance / grain size
  const uint32_t* grainSize = nullptr;       // owner's grain size in samples
  const float* crossFadeFactor = nullptr;    // owner's 0..1 share of the grain that cross-fades
  float distanceFactorCopy = 0.0f;  // taken at the last grain boundary
  uint32_t grainSizeCopy = 0;
  uint32_t crossFadeLength = 0;

 private:
  void refreshCopies();
};
