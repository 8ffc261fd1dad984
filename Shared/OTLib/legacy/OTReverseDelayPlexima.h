#pragma once
// The library's tempo-locked stereo reverse delay: each channel records into a six-beat line
// and replays it backwards in segments of a synced or free length, every segment playing the
// one recorded before it, faded at its edges; the replay is fed back inverted into the line.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDryWetMixer.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTPitchDelayPlexima.h"

class OTSystemInfo;
class OTPowerSyncList;

class OTReverseDelayPlexima : public OTEffect, public OTAligned {
 public:
  enum { kTimeLeft, kTimeRight, kFeedback, kFade, kNumParams };
  enum { kLeftMode, kRightMode };

  OTReverseDelayPlexima(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTReverseDelayPlexima() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  void unprepare() override {}
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixer.setdrywet(m); }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Segment samples of a time value x (already inverted): "Free" (2) runs from 2 ms at x = 0 to
  // one beat at x = 1, the synced modes give their list entry, others 0.
  static int getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float x);
  // The value text of the same; a static buffer overwritten by the next call.
  static const char* getTextForSyncMode(unsigned int mode, float x);
  // Fade samples at each edge of a segment: trunc((segment div 2 - 128) * fade) + 64; 0 or
  // less plays the segment at full gain.
  static int fadeLength(int segment, float fade);

  // One channel's segment player.
  struct Side {
    int delay = 0;      // segment length the time value asks for
    int segment = 0;    // length of the current segment
    int fade = 0;
    double position = 0.0;
    int count = 0;      // samples left in the segment
    int mode = 0;
  };

  OTDryWetMixer mixer;
  otlegacy::WetPeriod wet;
  OTArray<float> lineL, lineR;
  otlegacy::TickRamp feedback;
  unsigned int write = 0, length = 0;
  Side left, right;
  bool firstPass = false;

 private:
  void run(float* l, float* r, int n);
};
