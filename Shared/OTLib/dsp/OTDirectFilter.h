#pragma once
// The resonant stereo filter that engines embed as a member: five modes (state-variable
// high-pass, band-pass biquad, 24 dB low-pass, tuned comb, ladder low-pass), processed in
// place. The table-driven modes and the comb length glide sample by sample to new targets
// over the step count the owner gives at each control tick. Audio-thread use only, by one
// owner; nothing is allocated outside construction and sample-rate changes.

#include <bit>
#include <cstdint>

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
  // Whether the glide holds still on the current mode's targets, to the bit: what a clock that
  // finds its settings unchanged stores.
  bool glideRestsOnTargets() const {
    float a = 0.0f, b = 0.0f;
    targetsOf(mode, a, b);
    const auto same = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
    return same(glideA, a) && same(glideB, b) && same(glideStepA, 0.0f) && same(glideStepB, 0.0f);
  }
  // Targets or coefficients of one mode from the stored frequency (Hz) and the stored,
  // mode-scaled resonance.
  void calcFinalCoeff(int mode);

  void blockprocessReal(float* left, float* right, int count);
  void blockprocessRealMono(float* samples, int count);
  // Two filters, each over its own mono signal on channel 0's state (say one per side with
  // separate settings): a blockprocessRealMono call on each, but in one pass with the two side
  // by side in one register when both run the same gliding state-variable or band-pass mode, so
  // the two feedback chains overlap instead of taking turns. Picks the wide loop where it runs.
  static void blockprocessMonoPair(OTDirectFilter& first, float* firstSamples, OTDirectFilter& second,
                                   float* secondSamples, int count);
  // The loop every processor runs: the same samples as the two mono calls.
  static void blockprocessMonoPairPortable(OTDirectFilter& first, float* firstSamples, OTDirectFilter& second,
                                           float* secondSamples, int count);
  // The state-variable modes on processors with AVX2 and FMA, rearranged so that the feedback
  // chain runs through two fused multiply-adds a sample: within kWidePairBound of the portable
  // loop for input within full scale. Other modes (and other processors) take the portable loop.
  static void blockprocessMonoPairWide(OTDirectFilter& first, float* firstSamples, OTDirectFilter& second,
                                       float* secondSamples, int count);
  static bool widePairRuns();
  // How far the wide pair loop's output may lie from the portable loop's for input within full
  // scale. The rounding of the rearranged step grows with the filter's ringing: the high-pass
  // with cutoff and resonance at the top comes closest, about 2.3e-5 over minutes of
  // full-scale noise.
  static constexpr float kWidePairBound = 3e-5f;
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
  void loadGlideFromTargets(int forMode) {
    glideA = glideStepA = glideB = glideStepB = 0.0f;
    targetsOf(forMode, glideA, glideB);
  }
  // The glide's targets for a mode (a and b untouched for the modes without a glide).
  void targetsOf(int forMode, float& a, float& b) const {
    if (forMode == kComb) {
      a = combTargetDelay;
      b = combFeedback;
    } else if (forMode == kLowpass) {
      a = lpTargetF;
      b = lpTargetQ;
    } else if (forMode == kHighpass) {
      a = hpTargetF;
      b = hpTargetQ;
    }
  }
  float scaleResonance(int forMode, float resonance) const;
  void processChannel(float* x, int channel, int count);
  void processStereo(float* left, float* right, int count);
  void processComb(float* left, float* right, int count);
  void processCombMono(float* samples, int count);
};

// A clocked low-pass and the clocked high-pass after it, run one stereo sample at a time, for
// owners that pass each filtered sample straight on (their own loop's feedback chain then
// overlaps the filters' instead of waiting for a whole filtered block). Left and right sit
// side by side in one register (upper lanes idle); every operation acts on both in the order
// one channel alone would see it. The state lives in the run from construction until store().
class OTSeriesFilterRun {
 public:
  typedef float Lanes __attribute__((vector_size(16)));

  static Lanes pair(float left, float right) { return Lanes{left, right, 0.0f, 0.0f}; }

  // One sample through a state-variable stage with frequency coefficient a and damping b: band
  // and low integrate, high is what remains of the input.
  // The coefficients are one float for both lanes, or a pair of their own per lane.
  template <class Coefficient>
  static void stateVariableStep(Lanes& band, Lanes& low, Lanes& high, Lanes in, Coefficient a, Coefficient b) {
    band += a * high;
    low += a * band;
    high = in - b * band - low;
  }

  OTSeriesFilterRun(OTDirectFilter& lowpass, OTDirectFilter& highpass)
      : lp(lowpass),
        hp(highpass),
        a(lowpass.glideA),
        b(lowpass.glideB),
        ha(highpass.glideA),
        hb(highpass.glideB),
        sa(lowpass.glideStepA),
        sb(lowpass.glideStepB),
        hsa(highpass.glideStepA),
        hsb(highpass.glideStepB),
        band1(pair(lowpass.lpBand1[0], lowpass.lpBand1[1])),
        low1(pair(lowpass.lpLow1[0], lowpass.lpLow1[1])),
        high1(pair(lowpass.lpHigh1[0], lowpass.lpHigh1[1])),
        band2(pair(lowpass.lpBand2[0], lowpass.lpBand2[1])),
        low2(pair(lowpass.lpLow2[0], lowpass.lpLow2[1])),
        high2(pair(lowpass.lpHigh2[0], lowpass.lpHigh2[1])),
        hband(pair(highpass.hpBand[0], highpass.hpBand[1])),
        hlow(pair(highpass.hpLow[0], highpass.hpLow[1])),
        hhigh(pair(highpass.hpHigh[0], highpass.hpHigh[1])) {}

  // Whether the pair is a low-pass followed by a high-pass, the only pair a run computes.
  bool runs() const { return lp.mode == OTDirectFilter::kLowpass && hp.mode == OTDirectFilter::kHighpass; }

  Lanes step(Lanes in) {
    a += sa;
    b += sb;
    stateVariableStep(band1, low1, high1, in, a, b);
    stateVariableStep(band2, low2, high2, low1, a, b);
    ha += hsa;
    hb += hsb;
    stateVariableStep(hband, hlow, hhigh, low2, ha, hb);
    return hhigh;
  }

  // Whether either filter's coefficients glide during the run.
  bool glides() const { return sa != 0.0f || sb != 0.0f || hsa != 0.0f || hsb != 0.0f; }

  // The step for a run whose coefficients hold still: the same samples without adding steps
  // of zero, which frees the loop from the glide's registers and broadcasts.
  Lanes stepHeld(Lanes in) {
    stateVariableStep(band1, low1, high1, in, a, b);
    stateVariableStep(band2, low2, high2, low1, a, b);
    stateVariableStep(hband, hlow, hhigh, low2, ha, hb);
    return hhigh;
  }

  // Hands the state back to the two filters.
  void store() {
    for (int c = 0; c < 2; ++c) {
      lp.lpBand1[c] = band1[c], lp.lpLow1[c] = low1[c], lp.lpHigh1[c] = high1[c];
      lp.lpBand2[c] = band2[c], lp.lpLow2[c] = low2[c], lp.lpHigh2[c] = high2[c];
      hp.hpBand[c] = hband[c], hp.hpLow[c] = hlow[c], hp.hpHigh[c] = hhigh[c];
    }
    lp.glideA = a;
    lp.glideB = b;
    hp.glideA = ha;
    hp.glideB = hb;
  }

 private:
  OTDirectFilter& lp;
  OTDirectFilter& hp;
  float a, b, ha, hb;
  const float sa, sb, hsa, hsb;
  Lanes band1, low1, high1, band2, low2, high2, hband, hlow, hhigh;
};
