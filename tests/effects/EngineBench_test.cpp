// The engine bench drives an engine the way a slot does; a probe engine records the calls.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "support/AllocationGuard.h"
#include "support/EngineBench.h"
#include "support/EngineConformance.h"

namespace {

// Drives a recording engine through EngineBench and checks which calls reach it and in what order.
// Probe logs its calls with the number of samples processed so far, fills its output with running
// sample numbers, and allocates or frees inside the block call when a flag asks for it. The
// fixture hands the probe to the bench and keeps the pointer to read the log, which grows across
// process calls until a test clears it. The last test needs neither of them: it arms and disarms
// the allocation counter directly.
class Probe : public OTEffect {
 public:
  enum class Call { Set, Clock, Block, Prepare, Unprepare, Bpm, Srate };
  struct Event {
    Call call;
    unsigned index;
    float value;
    int n;
    uint64_t at;  // samples processed before the call
  };

  explicit Probe(OTSystemInfo& info) : OTEffect(77, 4, info, nullptr) {
    log.reserve(1 << 16);  // the probe's own record must not allocate while processing
    // Joins the context's listener list so that tempo and rate changes reach the probe. The
    // destructor has to leave it again, or the list would hold a pointer to a dead engine.
    if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
  }
  ~Probe() override {
    if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
  }
  void setParameter(unsigned int index, float value) override {
    log.push_back({Call::Set, index, value, 0, pos});
    OTEffect::setParameter(index, value);
  }
  void clock() override { log.push_back({Call::Clock, 0, 0, 0, pos}); }
  void blockprocessWet(float* l, float* r, int n) override {
    log.push_back({Call::Block, 0, 0, n, pos});
    // The ramp continues across sub-blocks because it starts from pos: a block entered at 64
    // writes 100 at i = 36, the value a test reads at sample 100.
    for (int i = 0; i < n; ++i) l[i] = r[i] = static_cast<float>(pos + i);
    pos += static_cast<uint64_t>(n);
    // The first call allocates; later calls also free the array of the call before.
    if (allocateWithNew) keep.reset(new int[4]);
    // release() empties the pointer, so the first block frees the array and later blocks delete
    // null, which does nothing.
    if (releaseOnAudio) delete[] owned.release();
    if (allocateWithMalloc) {
      void* volatile block = std::malloc(16);  // volatile: the pair must not be optimised away
      std::free(block);
    }
  }
  int prepare() override {
    log.push_back({Call::Prepare, 0, 0, 0, pos});
    return 1;
  }
  void unprepare() override { log.push_back({Call::Unprepare, 0, 0, 0, pos}); }
  void onBPMChange() override { log.push_back({Call::Bpm, 0, 0, 0, pos}); }
  void onSRATEChange() override { log.push_back({Call::Srate, 0, 0, 0, pos}); }

  std::vector<Event> log;
  uint64_t pos = 0;
  bool allocateWithNew = false;
  bool allocateWithMalloc = false;
  bool releaseOnAudio = false;
  std::unique_ptr<int[]> keep;
  std::unique_ptr<int[]> owned;
};

class EngineBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe = new Probe(bench.info());
    bench.adopt(probe);
  }
  size_t count(Probe::Call c) const {
    size_t k = 0;
    for (const auto& e : probe->log) k += e.call == c;
    return k;
  }
  EngineBench bench{48000.0f, 100.0};
  Probe* probe = nullptr;
};

TEST_F(EngineBenchTest, ContextAtRateTempoAndControlRate64) {
  EXPECT_EQ(bench.info().sampleRate, 48000.0f);
  EXPECT_EQ(bench.info().tempo, 100.0);
  EXPECT_EQ(bench.info().controlRateI, 64);
  EXPECT_TRUE(bench.listeners().isInside(probe));
}

TEST_F(EngineBenchTest, TicksEvery64SamplesAndSubBlocksNeverCrossThem) {
  bench.setRandomSubBlocks(42);
  // 3217 samples: ticks fall at 0, 64, and so on up to 3200, which makes 51, with 17 samples left
  // after the last.
  std::vector<float> l(64 * 50 + 17, 0.0f), r = l;
  bench.process(l, r);
  // Position of the next expected tick. It starts at 0, so a block that came before the first
  // clock would already fail the crossing check below.
  uint64_t nextTick = 0;
  for (const auto& e : probe->log) {
    if (e.call == Probe::Call::Clock) {
      EXPECT_EQ(e.at, nextTick);
      nextTick += 64;
    } else if (e.call == Probe::Call::Block) {
      EXPECT_GE(e.n, 1);
      EXPECT_LE(e.n, 64);
      EXPECT_LE(e.at + static_cast<uint64_t>(e.n), nextTick) << "sub-block crosses a tick";
    }
  }
  EXPECT_EQ(count(Probe::Call::Clock), 51u);
  EXPECT_EQ(l[100], 100.0f);  // the wet output comes back in place
  EXPECT_EQ(bench.samplesProcessed(), l.size());
}

TEST_F(EngineBenchTest, ParametersGoOutAtTheTickWhenChanged) {
  std::vector<float> l(128, 0.0f), r = l;
  bench.process(l, r);  // first tick sends all four (the adopted engine's values)
  EXPECT_EQ(count(Probe::Call::Set), 4u);
  probe->log.clear();
  bench.setParameter(2, 0.7f);
  bench.setParameter(1, probe->values[1]);  // unchanged: not sent
  bench.process(l, r);
  // 128 samples hold two ticks. The changed value must come before the first clock, and the count
  // of one shows that the second tick does not send it again.
  ASSERT_GE(probe->log.size(), 2u);
  EXPECT_EQ(probe->log[0].call, Probe::Call::Set);
  EXPECT_EQ(probe->log[0].index, 2u);
  EXPECT_EQ(probe->log[0].value, 0.7f);
  EXPECT_EQ(probe->log[1].call, Probe::Call::Clock);
  EXPECT_EQ(count(Probe::Call::Set), 1u);
}

TEST_F(EngineBenchTest, SwitchOnSendsEveryParameterThenPrepares) {
  bench.switchOn();
  // Four parameters and one prepare. The size is asserted because the lines below index the log.
  ASSERT_EQ(probe->log.size(), 5u);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(probe->log[i].index, i);
  EXPECT_EQ(probe->log[4].call, Probe::Call::Prepare);
  bench.switchOff();
  EXPECT_EQ(probe->log.back().call, Probe::Call::Unprepare);
}

TEST_F(EngineBenchTest, TempoAndRateChangesAsThePlugInMakesThem) {
  std::vector<float> l(64, 0.0f), r = l;
  bench.setTempo(30.0);  // raised to 45, told at the next block
  EXPECT_EQ(count(Probe::Call::Bpm), 0u);
  bench.process(l, r);
  EXPECT_EQ(count(Probe::Call::Bpm), 1u);
  EXPECT_EQ(bench.info().tempo, 45.0);
  bench.setTempo(600.0);  // the context keeps 45, the engines are told all the same
  bench.process(l, r);
  EXPECT_EQ(count(Probe::Call::Bpm), 2u);
  EXPECT_EQ(bench.info().tempo, 45.0);
  bench.setSampleRate(8000.0f);  // outside the accepted range
  // The listeners hear of a rate change at once, without a process call and even when the context
  // keeps its old rate; a tempo change waits for the next block.
  EXPECT_EQ(count(Probe::Call::Srate), 1u);
  EXPECT_EQ(bench.info().sampleRate, 48000.0f);
  bench.setSampleRate(196000.0f);
  EXPECT_EQ(bench.info().sampleRate, 196000.0f);
  EXPECT_EQ(count(Probe::Call::Srate), 2u);
}

TEST_F(EngineBenchTest, CountsAllocationsInAudioCalls) {
  std::vector<float> l(256, 0.0f), r = l;
  bench.process(l, r);
  EXPECT_EQ(bench.audioAllocations(), 0u);
  probe->allocateWithNew = true;
  bench.process(l, r);
  // 256 samples hold four ticks, so there are at least four block calls with one allocation each.
  EXPECT_GE(bench.audioAllocations(), 4u);
  if (alloc_guard::countsMalloc()) {
    probe->allocateWithNew = false;
    // The bench's count runs on from the earlier process calls, so the malloc part is measured as
    // a difference, with the new flag off.
    const size_t before = bench.audioAllocations();
    probe->allocateWithMalloc = true;
    bench.process(l, r);
    EXPECT_GE(bench.audioAllocations(), before + 4u);
  }
}

// A release on the audio thread takes the allocator's locks just as an allocation does, so the
// check every engine passes must fail for an engine that only frees there.
TEST_F(EngineBenchTest, ReleaseOnTheAudioThreadFailsTheEngineCheck) {
  probe->owned.reset(new int[4]);  // made off the audio thread
  probe->releaseOnAudio = true;
  std::vector<float> l(256, 0.0f), r = l;
  bench.process(l, r);
  EXPECT_EQ(bench.audioAllocations(), 0u);
  EXPECT_EQ(bench.audioReleases(), 1u);
  EXPECT_NONFATAL_FAILURE(conformance::expectNoAudioHeapCalls(bench), "1 releases");
}

// A volatile pointer forces the stores and loads to happen, so the compiler cannot drop a new and
// its matching delete, which would leave nothing to count.
int* volatile sink = nullptr;

TEST(AllocationGuard, CountsOnlyWhileArmed) {
  alloc_guard::reset();
  sink = new int(1);
  delete sink;
  EXPECT_EQ(alloc_guard::count(), 0u);
  {
    alloc_guard::Scope guard;
    sink = new int(1);
  }
  // Freed after the scope has ended, so the count stays at the one allocation made inside it.
  delete sink;
  EXPECT_EQ(alloc_guard::count(), 1u);
  sink = new int(2);
  {
    alloc_guard::Scope guard;
    delete sink;
    sink = nullptr;
    delete sink;  // releasing nothing is no heap call
  }
  // Nothing has been reset since the start: the allocation comes from the first scope, the release
  // from the second, and count() is their sum.
  EXPECT_EQ(alloc_guard::allocations(), 1u);
  EXPECT_EQ(alloc_guard::releases(), 1u);
  EXPECT_EQ(alloc_guard::count(), 2u);
}

}  // namespace
