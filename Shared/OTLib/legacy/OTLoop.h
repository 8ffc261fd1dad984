#pragma once
// The early looper: keeps recording the input into two history buffers and, when switched on
// (prepare), freezes the recent past into play buffers and loops a segment of it, forward (the
// audio after the switch-on, blended at the loop end with the audio before it) or backward (the
// audio before the switch-on, reversed). The owner calls blockcontinuescall for every block.

#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;

class OTLoop : public OTEffect {
 public:
  enum { kSize, kDirection, kXFade, kNumParams };
  enum { kFree = 0, kSynced = 1, kNoteTable = 2 };
  static constexpr int kNoteTableEntries = 129;

  // noteTable: at least 129 frequencies in Hz (not owned) for the note size mode, or null.
  OTLoop(int type, float* noteTable, OTSystemInfo& info);
  OTLoop(int type, OTSystemInfo& info);
  ~OTLoop() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void process(float* left, float* right) override {}
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;  // 0: size mode (0 free, 1 synced, 2 note table)
  void reset() override;
  void clock() override {}
  int prepare() override;
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;
  bool getBipolarDisplay(unsigned int index) override { return index == kDirection; }

  // The recorder: call it for every block, before or after blockprocess.
  void blockcontinuescall(float* left, float* right, int n);
  // Buffers for the current capacity (status 1 when memory runs out).
  void alloc();
  void dealloc();
  // Drops the buffers' memory-manager entries and zeroes them.
  void nullbuffer();

  float* playAL = nullptr;   // 2 x capacity: reversed snapshot, forward capture target
  float* playAR = nullptr;
  float* histAL = nullptr;   // 2 x capacity, written downward
  float* histAR = nullptr;
  float* playBL = nullptr;   // capacity: chronological snapshot, reverse capture target
  float* playBR = nullptr;
  float* histBL = nullptr;   // capacity, written upward
  float* histBR = nullptr;
  float prevL = 0.0f, prevR = 0.0f;
  unsigned int capacity = 0;
  unsigned int size = 0;
  unsigned int writeB = 0;
  int captureIndex = 0;
  unsigned int writeA = 0;
  int sizeMode = kFree;
  int capture = 0;
  int direction = 1;
  float position = 0.0f;
  float speed = 0.0f;
  float declick = 0.0f;
  float crossfade = 0.0f;
  float directionValue = 0.0f;
  float* noteTable = nullptr;

 private:
  void construct();
  bool ready() const { return playAL != nullptr && capacity >= 2; }
};
