// Timing context: derived constants, accepted sample rates, pitch tables, listener list,
// aligned storage and OTArray.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

// One parameter set of inputs for DerivedConstants; the tempo is a double so that the expected
// samples per beat are worked out in double precision.
struct RateCase {
  float sampleRate;
  double tempo;
  int controlRate;
};

class DerivedConstants : public ::testing::TestWithParam<RateCase> {};

TEST_P(DerivedConstants, FollowTheRatesAndTempo)
{
  const RateCase c = GetParam();
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // Asserted, because a refused rate would leave the context at its former rate and every
  // expectation below would fail for the wrong reason.
  ASSERT_TRUE(info.setSampleRate(c.sampleRate));
  info.setCRate(c.controlRate);
  // The tempo comes last, yet all three inputs must show in the results: every setter has to
  // refresh what depends on it without losing what the earlier ones set.
  info.setTempo(c.tempo);

  // For 48000 Hz and 128 BPM this is 22500 samples per beat; divided by a control rate of 64 it
  // gives 351.5625 control ticks.
  const double spb = c.sampleRate * 60.0 / c.tempo;
  EXPECT_EQ(info.sampleRateI, static_cast<int>(c.sampleRate));
  EXPECT_DOUBLE_EQ(info.samplesPerBeatD, spb);
  EXPECT_FLOAT_EQ(info.samplesPerBeat, static_cast<float>(spb));
  // A small absolute tolerance instead of a comparison in last-place units leaves room for the
  // divisions to be done in another order.
  EXPECT_NEAR(info.controlTicksPerBeatD, spb / c.controlRate, 1e-9);
  EXPECT_FLOAT_EQ(info.controlTicksPerBeat, static_cast<float>(spb / c.controlRate));
  EXPECT_FLOAT_EQ(info.controlPeriod, 1.0f / c.controlRate);
  EXPECT_EQ(info.controlRateI, c.controlRate);
  EXPECT_FLOAT_EQ(info.controlFraction, c.controlRate / c.sampleRate);
  EXPECT_FLOAT_EQ(info.samplesPerMs, c.sampleRate * 0.001f);
  EXPECT_FLOAT_EQ(info.controlTicksPerMs, c.sampleRate / c.controlRate * 0.001f);
  EXPECT_FLOAT_EQ(info.invSampleRate, 1.0f / c.sampleRate);
  EXPECT_FLOAT_EQ(info.twoInvSampleRate, 2.0f / c.sampleRate);
  EXPECT_FLOAT_EQ(info.twoPiInvSampleRate, static_cast<float>(2.0 * M_PI / c.sampleRate));
  EXPECT_FLOAT_EQ(info.piInvSampleRate, static_cast<float>(M_PI / c.sampleRate));
  // 1024 entries make one wave table cycle, so this is the step per sample that plays the cycle
  // once a second; a frequency in Hz multiplies it.
  EXPECT_FLOAT_EQ(info.tableStep, 1024.0f / c.sampleRate);
  EXPECT_FLOAT_EQ(info.tableStepExact, 1024.0f / c.sampleRate);
  // The reciprocal of twoPiInvSampleRate, so the two have to change together.
  EXPECT_FLOAT_EQ(info.samplesPerRadian, static_cast<float>(c.sampleRate / (2.0 * M_PI)));
  EXPECT_FLOAT_EQ(info.rateRatio, c.sampleRate / 44100.0f);
}

// 11050 and 196000 Hz are the ends of the accepted range, and a control rate of 1 makes control
// ticks and samples the same count. The tempos run from 45 to 500 BPM.
INSTANTIATE_TEST_SUITE_P(Rates, DerivedConstants,
                         ::testing::Values(RateCase{44100.0f, 120.0, 200}, RateCase{44100.0f, 120.0, 64},
                                           RateCase{48000.0f, 128.0, 64}, RateCase{96000.0f, 90.0, 32},
                                           RateCase{11050.0f, 45.0, 64}, RateCase{196000.0f, 500.0, 128},
                                           RateCase{22050.0f, 133.3, 1}));

TEST(SystemInfo, NewContextAt44k1And120Bpm)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(info.tempo, 120.0);
  // Exact comparison suits 22050 and 110.25 = 22050 / 200, which a float holds without rounding;
  // 44.1 and 0.2205 below cannot be held exactly and get the tolerant form.
  EXPECT_EQ(info.samplesPerBeat, 22050.0f);
  EXPECT_EQ(info.samplesPerBeatD, 22050.0);
  EXPECT_EQ(info.controlTicksPerBeat, 110.25f);
  EXPECT_FLOAT_EQ(info.samplesPerMs, 44.1f);
  EXPECT_FLOAT_EQ(info.controlTicksPerMs, 0.2205f);
  EXPECT_FLOAT_EQ(info.tableStepExact, 0.023219954f);
  EXPECT_EQ(info.controlRateI, 200);
  EXPECT_FLOAT_EQ(info.controlPeriod, 0.005f);
  EXPECT_FLOAT_EQ(info.rateRatio, 1.0f);
  EXPECT_EQ(info.lastSliceIndex, -100.0f);
  EXPECT_EQ(info.randomRangeStart, 0.0f);
  EXPECT_EQ(info.randomRangeEnd, 1.0f);
}

TEST(SystemInfo, ControlRate64At44k1)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  info.setCRate(64);
  // 1 / 64 is a power of two, so the stored period has to be exact.
  EXPECT_EQ(info.controlPeriod, 0.015625f);
  EXPECT_FLOAT_EQ(info.controlTicksPerBeat, 344.53125f);
  EXPECT_DOUBLE_EQ(info.controlTicksPerBeatD, 344.53125);
  EXPECT_FLOAT_EQ(info.controlFraction, 64.0f / 44100.0f);
}

TEST(SystemInfo, ControlRateWithoutSamplesIsIgnored)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // Zero would be a divisor: 22050 / 0 gives infinity in controlTicksPerBeat. The setter reports
  // nothing, so the unchanged 200 and the finite quotient are the signs that both calls were
  // ignored.
  info.setCRate(0);
  info.setCRate(-5);
  EXPECT_EQ(info.controlRateI, 200);
  EXPECT_TRUE(std::isfinite(info.controlTicksPerBeat));
}

TEST(SystemInfo, SampleRatesOutsideTheRangeAreIgnored)
{
  // 11049 and 196001 lie just outside the range. NAN needs its own care, since every ordering
  // comparison with it is false and a check for "too low or too high" alone would let it pass.
  for (float bad : {8000.0f, 11049.0f, 196001.0f, 0.0f, -44100.0f, NAN, INFINITY}) {
    // A new context for each value, so that one wrongly accepted rate cannot spoil the following
    // rounds.
    OTSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setCRate(64);
    // Taken before the refused call: the derived values have to stay as they were too, not only
    // the rate itself.
    const float spb = info.samplesPerBeat, inv = info.invSampleRate, ms = info.samplesPerMs;
    EXPECT_FALSE(info.setSampleRate(bad)) << bad;
    EXPECT_EQ(info.sampleRate, 44100.0f);
    EXPECT_EQ(info.sampleRateI, 44100);
    EXPECT_EQ(info.samplesPerBeat, spb);
    EXPECT_EQ(info.invSampleRate, inv);
    EXPECT_EQ(info.samplesPerMs, ms);
  }
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // Both limits belong to the range.
  EXPECT_TRUE(info.setSampleRate(196000.0f));
  EXPECT_EQ(info.sampleRateI, 196000);
  EXPECT_TRUE(info.setSampleRate(11050.0f));
  EXPECT_EQ(info.sampleRateI, 11050);
}

TEST(SystemInfo, NoteTableIsInTuneAndInterpolates)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // The table climbs in single-precision major thirds, so A4 lands a few millionths sharp.
  EXPECT_NEAR(info.noteFrequencies[105].value, 440.0f, 0.005f);  // A4
  // The table starts 36 semitones below MIDI note 0, so an index is the MIDI note plus 36; A4,
  // note 69, lies at 105.
  EXPECT_NEAR(info.noteFrequencies[36].value, 8.1757989f, 1e-4f);  // MIDI note 0
  EXPECT_FLOAT_EQ(info.noteFrequencies[0].value, 1.021975f);
  for (int k = 0; k < OTSystemInfo::kNumNotes; ++k) {
    const double expected = 440.0 * std::pow(2.0, (k - 105) / 12.0);
    // The quotient makes the error relative, so one tolerance fits the entry near 1 Hz as well as
    // those many octaves above it.
    EXPECT_NEAR(info.noteFrequencies[k].value / expected, 1.0, 2e-5) << k;  // single-precision steps up the octaves
    // The step is the distance in Hz to the next semitone. The loop includes the last entry, which
    // must carry a step although no entry follows it to subtract from.
    EXPECT_NEAR(info.noteFrequencies[k].step / (expected * (std::pow(2.0, 1.0 / 12) - 1)), 1.0, 2e-5) << k;  // single-precision steps up the octaves
  }
  // Halfway between A4 and the semitone above it, the lookup is linear in Hz: about 453.08. The
  // musical midpoint, 452.89, would fail the tolerance.
  EXPECT_NEAR(info.noteFrequencyAt(105.5f), 440.0f + 0.5f * (466.16376f - 440.0f), 1e-2f);
}

// Between two entries both lookups interpolate, down to the first pair and up to the last one;
// outside the table they hold its first or last entry.
TEST(SystemInfo, LookupsInterpolateToBothEndsAndHoldOutside)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // Both references are computed in double from the equal-tempered formula, so they do not share
  // the rounding of the tables under test.
  const auto note = [](double k) { return 440.0 * std::pow(2.0, (k - 105.0) / 12.0); };
  const auto ratio = [](double i) { return std::pow(2.0, (i - 128.0) / 12.0); };
  // 192.5 still lies between two entries and gives their mean. From 193 on the last entry holds,
  // so its step must not be applied at 193.5.
  const struct { float x; double noteHz; } notes[] = {
      {0.5f, (note(0) + note(1)) / 2}, {192.5f, (note(192) + note(193)) / 2},
      {193.0f, note(193)}, {193.5f, note(193)}, {200.0f, note(193)}, {-3.0f, note(0)}};
  for (const auto& c : notes)
    EXPECT_NEAR(info.noteFrequencyAt(c.x) / c.noteHz, 1.0, 1e-4) << c.x;
  // The ratio table runs from index 0 to 256, with 256 itself a valid position; beyond it nothing
  // is extrapolated.
  const struct { float x; double ratio; } ratios[] = {
      {0.5f, (ratio(0) + ratio(1)) / 2}, {255.5f, (ratio(255) + ratio(256)) / 2},
      {256.0f, ratio(256)}, {300.0f, ratio(256)}, {-1.0f, ratio(0)}};
  for (const auto& c : ratios)
    EXPECT_NEAR(info.semitoneRatioAt(c.x) / c.ratio, 1.0, 1e-4) << c.x;
}

TEST(SystemInfo, SemitoneRatios)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // Index 128 is no transposition and has to be exactly 1. Twelve entries up doubles the
  // frequency, twelve down halves it.
  EXPECT_EQ(info.semitoneRatios[128].value, 1.0f);
  EXPECT_FLOAT_EQ(info.semitoneRatios[140].value, 2.0f);
  EXPECT_FLOAT_EQ(info.semitoneRatios[116].value, 0.5f);
  EXPECT_FLOAT_EQ(info.semitoneRatios[256].value, static_cast<float>(std::pow(2.0, 128.0 / 12.0)));
  // The steps must be the exact differences of the stored floats, so that interpolation meets the
  // next entry. The loop ends at 255, the last entry that has a successor.
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(info.semitoneRatios[i].step, info.semitoneRatios[i + 1].value - info.semitoneRatios[i].value);
  // Index 134 is six semitones up, half an octave, hence the square root of 2.
  EXPECT_NEAR(info.semitoneRatioAt(134.0f), std::sqrt(2.0f), 1e-6f);
}

TEST(SystemInfo, InstancesAreNumberedAndScratchIsZeroedAndAligned)
{
  OTSystemInfo a(16, nullptr, nullptr, nullptr);
  OTSystemInfo b(16, nullptr, nullptr, nullptr);
  // Only the difference is checked, since the number counts contexts across the whole program and
  // other tests create them as well.
  EXPECT_EQ(b.instanceNumber, a.instanceNumber + 1);
  for (float* buffer : a.alignedScratch) {
    ASSERT_NE(buffer, nullptr);
    // Aligned SSE loads and stores fault on addresses that are no multiple of 16.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 16, 0u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer[i], 0.0f);
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.scratch[i], 0.0f);
}

// ---- listener list ----

TEST(BPMChangeManager, RemoveTakesOnlyTheFirstEntry)
{
  OTBPMChangeManager list;
  // Invented addresses: the list may store and compare them but must never follow them.
  auto* e1 = reinterpret_cast<OTEffect*>(0x1000);
  auto* e2 = reinterpret_cast<OTEffect*>(0x2000);
  list.addClient(e1);
  list.addClient(e2);
  list.addClient(e1);
  // Out of e1, e2, e1 the first entry goes and the rest keep their order, which leaves e2, e1. A
  // client that was added twice therefore stays listed until its second removal.
  list.removeClient(e1);
  ASSERT_EQ(list.clients.size(), 2u);
  EXPECT_EQ(list.clients[0], e2);
  EXPECT_EQ(list.clients[1], e1);
  EXPECT_TRUE(list.isInside(e1));
  list.removeClient(e1);
  EXPECT_FALSE(list.isInside(e1));
  list.removeClient(e1);  // absent: nothing
  EXPECT_EQ(list.clients.size(), 1u);
}

// Table models built on a context enter its list and leave it again; an entry made twice
// leaves once per removal, the first one first.
TEST(SystemInfo, TableModelsEnterAndLeaveTheirContext)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // Invented addresses again. m2 is still listed when the context is destroyed, so the destructor
  // must not call into its entries either.
  auto* m1 = reinterpret_cast<OTInitInterface*>(0x1000);
  auto* m2 = reinterpret_cast<OTInitInterface*>(0x2000);
  EXPECT_TRUE(info.initInterfaceList.empty());
  info.addInitInterface(m1);
  info.addInitInterface(m2);
  info.addInitInterface(m1);
  info.removeInitInterface(m1);
  EXPECT_EQ(info.initInterfaceList, (std::vector<OTInitInterface*>{m2, m1}));
  info.removeInitInterface(m1);
  info.removeInitInterface(m1);  // absent: nothing
  EXPECT_EQ(info.initInterfaceList, (std::vector<OTInitInterface*>{m2}));
}

// ---- aligned storage ----

struct AlignedThing : OTAligned {
  // The values show that the constructor ran on the block it was given. Forty bytes are no
  // multiple of 32, so packing objects end to end would not keep them aligned.
  double payload[5] = {1, 2, 3, 4, 5};
};

TEST(Aligned, ObjectsLieOn32ByteBoundaries)
{
  for (int n = 0; n < 32; ++n) {
    auto* t = new AlignedThing;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t) % 32, 0u);
    EXPECT_EQ(t->payload[4], 5.0);
    delete t;
  }
}

TEST(Aligned, BlocksLieOnTheirBoundaries)
{
  // A size of 0 is included: it still has to give a real block, which is released like the others.
  for (unsigned long bytes : {0ul, 1ul, 7ul, 64ul, 1000ul}) {
    void* p = OTAlocAligned(bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    OTDeAlocAligned(p);
    float* f = OTAlocAlignedOTFloat(bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % 16, 0u);
    OTDeAlocAligned(f);
    // From less than the 16 bytes used above up to 4096; an alignment has to be a power of two, as
    // the refused 12 below shows.
    for (long long alignment : {8ll, 32ll, 64ll, 4096ll}) {
      void* q = _aligned_malloc_impl(static_cast<long long>(bytes), alignment);
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % static_cast<std::uintptr_t>(alignment), 0u);
      _aligned_free_impl(q);
    }
  }
  OTDeAlocAligned(nullptr);
  EXPECT_EQ(_aligned_malloc_impl(16, 12), nullptr);  // not a power of two
  // The size is signed, so a negative one has to be refused before it turns into a huge unsigned
  // count.
  EXPECT_EQ(_aligned_malloc_impl(-1, 16), nullptr);
  EXPECT_EQ(OTAlocAlignedOTFloat(~0ul), nullptr);     // too large: null, never a short block
}

// ---- OTArray ----

class ArrayTest : public ::testing::TestWithParam<bool> {
 protected:
  // The array gets its manager and flags before its first block, so that block is already
  // registered and of the kind under test.
  void SetUp() override
  {
    array.memoryManager = &manager;
    array.registerFlag = true;
    array.alignedFlag = GetParam();
  }
  // Declared before the array on purpose: members are destroyed in reverse order, so the array can
  // still unregister from a living manager.
  OTMemoryManager manager;
  OTArray<float> array;
};

TEST_P(ArrayTest, AllocZeroesAndRegisters)
{
  ASSERT_TRUE(array.alloc(100));
  EXPECT_EQ(array.capacity, 100u);
  EXPECT_EQ(array.size, 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(array.data[i], 0.0f);
  if (GetParam()) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.data) % 16, 0u);
  }
  ASSERT_EQ(manager.entries.size(), 1u);
  EXPECT_EQ(manager.entries[0].block, array.data);
  // The manager counts bytes, not elements: 100 floats of 4 bytes.
  EXPECT_EQ(manager.entries[0].bytes, 400u);

  array.data[3] = 7.0f;
  ASSERT_TRUE(array.alloc(10));  // a fresh, zeroed block replaces the old entry
  EXPECT_EQ(array.capacity, 10u);
  EXPECT_EQ(array.data[3], 0.0f);
  ASSERT_EQ(manager.entries.size(), 1u);
  EXPECT_EQ(manager.entries[0].bytes, 40u);
}

TEST_P(ArrayTest, ResizeNeverShrinksAndKeepsData)
{
  ASSERT_TRUE(array.alloc(8));
  for (int i = 0; i < 8; ++i) array.data[i] = static_cast<float>(i + 1);
  // Kept to tell whether a later resize moved the data.
  float* block = array.data;

  // Shrinking changes only size; capacity and block stay, which is why the values past index 2 are
  // still there when the size goes back to 8.
  ASSERT_TRUE(array.resize(3));
  EXPECT_EQ(array.capacity, 8u);
  EXPECT_EQ(array.size, 3u);
  EXPECT_EQ(array.data, block);
  ASSERT_TRUE(array.resize(8));  // back up to the capacity: same block, nothing zeroed
  EXPECT_EQ(array.data, block);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(array.data[i], static_cast<float>(i + 1));

  ASSERT_TRUE(array.resize(20));  // grows: contents kept, the rest zeroed, registration moves
  EXPECT_EQ(array.capacity, 20u);
  EXPECT_EQ(array.size, 20u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(array.data[i], static_cast<float>(i + 1));
  for (int i = 8; i < 20; ++i) EXPECT_EQ(array.data[i], 0.0f);
  ASSERT_EQ(manager.entries.size(), 1u);
  EXPECT_EQ(manager.entries[0].block, array.data);
  EXPECT_EQ(manager.entries[0].bytes, 80u);
}

// Growth copies page by page and passes over pages of zeros; values at page edges, in a page
// otherwise zero and in a last partial page must all arrive.
TEST_P(ArrayTest, GrowthKeepsEveryValueAroundZeroPages)
{
  // 5220 floats: five full pages of 1024 floats, or 4096 bytes, and a last one of 100.
  constexpr unsigned long kPageFloats = 1024, kOld = 5 * kPageFloats + 100;
  ASSERT_TRUE(array.alloc(kOld));
  // The first and last float of page 0, the start and middle of page 3, and the last float of the
  // partial page. Pages 1 and 4 stay all zero and page 2 gets only the negative zero.
  const unsigned long marks[] = {0, kPageFloats - 1, 3 * kPageFloats, 3 * kPageFloats + 511, kOld - 1};
  // Each value carries its own index, so data copied to the wrong place shows up as well as lost
  // data.
  for (unsigned long at : marks) array.data[at] = static_cast<float>(at) + 0.5f;
  // Negative zero compares equal to 0.0f, so a test for zero pages by float comparison would pass
  // over this page and lose the sign. The bits have to be looked at.
  array.data[2 * kPageFloats + 7] = -0.0f;  // all-zero bits apart from the sign
  ASSERT_TRUE(array.resize(4 * kOld));
  for (unsigned long i = 0; i < 4 * kOld; ++i) {
    bool marked = false;
    for (unsigned long at : marks) marked = marked || at == i;
    if (marked)
      EXPECT_EQ(array.data[i], static_cast<float>(i) + 0.5f) << i;
    else
      EXPECT_EQ(array.data[i], 0.0f) << i;
  }
  // EXPECT_EQ in the loop accepts either zero, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(array.data[2 * kPageFloats + 7]));
}

TEST_P(ArrayTest, AllocOfNothingLeavesAZeroByteEntry)
{
  ASSERT_TRUE(array.alloc(0));
  EXPECT_EQ(array.capacity, 0u);
  ASSERT_EQ(manager.entries.size(), 1u);
  EXPECT_EQ(manager.entries[0].bytes, 0u);
  ASSERT_TRUE(array.resize(4));  // capacity 0: acts as alloc
  EXPECT_EQ(array.capacity, 4u);
  // The zero-byte entry is replaced, not joined by a second one.
  ASSERT_EQ(manager.entries.size(), 1u);
  EXPECT_EQ(manager.entries[0].bytes, 16u);
}

TEST_P(ArrayTest, FailedGrowthKeepsTheOldBlock)
{
  ASSERT_TRUE(array.alloc(4));
  array.data[2] = 5.0f;
  float* block = array.data;
  // This many floats times 4 bytes does not fit in an unsigned long. The request has to fail
  // before the old block is given up, and a wrapped byte count must not pass as a small one.
  EXPECT_FALSE(array.resize(~0ul / 2));
  EXPECT_EQ(array.data, block);
  EXPECT_EQ(array.capacity, 4u);
  EXPECT_EQ(array.size, 4u);
  EXPECT_EQ(array.data[2], 5.0f);
  EXPECT_EQ(manager.entries.size(), 1u);

  // Unlike resize, alloc gives up the old block and its registration even when the new one cannot
  // be had.
  EXPECT_FALSE(array.alloc(~0ul / 2));  // a failed alloc leaves an empty array, never a claim
  EXPECT_EQ(array.data, nullptr);
  EXPECT_EQ(array.capacity, 0u);
  EXPECT_EQ(array.size, 0u);
  EXPECT_TRUE(manager.entries.empty());
}

TEST_P(ArrayTest, DestructorUnregisters)
{
  {
    // The inner scope ends the array's life while the manager lives on.
    OTArray<float> other;
    other.memoryManager = &manager;
    other.registerFlag = true;
    other.alignedFlag = GetParam();
    other.alloc(5);
    EXPECT_EQ(manager.entries.size(), 1u);
  }
  // An entry left behind would make zeroAll write into freed memory.
  EXPECT_TRUE(manager.entries.empty());
}

// Runs each test twice, with plain and with aligned storage.
INSTANTIATE_TEST_SUITE_P(AlignedAndPlain, ArrayTest, ::testing::Bool());

TEST(MemoryManager, ZeroAllSilencesEveryBlock)
{
  OTMemoryManager manager;
  float a[4] = {1, 2, 3, 4}, b[2] = {5, 6};
  unsigned char flag = 7;
  manager.addEntry(a, sizeof a);
  manager.addEntry(b, sizeof b);
  // A block of a single byte: zeroAll has to go by byte counts and cannot assume whole floats.
  manager.addEntry(&flag, 1);
  manager.zeroAll();
  for (float v : a) EXPECT_EQ(v, 0.0f);
  for (float v : b) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(flag, 0);
}

}  // namespace
