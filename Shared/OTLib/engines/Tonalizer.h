#pragma once
// The Tonalizer (effect type 7): a feedback comb per channel, one period of a note long, so
// the input rings at that pitch. Notes come from a scale or interval grid, or follow the
// input through the pitch detector ("Auto"); a hold freezes both loops, "Sweep" pulses the
// frozen sound in tempo, "Rootnote" transposes both notes. A soft limiter bounds the loops.
// Also home of getNoteNameString, the note-name text shared with the Vocodizer.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTPitchDetector.h"
#include "OTLib/dsp/OTSoftLimiter.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

// Name of a MIDI note number with its octave ("C3" for 60, "C-2" for 0); "Err" where the
// pitch class comes out negative. out holds at least 32 bytes.
void getNoteNameString(char* out, float note);

class OTTonalizer : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kNoteLeft = 0, kNoteRight, kFeedback, kHold, kNumParams };
  enum Attribute : int { kAttrLeftMode = 0, kAttrRightMode, kAttrPolarity, kAttrHoldMode };
  enum HoldMode : int { kFlat = 0, kSweep = 1, kRootnote = 2 };
  static constexpr int kNumNoteModes = 25;
  static constexpr int kAutoMode = 24;

  OTTonalizer(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTTonalizer() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Notes 0..1 through their note modes, Feedback 0..1 (gain 0.5..1), Hold 0..1.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // The note a parameter value selects in a note mode, root included; 0 in "Auto".
  float getNote(float value, int mode) const;
  // One period in samples of that note (in "Auto" of the detected note plus the root).
  float getFreq(float value, int mode) const;

  // Read by tests.
  const OTPitchDetector& pitchDetector() const { return detector; }
  double leftPeriod() const { return periodL.value(); }
  double rightPeriod() const { return periodR.value(); }
  unsigned int lineLength() const { return lineLen; }
  float holdFade() const { return fade; }

 private:
  int noteOf(float value, int mode) const;  // the note before the root
  int root() const;
  float readLine(const float* line, float delay) const;

  std::atomic<int> holdMode{kFlat};
  std::atomic<int> polarity{0};
  OTPitchDetector detector;
  float sweepPhase = 0.0f;
  OTSoftLimiter limiterL;
  OTSoftLimiter limiterR;
  OTArray<float> lineL;
  OTArray<float> lineR;
  OTValueRampD periodL;
  OTValueRampD periodR;
  OTValueRampD feedback;
  unsigned int writePos = 0;
  unsigned int lineLen = 0;
  float fade = 0.0f;
  float fadeStep = 0.0f;
  std::atomic<int> noteModeL{0};
  std::atomic<int> noteModeR{0};
};
