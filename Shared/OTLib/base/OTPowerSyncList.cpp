/*
 * Splits a sync list by note kind into three derived lists, classifying each entry's length twice:
 * first to count, then to copy. The derived lists are rebuilt together, so they are either all
 * present or all null. getList hands out the raw pointers, and a rebuild or the destructor ends
 * the life of the derived ones.
 */
#include "OTLib/base/OTPowerSyncList.h"

#include <new>

#include "OTLib/base/OTSync.h"

namespace {

enum class NoteKind { kNone, kStraight, kTriplet, kDotted };

// The kind of a length in beats, by exact comparison with the table's note values in index
// order (0..8 straight, 9..16 triplet, 17..24 dotted).
NoteKind classify(double beats)
{
  const double w = beats * 0.25;
  for (int i = 0; i <= kSync1_128P; ++i) {
    if (w != OTSyncValues[i]) continue;
    if (i <= kSync1_128) return NoteKind::kStraight;
    if (i <= kSync1_128T) return NoteKind::kTriplet;
    return NoteKind::kDotted;
  }
  return NoteKind::kNone;
}

void copyEntry(OTSyncList* to, int& next, const OTSyncListEntry& e) { to->setEntry(next++, e.name, e.beats); }

}  // namespace

OTPowerSyncList::~OTPowerSyncList()
{
  delete straightList;
  delete tripletList;
  delete dottedList;
}

bool OTPowerSyncList::createByFullSyncList(OTSyncList* full)
{
  delete straightList;
  delete tripletList;
  delete dottedList;
  // Clearing the pointers keeps the destructor from deleting these lists again when the build
  // stops early.
  straightList = tripletList = dottedList = nullptr;
  fullList = full;
  if (full == nullptr) return false;

  int straight = 0, triplets = 0, dotted = 0;
  for (int i = 0; i < full->count; ++i) {
    switch (classify(full->entries[i].beats)) {
      case NoteKind::kStraight: ++straight; break;
      case NoteKind::kTriplet: ++triplets; break;
      case NoteKind::kDotted: ++dotted; break;
      case NoteKind::kNone: break;
    }
  }

  straightList = new (std::nothrow) OTSyncList;
  tripletList = new (std::nothrow) OTSyncList;
  dottedList = new (std::nothrow) OTSyncList;
  // Straight entries go into all three lists, so 3 straight, 2 triplet and 1 dotted entries need
  // capacities 3, 5 and 4.
  if (straightList == nullptr || tripletList == nullptr || dottedList == nullptr ||
      !straightList->allocate(straight) || !tripletList->allocate(straight + triplets) ||
      !dottedList->allocate(straight + dotted)) {
    delete straightList;
    delete tripletList;
    delete dottedList;
    straightList = tripletList = dottedList = nullptr;
    return false;
  }

  // Each list has its own write index, so its entries stay contiguous and in the full list's
  // order.
  int s = 0, t = 0, d = 0;
  for (int i = 0; i < full->count; ++i) {
    const OTSyncListEntry& e = full->entries[i];
    switch (classify(e.beats)) {
      case NoteKind::kStraight:
        copyEntry(straightList, s, e);
        copyEntry(tripletList, t, e);
        copyEntry(dottedList, d, e);
        break;
      case NoteKind::kTriplet: copyEntry(tripletList, t, e); break;
      case NoteKind::kDotted: copyEntry(dottedList, d, e); break;
      case NoteKind::kNone: break;
    }
  }
  return true;
}

// After a failed build modes 1..3 give null, while other modes still give the full list.
OTSyncList* OTPowerSyncList::getList(int mode) const
{
  switch (mode) {
    case 1: return straightList;
    case 2: return tripletList;
    case 3: return dottedList;
    default: return fullList;
  }
}
