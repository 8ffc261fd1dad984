#pragma once
// The resonant body ("corpus"): the mono input, freed of its lowest frequencies and brightened
// by a shelf, rings a ring of four tuned lanes. Each lane is a dispersive all-pass into a
// fractional delay tuned so that the lane delays its own frequency by one period; each lane's
// decayed output enters the next lane, and a shelved share of their sum is taken back from all.
// The lane sum is mixed with the dry input by the sine law.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTReverbLanes.h"

// The resonant body's lane indexes 0..3.
extern const float sPolyvoice88table[4];

class OTCorpus : public OTEffect, public OTAligned {
 public:
  using Lane4 = otlanes::Lane4;
  enum { kSize, kTail, kShape, kMateria, kNumParams };

  using Ramp = otlanes::TickRamp;

  OTCorpus(long type, OTSystemInfo& info, OTPowerSyncList* syncList);
  ~OTCorpus() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  // size (0..1: base note 93 down to 28), tail (0..1: decay factor 0.25..2), shape (0..1: lanes
  // 0.75..19.5 semitones apart), materia (0..1: dispersion of the lane all-passes).
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  // Mix 0..1, reached over one control period.
  void setdrywet(float x) override { if (usableUnitValue(x)) mixTarget = x; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  void tuning();
  void dispersion();
  void materia();
  void baseFrequency();

  Ramp sizeRamp = {0.000321f, 0.0f, 0.000123f, 0.0f};
  Ramp shapeRamp = {0.000321f, 0.0f, 0.000123f, 0.0f};
  Ramp materiaRamp = {0.000321f, 0.0f, 0.000123f, 0.0f};
  float N = 0.0f, sigma = 0.0f, F0 = 0.0f, tailFactor = 0.0f, Q = 0.0f, Ec = 0.0f, Ed = 0.0f;
  Lane4 offsets = {}, notes = {}, f = {}, periods = {}, omega = {}, dispersionHz = {};
  const float* laneIndex = sPolyvoice88table;

  // Input conditioning: the DC one-pole and the two shelves' shared coefficients and own states.
  float dcA = 0.0f, dcB = 0.0f, mPrev = 0.0f, y1 = 0.0f, y2 = 0.0f;
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, c1 = 0.0f, c2 = 0.0f;
  float s1h1 = 0.0f, s1h2 = 0.0f, s1s1 = 0.0f, s1s2 = 0.0f;
  float s2h1 = 0.0f, s2h2 = 0.0f, s2s1 = 0.0f, s2s2 = 0.0f;

  // Lane all-passes.
  Lane4 A = {}, B = {}, C = Lane4::all(1.0f), e1 = {}, e2 = {}, w1 = {}, w2 = {};

  // Lines and delays.
  OTArray<float> lines[4];
  int writeIndex = 0, lineLength = 44103;
  unsigned mask = 44102;
  Ramp delayRamp[4] = {{8.0f, 0.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f, 0.0f}};
  Lane4 D = Lane4::all(8.0f), inc = {}, r = {};
  float delayTop = 44097.0f;
  bool ready = false;  // false when a line could not be had: the input passes through

  // Gains and mix.
  Lane4 X = {}, g = {}, fb = {};
  float mixTarget = 1.0f, mixPos = 0.0f, mixInc = 0.0f, halfPi = 1.5707964f;
  float fmax = 0.0f, fmin = 0.0f, periodFloor = 0.0f;
};
