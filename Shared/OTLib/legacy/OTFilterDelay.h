#pragma once
// OTFilterDelayPell: a tempo-locked stereo delay of up to 16 beats, each line feeding back on
// itself, followed by a resonant two-integrator state-variable filter per channel whose
// coefficient and damping come from two 11 x 11 curve grids ("Tone" the column, "Resonance"
// the row). "Tone" also morphs the filter output from lowpass toward highpass. Control work runs
// on an internal tick counted inside blockprocess; the engine is not a tempo listener.

#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;
class OTSyncList;

class OTFilterDelayPell : public OTEffect {
 public:
  enum { kSize, kFeedback, kTone, kResonance, kNumParams };
  static constexpr unsigned int kBaseLength = 641456;

  OTFilterDelayPell(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTFilterDelayPell() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  bool needsClock() const override { return false; }
  void setdrywet(float m) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  void fillParamMenu(unsigned int index, std::vector<std::string>& out) const override;
  float getNumSteps(unsigned int index) const override;

  // The control tick: delay ramp toward the size target and the damping's row terms.
  void internalclock();
  // The delay in samples the current "Size" asks for.
  float sizeTarget() const;

  int counter = 0;
  float sizeMirror = 0.4799f, feedbackMirror = 0.6898f, toneMirror = 0.37f, resonanceMirror = 0.8398f;
  float mixMirror = 1.0f;
  float m = 0.0f;  // tone morph control
  float u = 0.0f, v = 0.0f;
  int cx = 0, cy = 0;
  float wx = 0.0f, wy = 0.0f;
  int i00 = 0, i11 = 11, i12 = 12;
  float w00 = 1.0f, w01 = 0.0f, w10 = 0.0f, w11 = 0.0f;
  float delayTarget = 0.0f, delayCur = 0.0f, delayStep = 0.0f;
  float feedback = 0.0f;
  float dL = 0.0f, dR = 0.0f;
  unsigned int write = 0, length = kBaseLength;
  double lengthD = kBaseLength;
  OTArray<float> lineL, lineR;
  float rateRatio = 1.0f, halfRate = 22050.0f;
  otcurve::GridPoint F[121];
  otcurve::GridPoint Q[121];
  float f = 0.0f, q = 0.0f, qRowTerms = 0.0f;
  float highL = 0.0f, bandL = 0.0f, lowL = 0.0f, bandOutL = 0.0f, lowOutL = 0.0f;
  float highR = 0.0f, bandR = 0.0f, lowR = 0.0f, bandOutR = 0.0f, lowOutR = 0.0f;
  float morphL = 0.0f, morphR = 0.0f;
  otcurve::Selector toneL, toneR, wetL, wetR;
  float inL = 0.0f, inR = 0.0f;

 private:
  const OTSyncList* list() const;
  void gridTerms();
  float readLine(const float* line, float pos) const;
};
