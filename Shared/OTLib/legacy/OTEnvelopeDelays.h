#pragma once
// Tempo-timed stereo delays steered by an envelope. OTDynPitchDelay stretches its read time by
// the input's envelope, so every change of loudness bends the pitch of the echoes; OTIcebergDelay
// runs its feedback through a resonant state-variable filter whose cutoff follows the envelope
// of the echoes. Both share the frame below: two large power-of-two lines read by a Catmull-Rom
// cubic, a 60 Hz high-pass and a soft saturator at each line input, a peak-and-smooth envelope
// follower and tick-ramped controls.

#include <vector>
#include <string>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTCurveTables.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTEnvelopeDelayFrame : public OTEffect, public OTAligned {
 public:
  enum { kTime, kFeedback, kAmount, kRate, kNumParams };

  ~OTEnvelopeDelayFrame() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void reset() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Line length for a sample rate: the smallest power of two not below 1,920,000 x rate / 44100.
  static unsigned int lineLengthFor(float sampleRate);
  // The soft saturator of the line inputs, count values in place: h / (1 + |h|^2.5)^0.4.
  static void saturate(float* h, int count);

  // Peak detector: falls linearly to 0 within the fall time after its last peak.
  struct Peak {
    float level = 0.0f;
    float fall = 0.0f;
    void run(float v, float fallSamples)
    {
      level = level - fall;
      if (level < 0.0f) level = 0.0f;
      if (level < v) {
        level = v;
        fall = v / fallSamples;
      }
    }
  };

  OTArray<float> lineL, lineR;
  unsigned int length = 0, mask = 0, write = 0;
  float beats = 0.0f, delayTarget = 0.0f;
  float mixTarget = 1.0f;
  float gainTarget = 0.0f;
  // envelope follower
  Peak peak;
  float fallMs = 1.0f, fallSamples = 1.0f;
  float smoothA = 0.0f, smoothB = 0.0f;
  float prevLevel = 0.0f, env1 = 0.0f, env2 = 0.0f;  // env1 the last output, env2 the one before
  // 60 Hz high-pass per line
  float hpA = 0.0f, hpB = 0.0f;
  float hpPrevL = 0.0f, hpL1 = 0.0f, hpL2 = 0.0f;
  float hpPrevR = 0.0f, hpR1 = 0.0f, hpR2 = 0.0f;
  float clampLo = 0.0f, clampHi = 0.0f, piOverRate = 0.0f;
  float tapL = 0.0f, tapR = 0.0f;  // taps of the previous sample

 protected:
  OTEnvelopeDelayFrame(long type, OTSystemInfo& info, OTPowerSyncList* list);

  // Smoothing coefficients from a frequency in Hz (clamped to the stable range).
  void setSmoothing(float hz);
  float follow(float v);
  // The 60 Hz high-pass of a line input.
  float highPass(float u, float& prev, float& p1, float& p2) const;
  float cubicRead(const float* line, double position) const;
  // Limits a delay in samples to the line (length - 2).
  double limited(double d) const;
  void start(const char* name, const char* const* names, const float* defs);
};

class OTDynPitchDelay : public OTEnvelopeDelayFrame {
 public:
  OTDynPitchDelay(long type, OTSystemInfo& info, OTPowerSyncList* list);

  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void clock() override;

  float feedback = 0.0f;
  float mixCur = 0.0f, mixStep = 0.0f;
  float delayCur = 0.0f, delayStep = 0.0f;
  float gainCur = 0.0f, gainStep = 0.0f;
};

class OTIcebergDelay : public OTEnvelopeDelayFrame {
 public:
  OTIcebergDelay(long type, OTSystemInfo& info, OTPowerSyncList* list);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;

  int resonance = 2;  // "Min" .. "Max"
  int filterType = 0; // "LP", "BP", "HP"
  float sweepK = 62.0f, sweepO = 62.0f;
  otcurve::Glide delayGlide;
  float delayCur = 0.0f, delayStep = 0.0f;
  float gainCur = 0.0f, gainStep = 0.0f;
  float typeCurL = 0.0f, typeStepL = 0.0f, typeCurR = 0.0f, typeStepR = 0.0f;
  float mixCur = 0.0f, mixStep = 0.0f;
  float fbTarget = 0.0f, fbCur = 0.0f, fbStep = 0.0f;
  float feedValue = 1.0f;
  // resonance hold
  Peak inputPeak, hold;
  float inputFall = 1.0f, holdFall = 1.0f;
  float columnScale = 0.0f;
  int colIndex = 0;
  float colWeight = 0.0f;
  // state-variable filters
  float bandL = 0.0f, lowL = 0.0f, highL = 0.0f;
  float bandR = 0.0f, lowR = 0.0f, highR = 0.0f;

 private:
  void setFeedbackTarget();
};
