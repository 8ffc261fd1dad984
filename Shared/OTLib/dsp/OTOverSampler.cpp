/*
 * Converts between the normal and the doubled sample rate, with filter memories carried from block
 * to block so that block borders leave no seam. The one-channel conversions keep theirs in a state
 * block passed by the caller, while the stereo decimator uses the object's history. The scratch
 * buffers are only managed here; the conversions work on the pointers they are given.
 */
#include "OTLib/dsp/OTOverSampler.h"

#include <cstring>
#include <new>

const float OTOverSampler::b1[2] = {1.9839918613433838f, 1.0f};
const float OTOverSampler::_a1[2] = {1.8497004508972168f, 0.869411051273346f};
const float OTOverSampler::b2[2] = {1.8737696409225464f, 1.0f};
const float OTOverSampler::a2[2] = {1.7672039270401f, 0.8911020159721375f};
const float OTOverSampler::b3[2] = {1.727911353111267f, 1.0f};
const float OTOverSampler::a3[2] = {1.6619231700897217f, 0.9285851716995239f};
const float OTOverSampler::b4[2] = {1.631231427192688f, 1.0f};
const float OTOverSampler::a4[2] = {1.6066609621047974f, 0.974984347820282f};

namespace {

constexpr float kTap0 = 0.001095f;
constexpr float kTap2 = -0.058844f;
constexpr float kTap4 = 0.298639f;
constexpr float kCentre = 0.499836f;

// One biquad section; s holds x1, x2, y1, y2.
inline float section(float x, const float* b, const float* a, float* s) {
  const float y = x + b[0] * s[0] + b[1] * s[1] - a[0] * s[2] - a[1] * s[3];
  s[1] = s[0];
  s[0] = x;
  s[3] = s[2];
  s[2] = y;
  return y;
}

// Each section owns four consecutive floats of state, hence the offsets 4, 8 and 12.
inline float cascade(float x, float* state) {
  x = section(x, OTOverSampler::b1, OTOverSampler::_a1, state);
  x = section(x, OTOverSampler::b2, OTOverSampler::a2, state + 4);
  x = section(x, OTOverSampler::b3, OTOverSampler::a3, state + 8);
  return section(x, OTOverSampler::b4, OTOverSampler::a4, state + 12);
}

}  // namespace

OTOverSampler::OTOverSampler() = default;

OTOverSampler::~OTOverSampler() { deinit(); }

void OTOverSampler::checkBufferSize(unsigned int n) {
  // capacity counts floats at the doubled rate, so half of it is the block size that fits. Buffers
  // only grow here, and the old ones are freed before the new are requested.
  if (capacity / 2 >= n) return;
  deinit();
  if (n > 0x3FFFFFFFu) return;
  bufferA = new (std::nothrow) float[2ul * n];
  bufferB = new (std::nothrow) float[2ul * n];
  if (bufferA == nullptr || bufferB == nullptr) {
    deinit();
    return;
  }
  capacity = 2 * n;
}

void OTOverSampler::init() {
  std::memset(monoState, 0, sizeof monoState);
  std::memset(static_cast<void*>(history), 0, sizeof history);
}

void OTOverSampler::deinit() {
  delete[] bufferA;
  delete[] bufferB;
  bufferA = bufferB = nullptr;
  capacity = 0;
}

void OTOverSampler::resampleNto2N(float* in, float* out, unsigned int n, float* state) {
  // An empty block has no last input to keep: nothing is written or read.
  if (n == 0) return;
  if (n > capacity / 2) init();
  out[1] = in[0];
  out[0] = state[0] + 0.5f * (in[0] - state[1]);
  // Odd outputs are the inputs unchanged; even ones come from a first-order all-pass whose
  // previous output is out[2 * k - 2]. From zero state, a constant input of 1 gives even outputs
  // 0.5, 1.25, 0.875, settling towards 1. in and out must not overlap, because out[1] is written
  // before in[1] is read.
  for (unsigned int k = 1; k < n; ++k) {
    out[2 * k + 1] = in[k];
    out[2 * k] = in[k - 1] + 0.5f * (in[k] - out[2 * k - 2]);
  }
  state[1] = out[2 * n - 2];
  state[0] = in[n - 1];
}

void OTOverSampler::resample2NtoN(float* in, float* out, unsigned int n, float* state) {
  for (unsigned int j = 0; j < n; ++j) {
    // The first result of each pair is dropped, but the call must stay: the recursive memories
    // have to see every input sample.
    cascade(in[2 * j], state);
    out[j] = cascade(in[2 * j + 1], state);
  }
}

void OTOverSampler::resample2NtoN(float** in, float** out, unsigned int n) {
  if (n == 0) return;
  const unsigned int total = 2 * n;
  for (int c = 0; c < 2; ++c) {
    const float* x = in[c];
    // Sample at stream index m (negative: from the history, slot 0 being index -1).
    auto at = [&](long m) -> float {
      if (m >= 0) return x[m];
      const Frame& f = history[-m - 1];
      return c == 0 ? f.left : f.right;
    };
    for (unsigned int j = 0; j < n; ++j) {
      const long m = 2 * static_cast<long>(j) + 1;
      // Eleven symmetric taps around m - 5, those at odd distances from m other than the centre
      // being zero. A constant input of 1 settles at 0.981616, the sum of the taps.
      out[c][j] = kTap0 * (at(m) + at(m - 10)) + kTap2 * (at(m - 2) + at(m - 8)) + kTap4 * (at(m - 4) + at(m - 6)) +
                  kCentre * at(m - 5);
    }
  }
  // Keep the last ten input frames, newest first.
  Frame next[kHistoryFrames];
  // Blocks under five samples keep part of the old history: with n = 2, slots 0 to 3 come from the
  // input and slot 4 takes old slot 0. Building in next avoids overwriting slots still to be read.
  for (int s = 0; s < kHistoryFrames; ++s) {
    const long m = static_cast<long>(total) - 1 - s;
    if (m >= 0) {
      next[s].left = in[0][m];
      next[s].right = in[1][m];
      std::memset(next[s].spare, 0, sizeof next[s].spare);
    } else {
      next[s] = history[-m - 1];
    }
  }
  std::memcpy(static_cast<void*>(history), next, sizeof history);
}
