// The reverbs' named tables: the octave and white reverbs' own prime-rounding tables and the
// springtime reverb's per-object copy hold the shared content, and each engine rounds through its
// own copy (a changed entry there moves its length); the lane tables hold their numbers, and each
// engine reads its lanes from its table (reversed lane numbers reverse its lane values).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/legacy/OTCorpus.h"
#include "OTLib/legacy/OTOctaverb.h"
#include "OTLib/legacy/OTPianoverb.h"
#include "OTLib/legacy/OTSpringReverb.h"
#include "OTLib/legacy/OTSpringTime.h"
#include "OTLib/legacy/OTWhiteVerb.h"
#include "ReverbRig.h"

namespace {

using reverb_rig::Rig;

// Replaces one prime of a prime list for the guard's lifetime, then puts it back.
struct EntryChange {
  EntryChange(float* list, float prime, float replacement)
      : entry(std::find(list, list + kPrimeListSize, prime)), end(list + kPrimeListSize), old(prime)
  {
    EXPECT_NE(entry, end) << prime << " is not in the list";
    if (entry != end) *entry = replacement;
  }
  ~EntryChange()
  {
    if (entry != end) *entry = old;
  }
  EntryChange(const EntryChange&) = delete;
  EntryChange& operator=(const EntryChange&) = delete;
  float* entry;
  float* end;
  float old;
};

bool sameContent(const float* index, const float* list, int listEntries)
{
  return std::equal(index, index + kPrimeRoundTableSize, getPrime44100()) &&
         std::equal(list, list + listEntries, getPrime4590());
}

TEST(ReverbTables, OwnPrimeCopiesHoldTheSharedContentAndTheEnginesReadThem)
{
  Rig octRig = reverb_rig::make("OTOctaverb", 44100.0f, 1.0f, {}, 64);
  Rig whiteRig = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {}, 64);
  OTOctaverb& oct = static_cast<OTOctaverb&>(*octRig.fx);
  OTWhiteVerb& white = static_cast<OTWhiteVerb&>(*whiteRig.fx);

  struct Copy {
    const char* what;
    const float* index;
    const float* list;
    const float* heldIndex;  // the engine's pointers
    const float* heldList;
  };
  for (const Copy& c : {Copy{"octave", sDataList_c150table, sDataList_c_c151table, oct.primeIndex, oct.primeList},
                        Copy{"white", sDataList_c172table, sDataList_c_c173table, white.primeIndex, white.primeList}}) {
    EXPECT_NE(c.index, getPrime44100()) << c.what;
    EXPECT_NE(c.list, getPrime4590()) << c.what;
    EXPECT_EQ(c.heldIndex, c.index) << c.what;
    EXPECT_EQ(c.heldList, c.list) << c.what;
    EXPECT_TRUE(sameContent(c.index, c.list, kPrimeListSize + 2)) << c.what;  // the two zeros too
    EXPECT_EQ(c.list[kPrimeListSize - 1], 44101.0f) << c.what;
    EXPECT_EQ(c.list[kPrimeListSize + 1], 0.0f) << c.what;
  }

  // The tables are constant: the engine's list is pointed at a changed copy for a while.
  // The octave reverb's first long lane of bank A is 1039 at the defaults.
  ASSERT_EQ(oct.glideLongA.target[0], 1039.0f);
  std::vector<float> octList(oct.primeList, oct.primeList + kPrimeListSize);
  {
    EntryChange own(octList.data(), 1039.0f, 1033.0f);
    oct.primeList = octList.data();
    octRig.bench->setParameter(OTOctaverb::kSize, oct.values[OTOctaverb::kSize]);
    EXPECT_EQ(oct.glideLongA.target[0], 1033.0f);
    oct.primeList = sDataList_c_c151table;
  }
  octRig.bench->setParameter(OTOctaverb::kSize, oct.values[OTOctaverb::kSize]);
  EXPECT_EQ(oct.glideLongA.target[0], 1039.0f);

  // The white reverb's first all-pass of network A, whatever prime it is at the defaults.
  const float ap = white.A.AP[0];
  const float below = getPrime4590()[static_cast<int>(getPrime44100()[static_cast<int>(ap) - 1])];
  ASSERT_LT(below, ap);
  std::vector<float> whiteList(white.primeList, white.primeList + kPrimeListSize);
  {
    EntryChange own(whiteList.data(), ap, below);
    white.primeList = whiteList.data();
    whiteRig.bench->setParameter(OTWhiteVerb::kSize, white.values[OTWhiteVerb::kSize]);
    EXPECT_EQ(white.A.AP[0], below);
    white.primeList = sDataList_c_c173table;
  }
  whiteRig.bench->setParameter(OTWhiteVerb::kSize, white.values[OTWhiteVerb::kSize]);
  EXPECT_EQ(white.A.AP[0], ap);
}

TEST(ReverbTables, EverySpringtimeObjectRoundsThroughItsOwnCopy)
{
  Rig a = reverb_rig::make("OTSpringTime", 44100.0f, 1.0f, {}, 64);
  Rig b = reverb_rig::make("OTSpringTime", 44100.0f, 1.0f, {}, 64);
  OTSpringTime& first = static_cast<OTSpringTime&>(*a.fx);
  OTSpringTime& second = static_cast<OTSpringTime&>(*b.fx);
  for (OTSpringTime* fx : {&first, &second}) {
    EXPECT_TRUE(sameContent(fx->primeIndex, fx->primeList, kPrimeListSize));
    EXPECT_EQ(fx->primeIndexCount, 44100);
    EXPECT_EQ(fx->primeListCount, 4590);
  }
  EXPECT_NE(first.primeList, second.primeList);

  // Len 0 at 44.1 kHz: L = 1107.8 samples, whose prime is 1103.
  ASSERT_EQ(first.loop().L1, 1103.0f);
  EntryChange own(first.primeList, 1103.0f, 1097.0f);
  for (Rig* rig : {&a, &b}) rig->bench->setParameter(OTSpringTime::kLen, 0.0f);
  EXPECT_EQ(first.loop().L1, 1097.0f);
  EXPECT_EQ(second.loop().L1, 1103.0f);
}

// Lane values of an engine, in groups of lanes that the lane table numbers.
std::vector<float> lanesOf(std::initializer_list<const otlanes::Lane4*> groups, int used)
{
  std::vector<float> out;
  for (const otlanes::Lane4* g : groups)
    for (int k = 0; k < used; ++k) out.push_back((*g)[k]);
  return out;
}

TEST(ReverbTables, LaneTablesHoldTheirNumbersAndTheEnginesReadThem)
{
  struct Case {
    const char* what;
    const char* engine;
    const float* table;
    std::vector<float> values;
    int used;  // lanes the engine takes from the table
    std::function<const float*&(OTEffect&)> held;  // the engine's pointer
    std::function<void(Rig&)> recompute;           // makes the engine read its table again
    std::function<std::vector<float>(OTEffect&)> lanes;
  };
  std::vector<float> oneTo16(16), zeroTo15(16);
  for (int i = 0; i < 16; ++i) {
    oneTo16[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    zeroTo15[static_cast<std::size_t>(i)] = static_cast<float>(i);
  }
  auto size = [](unsigned index, float v) { return [index, v](Rig& rig) { rig.bench->setParameter(index, v); }; };
  const Case cases[] = {
      {"octave lanes", "OTOctaverb", sPolyvoice131table, {1, 2, 3, 4}, 4,
       [](OTEffect& fx) -> const float*& { return static_cast<OTOctaverb&>(fx).laneNumbers; },
       size(OTOctaverb::kSize, 0.5f),
       [](OTEffect& fx) {
         const OTOctaverb& o = static_cast<OTOctaverb&>(fx);
         return lanesOf({&o.glideLongA.target, &o.glideApA.target, &o.glideLongB.target, &o.glideApB.target}, 4);
       }},
      {"white lanes", "OTWhiteVerb", sPolyvoice155table, {1, 2, 3, 4}, 4,
       [](OTEffect& fx) -> const float*& { return static_cast<OTWhiteVerb&>(fx).laneNumbers; },
       size(OTWhiteVerb::kSize, 0.5f),
       [](OTEffect& fx) {
         const OTWhiteVerb& w = static_cast<OTWhiteVerb&>(fx);
         return lanesOf({&w.A.AP, &w.A.DL, &w.B.AP, &w.B.DL}, 4);
       }},
      {"body lanes", "OTCorpus", sPolyvoice88table, {0, 1, 2, 3}, 4,
       [](OTEffect& fx) -> const float*& { return static_cast<OTCorpus&>(fx).laneIndex; },
       size(OTCorpus::kShape, 0.5f),
       [](OTEffect& fx) { return lanesOf({&static_cast<OTCorpus&>(fx).offsets}, 4); }},
      {"piano lane numbers", "OTPianoverb", sPolyvoice54table, oneTo16, 4,
       [](OTEffect& fx) -> const float*& { return static_cast<OTPianoverb&>(fx).laneNumbers; },
       [](Rig& rig) { rig.fx->onSRATEChange(); },
       [](OTEffect& fx) {
         const OTPianoverb& p = static_cast<OTPianoverb&>(fx);
         return lanesOf({&p.panLeft, &p.panRight}, 4);
       }},
      {"piano lane offsets", "OTPianoverb", sPolyvoice128table, zeroTo15, 4,
       [](OTEffect& fx) -> const float*& { return static_cast<OTPianoverb&>(fx).laneOffsets; },
       size(OTPianoverb::kSize, 0.3f), [](OTEffect& fx) { return lanesOf({&static_cast<OTPianoverb&>(fx).P}, 4); }},
      {"spring stages", "OTSpringReverb", sPolyvoice410table, {1, 2, 3, 4}, 3,
       [](OTEffect& fx) -> const float*& { return static_cast<OTSpringReverb&>(fx).stageNumbers; },
       [](Rig& rig) { rig.fx->setAttribute(OTSpringReverb::kDispersion, 1); },
       [](OTEffect& fx) {
         const OTSpringReverb& s = static_cast<OTSpringReverb&>(fx);
         std::vector<float> out;
         for (const otlanes::TickRamp* ramps : {s.disp1, s.disp2})
           for (int l = 0; l < 3; ++l) out.push_back(ramps[l].target);
         return out;
       }}};
  for (const Case& c : cases) {
    Rig plain = reverb_rig::make(c.engine, 44100.0f, 1.0f, {}, 64);
    Rig reversed = reverb_rig::make(c.engine, 44100.0f, 1.0f, {}, 64);
    EXPECT_EQ(c.held(*plain.fx), c.table) << c.what;
    EXPECT_EQ(std::vector<float>(c.table, c.table + c.values.size()), c.values) << c.what;

    // The same engine reading its lane numbers in reverse order gives its lane values in
    // reverse order.
    std::vector<float> reversedTable(c.table, c.table + c.values.size());
    std::reverse(reversedTable.begin(), reversedTable.begin() + c.used);
    c.held(*reversed.fx) = reversedTable.data();
    c.recompute(plain);
    c.recompute(reversed);
    const std::vector<float> want = c.lanes(*plain.fx), got = c.lanes(*reversed.fx);
    c.held(*reversed.fx) = c.table;
    const std::size_t used = static_cast<std::size_t>(c.used);
    ASSERT_EQ(want.size() % used, 0u) << c.what;
    for (std::size_t group = 0; group < want.size(); group += used) {
      ASSERT_NE(want[group], want[group + used - 1]) << c.what << ": the reversal would not show";
      for (std::size_t k = 0; k < used; ++k)
        EXPECT_EQ(got[group + k], want[group + used - 1 - k]) << c.what << " value " << group + k;
    }
  }
}

}  // namespace
