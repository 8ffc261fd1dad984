#pragma once
// The resonant stereo filter that engines embed as a member: five modes (state-variable
// high-pass, band-pass biquad, 24 dB low-pass, tuned comb, ladder low-pass), processed in
// place. The table-driven modes and the comb length glide sample by sample to new targets
// over the step count the owner gives at each control tick. Audio-thread use only, by one
// owner; nothing is allocated outside construction and sample-rate changes.

#include "OTLib/base/OTArray.h"

class OTSystemInfo;

class OTDirectFilter {
 public:
  enum Mode {
    kHighpass = 0,  // 12 dB state-variable high-pass, gliding
    kBandpass = 1,  // resonant biquad band-pass, no glide
    kLowpass = 2,   // 24 dB low-pass (two state-variable stages), gliding
    kComb = 3,      // feedback delay of half the period, gliding length
    kLadder = 4,    // four-stage ladder low-pass with soft clipping, no glide
  };
  static constexpr unsigned int kBaseLineLength = 1600;  // comb line at 44.1 kHz

  explicit OTDirectFilter(OTSystemInfo& info);
  // Without a context: needs setSysinfo before any other call.
  OTDirectFilter();
  virtual ~OTDirectFilter();

  OTDirectFilter(const OTDirectFilter&) = delete;
  OTDirectFilter& operator=(const OTDirectFilter&) = delete;

  // Binds the context, creates the comb lines and takes its sample rate.
  void setSysinfo(OTSystemInfo* info);
  // Table pointers, mode, coefficients and state back to their first values (not the lines).
  void contructorInit();

  // frequency: above 1.0 in Hz, otherwise a 0..1 position (20 Hz .. 20 kHz);
  // resonance: 0..1; steps: samples until the next clock (the glide length), at least 1.
  void prepare(int mode, float frequency, float resonance);
  void clock(int mode, float frequency, float resonance, int steps);
  // Targets or coefficients of one mode from the stored frequency (Hz) and the stored,
  // mode-scaled resonance.
  void calcFinalCoeff(int mode);

  void blockprocessReal(float* left, float* right, int count);
  void blockprocessRealMono(float* samples, int count);
  void blockprocessWet(float* left, float* right, int count, int mode, float frequency, float resonance);
  // This filter and then next over the block, both already clocked. A low-pass followed by a
  // high-pass runs in one pass, each sample through both: the two filters' feedback chains are
  // independent, so they overlap instead of taking turns. The output is the same to the bit as
  // two passes, which any other pair of modes makes.
  void blockprocessSeries(OTDirectFilter& next, float* left, float* right, int count);

  // Takes the context's sample rate: constants, comb line length and loop low-pass. The next
  // clock recomputes the targets even when its settings are unchanged.
  void onSRATEChange();
  // Mode 0 only: clears the high-pass memories of both channels.
  void resetMode(int mode);

  // The Hz value of a frequency argument.
  static float mapFrequency(float frequency);

  // ---- state (read and, for owners with their own clock, written directly) ----
  OTSystemInfo* info = nullptr;
  const float* dampingTable = nullptr;    // _ftable222table
  const float* frequencyTable = nullptr;  // _ftable88table
  float lastFrequencyArg = 0.0f;          // frequency exactly as passed to clock

  // Glide pair: modes 0 and 2 frequency (A) and damping (B) coefficient; mode 3 delay
  // length in samples (A) and feedback (B).
  float glideA = 0.0f;
  float glideStepA = 0.0f;
  float glideB = 0.0f;
  float glideStepB = 0.0f;

  int mode = 0;
  float storedFrequency = -1.0f;  // Hz
  float storedResonance = -1.0f;  // after the mode's scaling
  float columnScale = 0.0f;       // 20 / sample rate

  float hpTargetF = 0.0f, hpTargetQ = 0.0f;
  float hpBand[2] = {}, hpLow[2] = {}, hpHigh[2] = {};

  float bpUpperLimit = 0.0f, bpLowerLimit = 0.0f;  // Hz
  float angularScale = 0.0f;                        // 2 pi / sample rate
  float phaseOffset = 1.5707964f;
  float bpB0 = 0.0f, bpB2 = 0.0f, bpA1 = 0.0f, bpA2 = 0.0f;
  float bpX1[2] = {}, bpY1[2] = {}, bpY2[2] = {};

  float lpTargetF = 0.0f, lpTargetQ = 0.0f;
  float lpBand1[2] = {}, lpLow1[2] = {}, lpHigh1[2] = {};
  float lpBand2[2] = {}, lpLow2[2] = {}, lpHigh2[2] = {};

  float ladderR = 0.0f, ladderP = 0.0f, ladderK = 0.0f;
  float ladderY1[2] = {}, ladderY2[2] = {}, ladderY3[2] = {}, ladderY4[2] = {};
  float ladderInPrev[2] = {}, ladderY1Prev[2] = {}, ladderY2Prev[2] = {}, ladderY3Prev[2] = {};

  float combFeedback = 0.0f;
  float combTargetDelay = 0.0f;  // samples
  float samplesPerMs = 0.0f;
  unsigned int writePosition = 0;
  unsigned int lineLength = kBaseLineLength;
  OTArray<float> lineLeft;
  OTArray<float> lineRight;
  float loopC1 = 0.0f, loopC2 = 0.0f, loopG = 0.0f;  // fixed 6 kHz low-pass in the loop
  float loopMemory[2] = {}, outMemory[2] = {};

 private:
  void createLines();
  void clearMemories();
  void loadGlideFromTargets(int forMode);
  float scaleResonance(int forMode, float resonance) const;
  void processChannel(float* x, int channel, int count);
  void processStereo(float* left, float* right, int count);
  void processComb(float* left, float* right, int count);
  void processCombMono(float* samples, int count);
};
