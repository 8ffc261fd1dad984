#pragma once
// The octave reverb ("Octaverb"): two banks of four lanes in a feedback network. Bank A runs
// all-passes into fractional delays; bank B runs all-passes into a long two-tap line read
// backwards at a pitch ratio from an octave down to an octave up, then a 10 Hz DC blocker. The
// banks mix by rotated reflections and a sum/difference, and the dry/wet law is the sine law on
// the square of the mix.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTReverbLanes.h"

// The octave reverb's own copies of the prime-rounding tables (the shared content, the prime list
// followed by two zeros), constant data like the shared pair, and its lane numbers 1..4.
extern const float (&sDataList_c150table)[kPrimeRoundTableSize];
extern const float (&sDataList_c_c151table)[kPrimeListSize + 2];
extern const float sPolyvoice131table[4];

class OTOctaverb : public OTEffect, public OTAligned {
 public:
  using Lane4 = otlanes::Lane4;
  enum { kSize, kTail, kOct, kFX, kNumParams };

  // A glide of four lane values over control ticks.
  struct Glide {
    Lane4 current = {}, step = {}, target = {}, ticks = {};
    void start(const Lane4& value, float ticksToGo);
    void advance();
  };

  OTOctaverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTOctaverb() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // Size (0..1: line lengths and reverb time), Tail (0..1: reverb time ratio 0.5..8), Oct
  // (0..1: -12..12 semitones, whole), FX (0..1: the pitched share of bank B).
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  // Mix 0..1; the squared mix is reached over one control period.
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Lines: bank A all-passes and long lines, bank B all-passes, pitch lines.
  OTArray<float> apA[4], longA[4], apB[4], pitch[4];
  int apALength = 0, longALength = 0, apBLength = 0;
  int apAPos = 0, longAPos = 0, apBPos = 0;
  unsigned pitchLength = 192000, pitchMask = 0, w = 0;
  float pitchLimit = 191998.0f;
  bool ready = false;  // false when a line could not be had: the input passes through

  // Per-sample smoothed values and their steps.
  Lane4 DA = {}, DAstep = {}, EA = Lane4::all(2.0f), EAstep = {}, EB = Lane4::all(2.0f), EBstep = {};
  Lane4 W = {}, Wstep = {}, F = {}, Fstep = {};
  Lane4 p = {}, dp = {}, M = {};
  // Filters and feedback.
  Lane4 apAReads = {}, apBReads = {}, cA = {}, cB = {}, bA = {}, bB = {}, sA = {}, sB = {};
  Lane4 dcY = {}, fbA = {}, fbB = {};
  float dcInv = 1.0f, dcTm1 = -1.0f;
  float fxPitched = 0.0f, fxFixed = 1.0f;
  float mixValue = 0.0f, mixTarget = 0.0f, mixPos = 0.0f, mixStep = 0.0f;
  float halfPi = 1.5707964f;

  // Mapping.
  Glide glideLongA, glideApA, glideLongB, glideApB, glideWidth;
  float E = 0.0f, R = 0.0f, T = 0.0f, ratioPlus1 = 0.0f;
  float msPerSample = 0.0f, samplesPerMs = 0.0f, minus3OverRate = 0.0f, invRate = 0.0f, noteZero = 8.175815f;
  float phi[8] = {};
  const float* laneNumbers = sPolyvoice131table;
  const float* primeIndex = nullptr;
  const float* primeList = nullptr;
};
