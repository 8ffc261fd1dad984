#pragma once
// Two envelope wahs that share one follower of the input's loudness: a peak detector, a
// two-pole smoothing filter tuned by "attack" through two curve grids, a DC remover that keeps
// only the envelope's movements, and a hold-and-fall booster.
//
// OTPhaseWah: a four-stage all-pass phaser whose sweep note rises with the envelope.
// OTAutoWah: a resonant four-pole low-pass run at twice the sample rate on interpolated
// half-sample points, with a saturating last stage; its output is a band of the filter and its
// cutoff rises with the envelope.
// Both are mono: they read the left buffer and write their result to both.

#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTPhasers.h"

class OTSystemInfo;
class OTPowerSyncList;

// The follower. Rate constants come from the owner's onSRATEChange, the smoothing coefficients
// from its "attack".
struct OTWahEnvelope {
  // Peak and booster falls per sample as fractions of their start values.
  float peakFall = 0.0f, boostFall = 0.0f;
  float columnScale = 0.0f;              // 20 / sample rate
  float row0 = 0.0f, row1 = 0.0f;        // weights of the grids' rows 0 and 1
  float inputGain = 0.0f, dcCoeff = 0.0f;
  bool halfBoost = false;                // the booster restarts at half the signal (OTPhaseWah)
  float phi = 0.0f, q = 0.0f;            // smoothing filter: frequency and damping coefficients

  float level = 0.0f, fall = 0.0f, prevLevel = 0.0f;
  float band = 0.0f, low = 0.0f, high = 0.0f;
  float sa = 0.0f, sb = 0.0f, y = 0.0f;
  float boost = 0.0f, boostStep = 0.0f;
  float modulation = 0.0f;

  // Rate constants: peak fall over 51 ms, booster over 180 ms, DC coefficient 30 pi / sr; and
  // the engine's row weights and smoothing input gain.
  void setRate(float sampleRate, float samplesPerMs, float weight0, float weight1, float gain);
  // phi and q for an "attack" value from rows 0 and 1 of the frequency and damping grids.
  void setAttack(float attack, const otcurve::GridPoint* freq, const otcurve::GridPoint* damp);

  // One input sample: peak, smoothing filter, DC remover and booster into the modulation.
  void step(float x)
  {
    level = level - fall;
    if (!(level > 0.0f)) level = 0.0f;
    if (level < x) {
      level = x;
      fall = x * peakFall;
    }
    const float u = (level + prevLevel) * inputGain;
    prevLevel = level;
    band = band + phi * high;
    low = low + phi * band;
    high = u - q * band - low;
    // Two interleaved integrators: the correction lags the envelope by two samples.
    const float t = dcCoeff * y + sa;
    sa = sb;
    sb = t;
    y = low - sa;
    boost = boost - boostStep;
    if (!(boost > 0.0f)) boost = 0.0f;
    if (halfBoost) {
      if (y > boost) {
        boost = y / 2.0f;
        boostStep = y * boostFall;
      }
      modulation = boost + y;
    } else {
      if (y > boost) {
        boost = y;
        boostStep = y * boostFall;
      }
      modulation = boost / 2.0f + y;
    }
  }
};

class OTPhaseWah : public OTEffect {
 public:
  enum { kAttack, kColor, kDepth, kNumParams };

  OTPhaseWah(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPhaseWah() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  otcurve::GridPoint freqGrid[122];
  otcurve::GridPoint dampGrid[122];
  OTWahEnvelope env;
  float depthGain = 0.0f, base = 0.0f, note = 0.0f, coefficient = 0.0f;
  float feedback = 0.7071068f, k160 = 0.0f, k160c = 1.0f, k4500 = 0.0f, k4500c = 1.0f;
  float l1 = 0.0f, l2 = 0.0f;
  float halfRate = 22050.0f, piOverRate = 0.0f;
  OTPhaser2::Stage stages[4];
  float dry = 0.0f, wet = 0.0f;
};

class OTAutoWah : public OTEffect {
 public:
  enum { kAttack, kBase, kDepth, kNumParams };

  OTAutoWah(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTAutoWah() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // tanh of the saturation scale times v, through one exponential of -|v| so that no argument
  // overflows.
  float saturate(float v) const;

  otcurve::GridPoint freqGrid[122];
  otcurve::GridPoint dampGrid[122];
  OTWahEnvelope env;
  float depthGain = 0.0f, baseHz = 0.0f, span = 0.0f;
  float m = 0.0f, cutoff = 0.0f, g = 0.0f, h = 0.0f, k = 0.0f, inGain = 0.0f;
  // Rate constants.
  float dbPerOctave = 6.0206f, cutoffCap = 0.0f, halfOverRate = 0.0f, minusTwoPi = -6.2831855f;
  float satScale = 0.8196721f;
  // Pre-emphasised inputs p(n-1), p(n-2), p(n-3); the four stages; the last stage's value of
  // each half step one sample earlier.
  float p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, prevA = 0.0f, prevB = 0.0f;
  float oneMinusMix = 1.0f, dryAngle = 0.0f, wetAngle = 0.0f, dry = 0.0f, wet = 0.0f;

 private:
  void halfStep(float u, float& prev);
  // The filter coefficients of the last tick, recomputed only when what they depend on moved.
  float lastM = 0.0f;
  bool stale = true;
};
