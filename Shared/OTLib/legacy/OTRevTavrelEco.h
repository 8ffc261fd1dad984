#pragma once
// The prime-length room reverb ("Reverb HQ"): per channel four all-passes feed four delay lines
// with their own decay and damping, and an orthogonal mix returns the eight outputs. Room Size
// tunes all sixteen lines to periods of notes rounded down to primes, Reverb Time sets the loop
// gains for a 60 dB decay, Reflectivity the damping. RevTavrelEcoShot adds an input switch and
// an immediate table-blended mix. Both are listeners and aligned engines.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTReverbLanes.h"

namespace otprimeverb {

using otlanes::Lane4;

// Banks of four lines each: left all-pass, left delay, right all-pass, right delay.
enum Bank { kApL, kDlL, kApR, kDlR, kNumBanks };

// The network both classes run; the classes differ in reflectivity, input gain and mix.
struct Network {
  // Allocates the sixteen lines for the context's rate; false when memory ran out.
  bool allocate(OTSystemInfo& info);
  // Constants, line sizes (lines grow cleared, keep content otherwise) and lengths held inside
  // the new sizes. False when a line could not grow.
  bool rateChanged(OTSystemInfo& info);
  void clearLines();
  // Reverb Time value v (0..1): the ratio r, the reverb time T and the decay gains.
  void setReverbTime(float v, const OTSystemInfo& info);
  // Reflectivity term alpha: the damping factor k and the damping of every line.
  void setAlpha(float a);
  // Room-size ramp (steps b to f) and the line-length ramps (step g).
  void tick(const OTSystemInfo& info);
  // One stereo sample through the network; the wet pair is left in wetL, wetR.
  void sample(float inL, float inR, float inputGain);

  void reverbTimeFromTravel(const OTSystemInfo& info);
  void decay();
  void geometry(const OTSystemInfo& info);

  // Parameters and their derived scalars.
  float roomTarget = 0.0f, roomCurrent = 0.0f, roomStep = 0.0f, roomTicks = 0.0f, roomLastTarget = 0.0f;
  float travel = 0.0f, ratio = 0.0f, reverbTime = 0.0f, alpha = 0.0f, dampK = 0.0f;
  // Lane groups G0..G3: unrounded lengths, the change rule's candidates and the chosen lengths.
  Lane4 unrounded[4] = {}, unroundedCand[4] = {}, unroundedPrev[4] = {}, primeCand[4] = {}, primePrev[4] = {};
  Lane4 length[4] = {};
  Lane4 seconds[4] = {};  // G1 and G2: the chosen length in seconds
  // Per bank and lane: target, current and per-sample step of the line length.
  Lane4 target[kNumBanks] = {}, current[kNumBanks] = {}, step[kNumBanks] = {};
  int writePos[kNumBanks] = {};
  int apSize = 0, dlSize = 0;
  OTArray<float> lines[kNumBanks][4];
  // All-pass reads per side: this sample's and the one before.
  Lane4 apNewer[2] = {}, apOlder[2] = {};
  // Per side, the delay lines' decay exponent, gain G, damping pole b, gain c and filter state.
  Lane4 exponent[2] = {}, gain[2] = {}, pole[2] = {}, cgain[2] = {}, y[2] = {};
  Lane4 fbL = {}, fbR = {};
  float wetL = 0.0f, wetR = 0.0f;
  const float* primeIndex = nullptr;
  const float* primeList = nullptr;
  float invRate = 1.0f / 44100.0f;
  bool tuned = false;  // the geometry has run at least once
};

}  // namespace otprimeverb

class RevTavrelEco : public OTEffect, public OTAligned {
 public:
  enum { kRoomSize, kReverbTime, kReflectivity, kNumParams };

  RevTavrelEco(int type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~RevTavrelEco() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // Room Size (0..1: 5 to 50 m, glided over 35 ms), Reverb Time (0..1: half to twice the room's
  // time), Reflectivity (0..1: high values damp least).
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  void unprepare() override;
  bool needsClock() const override { return true; }
  // Mix 0..1, glided over one control period.
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  otprimeverb::Network net;
  float mixMirror = 0.5597f;
  double mixCopy = 0.0, mixTarget = 0.0, mixCurrent = 0.0, mixStep = 0.0;
  bool ready = false;  // false when the lines could not be allocated: the input passes through
};

class RevTavrelEcoShot : public OTEffect, public OTAligned {
 public:
  enum { kRoomSize, kReverbTime, kReflectivity, kInput, kNumParams };

  RevTavrelEcoShot(int type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~RevTavrelEcoShot() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // As RevTavrelEco, Reflectivity in steps of 0.001; Input feeds the network above 0.5.
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  void unprepare() override;
  bool needsClock() const override { return true; }
  // Mix 0..1, at once: blends the dry and wet rows of the source table.
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  otprimeverb::Network net;
  float mixMirror = 0.5597f;
  float dryL = 0.0f, dryR = 0.0f, wetL = 0.0f, wetR = 0.0f;
  const float* rows[3][2];
  const float* const* rowA;
  const float* const* rowB;
  float fractionL = 0.0f, fractionR = 0.0f;
  bool ready = false;
};
