#pragma once
// The early delays and the pitcher: OTDelay (stereo delay of up to four beats, free, synced or
// note-tuned, with cross-fed width, a filtered echo and a time change that jumps, glides or
// re-samples the stored echo), OTTonalDelay (its note-tuned sibling on a fixed line with ramped
// mix and dry level and a soft clipper) and OTPitcher (a two-head delay-line pitch shifter).

#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTBsmallfilter;

// Writes the name of MIDI note trunc(note) ("C3" for 60, "B-1" for 23) into out (32 bytes);
// "err" for a negative note that is no multiple of 12.
void converttonotes(float note, char* out);

class OTDelay : public OTEffect {
 public:
  enum { kDelay, kFeedback, kWidth, kCutoff, kNumParams };
  enum { kFree = 0, kSynced = 1, kNote = 2 };

  OTDelay(int type, OTSystemInfo& info);
  ~OTDelay() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void process(float* left, float* right) override {}
  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  // 0: time mode (0 free, 1 synced, 2 note); -1: glide flag; others: speed 1 when synced.
  void setAttribute(int index, int value) override;
  void reset() override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  float getNumSteps(unsigned int index) const override;

  // The Delay parameter, 0..1, in the current time mode.
  void setsize(float value);

  unsigned int capacity = 0;     // four beats, samples
  unsigned int targetLength = 0;
  unsigned int writeIndex = 0;
  int glide = 1;
  int mode = kFree;
  float width = 0.0f, widthInv = 1.0f;
  float feedback = 0.0f;
  float readPos = 0.0f;
  float speed = 1.0f;
  float* lineL = nullptr;        // allocatedSize floats each, 16-byte aligned
  float* lineR = nullptr;
  OTBsmallfilter* filterL = nullptr;
  OTBsmallfilter* filterR = nullptr;
  unsigned int allocatedSize = 0;

 private:
  void resample(unsigned int oldTarget, unsigned int newTarget);
  void wrapHeads();
  bool ready() const;
  template <bool Wet>
  void run(float* left, float* right, int n);
};

class OTTonalDelay : public OTEffect {
 public:
  enum { kDelay, kFeedback, kWidth, kCutoff, kLevel, kNumParams };
  static constexpr unsigned int kCapacity = 21576;

  OTTonalDelay(int type, OTSystemInfo& info);
  ~OTTonalDelay() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;  // -1: glide flag
  void reset() override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void setdrywet(float x) override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  float getNumSteps(unsigned int index) const override;

  float currentWet = 0.0f, wetStep = 0.0f;
  float currentLevel = 1.0f, levelStep = 0.0f;
  unsigned int capacity = kCapacity;
  unsigned int targetLength = 0;
  unsigned int writeIndex = 0;
  int glide = 1;
  float width = 0.0f, widthInv = 1.0f;
  float feedback = 0.0f;
  float readPos = 0.0f;
  float speed = 1.0f;
  float levelTarget = 1.0f;
  float* lineL = nullptr;
  float* lineR = nullptr;
  OTBsmallfilter* filterL = nullptr;
  OTBsmallfilter* filterR = nullptr;
};

class OTPitcher : public OTEffect {
 public:
  enum { kPitch, kNumParams };
  static constexpr int kLineLength = 1024;

  OTPitcher(int type, OTSystemInfo& info);
  ~OTPitcher() override;

  void blockprocess(float* left, float* right, int n) override;
  void blockprocessWet(float* left, float* right, int n) override {}
  void setParameter(unsigned int index, float value) override;
  void reset() override;
  void clock() override {}
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kPitch; }

  float lineL[kLineLength + 1] = {};  // the last entry is a copy of entry 0
  float lineR[kLineLength + 1] = {};
  int window = 512;
  float speed = 0.0f;                 // drift of the heads per sample, -0.5 .. 1
  float position = 0.0f;
  int writeIndex = 512;

  static float speedFor(float v) { return v > 0.5f ? 2.0f * v - 1.0f : v - 0.5f; }
};
