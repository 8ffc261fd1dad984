/*
 * Runs one effect engine over audio buffers, cutting them into short runs that end at the latest
 * where the next control tick is due. Parameter values are kept here and flagged when they change;
 * a tick passes on the first four, and switching on sends the wider set before prepare. A tempo
 * change waits for the next process call, while a rate change is announced at once. Calls into the
 * engine on the audio path run under a heap watch that adds to the bench's totals.
 */
#include "support/EngineBench.h"

#include <algorithm>
#include <cstring>

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/createFX.h"
#include "support/AllocationGuard.h"

EngineBench::EngineBench(float sampleRate, double tempo)
    : info_(std::make_unique<OTSystemInfo>(1, nullptr, &listeners_, nullptr)),
      wetL_(new float[kMaxSubBlock]()),
      wetR_(new float[kMaxSubBlock]()) {
  info_->setSampleRate(sampleRate);
  info_->setTempo(tempo);
  info_->setCRate(kControlRate);
  pendingTempo_ = tempo;
}

// The engine is deleted first, while the context and listener list it was built on still exist.
EngineBench::~EngineBench() { destroy(); }

void EngineBench::destroy() {
  delete engine_;
  engine_ = nullptr;
  values_.clear();
  changed_.clear();
}

bool EngineBench::create(unsigned int type) {
  destroy();
  adopt(createFX(*info_, static_cast<FXType>(type)));
  return engine_ != nullptr;
}

void EngineBench::adopt(OTEffect* engine) {
  // Adopting the engine already held must not delete it; its values are then simply read again.
  if (engine != engine_) destroy();
  engine_ = engine;
  if (engine_ == nullptr) return;
  values_.assign(engine_->values, engine_->values + engine_->numParams);
  changed_.assign(engine_->numParams, true);
  // Zero makes the next processed sample start with a tick.
  toTick_ = 0;
}

void EngineBench::setParameter(unsigned int index, float value) {
  if (index >= values_.size()) return;
  // The flag is only set here, never cleared, so moving a value away and back before a tick still
  // sends it.
  if (values_[index] != value) changed_[index] = true;
  values_[index] = value;
}

float EngineBench::parameter(unsigned int index) const {
  return index < values_.size() ? values_[index] : 0.0f;
}

void EngineBench::switchOn() {
  if (engine_ == nullptr) return;
  unsigned int count = engine_->numParams;
  // The type is checked against the table before indexing it, so an engine outside the table falls
  // back to its own parameter count.
  if (engine_->type >= 0 && static_cast<unsigned int>(engine_->type) < kNumFXTypes)
    count = std::min(count, fxinfo[engine_->type].numParams);
  {
    // The inner block ends the watch before prepare, whose heap calls are therefore not charged to
    // the audio path.
    const HeapWatch watch(*this);
    for (unsigned int i = 0; i < count; ++i) {
      engine_->setParameter(i, values_[i]);
      changed_[i] = false;
    }
  }
  engine_->prepare();
  toTick_ = 0;
}

void EngineBench::switchOff() {
  if (engine_ != nullptr) engine_->unprepare();
}

void EngineBench::setSubBlockSizes(std::vector<int> sizes) {
  sizes_ = std::move(sizes);
  sizeIndex_ = 0;
  random_ = false;
}

void EngineBench::setRandomSubBlocks(uint32_t seed) {
  random_ = true;
  // Seed 0 is replaced by 1, so both give the same sequence.
  rng_ = seed ? seed : 1;
}

int EngineBench::nextSubBlock() {
  if (random_) {
    rng_ = rng_ * 1664525u + 1013904223u;
    // The upper bits modulo 64, plus 1, give lengths 1 to 64. From state 1 the next state is
    // 1015568748, its upper half 15496, and the length 15496 % 64 + 1 = 9.
    return static_cast<int>((rng_ >> 16) % kMaxSubBlock) + 1;
  }
  if (sizes_.empty()) return kMaxSubBlock;
  // The index carries on across process calls. Sizes 0, 100 and 10 come out as 1, 64 and 10, then
  // repeat.
  const int s = sizes_[sizeIndex_++ % sizes_.size()];
  return std::clamp(s, 1, kMaxSubBlock);
}

void EngineBench::setTempo(double bpm) {
  pendingTempo_ = bpm;
  tempoPending_ = true;
}

void EngineBench::setSampleRate(float rate) {
  info_->setSampleRate(rate);
  listeners_.informClientsSRate();
}

// Remembers the thread's running counts and later adds only the difference, so nothing needs
// resetting and an enclosing count is not disturbed.
EngineBench::HeapWatch::HeapWatch(EngineBench& bench)
    : bench_(bench), allocations_(alloc_guard::allocations()), releases_(alloc_guard::releases()) {
  alloc_guard::arm();
}

EngineBench::HeapWatch::~HeapWatch() {
  alloc_guard::disarm();
  bench_.audioAllocations_ += alloc_guard::allocations() - allocations_;
  bench_.audioReleases_ += alloc_guard::releases() - releases_;
}

void EngineBench::tick() {
  const HeapWatch watch(*this);
  // The slot drives at most the first four parameters.
  const unsigned int driven = std::min<unsigned int>(4, static_cast<unsigned int>(values_.size()));
  for (unsigned int i = 0; i < driven; ++i) {
    if (!changed_[i]) continue;
    engine_->setParameter(i, values_[i]);
    changed_[i] = false;
  }
  engine_->clock();
  ++ticks_;
}

void EngineBench::process(float* left, float* right, std::size_t n) {
  if (tempoPending_) {
    tempoPending_ = false;
    const double bpm = std::max(pendingTempo_, 45.0);
    // A tempo of 30 is set as 45; at 500 the context is left alone, yet the listeners are still
    // told.
    if (bpm < 500.0) info_->setTempo(bpm);
    listeners_.informClientsBPM();
  }
  // Comes after the tempo step, so a pending tempo reaches the context even without an engine.
  if (engine_ == nullptr) return;
  std::size_t pos = 0;
  while (pos < n) {
    if (toTick_ <= 0) {
      tick();
      toTick_ = info_->controlRateI;
    }
    // The run is cut to the samples left before the tick, then to those left in the buffer. With a
    // control interval of 64 and default sizes, 100 samples run as 64 and 36, and the remaining 28
    // carry over to the next call.
    int len = std::min<int>(nextSubBlock(), toTick_);
    len = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(len), n - pos));
    // The slot hands over its own copies of the input.
    std::memcpy(wetL_.get(), left + pos, sizeof(float) * len);
    std::memcpy(wetR_.get(), right + pos, sizeof(float) * len);
    {
      const HeapWatch watch(*this);
      engine_->blockprocessWet(wetL_.get(), wetR_.get(), len);
    }
    std::memcpy(left + pos, wetL_.get(), sizeof(float) * len);
    std::memcpy(right + pos, wetR_.get(), sizeof(float) * len);
    pos += static_cast<std::size_t>(len);
    toTick_ -= len;
    samples_ += static_cast<uint64_t>(len);
  }
}

void EngineBench::process(std::vector<float>& left, std::vector<float>& right) {
  // With unequal lengths, the tail of the longer buffer stays unprocessed.
  process(left.data(), right.data(), std::min(left.size(), right.size()));
}

void EngineBench::processMono(const std::vector<float>& in, std::vector<float>& outLeft,
                              std::vector<float>& outRight) {
  outLeft = in;
  outRight = in;
  process(outLeft, outRight);
}
