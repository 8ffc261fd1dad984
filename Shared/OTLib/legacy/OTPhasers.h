#pragma once
// OTStereoPhaser runs the same filter on both channels in four lanes (left, right and two spare),
// with its LFO advanced and its coefficients computed every sample and every control glided.
//
// OTPhaser2: a mono phaser of eight first-order all-pass stages (four tuned to the sweep note,
// four three and a half semitones lower) swept by a sine LFO at control rate, with a high-passed
// feedback path. It reads the left buffer and writes its result to both.

#include "OTLib/base/OTAligned.h"
#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTPhaser2 : public OTEffect {
 public:
  enum { kF, kColor, kDepth, kNumParams };

  struct Stage {
    float x1 = 0.0f, y1 = 0.0f;
  };

  OTPhaser2(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPhaser2() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // The all-pass coefficient of a frequency, held to 1 .. half the sample rate.
  float allpassCoefficient(float f) const;

  float base = 0.0f, half = 0.0f, centre = 0.0f, rate = 0.0f;
  float phase = 0.0f, lfo = 0.0f, note = 0.0f, aHi = 0.0f, aLo = 0.0f;
  float feedback = 0.7071068f, k160 = 0.0f, k160c = 1.0f, hpState = 0.0f, lastFb = 0.0f;
  float halfRate = 22050.0f, piOverRate = 0.0f;
  Stage stages[8];
  float dry = 0.0f, wet = 0.0f;
};

class OTStereoPhaser : public OTEffect, public OTAligned {
 public:
  enum { kF, kColor, kDepth, kNumParams };

  OTStereoPhaser(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTStereoPhaser() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float base = 0.0f, halfTarget = 0.0f, centreTarget = 0.0f, rate = 0.0f;
  float phase = 0.0f, lfo = 0.0f, note = 0.0f, aHi = 0.0f, aLo = 0.0f;
  float feedback = 0.7071068f, k160 = 0.0f, k160c = 1.0f;
  float halfRate = 22050.0f, piOverRate = 0.0f;
  // Glided controls: half-width, centre, dry gain, wet gain.
  float half = 6.0f, halfStep = 0.0f, centre = 52.0f, centreStep = 0.0f;
  float dry = 0.0f, dryStep = 0.0f, wet = 0.0f, wetStep = 0.0f;
  float mixCurrent = 0.000321f, mixTarget = 0.000123f, mixStep = 0.0f, mixTicks = 0.0f;
  float dryTarget = 0.0f, wetTarget = 0.0f;
  // Four lanes: left, right and two spare lanes that are never output.
  alignas(16) float x1[8][4] = {};
  alignas(16) float y1[8][4] = {};
  alignas(16) float hpState[4] = {};
  alignas(16) float lastFb[4] = {};
};

// The primitives the phasers and the envelope wahs share.
namespace otphase {

// One-pole coefficient for a corner f: k = b - sqrt(b^2 - 1), b = 2 - cos(2 pi f / sr), held to
// 0..1; the filter is s += (1 - k) (x - s).
float onePole(float f, float sampleRate);
// The all-pass coefficient of a frequency held to 1 .. half the sample rate, through a
// three-term series for the tangent.
float allpassCoefficient(float f, float halfRate, float piOverRate);

// A sweep note held to 4 .. 127 (NaN holds at 4).
inline float clampNote(float nt)
{
  if (!(nt >= 4.0f)) nt = 4.0f;
  return nt > 127.0f ? 127.0f : nt;
}

inline float allpass(OTPhaser2::Stage& s, float a, float x)
{
  const float y = a * (x - s.y1) + s.x1;
  s.x1 = x;
  s.y1 = y;
  return y;
}

}  // namespace otphase

// OTShepherdPhaser: an endless-sweep phaser. Four fixed 900 Hz stages feed two fixed six-stage
// chains whose corners interleave an octave apart; a quadrature LFO crossfades them, so the
// notches seem to rise (or fall, by "Dir") forever. Mono: left in, both out.
class OTShepherdPhaser : public OTEffect {
 public:
  enum { kF, kDir, kNumParams };

  OTShepherdPhaser(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTShepherdPhaser() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float feedback = 0.6929647f, prevG = 0.0f, k120 = 0.0f, k120c = 1.0f, hpState = 0.0f;
  float aIn = 0.0f, aA[6] = {}, aB[6] = {};
  OTPhaser2::Stage stages[16];  // 4 input, 6 chain A, 6 chain B
  float phase = 0.0f, increment = 0.0f;
  float plusTerm = 0.0f, minusTerm = 0.0f;
  const float* selected = &plusTerm;
  float last = 0.0f, dry = 0.0f, wet = 0.0f;
  float halfPi = 1.5707964f, twoPi = 6.2831855f;
};
