#pragma once
// Follows the pitch of a mono signal with 64 narrow resonant band-pass filters, one per
// semitone from MIDI note 24 to 87, each with a linearly releasing peak follower. Every 32
// samples a frame picks the loudest band above a threshold and, after a hold-off and a
// hysteresis test, publishes its note in `note`. Plain class, nothing on the heap; the
// per-band quantities are separate 16-byte aligned arrays so four bands step per vector.

class OTSystemInfo;

class OTPitchDetector {
 public:
  static constexpr int kNumBands = 64;
  static constexpr int kLowestNote = 24;       // MIDI note of band 0
  static constexpr int kFrameLength = 32;      // samples per analysis frame
  static constexpr unsigned int kHoldFrames = 61;  // frames between two note changes

  enum Param : int { kDamping = 0, kRelease = 1, kThreshold = 2, kLevelDecay = 3 };

  explicit OTPitchDetector(OTSystemInfo& info);

  // Band centre frequencies and their place in the coefficient grids, from the note table.
  void calcinit(OTSystemInfo& info);
  // 0 damping 0..1 (recomputes the band coefficients), 1 release 0..1 (10..2000 ms),
  // 2 threshold (band level that counts), 3 level decay 0..1; other indexes do nothing.
  void setParameter(int index, float value);
  // Runs the bank over count mono samples (only read); count <= 0 does nothing.
  void analyse(const float* samples, int count);
  // Takes the context's present sample rate, which the detector otherwise keeps from its
  // construction: band places, coefficients (at the present damping) and release step follow
  // it, so the bands stay on their notes. Owners call it when told of a rate change.
  void followRate(OTSystemInfo& info);
  // Back to the construction settings without recomputing; calcinit and parameters 0 and 1
  // must follow before analyse is useful.
  void init();
  // Forgets the decision state: held level, band levels, note 24, frame counter.
  void reset();

  alignas(16) float bandLevel[kNumBands];  // smoothed peak per band, per frame
  alignas(16) float bandFreq[kNumBands];   // centre frequency in Hz
  alignas(16) float gridColumn[kNumBands];
  alignas(16) float gridColumnFrac[kNumBands];
  alignas(16) float freqCoef[kNumBands];   // f of each band filter
  alignas(16) float dampCoef[kNumBands];   // q of each band filter
  alignas(16) float bandPass[kNumBands];
  alignas(16) float lowPass[kNumBands];
  alignas(16) float highPass[kNumBands];
  alignas(16) float peak[kNumBands];
  alignas(16) float peakDecrement[kNumBands];
  alignas(16) float releaseStep[kNumBands];
  int note = kLowestNote;            // published MIDI note, 24..87
  int sampleCount = 0;               // samples since the last frame
  unsigned int framesSinceChange = 0;
  float levelDecay = 0.0f;
  float heldLevel = 0.0f;
  int selectMode = 2;                // 2: loudest band, the only rule in use
  float samplesPerMs;
  float sampleRate;
  float releaseMs = 109.5f;
  float release = 0.05f;
  float damping = 0.9964f;
  float threshold = 1.0f;

 private:
  void clearArrays();
  void computeReleaseStep();
  void frame();
};
