// Tempo-sync lists: the default lists, the derived lists, value-to-entry mapping and the sync
// functions in samples and text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/base/OTSync.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

// Flattens a list into strings in index order, so one vector comparison checks count, order and
// spelling together. An empty list gives an empty vector; the pointer is read unchecked, so it
// must not be null.
std::vector<std::string> names(const OTSyncList* list)
{
  std::vector<std::string> out;
  for (int i = 0; i < list->count; ++i) out.emplace_back(list->entries[i].name);
  return out;
}

using Names = std::vector<std::string>;

TEST(SyncLists, EveryDefaultListHasItsEntries)
{
  const Names straight = {"1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"};
  const Names withTriplet = {"1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T",
                             "1/32", "1/32T", "1/64", "1/64T", "1/128", "1/128T"};
  // Each of the seven note values stands as P, plain, T, which is longest first: 1/2P is 3 beats,
  // 1/2 is 2 and 1/2T about 1.33. That makes 21 entries.
  const Names tp = {"1/2P", "1/2", "1/2T", "1/4P", "1/4", "1/4T", "1/8P", "1/8", "1/8T",
                    "1/16P", "1/16", "1/16T", "1/32P", "1/32", "1/32T", "1/64P", "1/64",
                    "1/64T", "1/128P", "1/128", "1/128T"};
  // The front part is taken by value because it is extended and returned; the shared tail is only
  // read, so it can serve several expectations.
  auto with = [](Names front, const Names& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
  };
  EXPECT_EQ(names(getSyncListSmallHalfTo128Straight()), straight);
  EXPECT_EQ(names(getSyncListSmallHalfTo128StraightWithTriplet()), withTriplet);
  EXPECT_EQ(names(getSyncListSmallHalfTo128StraightWithOff()), with({"Off"}, straight));
  EXPECT_EQ(names(getSyncListSmallHalfTo128StraightWithTripletWithOff()), with({"Off"}, withTriplet));
  EXPECT_EQ(names(getSyncListSmall2BeatsTo128StraightWithOff()), with({"Off", "2 bars", "bar"}, straight));
  EXPECT_EQ(names(getSyncListSmall2BeatsTo128StraightWithTripletWithOff()),
            with({"Off", "2 bars", "1.5 bars", "bar", "0.75 bar"}, withTriplet));
  EXPECT_EQ(names(getSyncListHalfTo128StraightWithTP()), tp);
  EXPECT_EQ(names(getSyncListHalfTo128StraightWithTPWithOff()), with({"Off"}, tp));
  // The double slashes belong to the names. The comparison is by character, so "1//16" here and
  // "1/16" in the lists above are different texts.
  EXPECT_EQ(names(getDefList16tel()),
            (Names{"1//16", "2//16", "3//16", "4//16", "6//16", "8//16", "10//16", "12//16", "16//16"}));
  EXPECT_EQ(names(getDefaultPowerSyncList()->fullList),
            (Names{"Off", "4 bars", "3 bars", "2 bars", "1.5 bars", "bar", "3//4 bar", "1//2 bar",
                   "3//8", "1/4", "3//16", "1//8", "3//32", "1//16", "3//64", "1//32"}));
  EXPECT_EQ(names(getDefaultPowerSyncListOneBeatNoP()->fullList), with({"bar", "1/1T"}, {
      "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64",
      "1/64T", "1/128", "1/128T"}));
  // Only the size is pinned here; DerivedListsOfThePowerLists names the five straight entries
  // among these ten.
  EXPECT_EQ(getDefaultPowerSyncListOneQuarterNoP()->fullList->count, 10);
  // Compares addresses: both names must lead to one object, not to two equal ones.
  EXPECT_EQ(&defList, &DefSyncListCreator::instance());
}

TEST(SyncLists, LengthsInBeats)
{
  const OTSyncList* l8 = getSyncListHalfTo128StraightWithTP();
  EXPECT_DOUBLE_EQ(l8->entries[0].beats, 3.0);                 // 1/2P
  EXPECT_DOUBLE_EQ(l8->entries[1].beats, 2.0);                 // 1/2
  // 4 * 0.33333333 is 1.33333332. EXPECT_DOUBLE_EQ allows only a few last-place units, so an exact
  // 4/3 in the table would fail here.
  EXPECT_DOUBLE_EQ(l8->entries[2].beats, 4 * 0.33333333);      // 1/2T, the cut-off decimal
  EXPECT_DOUBLE_EQ(l8->entries[20].beats, 4 * 0.00520833333);  // 1/128T
  // 2.666664 is 4 * 0.666666, the six-digit value that getSyncValue gives for kSync1_1T.
  EXPECT_DOUBLE_EQ(getDefaultPowerSyncListOneBeatNoP()->fullList->entries[1].beats, 2.666664);
  const OTSyncList* l9 = getDefList16tel();
  EXPECT_DOUBLE_EQ(l9->entries[0].beats, 0.25);
  // Entry 6 is "10//16": ten sixteenths of 0.25 beats each make 2.5.
  EXPECT_DOUBLE_EQ(l9->entries[6].beats, 2.5);
  EXPECT_DOUBLE_EQ(l9->entries[8].beats, 4.0);
  EXPECT_DOUBLE_EQ(getSyncListSmallHalfTo128StraightWithOff()->entries[0].beats, 0.0);
  // The float count and its reciprocal are stored beside the integer count, so they have to change
  // whenever the count does.
  EXPECT_FLOAT_EQ(l8->countF, 21.0f);
  EXPECT_FLOAT_EQ(l8->invCount, 1.0f / 21.0f);
}

// Every entry with a length of its own (not named after the note table), beat by beat.
TEST(SyncLists, OwnLengthsOfEveryEntry)
{
  // The beats cover only the leading entries of a list; a shorter vector than the list is
  // intended, since the rest are named after the note table.
  struct Case { const char* list; const OTSyncList* l; std::vector<double> beats; };
  const Case cases[] = {
      {"L5", getSyncListSmall2BeatsTo128StraightWithOff(), {0, 8, 4}},
      {"L6", getSyncListSmall2BeatsTo128StraightWithTripletWithOff(), {0, 8, 6, 4, 3}},
      {"L9", getDefList16tel(), {0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 4}},
      {"full 0", getDefaultPowerSyncList()->fullList,
       {0, 16, 12, 8, 6, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125}},
  };
  for (const Case& c : cases) {
    // Stops the test before the loop could read past the end of a list that came out too short.
    ASSERT_GE(c.l->count, static_cast<int>(c.beats.size())) << c.list;
    // Exact comparison works because these lengths are sums of powers of two, such as 0.1875 =
    // 3/16, and have no rounding in a double.
    for (size_t i = 0; i < c.beats.size(); ++i)
      EXPECT_EQ(c.l->entries[i].beats, c.beats[i]) << c.list << " entry " << i;
  }
}

TEST(SyncLists, DerivedListsOfThePowerLists)
{
  const OTPowerSyncList* p0 = getDefaultPowerSyncList();
  // The full list holds no triplet lengths, so its triplet list comes down to the same six
  // straight entries. "Off" and the lengths of 2 bars and more appear in none of the three derived
  // lists.
  const Names six = {"bar", "1//2 bar", "1/4", "1//8", "1//16", "1//32"};
  EXPECT_EQ(names(p0->straightList), six);
  EXPECT_EQ(names(p0->tripletList), six);
  // The dotted list keeps straight and dotted lengths together in the order of the full list: 6,
  // 4, 3, 2, 1.5, 1 beats and so on, twelve entries.
  EXPECT_EQ(names(p0->dottedList),
            (Names{"1.5 bars", "bar", "3//4 bar", "1//2 bar", "3//8", "1/4", "3//16", "1//8",
                   "3//32", "1//16", "3//64", "1//32"}));
  const OTPowerSyncList* p1 = getDefaultPowerSyncListOneBeatNoP();
  EXPECT_EQ(names(p1->straightList), (Names{"bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"}));
  // Here the full list has straight and triplet lengths but no dotted ones. The triplet list
  // therefore equals the full list, and the dotted list shrinks to the straight one.
  EXPECT_EQ(names(p1->tripletList), names(p1->fullList));
  EXPECT_EQ(names(p1->dottedList), names(p1->straightList));
  const OTPowerSyncList* p2 = getDefaultPowerSyncListOneQuarterNoP();
  EXPECT_EQ(names(p2->straightList), (Names{"1/2", "1/4", "1/8", "1/16", "1/32"}));
  EXPECT_EQ(names(p2->tripletList), names(p2->fullList));
  // Pointers are compared, so getList has to hand out the stored list itself and not a copy.
  // Number 0 is the full list, 3 the dotted one.
  EXPECT_EQ(p2->getList(0), p2->fullList);
  EXPECT_EQ(p2->getList(3), p2->dottedList);
}

TEST(SyncLists, LengthsOfNoNoteValueGoNowhere)
{
  OTSyncList full;
  // The entries must exist before setEntry fills them; four are allocated for indexes 0 to 3.
  ASSERT_TRUE(full.allocate(4));
  full.setEntry(0, "nothing", 0.0);
  full.setEntry(1, "four bars", 16.0);
  full.setEntry(2, "odd", 1.1);
  full.setEntry(3, "1/4", 1.0);
  OTPowerSyncList power;
  ASSERT_TRUE(power.createByFullSyncList(&full));
  // Only 1.0 beat is a note value. It is straight, and straight lengths enter all three lists,
  // while 0, 16 and 1.1 beats are dropped from each.
  EXPECT_EQ(names(power.straightList), Names{"1/4"});
  EXPECT_EQ(names(power.tripletList), Names{"1/4"});
  EXPECT_EQ(names(power.dottedList), Names{"1/4"});
  EXPECT_FALSE(power.createByFullSyncList(nullptr));
}

// A full list without straight values still makes its power list: the straight list is empty
// and chooses nothing, the others keep what they hold. Emptying a list is a success; a negative
// size is not.
TEST(SyncLists, AnEmptyListIsMadeAndChoosesNothing)
{
  OTSyncList full;
  ASSERT_TRUE(full.allocate(2));
  // The length is written with the cut-off decimal that SamplesForNoteValues expects for
  // kTriplets1_4T; 4 * 0.1875 below is 0.75 beats, a dotted eighth.
  full.setEntry(0, "1/4T", 4 * 0.16666666);
  full.setEntry(1, "1/8P", 4 * 0.1875);
  OTPowerSyncList power;
  ASSERT_TRUE(power.createByFullSyncList(&full));
  ASSERT_NE(power.straightList, nullptr);
  EXPECT_EQ(power.straightList->count, 0);
  // An empty list still answers index 0, which is also the first index of a filled list. Callers
  // have to test the entry pointer to notice that there is nothing to choose.
  for (float v : {0.0f, 0.5f, 1.0f}) {
    EXPECT_EQ(power.straightList->indexFor(v), 0);
    EXPECT_EQ(power.straightList->entryFor(v), nullptr);
  }
  EXPECT_EQ(names(power.tripletList), Names{"1/4T"});
  EXPECT_EQ(names(power.dottedList), Names{"1/8P"});

  EXPECT_TRUE(full.allocate(0));
  EXPECT_EQ(full.count, 0);
  EXPECT_EQ(full.entryFor(0.5f), nullptr);
  EXPECT_FALSE(full.allocate(-1));
}

TEST(SyncLists, ValueChoosesTheRoundedEntry)
{
  // This list has ten entries, and the expected names fit v * 9 rounded to the nearest index: 0.05
  // gives 0.45 and stays at 0, 0.06 gives 0.54 and moves to 1, 0.5 gives 4.5 and goes up to 5,
  // "1/8". Values outside 0..1 hold the end entries, and NAN takes the first.
  const OTSyncList* l5 = getSyncListSmall2BeatsTo128StraightWithOff();
  struct Case {
    float v;
    const char* name;
  };
  for (Case c : {Case{0.0f, "Off"}, Case{0.05f, "Off"}, Case{0.06f, "2 bars"}, Case{0.5f, "1/8"},
                 Case{1.0f, "1/128"}, Case{-3.0f, "Off"}, Case{7.0f, "1/128"}, Case{NAN, "Off"}})
    EXPECT_STREQ(l5->entryFor(c.v)->name, c.name) << c.v;
  // Never allocated, so there is no entry to point to.
  OTSyncList empty;
  EXPECT_EQ(empty.entryFor(0.5f), nullptr);
}

TEST(SyncTable, NamesValuesAndIndexSpaces)
{
  EXPECT_STREQ(getSyncName(kSyncOff), "OFF");
  EXPECT_STREQ(getSyncName(kSync1_128P), "1/128P");
  // An empty string, not null: EXPECT_STREQ tells the two apart, so the result can be printed
  // directly.
  EXPECT_STREQ(getSyncName(kSyncNone), "");
  // Off shares the length of a quarter note. The value alone cannot show that sync is off; the
  // index has to be asked.
  EXPECT_EQ(getSyncValue(kSyncOff), getSyncValue(kSync1_4));
  EXPECT_EQ(getSyncValue(kSync1_1T), 0.666666);
  EXPECT_EQ(getCompleteWithOff(0.0f), 0);
  EXPECT_EQ(getCompleteWithOff(1.0f), 24);
  // Index 12 of the 25 entries, counting "OFF", gives 12 / 25 = 0.48.
  EXPECT_FLOAT_EQ(getGenericCompleteWithOff(kSync1_8T), 0.48f);
  EXPECT_EQ(getCompleteWithOff(0.5f), 12);
  EXPECT_EQ(getSyncStraight4to32(1.0f), kStraight1_32);
  EXPECT_EQ(getSync4to32withTriplets(1.0f), kTriplets1_32T);
  // The straight and triplet enums count from their own start, so the same number means different
  // notes in each. getGlobalSync translates both into indexes of the whole table.
  EXPECT_EQ(getGlobalSync(kStraight1_16), kSync1_16);
  EXPECT_EQ(getGlobalSync(kTriplets1_8T), 12);  // "1/8T"
  EXPECT_EQ(getGlobalSync(kTriplets1_16), kSync1_16);
  EXPECT_FLOAT_EQ(getGenericSyncValue(kSyncModi4to32withTriplets, 3), 0.375f);
  EXPECT_STREQ(getSyncName(kSyncModiStraight4to32, 11), "1/4T");
}

// A value 0..1 picks an index by truncating v x 24.75 (the whole table with "OFF"), v x 3.96
// (1/4 to 1/32) or v x 7.92 (1/4 to 1/32T): every index begins where that product reaches it,
// and the top index takes everything from there to 1 and above.
TEST(SyncTable, EveryIndexBeginsWhereItsScaleReachesIt)
{
  struct Space {
    const char* name;
    // A plain function pointer; the capture-free lambdas below convert to it and turn the
    // different enum results into int.
    int (*pick)(float);
    double scale;
    int last;
  };
  // Each scale is 0.99 times the number of indexes: 25, 4 and 8. At v = 1 truncation therefore
  // gives the last index, as 24.75 gives 24, instead of one past it.
  const Space spaces[] = {
      {"complete", [](float v) { return getCompleteWithOff(v); }, 24.75, 24},
      {"straight", [](float v) { return static_cast<int>(getSyncStraight4to32(v)); }, 3.96, 3},
      {"triplets", [](float v) { return static_cast<int>(getSync4to32withTriplets(v)); }, 7.92, 7},
  };
  for (const Space& s : spaces) {
    for (int k = 1; k <= s.last; ++k) {
      // The margin of 0.01 index keeps the probes clear of float rounding. For the straight space
      // and k = 1, 0.99 / 3.96 = 0.25 must still give 0, and 1.01 / 3.96, about 0.255, must give
      // 1.
      EXPECT_EQ(s.pick(static_cast<float>((k - 0.01) / s.scale)), k - 1) << s.name << " below " << k;
      EXPECT_EQ(s.pick(static_cast<float>((k + 0.01) / s.scale)), k) << s.name << " at " << k;
    }
    EXPECT_EQ(s.pick(0.0f), 0) << s.name;
    EXPECT_EQ(s.pick(1.0f), s.last) << s.name;
    EXPECT_EQ(s.pick(3.0f), s.last) << s.name;
    EXPECT_EQ(s.pick(-1.0f), 0) << s.name;
  }
}

TEST(SyncTable, SamplesForNoteValues)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);  // 22050 samples per beat
  EXPECT_DOUBLE_EQ(getSamplesForSync(kSync1_4, info), 22050.0);
  EXPECT_DOUBLE_EQ(getSamplesForSync(kSync1_1, info), 88200.0);
  EXPECT_DOUBLE_EQ(getSamplesForSync(kStraight1_8, info), 11025.0);
  EXPECT_DOUBLE_EQ(getSamplesForSync(kTriplets1_4T, info), 22050.0 * 4 * 0.16666666);
  // 2756.25 samples: the result is a double and keeps its fraction, unlike the whole counts in the
  // next test.
  EXPECT_DOUBLE_EQ(getSamplesForSync(kTriplets1_32, info), 22050.0 * 0.125);
  EXPECT_DOUBLE_EQ(getGenericSamplesForSync(info, kSyncModiStraight4to32, 0), 22050.0);
  // The straight space has only indexes 0 to 3, so 9 yields 0 samples.
  EXPECT_DOUBLE_EQ(getGenericSamplesForSync(info, kSyncModiStraight4to32, 9), 0.0);
  EXPECT_DOUBLE_EQ(getGenericSamplesForSync(info, kSyncModiComplete, 3), 0.0);
}

TEST(SyncTable, SamplesToTheNextBoundary)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(getSamplesToNext4(info, 3.0), 0);
  // 0.75 beats are 16537.5 samples; the fraction is cut off, not rounded. On the beat itself, as
  // above, the distance is 0.
  EXPECT_EQ(getSamplesToNext4(info, 3.25), 16537);
  EXPECT_EQ(getSamplesToNext1(info, 2.0), 44100);     // two beats to the next bar
  EXPECT_EQ(getSamplesToNext16(info, 0.125), 2756);   // half of a sixteenth
  EXPECT_EQ(getSamplesToNext32(info, NAN), 0);

  // From here the position comes from the context. Standing on a boundary now means a full step to
  // the next one, where getSamplesToNext4 answers 0.
  info.songPosition = 2.0f;
  EXPECT_EQ(getSyncToNext(kSync1_4, info), 22050);    // on a beat: a whole beat
  info.songPosition = 2.5f;
  EXPECT_EQ(getSyncToNext(kSync1_1, info), 33075);    // 1.5 beats to the bar at 4
  EXPECT_EQ(getSyncToNext(kSyncNone, info), 0);       // no length: nothing to wait for

  info.songPosition = 5.5f;
  EXPECT_EQ(syncToNext(kSync1_1, info), 55125);       // 2.5 beats to the bar at 8
  EXPECT_EQ(syncToNext(kSync1_4, info), 11025);       // next beat
  info.songPosition = 6.25f;
  EXPECT_EQ(syncToNext(kSync1_8, info), 5512);        // next eighth
  // The next half note lies at beat 8, 1.75 beats on: 38587.5 samples, cut to 38587.
  EXPECT_EQ(syncToNext(kSync1_2, info), 38587);       // next half note
  info.songPosition = 6.5f;
  EXPECT_EQ(syncToNext(kSync1_8, info), 11025);       // on an eighth: the one after it, on the beat
}

TEST(SyncTable, SyncedAndFreeTimeModes)
{
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(getSamplesForSyncModeWendro(0, info, 0.0f), 44100u);          // 1/2
  // 1/128 is 1/32 of a beat, 689.0625 samples, cut to 689.
  EXPECT_EQ(getSamplesForSyncModeWendro(0, info, 1.0f), 689u);            // 1/128
  EXPECT_EQ(getSamplesForSyncModeWendro(1, info, 0.0f), 66150u);          // 1/2P
  // Mode 2 is free time that shrinks as the value grows: 0 gives 44100 samples, one second, and
  // 0.5 gives half of that. The texts below show the same times.
  EXPECT_EQ(getSamplesForSyncModeWendro(2, info, 0.5f), 22050u);
  EXPECT_EQ(getSamplesForSyncModeWendro(2, info, 0.0f), 44100u);
  EXPECT_EQ(getSamplesForSyncModeWendro(2, info, -4.0f), 44100u);         // clamped
  EXPECT_EQ(getSamplesForSyncModeWendro(7, info, 0.5f), 0u);
  EXPECT_STREQ(getTextForSyncModeWendro(0, 0.5f), "1/16");
  EXPECT_STREQ(getTextForSyncModeWendro(1, 1.0f), "1/128T");
  EXPECT_STREQ(getTextForSyncModeWendro(2, 0.5f), "500 ms");
  EXPECT_STREQ(getTextForSyncModeWendro(2, 0.0f), "1.00 s");
  // Milliseconds are padded to three places, and a full second switches to seconds with two
  // decimals.
  EXPECT_STREQ(getTextForSyncModeWendro(2, 0.999f), "  1 ms");
  // A mode without a meaning still gives a printable text, just as mode 7 above gives 0 samples.
  EXPECT_STREQ(getTextForSyncModeWendro(3, 0.5f), ".");
}

}  // namespace
