/*
 * Runs one library engine at a time on a timing context of its own and keeps its clock in step
 * with the audio. create makes the engine, hands it the mix and rewinds the tick counter; process
 * then cuts the buffers into sub-blocks and calls clock whenever the counter has run out. The
 * counter outlives a process call, so splitting a signal over several calls leaves the ticks where
 * they were. Calls wrapped in counted add to one allocation total, which create does not reset.
 */
#include "support/LegacyBench.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "OTLib/effects/OTEffect.h"
#include "support/AllocationGuard.h"

namespace {

// Flush-to-zero and denormals-are-zero while the engine runs, as audio processing sets them.
class FlushToZero {
 public:
  FlushToZero()
  {
#if defined(__SSE__)
    saved_ = _mm_getcsr();
    // Bit 15 flushes denormal results to zero and bit 6 reads denormal inputs as zero; the other
    // control bits stay as saved.
    _mm_setcsr(saved_ | 0x8040u);
#endif
  }
  ~FlushToZero()
  {
#if defined(__SSE__)
    _mm_setcsr(saved_);
#endif
  }

 private:
  unsigned int saved_ = 0;
};

// Counts the allocations of one call into the total.
template <typename Call>
void counted(std::size_t& total, Call call)
{
  alloc_guard::Scope guard;
  const std::size_t before = alloc_guard::count();
  call();
  total += alloc_guard::count() - before;
}

}  // namespace

LegacyBench::LegacyBench() : LegacyBench(Options{}) {}

LegacyBench::LegacyBench(const Options& options) : options_(options)
{
  info_ = std::make_unique<OTSystemInfo>(1, options.memoryManager ? &memory_ : nullptr,
                                         options.listenerList ? &listeners_ : nullptr, nullptr);
  info_->setSampleRate(options.sampleRate);
  info_->setTempo(options.tempo);
  info_->setCRate(options.controlRate);
  subBlock_ = options.controlRate;
}

// The engine was made on info_, so it must go while the context and the listener list still exist.
LegacyBench::~LegacyBench() { destroy(); }

OTEffect& LegacyBench::create(const legacy::EngineEntry& entry, float mix)
{
  destroy();
  entry_ = &entry;
  // Made outside counted, so the construction adds nothing to the allocation total.
  engine_ = entry.make(*info_);
  setdrywet(mix);
  toTick_ = 0;
  return *engine_;
}

void LegacyBench::destroy()
{
  delete engine_;
  engine_ = nullptr;
  entry_ = nullptr;
}

void LegacyBench::setParameter(unsigned int index, float value)
{
  if (engine_ != nullptr) counted(audioAllocations_, [&] { engine_->setParameter(index, value); });
}

void LegacyBench::setdrywet(float mix)
{
  if (engine_ != nullptr) counted(audioAllocations_, [&] { engine_->setdrywet(mix); });
}

void LegacyBench::setSubBlock(int size, uint32_t randomSeed)
{
  subBlock_ = std::clamp(size, 1, std::max(1, info_->controlRateI));
  rng_ = randomSeed;
}

int LegacyBench::nextSubBlock()
{
  if (rng_ == 0) return subBlock_;
  rng_ = rng_ * 1664525u + 1013904223u;
  // Takes the high bits, as the low bits of such a generator repeat quickly; with subBlock_ 64 the
  // result lies in 1..64.
  return static_cast<int>((rng_ >> 16) % static_cast<uint32_t>(subBlock_)) + 1;
}

void LegacyBench::process(float* left, float* right, std::size_t n)
{
  if (engine_ == nullptr) return;
  FlushToZero ftz;
  std::size_t pos = 0;
  while (pos < n) {
    if (toTick_ <= 0) {
      counted(audioAllocations_, [&] { engine_->clock(); });
      toTick_ = info_->controlRateI;
    }
    // With 10 samples left to the tick and 64 asked for, 10 are run and clock comes before the
    // next one.
    int len = std::min(nextSubBlock(), toTick_);
    len = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(len), n - pos));
    counted(audioAllocations_, [&] {
      if (entry_->record != nullptr) entry_->record(*engine_, left + pos, right + pos, len);
      engine_->blockprocess(left + pos, right + pos, len);
    });
    pos += static_cast<std::size_t>(len);
    toTick_ -= len;
  }
}

void LegacyBench::process(std::vector<float>& left, std::vector<float>& right)
{
  process(left.data(), right.data(), std::min(left.size(), right.size()));
}

void LegacyBench::tellDirectly(bool tempo)
{
  if (engine_ == nullptr) return;
  // The caller has just informed the list, so a direct call would tell a listed engine twice.
  if (info_->bpmChangeManager != nullptr && listeners_.isInside(engine_)) return;
  if (tempo)
    engine_->onBPMChange();
  else
    engine_->onSRATEChange();
}

void LegacyBench::setTempo(double bpm)
{
  bpm = std::max(bpm, 45.0);
  if (bpm < 500.0) info_->setTempo(bpm);
  if (info_->bpmChangeManager != nullptr) listeners_.informClientsBPM();
  tellDirectly(true);
}

void LegacyBench::setSampleRate(float rate)
{
  info_->setSampleRate(rate);
  if (info_->bpmChangeManager != nullptr) listeners_.informClientsSRate();
  tellDirectly(false);
}

std::string parameterText(OTEffect& fx, unsigned int index, float value)
{
  char out[32] = "untouched";
  fx.getParameterValueString(index, value, out);
  return out;
}
