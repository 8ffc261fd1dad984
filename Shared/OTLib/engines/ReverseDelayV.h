#pragma once
// The Reverse Delay (effect type 21): writes the input into a six-beat circular buffer per
// channel and plays segments of a set length backwards from the newest sample, each faded in
// and out, feeding the reversed signal back inverted. Left and right have their own lengths
// and time modes.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTValueRamp.h"
#include "OTLib/effects/OTEffect.h"

class OTReverseDelayV : public OTEffect {
 public:
  enum Param : unsigned int { kTimeLeft = 0, kTimeRight, kFeedback, kFade, kNumParams };
  enum Attribute : int { kAttrTimeModeLeft = 0, kAttrTimeModeRight = 1 };
  enum TimeMode : int { kSync = 0, kSyncTP, kFree, kNumTimeModes };

  OTReverseDelayV(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTReverseDelayV() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  void unprepare() override {}
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Segment length in samples for a Time value v (0..1) in a time mode; 0 for an unknown mode.
  uint64_t getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float v) const;
  // The Time text for a value in a time mode; "." for an unknown mode.
  const char* getTextForSyncMode(unsigned int mode, float v) const;

  // Read by tests and diagnostics; channel 0 is left, 1 right.
  int getBufferLength() const { return bufferLength; }
  int getWritePosition() const { return writePos; }
  uint32_t getTime(int channel) const { return time[channel & 1].load(std::memory_order_relaxed); }
  int getSegmentLength(int channel) const { return chan[channel & 1].segmentLength; }
  int getFadeLength(int channel) const { return chan[channel & 1].fadeLength; }

 protected:
  // One channel's running segment.
  struct Channel {
    int segmentLength = 0;
    int fadeLength = 64;
    double readPos = 0.0;  // buffer index read next; moves backwards
    int countdown = 0;     // samples left in the running segment
  };

  // The buffer index of a read position.
  int wrappedIndex(double readPos) const;
  // One sample of one side; index is the buffer index of c.readPos.
  float processChannel(Channel& c, int& index, OTArray<float>& buffer, uint32_t segmentTime, float input, float fb,
                       float fade);

  OTArray<float> bufL;
  OTArray<float> bufR;
  OTValueRampD feedback;
  int writePos = 0;
  int bufferLength = 0;
  std::atomic<uint32_t> time[2] = {0, 0};  // also written by setAttribute on the editor's thread
  Channel chan[2];
  std::atomic<int> timeMode[2] = {kSync, kSync};
  bool firstPass = true;  // until the write position first wraps
};
