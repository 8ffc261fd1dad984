#pragma once
// Drives one effect engine the way a slot of the plug-in does: a timing context of its own
// (control rate 64) with a listener list, parameters sent at the control tick when they
// changed, clock once per tick, blockprocessWet on sub-blocks of 1..64 samples that never
// cross a tick, prepare/unprepare, and tempo and sample-rate changes told through the list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"

namespace enginetest {
// The rate the bench runs at unless a test asks for another.
inline constexpr float kRate = 44100.0f;
}  // namespace enginetest

class EngineBench {
 public:
  static constexpr int kControlRate = 64;
  static constexpr int kMaxSubBlock = 64;

  // A context at the given rate and tempo, control rate 64, no engine yet.
  explicit EngineBench(float sampleRate = enginetest::kRate, double tempo = 120.0);
  ~EngineBench();
  EngineBench(const EngineBench&) = delete;
  EngineBench& operator=(const EngineBench&) = delete;

  // Replaces the engine by a new one from the factory; false (and no engine) when the factory
  // has none for the type. Like a slot, takes the engine's values as its own and marks every
  // parameter for sending at the next tick.
  bool create(unsigned int type);
  // Takes ownership of an engine built on this bench's context (engines outside the factory).
  void adopt(OTEffect* engine);
  // Deletes the engine.
  void destroy();

  OTEffect* effect() const { return engine_; }
  OTSystemInfo& info() { return *info_; }
  OTBPMChangeManager& listeners() { return listeners_; }

  // The slot's value of parameter index (0..1); sent at the next tick when it changed.
  void setParameter(unsigned int index, float value);
  float parameter(unsigned int index) const;
  // Switches on: sends every parameter the engine's type drives, then prepare; the next
  // processed sample begins with a control tick.
  void switchOn();
  // The fade-out ended: unprepare.
  void switchOff();

  // Processes the buffers in place, wet only, in sub-blocks.
  void process(float* left, float* right, std::size_t n);
  void process(std::vector<float>& left, std::vector<float>& right);
  // Mono in, stereo wet out (both channels get the input).
  void processMono(const std::vector<float>& in, std::vector<float>& outLeft, std::vector<float>& outRight);

  // Sub-block lengths cycle through sizes (each clamped to 1..64); empty means 64.
  void setSubBlockSizes(std::vector<int> sizes);
  const std::vector<int>& subBlockSizes() const { return sizes_; }
  // Sub-block lengths drawn at random from 1..64 with a fixed seed.
  void setRandomSubBlocks(uint32_t seed);

  // Like the plug-in's processing: the tempo is raised to at least 45; from 500 on the context
  // keeps its tempo; the engines are told at the start of the next process call.
  void setTempo(double bpm);
  // Like the host setting a rate: the context takes it when it lies in 11050..196000 and the
  // engines are told at once in either case.
  void setSampleRate(float rate);

  // Heap calls the engine made inside blockprocessWet, clock and setParameter so far: both
  // kinds together (what must stay zero), and allocations and releases apart.
  std::size_t audioHeapCalls() const { return audioAllocations_ + audioReleases_; }
  std::size_t audioAllocations() const { return audioAllocations_; }
  std::size_t audioReleases() const { return audioReleases_; }
  uint64_t ticks() const { return ticks_; }
  uint64_t samplesProcessed() const { return samples_; }

 private:
  // Counts the heap calls of one audio call into the bench's totals.
  class HeapWatch {
   public:
    explicit HeapWatch(EngineBench& bench);
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

   private:
    EngineBench& bench_;
    std::size_t allocations_;
    std::size_t releases_;
  };

  int nextSubBlock();
  void tick();

  OTBPMChangeManager listeners_;
  std::unique_ptr<OTSystemInfo> info_;
  OTEffect* engine_ = nullptr;
  std::vector<float> values_;
  std::vector<bool> changed_;
  std::vector<int> sizes_;
  std::size_t sizeIndex_ = 0;
  bool random_ = false;
  uint32_t rng_ = 1;
  int toTick_ = 0;
  bool tempoPending_ = false;
  double pendingTempo_ = 120.0;
  std::size_t audioAllocations_ = 0;
  std::size_t audioReleases_ = 0;
  uint64_t ticks_ = 0;
  uint64_t samples_ = 0;
  // The slot's wet buffers, 64 floats each, on the heap so a sanitizer sees any overrun.
  std::unique_ptr<float[]> wetL_;
  std::unique_ptr<float[]> wetR_;
};
