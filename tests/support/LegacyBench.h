#pragma once
// Drives one legacy engine the way an owner of a library engine does: the engine is built on
// the bench's own timing context by a maker, gets its mix through setdrywet first, then clock
// once per control tick and blockprocess on sub-blocks that never cross a tick, with
// flush-to-zero set as in the plug-in's processing. Tempo and rate changes go through the
// listener list and directly to engines that are not in it. Allocations made inside the audio
// calls, clock and setParameter are counted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "support/LegacyCatalogue.h"

class OTEffect;

// The text an engine writes for a parameter value; "untouched" when it writes none.
std::string parameterText(OTEffect& fx, unsigned int index, float value);

class LegacyBench {
 public:
  struct Options {
    float sampleRate = 44100.0f;
    double tempo = 120.0;
    int controlRate = 64;        // the plug-in's; 200 is the library default
    bool listenerList = true;    // the context holds a listener list
    bool memoryManager = true;   // the context holds a memory manager
  };

  LegacyBench();
  explicit LegacyBench(const Options& options);
  ~LegacyBench();
  LegacyBench(const LegacyBench&) = delete;
  LegacyBench& operator=(const LegacyBench&) = delete;

  // Builds the catalogue entry's engine on this context and gives it the mix; replaces any
  // engine held before.
  OTEffect& create(const legacy::EngineEntry& entry, float mix = 1.0f);
  void destroy();
  OTEffect* effect() const { return engine_; }
  const legacy::EngineEntry* entry() const { return entry_; }

  OTSystemInfo& info() { return *info_; }
  OTBPMChangeManager& listeners() { return listeners_; }
  OTMemoryManager& memory() { return memory_; }

  // Direct calls between blocks, counted for allocations.
  void setParameter(unsigned int index, float value);
  void setdrywet(float mix);

  // Processes in place: clock at every tick, blockprocess (and the entry's recorder) on
  // sub-blocks of at most the sub-block size that never cross a tick.
  void process(float* left, float* right, std::size_t n);
  void process(std::vector<float>& left, std::vector<float>& right);
  // Samples until the next tick; 0 right before a tick.
  int untilTick() const { return toTick_; }
  // Largest sub-block (1..controlRate); random sizes 1..this when seeded.
  void setSubBlock(int size, uint32_t randomSeed = 0);

  // Like the plug-in: tempos below 45 become 45, from 500 on the context keeps its tempo; the
  // engine is told in either case (through the list, or directly when it is not listed).
  void setTempo(double bpm);
  // Like a host: the context takes rates in 11050..196000; the engine is told in either case.
  void setSampleRate(float rate);

  std::size_t audioAllocations() const { return audioAllocations_; }

 private:
  void tellDirectly(bool tempo);
  int nextSubBlock();

  Options options_;
  OTBPMChangeManager listeners_;
  OTMemoryManager memory_;
  std::unique_ptr<OTSystemInfo> info_;
  OTEffect* engine_ = nullptr;
  const legacy::EngineEntry* entry_ = nullptr;
  int toTick_ = 0;
  int subBlock_ = 64;
  uint32_t rng_ = 0;
  std::size_t audioAllocations_ = 0;
};
