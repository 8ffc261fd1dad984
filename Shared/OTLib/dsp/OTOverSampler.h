#pragma once
// A 2x rate converter for an owner that runs part of its processing at the doubled rate: a
// sample-doubling all-pass interpolator, a one-channel IIR decimator (four biquads) and a
// stereo half-band FIR decimator, plus two scratch buffers for the doubled signal.
// Nothing is allocated in the three conversions.

class alignas(16) OTOverSampler {
 public:
  static constexpr int kStateFloats = 36;   // room for two channels of both one-channel states
  static constexpr int kHistoryFrames = 10;

  OTOverSampler();
  ~OTOverSampler();
  OTOverSampler(const OTOverSampler&) = delete;
  OTOverSampler& operator=(const OTOverSampler&) = delete;

  // Makes each scratch buffer hold at least 2 n floats (contents undefined after a growth).
  // When memory runs out both buffers are gone and the capacity reads 0.
  void checkBufferSize(unsigned int n);
  // Zeroes the one-channel state block and the stereo history.
  void init();
  // Frees both scratch buffers; the capacity becomes 0.
  void deinit();

  // 2 n samples at the doubled rate from n inputs; state: 2 floats kept by the caller.
  void resampleNto2N(float* in, float* out, unsigned int n, float* state);
  // n samples from 2 n inputs through the IIR low-pass; state: 16 floats kept by the caller.
  void resample2NtoN(float* in, float* out, unsigned int n, float* state);
  // The same for a stereo pair through the half-band FIR, with the object's own history.
  void resample2NtoN(float** in, float** out, unsigned int n);

  float* bufferA = nullptr;  // scratch for the owner's doubled signal
  float* bufferB = nullptr;
  unsigned int capacity = 0;  // floats in each scratch buffer; 0: no buffers
  bool flag = false;          // kept for layout; nothing reads it
  float monoState[kStateFloats] = {};
  struct Frame {
    float left;
    float right;
    unsigned char spare[8];
  };
  Frame history[kHistoryFrames] = {};  // past input frames, newest in slot 0

  // Section k of the IIR cascade uses b[k] and a[k]: y = x + b0 x1 + b1 x2 - a0 y1 - a1 y2.
  static const float b1[2], b2[2], b3[2], b4[2];
  static const float _a1[2], a2[2], a3[2], a4[2];
};
