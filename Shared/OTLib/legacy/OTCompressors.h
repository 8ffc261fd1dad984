#pragma once
// The older compressors. OTCompMax: a fixed -20 dB threshold compressor with built-in make-up
// and a maximiser that lifts quiet material by up to 18 dB under a soft knee, both with peak
// detectors whose straight-line releases are note values synced to the tempo. OTTCompMax: a
// stereo-linked compressor in the dB domain whose floor, ratio and threshold follow one control,
// with parabolic saturation of every path and level-dependent make-up from a fast output
// detector; silent until setdrywet.

#include "OTLib/base/OTAligned.h"
#include "OTLib/effects/OTEffect.h"

// Smoothing frequencies in Hz of the compressor detector's five smoothing options.
extern const float sDataList43table[5];

class OTCompMax : public OTEffect, public OTAligned {
 public:
  enum { kComp, kRel, kMx, kRelC, kNumParams };
  enum { kSmoothing = 0, kMaxInput = 2 };
  static constexpr int kNotes = 13;
  static const float kNoteBeats[kNotes];

  // Straight-line peak detector: a peak falls to 0 over the release length.
  struct Detector {
    float level = 0.0f, step = 0.0f;
    float beats = 0.0f, factor = 0.0f;
    void run(float d)
    {
      level = level - step;
      if (!(level > 0.0f)) level = 0.0f;
      if (d > level) {
        level = d;
        step = d * factor;
      }
    }
  };
  // A control value moved sample by sample toward the target of its tick.
  struct Glide {
    float value = 0.0f, increment = 0.0f;
  };

  OTCompMax(long long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTCompMax() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int attribute, int option) override;
  void getAttributeOptions(int attribute, std::vector<std::string>& out) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override { if (usableUnitValue(x)) dryWetTarget = x; }
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  // Release factor (1 / samples) of a note length in beats at the context's tempo and rate.
  float releaseFactor(float beats) const;

  Detector comp, maxim;
  float a = 0.0f, b = 0.0f;  // smoother of the compressor detector
  float previousLevel = 0.0f, y1 = 0.0f, y2 = 0.0f;
  float k = 0.0f, makeup = 0.0f;
  float maxTarget = 0.0f;
  Glide maxGain, threshold, mode, dryWet, mx;
  float dryWetTarget = 1.0f;
  float mxTarget = 0.0f;
  float smoothing = 0.0f, maxInput = 0.0f;
  int smoothingIndex = 0, maxInputIndex = 0;
  float lowestSmoothing = 0.0f, highestSmoothing = 0.0f, smoothingScale = 0.0f, msScale = 0.0f;

 private:
  void setSmoothing(int option);
};

class OTTCompMax : public OTEffect, public OTAligned {
 public:
  enum { kComp, kMax, kAttack, kRelease, kNumParams };
  // The make-up term's output level is held below this (in linear terms), where it would divide
  // by zero at 2 and turn negative beyond.
  static constexpr float kHighestMakeupLevel = 1.99f;

  struct Glide {
    float value = 0.0f, increment = 0.0f, target = 0.0f;
  };

  OTTCompMax(long long type, OTSystemInfo& info, OTPowerSyncList* list);

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override;
  using OTEffect::getParameterValueString;
  void getParameterValueString(unsigned int index, float value, char* out) override;

  // u (2 - |u|) on u held inside -1..1.
  static float saturate(float u);

  float floor = 0.0f, t = 0.0f;
  float maxAmount = 0.0f;
  float ca = 0.0f, cr = 0.0f, cf = 0.0f;
  float ls = 0.0f, ls2 = 0.0f, M = 0.0f, yL = 0.0f;
  Glide T, w, dryL, wetL, dryR, wetR;
};
