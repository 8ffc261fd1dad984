// The reverbs' named tables: the octave and white reverbs' own prime-rounding tables and the
// springtime reverb's per-object copy hold the shared content, and each engine rounds through its
// own copy (a changed entry there moves its length); the lane tables hold their numbers and are
// the ones the engines point at.

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(ReverbTables, LaneTablesHoldTheirNumbersAndTheEnginesPointAtThem)
{
  Rig octRig = reverb_rig::make("OTOctaverb", 44100.0f, 1.0f, {}, 64);
  Rig whiteRig = reverb_rig::make("OTWhiteVerb", 44100.0f, 1.0f, {}, 64);
  Rig corpusRig = reverb_rig::make("OTCorpus", 44100.0f, 1.0f, {}, 64);
  Rig pianoRig = reverb_rig::make("OTPianoverb", 44100.0f, 1.0f, {}, 64);
  Rig springRig = reverb_rig::make("OTSpringReverb", 44100.0f, 1.0f, {}, 64);
  const OTPianoverb& piano = static_cast<OTPianoverb&>(*pianoRig.fx);

  struct Case {
    const char* what;
    const float* table;
    const float* held;  // the engine's pointer
    std::vector<float> values;
  };
  const std::vector<float> oneToFour = {1, 2, 3, 4};
  std::vector<float> oneTo16(16), zeroTo15(16);
  for (int i = 0; i < 16; ++i) {
    oneTo16[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    zeroTo15[static_cast<std::size_t>(i)] = static_cast<float>(i);
  }
  const Case cases[] = {
      {"octave lanes", sPolyvoice131table, static_cast<OTOctaverb&>(*octRig.fx).laneNumbers, oneToFour},
      {"white lanes", sPolyvoice155table, static_cast<OTWhiteVerb&>(*whiteRig.fx).laneNumbers, oneToFour},
      {"body lanes", sPolyvoice88table, static_cast<OTCorpus&>(*corpusRig.fx).laneIndex, {0, 1, 2, 3}},
      {"piano lane numbers", sPolyvoice54table, piano.laneNumbers, oneTo16},
      {"piano lane offsets", sPolyvoice128table, piano.laneOffsets, zeroTo15},
      {"spring stages", sPolyvoice410table, static_cast<OTSpringReverb&>(*springRig.fx).stageNumbers, oneToFour}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.held, c.table) << c.what;
    EXPECT_EQ(std::vector<float>(c.table, c.table + c.values.size()), c.values) << c.what;
  }
}

}  // namespace
