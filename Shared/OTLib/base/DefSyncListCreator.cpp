/*
 * Builds the default tempo-sync lists, each a run of names with lengths in beats, where a bar is
 * 4. The constructor describes every list as one or more parts, and fill counts the entries,
 * allocates and stores them in order. Three of the full lists are then handed to power lists,
 * which has to come after their filling. The accessors at the end return addresses inside the
 * single object held by instance, so callers share the lists and must not free them.
 */
#include "OTLib/base/DefSyncListCreator.h"

#include <cstring>
#include <initializer_list>

#include "OTLib/base/OTSync.h"

namespace {

// An entry either named after the note table (its length then comes from the table) or with a
// name and length of its own.
struct Item {
  const char* name;
  double beats;
  Item(const char* tableName) : name(tableName), beats(tableBeats(tableName)) {}
  Item(const char* ownName, double ownBeats) : name(ownName), beats(ownBeats) {}

  // The factor 4 turns a table value into beats, so 0.25 becomes 1. The match is exact, and an
  // unknown name gives 0, the same length as "Off", so a misspelt entry shows up only as a zero
  // length.
  static double tableBeats(const char* tableName)
  {
    for (int i = 0; i < kSyncNone; ++i)
      if (std::strcmp(OTSyncStrings[i], tableName) == 0) return 4.0 * OTSyncValues[i];
    return 0.0;
  }
};

// Joins the parts into one list; the total is needed first because the list is allocated once.
// "Off" plus the seven straight values gives 8 entries, with "Off" at index 0. If the allocation
// fails, no entry is set.
void fill(OTSyncList& list, std::initializer_list<std::initializer_list<Item>> parts)
{
  int n = 0;
  for (const auto& part : parts) n += static_cast<int>(part.size());
  if (!list.allocate(n)) return;
  int i = 0;
  for (const auto& part : parts)
    for (const Item& item : part) list.setEntry(i++, item.name, item.beats);
}

}  // namespace

DefSyncListCreator::DefSyncListCreator()
{
  // These shared runs are views of arrays that live until the constructor returns, so they can be
  // passed to fill repeatedly without copying the items.
  const std::initializer_list<Item> kStraight = {"1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"};
  const std::initializer_list<Item> kStraightTriplet = {
      "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T",
      "1/32", "1/32T", "1/64", "1/64T", "1/128", "1/128T"};
  const std::initializer_list<Item> kDottedStraightTriplet = {
      "1/2P", "1/2", "1/2T", "1/4P", "1/4", "1/4T", "1/8P", "1/8", "1/8T", "1/16P", "1/16",
      "1/16T", "1/32P", "1/32", "1/32T", "1/64P", "1/64", "1/64T", "1/128P", "1/128", "1/128T"};

  // The outer braces hold the parts, the next pair one part, the inner ones an item. Names with a
  // double slash bring their own beats, four times the fraction: "3//16" is 0.75. "1/4" takes its
  // length from the table.
  fill(full0, {{{"Off", 0}, {"4 bars", 16}, {"3 bars", 12}, {"2 bars", 8}, {"1.5 bars", 6},
                {"bar", 4}, {"3//4 bar", 3}, {"1//2 bar", 2}, {"3//8", 1.5}, {"1/4"},
                {"3//16", 0.75}, {"1//8", 0.5}, {"3//32", 0.375}, {"1//16", 0.25},
                {"3//64", 0.1875}, {"1//32", 0.125}}});
  power0.createByFullSyncList(&full0);

  fill(full1, {{{"bar", 4}, {"1/1T"}, {"1/2"}, {"1/2T"}, {"1/4"}, {"1/4T"}, {"1/8"}, {"1/8T"},
                {"1/16"}, {"1/16T"}, {"1/32"}, {"1/32T"}, {"1/64"}, {"1/64T"}, {"1/128"},
                {"1/128T"}}});
  power1.createByFullSyncList(&full1);

  fill(full2, {{{"1/2"}, {"1/2T"}, {"1/4"}, {"1/4T"}, {"1/8"}, {"1/8T"}, {"1/16"}, {"1/16T"},
                {"1/32"}, {"1/32T"}}});
  power2.createByFullSyncList(&full2);

  const std::initializer_list<Item> off = {{"Off", 0}};
  fill(halfTo128Straight, {kStraight});
  fill(halfTo128StraightWithTriplet, {kStraightTriplet});
  fill(halfTo128StraightWithOff, {off, kStraight});
  fill(halfTo128StraightWithTripletWithOff, {off, kStraightTriplet});
  fill(twoBarsTo128StraightWithOff, {off, {{"2 bars", 8}, {"bar", 4}}, kStraight});
  // Adds up to 1 + 4 + 14 = 19 entries, from "Off" and 8 beats downwards.
  fill(twoBarsTo128StraightWithTripletWithOff,
       {off, {{"2 bars", 8}, {"1.5 bars", 6}, {"bar", 4}, {"0.75 bar", 3}}, kStraightTriplet});
  fill(halfTo128StraightWithTPWithOff, {off, kDottedStraightTriplet});
  fill(halfTo128StraightWithTP, {kDottedStraightTriplet});
  fill(sixteenths, {{{"1//16", 0.25}, {"2//16", 0.5}, {"3//16", 0.75}, {"4//16", 1},
                     {"6//16", 1.5}, {"8//16", 2}, {"10//16", 2.5}, {"12//16", 3},
                     {"16//16", 4}}});
}

// Members are destroyed in reverse order of declaration, so each power list goes before the full
// list whose address it was given.
DefSyncListCreator::~DefSyncListCreator() = default;

DefSyncListCreator& DefSyncListCreator::instance()
{
  // A function-local static is built when control first gets here, and threads arriving meanwhile
  // wait for it, so accessors also work during the static initialisation of other sources.
  static DefSyncListCreator lists;
  return lists;
}

OTPowerSyncList* getDefaultPowerSyncList() { return &DefSyncListCreator::instance().power0; }
OTPowerSyncList* getDefaultPowerSyncListOneBeatNoP() { return &DefSyncListCreator::instance().power1; }
OTPowerSyncList* getDefaultPowerSyncListOneQuarterNoP() { return &DefSyncListCreator::instance().power2; }
OTSyncList* getSyncListSmallHalfTo128Straight() { return &DefSyncListCreator::instance().halfTo128Straight; }
OTSyncList* getSyncListSmallHalfTo128StraightWithTriplet()
{
  return &DefSyncListCreator::instance().halfTo128StraightWithTriplet;
}
OTSyncList* getSyncListSmallHalfTo128StraightWithOff()
{
  return &DefSyncListCreator::instance().halfTo128StraightWithOff;
}
OTSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff()
{
  return &DefSyncListCreator::instance().halfTo128StraightWithTripletWithOff;
}
// Despite the name, the longest entry is "2 bars", 8 beats.
OTSyncList* getSyncListSmall2BeatsTo128StraightWithOff()
{
  return &DefSyncListCreator::instance().twoBarsTo128StraightWithOff;
}
OTSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff()
{
  return &DefSyncListCreator::instance().twoBarsTo128StraightWithTripletWithOff;
}
OTSyncList* getSyncListHalfTo128StraightWithTPWithOff()
{
  return &DefSyncListCreator::instance().halfTo128StraightWithTPWithOff;
}
OTSyncList* getSyncListHalfTo128StraightWithTP() { return &DefSyncListCreator::instance().halfTo128StraightWithTP; }
OTSyncList* getDefList16tel() { return &DefSyncListCreator::instance().sixteenths; }
